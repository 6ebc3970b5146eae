// The lane machine. The program is decoded once: every instruction gets
// the stack depth it runs at (the depth is the same on every path, which
// FormulaRunsInLanes checks), so each register is a fixed row of lanes and
// no lane keeps a stack pointer of its own.
//
// A row is run in turns. A turn first starts the free lanes on the row's
// next pixels (their variables back to the starting table, the init
// section run under the mask of those lanes), then runs the loop section
// once for every busy lane and ends the lanes whose orbit ended. Inside a
// section all lanes normally stand at the same instruction; after a
// conditional jump that splits them, the machine always runs the lowest
// instruction any lane stands at, for the lanes standing there. Jumps only
// go forward, so the branches meet again where they end.
#include "formula/formula_lanes.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "formula/formula_lanes_vector.h"
#include "formula/formula_math.h"
#include "formula/formula_run.h"

namespace zr::formula {
namespace {

// Turns between two looks at the stop poll.
constexpr std::uint64_t kStopPollTurns = 1u << 12;

// Whether the instruction reads the top register.
bool ReadsTop(OpCode op) {
  switch (op) {
    case OpCode::kStore:
    case OpCode::kClear:
    case OpCode::kJumpIfFalse:
    case OpCode::kNegate:
    case OpCode::kModulus:
    case OpCode::kFunction: return true;
    default: return IsBinary(op);
  }
}

// What a section's walk knows before an instruction: the stack depth
// (the runner's top_) and whether register 0 was written in this run.
struct DepthState {
  int top = -1;  // -1: not reached yet
  bool baseWritten = false;
};

// Follows every path through code[from, to) and gives each instruction
// its depth; false where the paths disagree or the program would need
// what the lanes do not keep (see FormulaRunsInLanes). clears marks the
// jumps that land on a statement end or on the section's end; endTop
// receives the depth after the section, endClear the depth whose register
// a lane reaching the end without a jump moves to the base (0: none).
bool WalkSection(const FormulaProgram& program, std::size_t from,
                 std::size_t to, std::vector<int>& tops,
                 std::vector<bool>& clears, int& endTop, int& endClear) {
  std::vector<DepthState> at(to - from + 1);
  bool jumpsToEnd = false;
  at[0] = {0, false};
  const int registers = static_cast<int>(program.stackSize) + 1;
  auto reach = [&](std::size_t pc, DepthState s) {
    if (pc < from || pc > to) return false;
    DepthState& d = at[pc - from];
    if (d.top < 0) {
      d = s;
      return true;
    }
    // A register 0 written on one path only counts as not written.
    d.baseWritten = d.baseWritten && s.baseWritten;
    return d.top == s.top;
  };
  for (std::size_t pc = from; pc < to; ++pc) {
    DepthState s = at[pc - from];
    if (s.top < 0) continue;  // no path reaches it
    const Instruction& in = program.code[pc];
    tops[pc] = s.top;
    if (ReadsTop(in.op) && s.top == 0 && !s.baseWritten) return false;
    if (IsBinary(in.op)) {
      // The lower operand of a binary operation at depth 1 is register 0.
      if (s.top == 0 || (s.top == 1 && !s.baseWritten)) return false;
      --s.top;
      if (s.top == 0) s.baseWritten = true;
    }
    switch (in.op) {
      case OpCode::kLoad:
        if (s.top + 1 >= registers) return false;
        ++s.top;
        break;
      case OpCode::kClear:
        s.top = 0;
        s.baseWritten = true;
        break;
      case OpCode::kNegate:
      case OpCode::kModulus:
      case OpCode::kFunction:
        if (in.op == OpCode::kFunction && in.function == Function::kSrand)
          return false;
        break;
      case OpCode::kJump:
      case OpCode::kJumpIfFalse: {
        const auto target = static_cast<std::size_t>(in.operand);
        if (in.operand < 0 || target <= pc || target > to) return false;
        // A jump lands on a statement end, which the paths may reach at
        // different depths; a lane that jumps does that end's work (the
        // top becomes the base) and goes on after it, at depth 0.
        if (target == to) {
          clears[pc] = true;  // the section's value is then in the base
          jumpsToEnd = true;
        } else if (program.code[target].op == OpCode::kClear) {
          clears[pc] = true;
          if (!reach(target + 1, {0, true})) return false;
        } else if (!reach(target, s)) {
          return false;
        }
        if (in.op == OpCode::kJump) continue;
        break;
      }
      default: break;
    }
    if (!reach(pc + 1, s)) return false;
  }
  const DepthState& end = at[to - from];
  endClear = 0;
  if (end.top == 0 && !end.baseWritten) return false;
  if (jumpsToEnd) {
    // The lanes that did not jump move their value to the base as well.
    endTop = 0;
    endClear = std::max(end.top, 0);
    return true;
  }
  if (end.top < 0) return false;
  endTop = end.top;
  return true;
}

struct Decoded {
  std::vector<int> tops;  // per instruction
  // Per instruction: a jump whose lanes clear the stack as they land.
  std::vector<bool> clears;
  int initEndTop = 0;
  int loopEndTop = 0;
  int initEndClear = 0;
  int loopEndClear = 0;
};

bool Decode(const FormulaProgram& program, Decoded& decoded) {
  const std::size_t size = program.code.size();
  if (program.loopStart >= size) return false;  // no loop to test
  decoded.tops.assign(size, 0);
  decoded.clears.assign(size, false);
  if (program.loopStart > 0 &&
      !WalkSection(program, 0, program.loopStart, decoded.tops, decoded.clears,
                   decoded.initEndTop, decoded.initEndClear)) {
    return false;
  }
  return WalkSection(program, program.loopStart, size, decoded.tops,
                     decoded.clears, decoded.loopEndTop, decoded.loopEndClear);
}

}  // namespace

class FormulaLanes::Engine {
 public:
  virtual ~Engine() = default;
  virtual bool RunRow(const double* re, const double* im, int colStart, int row,
                      std::size_t n, FormulaOutcome* out, LaneStopPoll stop,
                      const void* stopContext) = 0;
};

namespace {

// A section without jumps as steps over named rows: a load only names
// the variable as its register's value, so the operations read the
// variables where they are; a statement end renames registers instead of
// copying. A register naming a variable is copied out before that
// variable changes. result receives the row holding the section's value.
// Where a step's result only goes on to a variable (the next step stores
// it there and no later step, nor the section's value, reads the register
// again), the step writes the variable itself and the store goes. Only for
// a loop section: there the step may write every lane of the variable, as
// every lane that holds a pixel runs the loop.
// A store into lastsqr stays: the engines order a function's own write of
// lastsqr and its value's differently.
template <typename Row>
void ForwardStores(std::vector<RowStep<Row>>& steps,
                   const std::vector<Row>& registers, const Row* result,
                   const Row* lastSqr) {
  const auto isRegister = [&](const Row* row) {
    return row >= registers.data() && row < registers.data() + registers.size();
  };
  for (std::size_t i = 1; i < steps.size(); ++i) {
    RowStep<Row>& store = steps[i];
    RowStep<Row>& producer = steps[i - 1];
    if (store.op != OpCode::kStore || producer.dst != store.a ||
        !isRegister(store.a) || producer.op == OpCode::kStore ||
        result == store.a || store.dst == lastSqr) {
      continue;
    }
    bool readLater = false;
    for (std::size_t j = i + 1; j < steps.size() && !readLater; ++j) {
      if (steps[j].a == store.a || steps[j].b == store.a) readLater = true;
      if (steps[j].dst == store.a) break;  // written again first
    }
    if (readLater) continue;
    producer.dst = store.dst;
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
  }
}

// The loop `z = z*z + c, |z| OP k` (OP an ordering comparison) as its
// steps read: z*z into a register, that + c into z, |z| into another
// register, that OP k into the same, the loop's value; no other step reads
// the registers.
template <typename Row>
struct SquareAddTest {
  Row* z = nullptr;
  const Row* c = nullptr;
  const Row* k = nullptr;
  OpCode compare = OpCode::kLessEqual;
};

template <typename Row>
bool FindSquareAddTest(const std::vector<RowStep<Row>>& steps,
                       const Row* result, SquareAddTest<Row>& found) {
  if (steps.size() != 4) return false;
  const RowStep<Row>& square = steps[0];
  const RowStep<Row>& add = steps[1];
  const RowStep<Row>& modulus = steps[2];
  const RowStep<Row>& test = steps[3];
  const bool ordering =
      test.op == OpCode::kLess || test.op == OpCode::kLessEqual ||
      test.op == OpCode::kGreater || test.op == OpCode::kGreaterEqual;
  const bool shape =
      square.op == OpCode::kMul && square.a == square.b &&
      add.op == OpCode::kAdd && add.a == square.dst && add.dst == square.a &&
      add.b != square.dst && modulus.op == OpCode::kModulus &&
      modulus.a == add.dst && modulus.dst != add.dst && modulus.dst != add.b &&
      ordering && test.a == modulus.dst && test.dst == modulus.dst &&
      result == test.dst && test.b != modulus.dst && test.b != square.dst;
  if (!shape) return false;
  found = {add.dst, add.b, test.b, test.op};
  return true;
}

template <typename Row>
std::vector<RowStep<Row>> CompileStraightSection(
    const std::vector<Instruction>& code, std::size_t from, std::size_t to,
    std::vector<Row>& variables, std::vector<Row>& registers,
    const Row** result, bool forwardStores) {
  std::vector<RowStep<Row>> steps;
  std::vector<Row*> storage;
  for (Row& r : registers) storage.push_back(&r);
  std::vector<const Row*> value(storage.begin(), storage.end());
  std::size_t top = 0;
  auto keepApart = [&](const Row* changing, std::size_t below) {
    for (std::size_t d = 0; d < below; ++d) {
      if (value[d] != changing) continue;
      steps.push_back(
          {OpCode::kLoad, Function::kIdent, storage[d], changing, nullptr});
      value[d] = storage[d];
    }
  };
  for (std::size_t pc = from; pc < to; ++pc) {
    const Instruction& in = code[pc];
    Row* variable = in.op == OpCode::kLoad || in.op == OpCode::kStore
                        ? &variables[static_cast<std::size_t>(in.operand)]
                        : nullptr;
    switch (in.op) {
      case OpCode::kLoad: value[++top] = variable; break;
      case OpCode::kStore:
        if (value[top] == variable) break;
        keepApart(variable, top + 1);
        steps.push_back(
            {OpCode::kStore, Function::kIdent, variable, value[top], nullptr});
        break;
      case OpCode::kClear:
        std::swap(storage[0], storage[top]);
        value[0] = value[top];
        top = 0;
        break;
      case OpCode::kNegate:
      case OpCode::kModulus:
      case OpCode::kFunction:
        if (in.op == OpCode::kFunction && in.function == Function::kSqr)
          keepApart(&variables[kSlotLastSqr], top);
        steps.push_back(
            {in.op, in.function, storage[top], value[top], nullptr});
        value[top] = storage[top];
        break;
      default:
        if (!IsBinary(in.op)) break;  // kEndInit, kLabel
        steps.push_back(
            {in.op, in.function, storage[top - 1], value[top - 1], value[top]});
        value[top - 1] = storage[top - 1];
        --top;
        break;
    }
  }
  *result = value[top];
  if (forwardStores)
    ForwardStores(steps, registers, *result, &variables[kSlotLastSqr]);
  return steps;
}

// The batch of N lanes in arithmetic Real (long double: the runner's
// functions; double: their steps in doubles).
template <typename Real, std::size_t N>
class LaneEngine final : public FormulaLanes::Engine {
 public:
  LaneEngine(const FormulaProgram& program, const FormulaSetup& setup,
             Decoded decoded, double periodTolerance)
      : program_(program),
        setup_(setup),
        decoded_(std::move(decoded)),
        starting_(StartingVariables(program, setup)),
        variables_(starting_.size()),
        stack_(program.stackSize + 1),
        registers_(program.stackSize + 1),
        periodTolerance_(periodTolerance) {
    code_ = program.code;
    for (Instruction& in : code_) {
      if (in.op == OpCode::kFunction && in.function >= Function::kFn1 &&
          in.function <= Function::kFn4) {
        in.function = setup.functions[static_cast<std::size_t>(in.function) -
                                      static_cast<std::size_t>(Function::kFn1)];
      }
    }
    // What a pixel may change: what it stores, lastsqr where it squares,
    // and what every pixel sets. Only those go back to the starting table
    // when a lane takes a new pixel.
    std::vector<bool> changes(starting_.size(), false);
    for (const Instruction& in : code_) {
      if (in.op == OpCode::kStore)
        changes[static_cast<std::size_t>(in.operand)] = true;
      if (in.op == OpCode::kFunction) changes[kSlotLastSqr] = true;
    }
    changes[kSlotPixel] = changes[kSlotWhitesq] = changes[kSlotScrnpix] = false;
    initStraight_ = StraightSection(0, program.loopStart);
    loopStraight_ = StraightSection(program.loopStart, code_.size());
    const Lanes* unused = nullptr;
    if (initStraight_)
      initSteps_ = CompileStraight(0, program.loopStart, &unused);
    loopResult_ = &stack_[static_cast<std::size_t>(decoded_.loopEndTop)];
    if (loopStraight_)
      loopSteps_ =
          CompileStraight(program.loopStart, code_.size(), &loopResult_);
    for (std::size_t v = 0; v < starting_.size(); ++v) {
      if (changes[v]) changing_.push_back(v);
      for (std::size_t l = 0; l < N; ++l) {
        variables_[v].x[l] = static_cast<Real>(starting_[v].x);
        variables_[v].y[l] = static_cast<Real>(starting_[v].y);
      }
    }
    if (periodTolerance_ > 0) {
      loopState_ = WrittenVariables(program, program.loopStart);
      saved_.resize(loopState_.size());
    }
    if constexpr (!kExtended) {
      // A loop of vector operations alone runs as one call per turn.
      vectorLoop_ = loopStraight_;
      for (const Step& step : loopSteps_) {
        vectorLoop_ =
            vectorLoop_ && RunsInVectorRowSteps(step.op, step.function);
        const Lanes* b = step.b != nullptr ? step.b : step.a;
        vectorSteps_.push_back(
            {step.op,
             step.function,
             {step.dst->x, step.dst->y, step.a->x, step.a->y, b->x, b->y}});
      }
      SquareAddTest<Lanes> found;
      squareAddTest_ =
          vectorLoop_ && FindSquareAddTest(loopSteps_, loopResult_, found);
      if (squareAddTest_) {
        squareAddTestRows_ = {found.z->x, found.z->y, found.c->x,
                              found.c->y, found.k->x, found.compare};
      }
    }
  }

