// The stack machine. Register 0 is the base a statement end leaves its
// value in; a load pushes above it. Binary operations combine the two top
// registers into the lower one. The orbit's test reads the real part of
// the top register after the loop's last operation.
#include "formula/formula_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zr::formula {
namespace {

// The fixed-point scale FRACTINT's random numbers go through in float mode.
constexpr int kRandomShift = 24;

Complex80 Widen(double x, double y) {
  return {static_cast<long double>(x), static_cast<long double>(y)};
}

}  // namespace

std::vector<Complex80> StartingVariables(const FormulaProgram& program,
                                         const FormulaSetup& setup) {
  std::vector<Complex80> variables;
  variables.reserve(program.variables.size());
  for (const FormulaProgram::Variable& v : program.variables) {
    variables.push_back({v.x, v.y});
  }
  if (variables.size() < kPredefinedSlots) variables.resize(kPredefinedSlots);
  const auto& p = setup.params;
  variables[kSlotP1] = Widen(p[0], p[1]);
  variables[kSlotP2] = Widen(p[2], p[3]);
  variables[kSlotP3] = Widen(p[4], p[5]);
  variables[kSlotP4] = Widen(p[6], p[7]);
  variables[kSlotP5] = Widen(p[8], p[9]);
  variables[kSlotPi] = {atanl(1.0L) * 4.0L, 0.0L};
  variables[kSlotE] = {expl(1.0L), 0.0L};
  variables[kSlotRand] = {};
  variables[kSlotScrnmax] = {static_cast<long double>(setup.width),
                             static_cast<long double>(setup.height)};
  variables[kSlotMaxit] = {static_cast<long double>(setup.maxIterations), 0.0L};
  variables[kSlotIsmand] = {setup.ismand ? 1.0L : 0.0L, 0.0L};
  variables[kSlotCenter] = Widen(setup.centerX, setup.centerY);
  variables[kSlotMagxmag] = {setup.magnification,
                             static_cast<long double>(setup.xMagFactor)};
  variables[kSlotRotskew] = Widen(setup.rotation, setup.skew);
  return variables;
}

std::vector<std::size_t> WrittenVariables(const FormulaProgram& program,
                                          std::size_t from) {
  const std::size_t slots =
      std::max<std::size_t>(program.variables.size(), kPredefinedSlots);
  std::vector<bool> written(slots, false);
  for (std::size_t pc = from; pc < program.code.size(); ++pc) {
    const Instruction& in = program.code[pc];
    if (in.op == OpCode::kStore)
      written[static_cast<std::size_t>(in.operand)] = true;
    if (in.op == OpCode::kFunction) written[kSlotLastSqr] = true;
  }
  std::vector<std::size_t> variables;
  for (std::size_t v = 0; v < slots; ++v) {
    if (written[v]) variables.push_back(v);
  }
  return variables;
}

FormulaRunner::FormulaRunner(const FormulaProgram& program,
                             const FormulaSetup& setup)
    : program_(program),
      setup_(setup),
      variables_(StartingVariables(program, setup)) {
  stack_.assign(program.stackSize + 1, Complex80{});
  initEnd_ = program.loopStart;
  if (program.usesRand) {
    random_.Seed(setup.clockSeed);
    NewRandom();
    NewRandom();
    NewRandom();
    randomized_ = true;
  }
}

std::uint64_t FormulaRunner::NewRandom() {
  randomWord_ = ((randomWord_ << 15) + (random_.Next() & 0x7FFF)) ^ randomWord_;
  return randomWord_;
}

void FormulaRunner::Randomize() {
  const auto x = static_cast<std::int64_t>(NewRandom() >> (32 - kRandomShift));
  const auto y = static_cast<std::int64_t>(NewRandom() >> (32 - kRandomShift));
  constexpr double kScale = static_cast<double>(1L << kRandomShift);
  variables_[kSlotRand] = {static_cast<double>(x) / kScale,
                           static_cast<double>(y) / kScale};
}

// srand(a): the first call in a picture takes its seed from a, later ones
// from the generator's own state.
void FormulaRunner::SeedFromValue(Complex80& a) {
  constexpr long double kScale = static_cast<long double>(1L << kRandomShift);
  const std::int64_t lx = TruncateToInt64(a.x * kScale);
  const std::int64_t ly = TruncateToInt64(a.y * kScale);
  if (!seeded_) randomWord_ = static_cast<std::uint64_t>(lx ^ ly);
  const auto seed = static_cast<std::uint32_t>(randomWord_) ^
                    static_cast<std::uint32_t>(randomWord_ >> 16);
  random_.Seed(seed);
  seeded_ = true;
  NewRandom();
  NewRandom();
  NewRandom();
  Randomize();
  a = variables_[kSlotRand];
}