  bool RunRow(const double* re, const double* im, int colStart, int row,
              std::size_t n, FormulaOutcome* out, LaneStopPoll stop,
              const void* stopContext) override {
    const std::uint32_t maxit = setup_.maxIterations;
    if (maxit <= 1) {  // no iteration runs: every pixel is inside
      for (std::size_t k = 0; k < n; ++k) {
        BeginScalar(re[k], im[k], colStart + static_cast<int>(k), row, out[k]);
      }
      return true;
    }
    std::size_t pixel[N] = {};
    // A lane's orbit is inside once the turn reaches its deadline: the
    // turn of its first iteration plus maxit - 2.
    std::uint64_t deadline[N] = {};
    std::uint64_t nearestDeadline = UINT64_MAX;  // at most the busy lanes'
    Mask busy;                                   // the lanes with a pixel
    std::uint64_t busyBits = 0;
    std::size_t next = 0;
    for (std::uint64_t turn = 0;; ++turn) {
      if (stop != nullptr && ((turn + 1) % kStopPollTurns) == 0 &&
          stop(stopContext)) {
        return false;
      }
      // Start free lanes until none is free or the row is used up; a pixel
      // whose init overflows ends at once and frees its lane again.
      while (busy.count < N && next < n) {
        Mask fresh;
        std::uint64_t freshBits = 0;
        for (std::uint64_t idle = ~busyBits & kAllLanes; idle != 0 && next < n;
             idle &= idle - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(idle));
          freshBits |= std::uint64_t{1} << l;
          pixel[l] = next++;
          deadline[l] = turn + maxit - 2;
          nearestDeadline = std::min(nearestDeadline, deadline[l]);
          fresh.on[l] = busy.on[l] = true;
          busyBits |= std::uint64_t{1} << l;
          ++fresh.count;
          ++busy.count;
          StartLane(l, re[pixel[l]], im[pixel[l]],
                    colStart + static_cast<int>(pixel[l]), row);
          untilSave_[l] = kFirstSave;
          interval_[l] = kFirstSave;
        }
        fresh.all = fresh.count == N;
        if (program_.loopStart > 0) RunSection(0, program_.loopStart, fresh);
        for (; freshBits != 0; freshBits &= freshBits - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(freshBits));
          if (overflow_[l]) {
            EndLane(l, 1, true, out[pixel[l]]);
            busy.on[l] = false;
            busyBits &= ~(std::uint64_t{1} << l);
            --busy.count;
          }
        }
      }
      anyOverflow_ = false;
      if (busy.count == 0) return true;
      busy.all = busy.count == N;
      busy.idleOutside = true;
      // The lanes that end: found for all lanes at once; overflows and
      // deadlines are looked at only on the turns that have them.
      std::uint64_t escaping = 0;
      if constexpr (!kExtended) {
        if (squareAddTest_) {
          escaping = RunVectorSquareAddTest(squareAddTestRows_, busyBits);
        } else if (vectorLoop_) {
          Lanes& lastSqr = variables_[kSlotLastSqr];
          escaping =
              RunVectorRowSteps(vectorSteps_.data(), vectorSteps_.size(),
                                lastSqr.x, lastSqr.y, loopResult_->x, busyBits);
        }
      }
      if (!vectorLoop_) {
        RunSection(program_.loopStart, code_.size(), busy);
        escaping = ZeroBits(loopResult_->x);
      }
      if (anyOverflow_) {
        for (std::size_t l = 0; l < N; ++l)
          escaping |= static_cast<std::uint64_t>(overflow_[l]) << l;
      }
      escaping &= busyBits;
      std::uint64_t inside = 0;
      std::uint64_t periodic = 0;
      if (periodTolerance_ > 0 && (turn + 1) % kCheckTurns == 0) {
        for (std::uint64_t going = busyBits & ~escaping; going != 0;
             going &= going - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(going));
          if (CameBack(l)) periodic |= std::uint64_t{1} << l;
        }
      }
      if (turn >= nearestDeadline) {
        nearestDeadline = UINT64_MAX;
        for (std::size_t l = 0; l < N; ++l) {
          if (!busy.on[l] || ((escaping >> l) & 1) != 0) continue;
          if (deadline[l] <= turn) {
            inside |= std::uint64_t{1} << l;
          } else {
            nearestDeadline = std::min(nearestDeadline, deadline[l]);
          }
        }
      }
      for (std::uint64_t ending = escaping | inside | periodic; ending != 0;
           ending &= ending - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(ending));
        const bool escaped = ((escaping >> l) & 1) != 0;
        // The turn of the lane's first iteration is deadline - maxit + 2.
        const auto count =
            static_cast<std::uint32_t>(turn - (deadline[l] + 2 - maxit) + 1);
        EndLane(l, escaped ? count : maxit, escaped, out[pixel[l]]);
        if (!escaped && deadline[l] > turn)
          out[pixel[l]].skipped =
              static_cast<std::uint32_t>(deadline[l] - turn);
        busy.on[l] = false;
        busyBits &= ~(std::uint64_t{1} << l);
        --busy.count;
      }
    }
  }

 private:
  struct Lanes {
    alignas(64) Real x[N] = {};
    alignas(64) Real y[N] = {};
  };
  struct Mask {
    bool on[N] = {};
    std::size_t count = 0;
    bool all = false;
    bool idleOutside = false;  // the lanes outside it hold no pixel
  };

  // The lanes the mask holds, each given to body(l).
  template <typename Body>
  static void ForLanes(const Mask& mask, Body&& body) {
    if (mask.all) {
      for (std::size_t l = 0; l < N; ++l) body(l);
    } else {
      for (std::size_t l = 0; l < N; ++l) {
        if (mask.on[l]) body(l);
      }
    }
  }

  static Complex80 Get(const Lanes& r, std::size_t l) {
    return {static_cast<long double>(r.x[l]), static_cast<long double>(r.y[l])};
  }
  static void Put(Lanes& r, std::size_t l, const Complex80& c) {
    r.x[l] = static_cast<Real>(c.x);
    r.y[l] = static_cast<Real>(c.y);
  }

  void StartLane(std::size_t l, double re, double im, int col, int row) {
    for (std::size_t v : changing_) {
      variables_[v].x[l] = static_cast<Real>(starting_[v].x);
      variables_[v].y[l] = static_cast<Real>(starting_[v].y);
    }
    variables_[kSlotPixel].x[l] = static_cast<Real>(re);
    variables_[kSlotPixel].y[l] = static_cast<Real>(im);
    variables_[kSlotWhitesq].x[l] = ((row + col) & 1) ? 1 : 0;
    variables_[kSlotWhitesq].y[l] = 0;
    variables_[kSlotScrnpix].x[l] = static_cast<Real>(col);
    variables_[kSlotScrnpix].y[l] = static_cast<Real>(row);
    overflow_[l] = false;
  }

  void EndLane(std::size_t l, std::uint32_t count, bool escaped,
               FormulaOutcome& out) const {
    out.count = count;
    out.escaped = escaped;
    out.z = Get(variables_[kSlotZ], l);
    out.skipped = 0;
  }

  // FRACTINT's periodicity checking over the loop's whole state, looked at
  // every kCheckTurns turns: a lane saves its state after kFirstSave turns
  // and then at intervals that double, so that a cycle of any length is
  // caught once an interval exceeds it; between two saves, a state whose
  // every part lies within the tolerance of the saved one ends the orbit
  // as inside. Not a proof: such an orbit may in truth escape later.
  static constexpr std::uint64_t kCheckTurns = 16;
  static constexpr std::uint64_t kFirstSave = 16;
  bool CameBack(std::size_t l) {
    untilSave_[l] -= std::min<std::uint64_t>(untilSave_[l], kCheckTurns);
    if (untilSave_[l] == 0) {
      for (std::size_t i = 0; i < loopState_.size(); ++i) {
        saved_[i].x[l] = variables_[loopState_[i]].x[l];
        saved_[i].y[l] = variables_[loopState_[i]].y[l];
      }
      interval_[l] *= 2;
      untilSave_[l] = interval_[l];
      return false;
    }
    // The first save comes after kFirstSave turns, the first look after it.
    if (interval_[l] == kFirstSave) return false;
    const Real tolerance = static_cast<Real>(periodTolerance_);
    for (std::size_t i = 0; i < loopState_.size(); ++i) {
      const Lanes& v = variables_[loopState_[i]];
      const Lanes& s = saved_[i];
      if (!(std::fabs(v.x[l] - s.x[l]) < tolerance &&
            std::fabs(v.y[l] - s.y[l]) < tolerance)) {
        return false;
      }
    }
    return true;
  }

  // maxit <= 1: the init runs (it may matter for z), no loop.
  void BeginScalar(double re, double im, int col, int row,
                   FormulaOutcome& out) {
    StartLane(0, re, im, col, row);
    Mask one;
    one.on[0] = true;
    one.count = 1;
    if (program_.loopStart > 0) RunSection(0, program_.loopStart, one);
    EndLane(0, setup_.maxIterations, false, out);
  }

  bool StraightSection(std::size_t from, std::size_t to) const {
    for (std::size_t pc = from; pc < to; ++pc) {
      if (code_[pc].op == OpCode::kJump || code_[pc].op == OpCode::kJumpIfFalse)
        return false;
    }
    return true;
  }

  // One operation on rows of lanes (RowStep). Only the lanes of the mask
  // change variables and overflow flags; with free registers (a section
  // without jumps, where no register outlives the run) the double machine
  // computes every lane of a register, which vectorises.
  using Step = RowStep<Lanes>;

  std::vector<Step> CompileStraight(std::size_t from, std::size_t to,
                                    const Lanes** result) {
    return CompileStraightSection(code_, from, to, variables_, registers_,
                                  result, from == program_.loopStart);
  }

  // Runs code[from, to) for the lanes of mask: as steps where the section
  // has no jump, else instruction by instruction, lowest first.
  void RunSection(std::size_t from, std::size_t to, const Mask& mask) {
    const bool loop = from == program_.loopStart;
    const std::vector<Step>* steps = loop ? &loopSteps_ : &initSteps_;
    if (loop ? loopStraight_ : initStraight_) {
      for (const Step& step : *steps) Apply<true>(step, mask);
      return;
    }
    const int endClear = loop ? decoded_.loopEndClear : decoded_.initEndClear;
    std::size_t at[N];
    for (std::size_t l = 0; l < N; ++l) at[l] = mask.on[l] ? from : to;
    for (;;) {
      const std::size_t pc = *std::min_element(at, at + N);
      if (pc >= to) return;
      Mask here;
      for (std::size_t l = 0; l < N; ++l) {
        here.on[l] = at[l] == pc;
        here.count += here.on[l] ? 1 : 0;
      }
      here.all = here.count == N;
      const Instruction& in = code_[pc];
      const std::size_t top = Top(pc);
      Lanes& t = stack_[top];
      Lanes& base = stack_[0];
      if (in.op == OpCode::kJump || in.op == OpCode::kJumpIfFalse) {
        const bool clears = decoded_.clears[pc];
        const auto target =
            static_cast<std::size_t>(in.operand) + (clears ? 1 : 0);
        const bool always = in.op == OpCode::kJump;
        ForLanes(here, [&](std::size_t l) {
          if (!always && t.x[l] != 0) {
            at[l] = pc + 1;
            return;
          }
          at[l] = target;
          if (clears && top != 0) {
            base.x[l] = t.x[l];
            base.y[l] = t.y[l];
          }
        });
        continue;
      }
      // The instruction as a step on the stack's rows.
      Step step{in.op, in.function, &t, &t, nullptr};
      switch (in.op) {
        case OpCode::kLoad:
          step.dst = &stack_[top + 1];
          step.a = VariableOf(in);
          break;
        case OpCode::kStore: step.dst = VariableOf(in); break;
        case OpCode::kClear:
          step.op = OpCode::kLoad;
          step.dst = &base;
          break;
        default:
          if (IsBinary(in.op)) {
            step.dst = &stack_[top - 1];
            step.a = step.dst;
            step.b = &t;
          }
          break;
      }
      const bool nothing = in.op == OpCode::kEndInit ||
                           in.op == OpCode::kLabel ||
                           (step.op == OpCode::kLoad && step.dst == step.a);
      if (!nothing) Apply<false>(step, here);
      ForLanes(here, [&](std::size_t l) { at[l] = pc + 1; });
      if (pc + 1 == to && endClear != 0) {
        Lanes& e = stack_[static_cast<std::size_t>(endClear)];
        ForLanes(here, [&](std::size_t l) {
          base.x[l] = e.x[l];
          base.y[l] = e.y[l];
        });
      }
    }
  }

  // The variable a load or store names, else null.
  Lanes* VariableOf(const Instruction& in) {
    if (in.op != OpCode::kLoad && in.op != OpCode::kStore) return nullptr;
    return &variables_[static_cast<std::size_t>(in.operand)];
  }

  std::size_t Top(std::size_t pc) const {
    return static_cast<std::size_t>(decoded_.tops[pc]);
  }

  static constexpr bool kExtended = sizeof(Real) > sizeof(double);
  static constexpr std::uint64_t kAllLanes =
      N >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << N) - 1;

  // The lanes a register operation computes: every lane where registers
  // are free and the lanes vectorise, else the mask's.
  template <bool kFree, typename Body>
  static void ForRegisters(const Mask& mask, Body&& body) {
    if constexpr (kFree && !kExtended) {
      for (std::size_t l = 0; l < N; ++l) body(l);
    } else {
      ForLanes(mask, body);
    }
  }

  void Overflow(std::size_t l, bool overflow, const Mask& mask) {
    if (overflow && mask.on[l]) overflow_[l] = anyOverflow_ = true;
  }

  // The lanes whose value is 0, as bits.
  static std::uint64_t ZeroBits(const Real* x) {
    if constexpr (!kExtended) {
      return VectorRowZeroBits(x);
    } else {
      std::uint64_t bits = 0;
      for (std::size_t l = 0; l < N; ++l)
        bits |= static_cast<std::uint64_t>(x[l] == 0) << l;
      return bits;
    }
  }

  template <bool kFree>
  void Apply(const Step& step, const Mask& mask) {
    Lanes& d = *step.dst;
    const Lanes& a = *step.a;
    if constexpr (kFree && !kExtended) {
      static_assert(N == kVectorRowLanes && N <= 64);
      const Lanes& b = step.b != nullptr ? *step.b : a;
      // A store in the loop may write every lane: the lanes outside the
      // mask hold no pixel, and a lane's variables start afresh with its
      // next one.
      const OpCode op = step.op == OpCode::kStore && mask.idleOutside
                            ? OpCode::kLoad
                            : step.op;
      if (op != OpCode::kStore &&
          ApplyVectorRowOperation(op, {d.x, d.y, a.x, a.y, b.x, b.y})) {
        return;
      }
    }
    switch (step.op) {
      case OpCode::kLoad:
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          d.x[l] = a.x[l];
          d.y[l] = a.y[l];
        });
        return;
      case OpCode::kStore:
        ForLanes(mask, [&](std::size_t l) {
          d.x[l] = a.x[l];
          d.y[l] = a.y[l];
        });
        return;
      case OpCode::kNegate:
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          d.x[l] = -a.x[l];
          d.y[l] = -a.y[l];
        });
        return;
      case OpCode::kModulus:
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          d.x[l] = (a.x[l] * a.x[l]) + (a.y[l] * a.y[l]);
          d.y[l] = 0;
        });
        return;
      case OpCode::kFunction:
        ApplyFunctionTo<kFree>(step.function, d, a, mask);
        return;
      default: break;
    }
    if (!IsBinary(step.op)) return;
    const Lanes& b = *step.b;
    switch (step.op) {
      case OpCode::kAdd:
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          d.x[l] = a.x[l] + b.x[l];
          d.y[l] = a.y[l] + b.y[l];
        });
        break;
      case OpCode::kSub:
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          d.x[l] = a.x[l] - b.x[l];
          d.y[l] = a.y[l] - b.y[l];
        });
        break;
      case OpCode::kMul: MultiplyLanes<kFree>(d, a, b, mask); break;
      case OpCode::kDiv: DivideLanes<kFree>(d, a, b, mask); break;
      case OpCode::kPower:
        // The same ^ as the runner: DOS FRACTINT's unless the port's is asked.
        ForRegisters<kFree>(mask, [&](std::size_t l) {
          if (!setup_.portPower) {
            Put(d, l, FormulaPower(Get(a, l), Get(b, l)));
            return;
          }
          MathFlags flags;
          Put(d, l, Power(Get(a, l), Get(b, l), flags));
          Overflow(l, flags.overflow, mask);
        });
        break;
      case OpCode::kLess:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p < q; });
        break;
      case OpCode::kLessEqual:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p <= q; });
        break;
      case OpCode::kGreater:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p > q; });
        break;
      case OpCode::kGreaterEqual:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p >= q; });
        break;
      case OpCode::kEqual:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p == q; });
        break;
      case OpCode::kNotEqual:
        Compare<kFree>(d, a, b, mask, [](Real p, Real q) { return p != q; });
        break;
      case OpCode::kAnd:
        Compare<kFree>(d, a, b, mask,
                       [](Real p, Real q) { return p != 0 && q != 0; });
        break;
      case OpCode::kOr:
        Compare<kFree>(d, a, b, mask,
                       [](Real p, Real q) { return p != 0 || q != 0; });
        break;
      default: break;
    }
  }

  template <bool kFree, typename Test>
  static void Compare(Lanes& d, const Lanes& a, const Lanes& b,
                      const Mask& mask, Test test) {
    ForRegisters<kFree>(mask, [&](std::size_t l) {
      d.x[l] = test(a.x[l], b.x[l]) ? 1 : 0;
      d.y[l] = 0;
    });
  }

  // Multiply's steps: the special cases of a real factor, 1e300 for a
  // part that is not finite.
  template <bool kFree>
  static void MultiplyLanes(Lanes& d, const Lanes& a, const Lanes& b,
                            const Mask& mask) {
    if constexpr (kExtended) {
      ForLanes(mask, [&](std::size_t l) {
        Put(d, l, Multiply(Get(a, l), Get(b, l)));
      });
    } else {
      ForRegisters<kFree>(mask, [&](std::size_t l) {
        const double lx = a.x[l];
        const double ly = a.y[l];
        const double rx = b.x[l];
        const double ry = b.y[l];
        const double xx = lx * rx;
        const double yy = ly * ry;
        const double xy = lx * ry;
        const double yx = ly * rx;
        // Selects rather than branches, so that the lanes vectorise.
        const bool realRight = ry == 0.0;
        const bool realLeft = ly == 0.0;
        const double tx = (realRight | realLeft) ? xx : xx - yy;
        const double ty = realRight ? yx : realLeft ? xy : xy + yx;
        d.x[l] = std::fabs(tx) <= DBL_MAX ? tx : 1.0e300;
        d.y[l] = std::fabs(ty) <= DBL_MAX ? ty : 1.0e300;
      });
    }
  }

  // Divide's steps: a denominator of (nearly) zero overflows.
  template <bool kFree>
  void DivideLanes(Lanes& d, const Lanes& a, const Lanes& b, const Mask& mask) {
    if constexpr (kExtended) {
      ForLanes(mask, [&](std::size_t l) {
        MathFlags flags;
        Put(d, l, Divide(Get(a, l), Get(b, l), flags));
        Overflow(l, flags.overflow, mask);
      });
    } else {
      ForRegisters<kFree>(mask, [&](std::size_t l) {
        const double lx = a.x[l];
        const double ly = a.y[l];
        const double yx = b.x[l];
        const double yy = b.y[l];
        const double mod = yx * yx + yy * yy;
        if (mod == 0.0 || std::fabs(mod) <= DBL_MIN) {
          Overflow(l, true, mask);
          d.x[l] = d.y[l] = 1.0e300;
        } else if (yy == 0.0) {
          d.x[l] = lx / yx;
          d.y[l] = ly / yx;
        } else {
          const double yxmod = yx / mod;
          const double yymod = -yy / mod;
          d.x[l] = lx * yxmod - ly * yymod;
          d.y[l] = lx * yymod + ly * yxmod;
        }
      });
    }
  }

  template <bool kFree>
  void ApplyFunctionTo(Function f, Lanes& d, const Lanes& a, const Mask& mask) {
    Lanes& lastSqr = variables_[kSlotLastSqr];
    if constexpr (!kExtended) {
      // The functions without a library call, in doubles.
      switch (f) {
        case Function::kSqr:
          ForRegisters<kFree>(mask, [&](std::size_t l) {
            const double x = a.x[l];
            const double y = a.y[l];
            const double xx = x * x;
            const double yy = y * y;
            d.y[l] = x * y * 2.0;
            d.x[l] = xx - yy;
            if (mask.on[l]) {
              lastSqr.x[l] = xx + yy;
              lastSqr.y[l] = 0.0;
            }
          });
          return;
        case Function::kIdent:
        case Function::kConj:
        case Function::kAbs:
        case Function::kReal:
        case Function::kImag:
        case Function::kFlip:
        case Function::kZero:
        case Function::kOne:
          ForRegisters<kFree>(mask, [&](std::size_t l) {
            const double x = a.x[l];
            const double y = a.y[l];
            switch (f) {
              case Function::kConj:
                d.x[l] = x;
                d.y[l] = -y;
                break;
              case Function::kAbs:
                d.x[l] = std::fabs(x);
                d.y[l] = std::fabs(y);
                break;
              case Function::kReal:
                d.x[l] = x;
                d.y[l] = 0.0;
                break;
              case Function::kImag:
                d.x[l] = y;
                d.y[l] = 0.0;
                break;
              case Function::kFlip:
                d.x[l] = y;
                d.y[l] = x;
                break;
              case Function::kZero:
                d.x[l] = 0.0;
                d.y[l] = 0.0;
                break;
              case Function::kOne:
                d.x[l] = 1.0;
                d.y[l] = 0.0;
                break;
              default:
                d.x[l] = x;
                d.y[l] = y;
                break;
            }
          });
          return;
        default: break;
      }
    }
    ForLanes(mask, [&](std::size_t l) {
      Complex80 c = Get(a, l);
      Complex80 sq = Get(lastSqr, l);
      MathFlags flags;
      ApplyFunction(f, c, sq, flags);
      Put(d, l, c);
      Put(lastSqr, l, sq);
      Overflow(l, flags.overflow, mask);
    });
  }

  const FormulaProgram& program_;
  FormulaSetup setup_;
  Decoded decoded_;
  std::vector<Instruction> code_;  // fn1..fn4 resolved
  std::vector<Complex80> starting_;
  std::vector<std::size_t> changing_;
  std::vector<Lanes> variables_;
  std::vector<Lanes> stack_;      // the registers where sections jump
  std::vector<Lanes> registers_;  // the registers of the steps
  std::vector<Step> initSteps_;
  std::vector<Step> loopSteps_;
  const Lanes* loopResult_ = nullptr;  // where the steps leave the loop's value
  bool overflow_[N] = {};
  bool anyOverflow_ = false;  // an overflow_ was set since the last turn
  // Periodicity checking (CameBack); off at a tolerance of 0.
  double periodTolerance_ = 0.0;
  std::vector<std::size_t> loopState_;
  std::vector<Lanes> saved_;
  std::uint64_t untilSave_[N] = {};
  std::uint64_t interval_[N] = {};
  bool initStraight_ = true;
  bool loopStraight_ = true;
  // Double lanes: the loop's steps as one vector call per turn.
  bool vectorLoop_ = false;
  std::vector<VectorRowStep> vectorSteps_;
  // The loop z = z*z + c, |z| OP k, as one superinstruction.
  bool squareAddTest_ = false;
  VectorSquareAddTestRows squareAddTestRows_;
};

// Lanes per batch: enough to share the decoding well; the double batch
// fills several vectors of the widest instruction set.
constexpr std::size_t kExtendedLanes = 8;
constexpr std::size_t kDoubleLanes = kVectorRowLanes;

}  // namespace

// Exact counts from doubles. Each register and variable of a lane holds a
// double v and a bound e with |V - v| <= e, V being the value the runner
// holds there in 80 bits; e == 0 means V == v. An operation's result gets
//   e' = p (1 + 2^-40) + 2^-52 |v'| + 2^-1060,
// p bounding how far the exact operation moves the inputs' distance apart
// (a sum: ea + eb; a product: |a| eb + |b| ea + ea eb, the identity
// AB - ab = a(B - b) + b(A - a) + (A - a)(B - b)). Both loops round each
// operation on its own (no fused multiply-add here, 64-bit mantissas
// there): together at most (2^-53 + 2^-64) |s| + 2^-64 p, s the double's
// unrounded result, |s| <= |v'| / (1 - 2^-53), plus 2^-1074 where a
// double underflows. The 2^-40 and 2^-52 (about twice what is needed)
// also absorb the rounding of e' itself, 2^-1060 every absolute error of
// underflow. Values are kept below 2^1000, so neither loop meets the
// runner's guards for infinity and NaN.
//
// Where the runner branches on a value (Multiply's real factors), the lane
// follows it only when the bound decides the branch: V == 0 when v == 0
// and e == 0, V != 0 when |v| > e. A comparison is decided when both sides
// are exact or |fl(va - vb)| > 2 (ea + eb); its (1,0) or (0,0) is exact.
// The loop's test is decided the same way. A lane whose branch, test or
// magnitude is not decided is lost: its pixel is computed again by the
// runner. A lane that is never lost has the runner's count; its z is the
// double one.
//
// The init runs lane by lane below; the loop runs in vectors over every
// lane at once (RunBoundedRowSteps) with the same bounds, except that a
// product, sqr and |x| keep the complex bound alone, for both parts too
// (|X - x| <= |Z - z|): it is the tighter one wherever the parts' bounds
// are alike, and spares the four bounded products. The constants are in
// formula_lanes_vector.h.
namespace {

// Whether the certified lanes can run the program: sections without jumps
// and only the operations whose bounds are worked out above.
bool Certifiable(const FormulaProgram& program, const FunctionBindings& fns) {
  for (const Instruction& in : program.code) {
    switch (in.op) {
      case OpCode::kLoad:
      case OpCode::kStore:
      case OpCode::kClear:
      case OpCode::kEndInit:
      case OpCode::kLabel:
      case OpCode::kAdd:
      case OpCode::kSub:
      case OpCode::kMul:
      case OpCode::kNegate:
      case OpCode::kModulus:
      case OpCode::kLess:
      case OpCode::kLessEqual:
      case OpCode::kGreater:
      case OpCode::kGreaterEqual: break;
      case OpCode::kFunction: {
        Function f = in.function;
        if (f >= Function::kFn1 && f <= Function::kFn4)
          f = fns[static_cast<std::size_t>(f) -
                  static_cast<std::size_t>(Function::kFn1)];
        switch (f) {
          case Function::kSqr:
          case Function::kIdent:
          case Function::kConj:
          case Function::kAbs:
          case Function::kReal:
          case Function::kImag:
          case Function::kFlip: break;
          default: return false;
        }
        break;
      }
      default: return false;
    }
  }
  return true;
}

class CertifiedEngine final : public FormulaLanes::Engine {
 public:
  static constexpr std::size_t N = kVectorRowLanes;
  static constexpr std::uint64_t kAllLanes =
      N >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << N) - 1;