void FormulaRunner::Run(std::size_t from, std::size_t to) {
  const std::vector<Instruction>& code = program_.code;
  std::size_t pc = from;
  while (pc < to) {
    const Instruction& in = code[pc];
    switch (in.op) {
      case OpCode::kLoad:
        if (top_ + 1 >= stack_.size()) {  // never for a measured program
          flags_.overflow = true;
          return;
        }
        stack_[++top_] = variables_[static_cast<std::size_t>(in.operand)];
        break;
      case OpCode::kStore:
        variables_[static_cast<std::size_t>(in.operand)] = stack_[top_];
        break;
      case OpCode::kClear:
        stack_[0] = stack_[top_];
        top_ = 0;
        break;
      case OpCode::kEndInit:
      case OpCode::kLabel: break;
      case OpCode::kJump: pc = static_cast<std::size_t>(in.operand); continue;
      case OpCode::kJumpIfFalse:
        if (stack_[top_].x == 0.0L) {
          pc = static_cast<std::size_t>(in.operand);
          continue;
        }
        break;
      case OpCode::kNegate:
        stack_[top_].x = -stack_[top_].x;
        stack_[top_].y = -stack_[top_].y;
        break;
      case OpCode::kModulus: {
        Complex80& a = stack_[top_];
        a.x = (a.x * a.x) + (a.y * a.y);
        a.y = 0.0L;
        break;
      }
      case OpCode::kFunction: {
        Function f = in.function;
        if (f >= Function::kFn1 && f <= Function::kFn4) {
          f = setup_.functions[static_cast<std::size_t>(f) -
                               static_cast<std::size_t>(Function::kFn1)];
        }
        if (f == Function::kSrand) {
          SeedFromValue(stack_[top_]);
        } else {
          ApplyFunction(f, stack_[top_], variables_[kSlotLastSqr], flags_);
        }
        break;
      }
      default: {
        if (top_ == 0) {  // never for a measured program
          flags_.overflow = true;
          return;
        }
        Complex80& a = stack_[top_ - 1];
        const Complex80& b = stack_[top_];
        switch (in.op) {
          case OpCode::kAdd:
            a.x += b.x;
            a.y += b.y;
            break;
          case OpCode::kSub:
            a.x -= b.x;
            a.y -= b.y;
            break;
          case OpCode::kMul: a = Multiply(a, b); break;
          case OpCode::kDiv: a = Divide(a, b, flags_); break;
          case OpCode::kPower:
            a = setup_.portPower ? Power(a, b, flags_) : FormulaPower(a, b);
            break;
          case OpCode::kLess: a = {a.x < b.x ? 1.0L : 0.0L, 0.0L}; break;
          case OpCode::kLessEqual: a = {a.x <= b.x ? 1.0L : 0.0L, 0.0L}; break;
          case OpCode::kGreater: a = {a.x > b.x ? 1.0L : 0.0L, 0.0L}; break;
          case OpCode::kGreaterEqual:
            a = {a.x >= b.x ? 1.0L : 0.0L, 0.0L};
            break;
          case OpCode::kEqual: a = {a.x == b.x ? 1.0L : 0.0L, 0.0L}; break;
          case OpCode::kNotEqual: a = {a.x != b.x ? 1.0L : 0.0L, 0.0L}; break;
          case OpCode::kAnd:
            a = {(a.x != 0.0L && b.x != 0.0L) ? 1.0L : 0.0L, 0.0L};
            break;
          case OpCode::kOr:
            a = {(a.x != 0.0L || b.x != 0.0L) ? 1.0L : 0.0L, 0.0L};
            break;
          default: break;
        }
        --top_;
        break;
      }
    }
    ++pc;
  }
}

void FormulaRunner::BeginPixel(double pixelX, double pixelY, int col, int row) {
  flags_ = MathFlags{};
  variables_[kSlotPixel] = Widen(pixelX, pixelY);
  variables_[kSlotWhitesq] = {((row + col) & 1) ? 1.0L : 0.0L, 0.0L};
  variables_[kSlotScrnpix] = {static_cast<long double>(col),
                              static_cast<long double>(row)};
  top_ = 0;
  if (initEnd_ > 0) Run(0, initEnd_);
  initOverflow_ = flags_.overflow;
}

bool FormulaRunner::Iterate() {
  if (initOverflow_ || flags_.overflow) return false;
  if (seeded_ || randomized_) Randomize();
  top_ = 0;
  Run(initEnd_, program_.code.size());
  if (flags_.overflow) return false;
  return stack_[top_].x != 0.0L;
}

const Complex80& FormulaRunner::z() const { return variables_[kSlotZ]; }

void FormulaRunner::SaveCycleState(const std::vector<std::size_t>& state) {
  savedState_.resize(state.size());
  for (std::size_t i = 0; i < state.size(); ++i)
    savedState_[i] = variables_[state[i]];
}

namespace {

// The bits of an 80-bit value (the rest of a long double is padding).
bool SameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

FormulaOutcome FormulaRunner::RunPixel(
    double pixelX, double pixelY, int col, int row,
    const std::vector<std::size_t>* cycleState) {
  BeginPixel(pixelX, pixelY, col, row);
  FormulaOutcome outcome;
  // Brent's cycle detection: the state saved after turn `savedAt`, moved
  // on whenever the turns since reach a power of two.
  const bool cycles =
      cycleState != nullptr && !randomized_ && !seeded_ && !program_.usesSrand;
  if (cycles) SaveCycleState(*cycleState);
  std::uint32_t power = 1;
  std::uint32_t length = 0;
  for (std::uint32_t count = 1; count < setup_.maxIterations; ++count) {
    if (!Iterate()) {
      outcome.count = count;
      outcome.escaped = true;
      outcome.z = z();
      return outcome;
    }
    if (!cycles) continue;
    bool repeats = true;
    for (std::size_t i = 0; i < cycleState->size() && repeats; ++i) {
      const Complex80& v = variables_[(*cycleState)[i]];
      repeats =
          SameBits(v.x, savedState_[i].x) && SameBits(v.y, savedState_[i].y);
    }
    if (repeats) {
      outcome.count = setup_.maxIterations;
      outcome.z = z();
      outcome.skipped = setup_.maxIterations - 1 - count;
      return outcome;
    }
    if (++length == power) {
      SaveCycleState(*cycleState);
      power *= 2;
      length = 0;
    }
  }
  outcome.count = setup_.maxIterations;
  outcome.z = z();
  return outcome;
}

}  // namespace zr::formula