  CertifiedEngine(const FormulaProgram& program, const FormulaSetup& setup,
                  Decoded decoded, bool provenCycles)
      : provenCycles_(provenCycles),
        program_(program),
        setup_(setup),
        decoded_(std::move(decoded)),
        runner_(program, setup),
        variables_(
            std::max<std::size_t>(program.variables.size(), kPredefinedSlots)),
        stack_(program.stackSize + 1) {
    code_ = program.code;
    for (Instruction& in : code_) {
      if (in.op == OpCode::kFunction && in.function >= Function::kFn1 &&
          in.function <= Function::kFn4) {
        in.function = setup.functions[static_cast<std::size_t>(in.function) -
                                      static_cast<std::size_t>(Function::kFn1)];
      }
    }
    const std::vector<Complex80> start = StartingVariables(program, setup);
    starting_.resize(start.size());
    for (std::size_t v = 0; v < start.size(); ++v) {
      starting_[v] = {Near(start[v].x), Near(start[v].y)};
      for (std::size_t l = 0; l < N; ++l) Set(variables_[v], l, starting_[v]);
    }
    // What a pixel may change (what the whole program writes) goes back to
    // the starting table when a lane takes a new pixel; no step writes
    // another variable.
    changing_ = WrittenVariables(program, 0);
    loopState_ = WrittenVariables(program, program.loopStart);
    saved_.resize(loopState_.size());
    for (const std::size_t v : loopState_)
      statePointers_.push_back(&variables_[v]);
    registers_.resize(program.stackSize + 1);
    loopSteps_ =
        CompileStraightSection(code_, program.loopStart, code_.size(),
                               variables_, registers_, &loopResult_, true);
    SquareAddTest<Cell> found;
    squareAddTest_ = FindSquareAddTest(loopSteps_, loopResult_, found);
    if (squareAddTest_)
      squareAddTestRows_ = {found.z, found.c, found.k, found.compare};
  }

  bool RunRow(const double* re, const double* im, int colStart, int row,
              std::size_t n, FormulaOutcome* out, LaneStopPoll stop,
              const void* stopContext) override {
    const std::uint32_t maxit = setup_.maxIterations;
    std::size_t pixel[N] = {};
    // Per lane, in turns: its first iteration's, the one whose end makes
    // it inside, the one after which it saves its state next (Brent's
    // schedule: after iterations 1, 3, 7, 15, ...).
    std::uint64_t first[N] = {};
    std::uint64_t deadline[N] = {};
    std::uint64_t saveAt[N] = {};
    std::uint64_t nearestDeadline = UINT64_MAX;  // at most the busy lanes'
    SaveSchedule saves;
    std::uint64_t busyBits = 0;
    std::size_t next = 0;
    auto release = [&](std::size_t l) { busyBits &= ~(std::uint64_t{1} << l); };
    auto fallBack = [&](std::size_t l) {
      const std::size_t k = pixel[l];
      out[k] = runner_.RunPixel(re[k], im[k], colStart + static_cast<int>(k),
                                row, provenCycles_ ? &loopState_ : nullptr);
    };
    for (std::uint64_t turn = 0;; ++turn) {
      if (stop != nullptr && ((turn + 1) % kStopPollTurns) == 0 &&
          stop(stopContext)) {
        return false;
      }
      while (std::popcount(busyBits) < static_cast<int>(N) && next < n) {
        bool fresh[N] = {};
        std::uint64_t freshBits = 0;
        for (std::uint64_t idle = ~busyBits & kAllLanes; idle != 0 && next < n;
             idle &= idle - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(idle));
          freshBits |= std::uint64_t{1} << l;
          pixel[l] = next++;
          first[l] = saveAt[l] = turn;
          deadline[l] = turn + maxit - 2;
          nearestDeadline = std::min(nearestDeadline, deadline[l]);
          saves.Start(l, turn);
          fresh[l] = true;
          busyBits |= std::uint64_t{1} << l;
          StartLane(l, re[pixel[l]], im[pixel[l]],
                    colStart + static_cast<int>(pixel[l]), row);
        }
        Run(0, program_.loopStart, fresh);
        for (; freshBits != 0; freshBits &= freshBits - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(freshBits));
          if (lost_[l]) {
            fallBack(l);
            release(l);
          } else if (maxit <= 1) {
            End(l, maxit, false, out[pixel[l]]);
            release(l);
          } else {
            SaveState(l);
          }
        }
      }
      if (busyBits == 0) return true;
      // The loop over every lane at once (an idle lane's values are not
      // looked at, and a new pixel starts its lane afresh).
      const BoundedTurn ran =
          squareAddTest_
              ? RunBoundedSquareAddTest(squareAddTestRows_, busyBits)
              : RunBoundedRowSteps(loopSteps_.data(), loopSteps_.size(),
                                   &variables_[kSlotLastSqr], loopResult_,
                                   busyBits);
      const std::uint64_t open = (ran.open | ran.lost) & busyBits;
      const std::uint64_t escaping = ran.zero & busyBits & ~open;
      std::uint64_t inside = 0;
      if (turn >= nearestDeadline) {
        nearestDeadline = UINT64_MAX;
        for (std::uint64_t going = busyBits & ~(open | escaping); going != 0;
             going &= going - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(going));
          if (deadline[l] <= turn) {
            inside |= std::uint64_t{1} << l;
          } else {
            nearestDeadline = std::min(nearestDeadline, deadline[l]);
          }
        }
      }
      std::uint64_t proven = 0;
      if (provenCycles_) {
        proven = BoundedRowsRepeat(statePointers_.data(), saved_.data(),
                                   saved_.size()) &
                 busyBits & ~(open | escaping | inside);
      }
      for (std::uint64_t b = open; b != 0; b &= b - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(b));
        fallBack(l);
        release(l);
      }
      for (std::uint64_t b = escaping; b != 0; b &= b - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(b));
        End(l, static_cast<std::uint32_t>(turn - first[l] + 1), true,
            out[pixel[l]]);
        release(l);
      }
      for (std::uint64_t b = inside | proven; b != 0; b &= b - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(b));
        End(l, maxit, false, out[pixel[l]]);
        out[pixel[l]].skipped = static_cast<std::uint32_t>(deadline[l] - turn);
        release(l);
      }
      for (std::uint64_t b = saves.Due(turn, saveAt) & busyBits; b != 0;
           b &= b - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(b));
        if (saveAt[l] != turn) continue;  // left by the lane's last pixel
        SaveState(l);
        // After iteration s = saveAt - first + 1 comes 2s + 1.
        saveAt[l] = first[l] + 2 * (saveAt[l] - first[l] + 1);
        saves.Add(l, saveAt[l], turn);
      }
    }
  }

  // The turns at which lanes save their state, by bits: a ring of the
  // coming turns, and the lanes whose turn lies beyond it (looked at when
  // the nearest of them comes). A lane's bit may outlive its pixel; the
  // caller compares the lane's own turn.
  struct SaveSchedule {
    static constexpr std::uint64_t kRing = 256;
    std::uint64_t ring[kRing] = {};
    std::uint64_t far = 0;
    std::uint64_t nearestFar = UINT64_MAX;

    void Start(std::size_t l, std::uint64_t turn) {
      far &= ~(std::uint64_t{1} << l);
      Add(l, turn, turn);
    }
    void Add(std::size_t l, std::uint64_t at, std::uint64_t turn) {
      const std::uint64_t bit = std::uint64_t{1} << l;
      if (at - turn < kRing) {
        ring[at % kRing] |= bit;
      } else {
        far |= bit;
        nearestFar = std::min(nearestFar, at);
      }
    }
    // The lanes due after turn.
    std::uint64_t Due(std::uint64_t turn, const std::uint64_t* saveAt) {
      std::uint64_t due = std::exchange(ring[turn % kRing], 0);
      if (turn >= nearestFar) {
        nearestFar = UINT64_MAX;
        for (std::uint64_t b = far; b != 0; b &= b - 1) {
          const auto l = static_cast<std::size_t>(std::countr_zero(b));
          if (saveAt[l] < turn) {  // the lane's pixel ended
            far &= ~(std::uint64_t{1} << l);
          } else if (saveAt[l] - turn < kRing) {
            far &= ~(std::uint64_t{1} << l);
            if (saveAt[l] == turn) {
              due |= std::uint64_t{1} << l;
            } else {
              ring[saveAt[l] % kRing] |= std::uint64_t{1} << l;
            }
          } else {
            nearestFar = std::min(nearestFar, saveAt[l]);
          }
        }
      }
      return due;
    }
  };

 private:
  // Rows of a register or variable: values and their bounds.
  using Cell = BoundedRow;
  static_assert(N == kVectorRowLanes);
  struct Bounded {
    double v = 0.0;
    double e = 0.0;
  };
  // A complex value: bounds on each part and, where an operation gives one,
  // on the distance of the complex values (r < 0: none besides the parts').
  struct Pair {
    Bounded x;
    Bounded y;
    double r = -1.0;
  };

  // The nearest double to an 80-bit value and its distance, rounded up.
  static Bounded Near(long double value) {
    const double v = static_cast<double>(value);
    const long double gap = fabsl(value - static_cast<long double>(v));
    if (gap == 0.0L) return {v, 0.0};
    return {v, static_cast<double>(gap) * kBoundSlack + kBoundAbsolute};
  }
  // Each bound narrowed by the other: |X - x| <= |Z - z| <= |X - x| +
  // |Y - y|.
  static void Set(Cell& c, std::size_t l, const Pair& p) {
    const double parts = p.x.e + p.y.e;
    const double r = p.r < 0.0 ? parts : std::min(p.r, parts);
    c.x[l] = p.x.v;
    c.ex[l] = std::min(p.x.e, r);
    c.y[l] = p.y.v;
    c.ey[l] = std::min(p.y.e, r);
    c.r[l] = r;
  }
  static Pair Get(const Cell& c, std::size_t l) {
    return {{c.x[l], c.ex[l]}, {c.y[l], c.ey[l]}, c.r[l]};
  }
  // An upper bound of |a|.
  static double Magnitude(const Pair& a) {
    return std::sqrt(a.x.v * a.x.v + a.y.v * a.y.v) * kBoundSlack +
           kBoundAbsolute;
  }
  // The complex bound of a result whose exact operation moved the inputs'
  // distance to at most spread and whose roundings (six at most) were of
  // values of total magnitude rounded.
  static double Radius(double spread, double rounded) {
    return spread * kBoundSlack + kBoundRelative * rounded +
           6.0 * kBoundAbsolute;
  }
  // |AB - ab| <= |a| |B - b| + |b| |A - a| + |A - a| |B - b|.
  static double ProductSpread(const Pair& a, const Pair& b) {
    return Magnitude(a) * b.r + Magnitude(b) * a.r + a.r * b.r;
  }

  // The bound of a result r whose inputs moved it by at most spread; lost
  // when it is not kept below the limit.
  Bounded Round(std::size_t l, double r, double spread) {
    const double e =
        spread * kBoundSlack + kBoundRelative * std::fabs(r) + kBoundAbsolute;
    if (!(std::fabs(r) + e < kBoundLimit)) lost_[l] = true;
    return {r, e};
  }
  Bounded Sum(std::size_t l, Bounded a, Bounded b, bool subtract) {
    return Round(l, subtract ? a.v - b.v : a.v + b.v, a.e + b.e);
  }
  Bounded Product(std::size_t l, Bounded a, Bounded b) {
    return Round(l, a.v * b.v,
                 std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e);
  }
  // x*x + y*y in the runner's order, bounded by the parts and by
  // ||A|^2 - |a|^2| <= |A - a| (2 |a| + |A - a|).
  Bounded SquaredMagnitude(std::size_t l, const Pair& a) {
    const Bounded xx = Product(l, a.x, a.x);
    const Bounded yy = Product(l, a.y, a.y);
    Bounded m = Sum(l, xx, yy, false);
    const double complex =
        Radius(a.r * (2.0 * Magnitude(a) + a.r),
               std::fabs(xx.v) + std::fabs(yy.v) + std::fabs(m.v));
    m.e = std::min(m.e, complex);
    return m;
  }

  // Whether V == 0: 1 yes, 0 no, -1 undecided.
  static int IsZero(Bounded a) {
    if (a.v == 0.0 && a.e == 0.0) return 1;
    return std::fabs(a.v) > a.e ? 0 : -1;
  }
  // VA < VB as the runner compares: -1 less, 0 equal, 1 greater, 2
  // undecided.
  static int Order(Bounded a, Bounded b) {
    const double d = a.v - b.v;
    if ((a.e == 0.0 && b.e == 0.0) || std::fabs(d) > 2.0 * (a.e + b.e)) {
      return d < 0.0 ? -1 : d > 0.0 ? 1 : 0;
    }
    return 2;
  }

  void StartLane(std::size_t l, double re, double im, int col, int row) {
    for (const std::size_t v : changing_) Set(variables_[v], l, starting_[v]);
    Set(variables_[kSlotPixel], l, {{re, 0.0}, {im, 0.0}});
    Set(variables_[kSlotWhitesq], l,
        {{((row + col) & 1) ? 1.0 : 0.0, 0.0}, {0.0, 0.0}});
    Set(variables_[kSlotScrnpix], l,
        {{static_cast<double>(col), 0.0}, {static_cast<double>(row), 0.0}});
    lost_[l] = false;
  }

  void End(std::size_t l, std::uint32_t count, bool escaped,
           FormulaOutcome& out) const {
    out.count = count;
    out.escaped = escaped;
    out.z = {variables_[kSlotZ].x[l], variables_[kSlotZ].y[l]};
    out.skipped = 0;
  }

  // An inside orbit caught in a cycle. A lane's next turn is a function of
  // the doubles and bounds of the loop's state alone: the registers are
  // written before they are read, the other variables do not change. And
  // every bound the turn computes, every decision it takes (a branch, a
  // comparison, the loop's test, a lane lost) is monotone in the bounds it
  // starts from: the bounds are sums and products of non-negative terms
  // and minima, rounded (a monotone rounding), and a smaller bound decides
  // whatever a larger one decided, the same way. So if after turn k the
  // doubles are those after an earlier turn j bit for bit and no bound is
  // larger, turn k + i decides as turn j + i did with bounds no larger, for
  // i = 1 ... k - j, and then the same holds between turns 2k - j and k:
  // by induction the lane is never lost, its test never ends the orbit,
  // and the runner's orbit is inside, as the lane run to maxit would say.
  // The vector loop's bounds are of the same kind. Each turn compares
  // every lane with its saved turn (BoundedRowsRepeat); SaveState moves a
  // lane's saved turn on.
  void SaveState(std::size_t l) {
    for (std::size_t i = 0; i < loopState_.size(); ++i) {
      const Cell& c = variables_[loopState_[i]];
      Cell& s = saved_[i];
      s.x[l] = c.x[l];
      s.y[l] = c.y[l];
      s.ex[l] = c.ex[l];
      s.ey[l] = c.ey[l];
      s.r[l] = c.r[l];
    }
  }

  void Run(std::size_t from, std::size_t to, const bool* mask) {
    for (std::size_t pc = from; pc < to; ++pc) {
      const Instruction& in = code_[pc];
      const auto top = static_cast<std::size_t>(decoded_.tops[pc]);
      // One decision per instruction, then its lanes.
      switch (in.op) {
        case OpCode::kEndInit:
        case OpCode::kLabel: continue;
        case OpCode::kClear:
          if (top == 0) continue;
          break;
        default: break;
      }
      switch (in.op) {
#define ZR_LANES_OP(op)                             \
  case OpCode::op:                                  \
    for (std::size_t l = 0; l < N; ++l) {           \
      if (mask[l]) Execute<OpCode::op>(in, top, l); \
    }                                               \
    break;
        ZR_LANES_OP(kLoad)
        ZR_LANES_OP(kStore)
        ZR_LANES_OP(kClear)
        ZR_LANES_OP(kNegate)
        ZR_LANES_OP(kModulus)
        ZR_LANES_OP(kFunction)
        ZR_LANES_OP(kAdd)
        ZR_LANES_OP(kSub)
        ZR_LANES_OP(kMul)
        ZR_LANES_OP(kLess)
        ZR_LANES_OP(kLessEqual)
        ZR_LANES_OP(kGreater)
        ZR_LANES_OP(kGreaterEqual)
#undef ZR_LANES_OP
        default: break;
      }
    }
  }

  // One lane of one operation; the operation is a template argument so
  // that each lane loop above has its own body.
  template <OpCode kOp>
  [[gnu::always_inline]] void Execute(const Instruction& in, std::size_t top,
                                      std::size_t l) {
    Cell& t = stack_[top];
    switch (kOp) {
      case OpCode::kLoad:
        Set(stack_[top + 1], l,
            Get(variables_[static_cast<std::size_t>(in.operand)], l));
        return;
      case OpCode::kStore:
        Set(variables_[static_cast<std::size_t>(in.operand)], l, Get(t, l));
        return;
      case OpCode::kClear: Set(stack_[0], l, Get(t, l)); return;
      case OpCode::kNegate: {
        Pair a = Get(t, l);
        a.x.v = -a.x.v;
        a.y.v = -a.y.v;
        Set(t, l, a);
        return;
      }
      case OpCode::kModulus: {
        const Pair a = Get(t, l);
        Set(t, l, {SquaredMagnitude(l, a), {0.0, 0.0}});
        return;
      }
      case OpCode::kFunction: ApplyFunctionAt(in.function, t, l); return;
      default: break;
    }
    if (!IsBinary(kOp)) return;  // kEndInit, kLabel
    Cell& lower = stack_[top - 1];
    const Pair a = Get(lower, l);
    const Pair b = Get(t, l);
    switch (kOp) {
      case OpCode::kAdd:
      case OpCode::kSub: {
        const bool sub = in.op == OpCode::kSub;
        Pair r{Sum(l, a.x, b.x, sub), Sum(l, a.y, b.y, sub)};
        r.r = Radius(a.r + b.r, std::fabs(r.x.v) + std::fabs(r.y.v));
        Set(lower, l, r);
        return;
      }
      case OpCode::kMul: {
        // Multiply's branches: a real right factor, then a real left one.
        const int realRight = IsZero(b.y);
        const int realLeft = realRight == 1 ? 0 : IsZero(a.y);
        if (realRight < 0 || realLeft < 0) {
          lost_[l] = true;
          return;
        }
        Pair r;
        double rounded = 0.0;
        if (realRight == 1) {
          r = {Product(l, a.x, b.x), Product(l, a.y, b.x)};
        } else if (realLeft == 1) {
          r = {Product(l, a.x, b.x), Product(l, a.x, b.y)};
        } else {
          const Bounded p1 = Product(l, a.x, b.x);
          const Bounded p2 = Product(l, a.y, b.y);
          const Bounded p3 = Product(l, a.x, b.y);
          const Bounded p4 = Product(l, a.y, b.x);
          r.x = Sum(l, p1, p2, true);
          r.y = Sum(l, p3, p4, false);
          rounded = std::fabs(p1.v) + std::fabs(p2.v) + std::fabs(p3.v) +
                    std::fabs(p4.v);
        }
        // Either branch computes the complex product of the two values.
        rounded += std::fabs(r.x.v) + std::fabs(r.y.v);
        r.r = Radius(ProductSpread(a, b), rounded);
        if (!(r.r < kBoundLimit)) lost_[l] = true;
        Set(lower, l, r);
        return;
      }
      default: {
        const int order = Order(a.x, b.x);
        if (order == 2) {
          lost_[l] = true;
          return;
        }
        bool truth = false;
        switch (kOp) {
          case OpCode::kLess: truth = order < 0; break;
          case OpCode::kLessEqual: truth = order <= 0; break;
          case OpCode::kGreater: truth = order > 0; break;
          default: truth = order >= 0; break;  // kGreaterEqual
        }
        Set(lower, l, {{truth ? 1.0 : 0.0, 0.0}, {0.0, 0.0}});
        return;
      }
    }
  }

  void ApplyFunctionAt(Function f, Cell& t, std::size_t l) {
    Pair a = Get(t, l);
    switch (f) {
      case Function::kSqr: {
        // The runner's order: x*x, y*y, x*y*2, their difference, their sum
        // into lastsqr.
        const Bounded xx = Product(l, a.x, a.x);
        const Bounded yy = Product(l, a.y, a.y);
        Bounded xy = Product(l, a.x, a.y);
        xy = Round(l, xy.v * 2.0, xy.e * 2.0);
        Pair r{Sum(l, xx, yy, true), xy};
        // Z^2 - z^2 = (Z - z)(Z + z).
        r.r = Radius(a.r * (2.0 * Magnitude(a) + a.r),
                     std::fabs(xx.v) + std::fabs(yy.v) + std::fabs(xy.v) +
                         std::fabs(r.x.v) + std::fabs(r.y.v));
        if (!(r.r < kBoundLimit)) lost_[l] = true;
        Set(t, l, r);
        Set(variables_[kSlotLastSqr], l, {SquaredMagnitude(l, a), {0.0, 0.0}});
        return;
      }
      case Function::kConj: a.y.v = -a.y.v; break;
      case Function::kAbs:
        a.x.v = std::fabs(a.x.v);
        a.y.v = std::fabs(a.y.v);
        break;
      case Function::kReal: a = {a.x, {0.0, 0.0}}; break;
      case Function::kImag: a = {a.y, {0.0, 0.0}}; break;
      case Function::kFlip: std::swap(a.x, a.y); break;
      default: break;  // kIdent
    }
    Set(t, l, a);
  }

  bool provenCycles_;
  const FormulaProgram& program_;
  FormulaSetup setup_;
  Decoded decoded_;
  FormulaRunner runner_;           // for the lost lanes' pixels
  std::vector<Instruction> code_;  // fn1..fn4 resolved
  std::vector<Pair> starting_;
  std::vector<Cell> variables_;
  std::vector<Cell> stack_;
  bool lost_[N] = {};
  // The loop section as steps over named rows, run in vectors.
  std::vector<Cell> registers_;
  std::vector<BoundedRowStep> loopSteps_;
  const Cell* loopResult_ = nullptr;
  // The loop z = z*z + c, |z| OP k, as one superinstruction.
  bool squareAddTest_ = false;
  BoundedSquareAddTestRows squareAddTestRows_;
  // The variables of the loop's state, and each lane's copy of them from
  // the turn it saved (Brent's cycle detection).
  std::vector<std::size_t> changing_;
  std::vector<std::size_t> loopState_;
  std::vector<const Cell*> statePointers_;  // the rows of loopState_
  std::vector<Cell> saved_;
};

}  // namespace

bool FormulaRunsInLanes(const FormulaProgram& program) {
  if (ReadsAcrossPixels(program)) return false;
  Decoded decoded;
  return Decode(program, decoded);
}

FormulaLanes::FormulaLanes(const FormulaProgram& program,
                           const FormulaSetup& setup, LanePrecision precision,
                           const LaneShortcuts& shortcuts) {
  Decoded decoded;
  Decode(program, decoded);
  if (precision == LanePrecision::kExactCounts &&
      Certifiable(program, setup.functions)) {
    engine_ = std::make_unique<CertifiedEngine>(
        program, setup, std::move(decoded), shortcuts.provenCycles);
  } else if (precision != LanePrecision::kDouble) {
    engine_ = std::make_unique<LaneEngine<long double, kExtendedLanes>>(
        program, setup, std::move(decoded), 0.0);
  } else {
    engine_ = std::make_unique<LaneEngine<double, kDoubleLanes>>(
        program, setup, std::move(decoded), shortcuts.periodTolerance);
  }
}

FormulaLanes::~FormulaLanes() = default;
FormulaLanes::FormulaLanes(FormulaLanes&&) noexcept = default;
FormulaLanes& FormulaLanes::operator=(FormulaLanes&&) noexcept = default;

bool FormulaLanes::RunRow(const double* re, const double* im, int colStart,
                          int row, std::size_t n, FormulaOutcome* out,
                          LaneStopPoll stop, const void* stopContext) {
  return engine_->RunRow(re, im, colStart, row, n, out, stop, stopContext);
}

}  // namespace zr::formula
