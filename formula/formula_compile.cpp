// The expression reader: prepared formula text to a stack program.
//
// It works as FRACTINT's own reader does, in two steps. The first walks the
// prepared text once and lists the pending operations in text order, each
// with a priority: a value or function 1, `^`, unary minus and `|x|` 2,
// `*` `/` 3, `+` `-` 4, assignment 5, comparisons 6, `&&` `||` 7 (lower
// binds tighter), every open parenthesis and every `=` before it in the
// statement taking 15 off. The second step emits an operation only after
// every following operation of strictly lower priority, which turns the
// list into postfix order (equal priorities associate to the left). The
// quirks of that scheme are kept on purpose: `a^-b` would take the wrong
// operand (the token check refuses it), and a number right after a unary
// minus absorbs the minus into its text, so `-(2)` reads as the number
// "(2)", which is 0.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_text.h"

namespace zr::formula {
namespace {

constexpr int kPriorityNull = 15;
constexpr int kPriorityEnd = 16;
constexpr int kPriorityClear = -30000;
constexpr int kParenWeight = 15;

// The predefined names as the reader compares them (case-blind).
constexpr std::string_view kPredefined[kPredefinedSlots] = {
    "pixel",  "p1",      "p2",      "z",       "lastsqr", "pi",    "e",
    "rand",   "p3",      "whitesq", "scrnpix", "scrnmax", "maxit", "ismand",
    "center", "magxmag", "rotskew", "p4",      "p5"};

struct FunctionName {
  std::string_view name;
  Function function;
};
constexpr FunctionName kFunctions[] = {
    {"sin", Function::kSin},     {"sinh", Function::kSinh},
    {"cos", Function::kCos},     {"cosh", Function::kCosh},
    {"sqr", Function::kSqr},     {"log", Function::kLog},
    {"exp", Function::kExp},     {"abs", Function::kAbs},
    {"conj", Function::kConj},   {"real", Function::kReal},
    {"imag", Function::kImag},   {"fn1", Function::kFn1},
    {"fn2", Function::kFn2},     {"fn3", Function::kFn3},
    {"fn4", Function::kFn4},     {"flip", Function::kFlip},
    {"tan", Function::kTan},     {"tanh", Function::kTanh},
    {"cotan", Function::kCotan}, {"cotanh", Function::kCotanh},
    {"cosxx", Function::kCosxx}, {"srand", Function::kSrand},
    {"asin", Function::kAsin},   {"asinh", Function::kAsinh},
    {"acos", Function::kAcos},   {"acosh", Function::kAcosh},
    {"atan", Function::kAtan},   {"atanh", Function::kAtanh},
    {"sqrt", Function::kSqrt},   {"cabs", Function::kCabs},
    {"floor", Function::kFloor}, {"ceil", Function::kCeil},
    {"trunc", Function::kTrunc}, {"round", Function::kRound},
};

// The jump words in the order of the pending list.
enum JumpType { kJumpIf = 1, kJumpElseIf = 2, kJumpElse = 3, kJumpEndif = 4 };

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

struct Pending {
  bool null = false;
  Instruction instruction;
  int priority = 0;
};

class Reader {
 public:
  Reader(const PreparedFormula& prepared, std::string_view source,
         FormulaProgram& program)
      : prepared_(prepared),
        text_(prepared.text),
        source_(source),
        program_(program) {}

  bool Read(FormulaError& error);

  std::vector<Pending>& ops() { return ops_; }
  std::vector<int>& jumps() { return jumpTypes_; }
  bool hasColon() const { return hasColon_; }

 private:
  // A character of the prepared text, NUL past its end (as in C).
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  std::string_view Span(std::size_t start, std::size_t len) const {
    if (start >= text_.size()) return {};
    return text_.substr(start, len);
  }
  void Push(OpCode op, int priority, Function function = Function::kIdent) {
    Pending p;
    p.instruction.op = op;
    p.instruction.function = function;
    p.priority = priority;
    ops_.push_back(p);
  }
  void PushNull(int priority) {
    Pending p;
    p.null = true;
    p.priority = priority;
    ops_.push_back(p);
  }
  int Weighted(int base) const {
    return base - (paren_ + equals_) * kParenWeight;
  }
  bool IsPair(std::size_t at) const;
  int Constant(std::size_t at, std::size_t len);
  FormulaError ErrorAtText(std::size_t at, FormulaErrorCode code) const {
    const std::size_t source =
        prepared_.sourceOffset.empty()
            ? prepared_.braceOffset
            : prepared_.sourceOffset[at < prepared_.sourceOffset.size()
                                         ? at
                                         : prepared_.sourceOffset.size() - 1];
    return ErrorAt(source_, prepared_.braceOffset, source, code);
  }

  struct Entry {
    std::size_t start;  // in the prepared text; npos for predefined names
    std::size_t len;
  };

  const PreparedFormula& prepared_;
  std::string_view text_;
  std::string_view source_;
  FormulaProgram& program_;
  std::vector<Entry> entries_;
  std::vector<Pending> ops_;
  std::vector<int> jumpTypes_;
  int paren_ = 0;
  int equals_ = 0;
  std::size_t initN_ = 0;
  bool hasColon_ = false;
};

// Does the number at `at` go on with `,` and a second number, as in (1,2)?
bool Reader::IsPair(std::size_t at) const {
  std::size_t n = 0;
  while (IsDigit(At(at + n)) || At(at + n) == '.') ++n;
  if (At(at + n) != ',') return false;
  const std::size_t j = n + 1;
  const char c = At(at + j);
  return IsDigit(c) ||
         (c == '-' && (IsDigit(At(at + j + 1)) || At(at + j + 1) == '.')) ||
         c == '.';
}

// The variable or number named by the len characters at `at`: an existing
// entry of the same spelling, else a new one. A number reads its value
// (and the second half of a pair); right after a unary minus it takes the
// minus into its text. Returns the slot.
int Reader::Constant(std::size_t at, std::size_t len) {
  const std::string_view name = Span(at, len);
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    const Entry& e = entries_[n];
    if (e.len != len) continue;
    const std::string_view entryName =
        n < kPredefinedSlots ? kPredefined[n] : Span(e.start, e.len);
    if (!SameNoCase(entryName, name)) continue;
    if (n == kSlotP1) program_.usesParam[0] = true;
    if (n == kSlotP2) program_.usesParam[1] = true;
    if (n == kSlotP3) program_.usesParam[2] = true;
    if (n == kSlotP4) program_.usesParam[3] = true;
    if (n == kSlotP5) program_.usesParam[4] = true;
    if (n == kSlotRand) program_.usesRand = true;
    if (n == kSlotIsmand) program_.usesIsmand = true;
    if (!IsPair(at)) return static_cast<int>(n);
  }
  Entry entry{at, len};
  FormulaProgram::Variable variable;
  const char c0 = At(at);
  if (IsDigit(c0) ||
      (c0 == '-' && (IsDigit(At(at + 1)) || At(at + 1) == '.')) || c0 == '.') {
    if (!ops_.empty() && !ops_.back().null &&
        ops_.back().instruction.op == OpCode::kNegate) {
      ops_.pop_back();
      --at;
      --initN_;
      ++entry.len;
    }
    std::size_t n = 1;
    while (IsDigit(At(at + n)) || At(at + n) == '.') ++n;
    double y = 0.0;
    if (At(at + n) == ',') {
      std::size_t j = n + 1;
      const char c = At(at + j);
      if (IsDigit(c) ||
          (c == '-' && (IsDigit(At(at + j + 1)) || At(at + j + 1) == '.')) ||
          c == '.') {
        y = std::strtod(text_.data() + at + j, nullptr);
        while (IsDigit(At(at + j)) || At(at + j) == '.' || At(at + j) == '-')
          ++j;
        entry.len = j;
      }
    }
    const double x = std::strtod(text_.data() + at, nullptr);
    variable.x = x;
    variable.y = y;
    entry.start = at;
  }
  variable.name = std::string(Span(entry.start, entry.len));
  entries_.push_back(entry);
  program_.variables.push_back(variable);
  return static_cast<int>(entries_.size() - 1);
}

bool Reader::Read(FormulaError& error) {
  for (int i = 0; i < kPredefinedSlots; ++i) {
    entries_.push_back({std::string_view::npos, kPredefined[i].size()});
    FormulaProgram::Variable v;
    v.name = std::string(kPredefined[i]);
    program_.variables.push_back(v);
  }
  bool expectingArg = true;
  int modFlag = 999;
  std::vector<int> modStack;
  for (std::size_t n = 0; n < text_.size(); ++n) {
    initN_ = n;
    switch (text_[n]) {
      case '(': ++paren_; break;
      case ')': --paren_; break;
      case '|':
        if (At(n + 1) == '|') {
          expectingArg = true;
          ++n;
          Push(OpCode::kOr, Weighted(7));
        } else if (modFlag == paren_ - 1) {
          --paren_;
          modFlag = modStack.back();
          modStack.pop_back();
        } else {
          modStack.push_back(modFlag);
          Push(OpCode::kModulus, Weighted(2));
          modFlag = paren_++;
        }
        break;
      case ',':
      case ';':
        if (!expectingArg) {
          expectingArg = true;
          PushNull(kPriorityNull);
          Push(OpCode::kClear, kPriorityClear);
          equals_ = paren_ = 0;
        }
        break;
      case ':':
        expectingArg = true;
        PushNull(kPriorityNull);
        Push(OpCode::kEndInit, kPriorityClear);
        equals_ = paren_ = 0;
        hasColon_ = true;
        break;
      case '+':
        expectingArg = true;
        Push(OpCode::kAdd, Weighted(4));
        break;
      case '-':
        if (expectingArg) {
          Push(OpCode::kNegate, Weighted(2));
        } else {
          Push(OpCode::kSub, Weighted(4));
          expectingArg = true;
        }
        break;
      case '&':
        expectingArg = true;
        ++n;
        Push(OpCode::kAnd, Weighted(7));
        break;
      case '!':
        expectingArg = true;
        ++n;
        Push(OpCode::kNotEqual, Weighted(6));
        break;
      case '<':
        expectingArg = true;
        if (At(n + 1) == '=') {
          ++n;
          Push(OpCode::kLessEqual, Weighted(6));
        } else {
          Push(OpCode::kLess, Weighted(6));
        }
        break;
      case '>':
        expectingArg = true;
        if (At(n + 1) == '=') {
          ++n;
          Push(OpCode::kGreaterEqual, Weighted(6));
        } else {
          Push(OpCode::kGreater, Weighted(6));
        }
        break;
      case '*':
        expectingArg = true;
        Push(OpCode::kMul, Weighted(3));
        break;
      case '/':
        expectingArg = true;
        Push(OpCode::kDiv, Weighted(3));
        break;
      case '^':
        expectingArg = true;
        Push(OpCode::kPower, Weighted(2));
        break;
      case '=':
        expectingArg = true;
        if (At(n + 1) == '=') {
          ++n;
          Push(OpCode::kEqual, Weighted(6));
        } else {
          // The value just read becomes the target of the assignment.
          if (ops_.empty() || ops_.back().null ||
              ops_.back().instruction.op != OpCode::kLoad) {
            error = ErrorAtText(n, FormulaErrorCode::kIllegalAssignment);
            return false;
          }
          ops_.back().instruction.op = OpCode::kStore;
          ops_.back().priority = Weighted(5);
          ++equals_;
        }
        break;
      default: {
        while (IsAlnum(At(n + 1)) || At(n + 1) == '.' || At(n + 1) == '_') ++n;
        const std::size_t len = n + 1 - initN_;
        const std::string_view word = Span(initN_, len);
        expectingArg = false;
        int jump = 0;
        if (SameNoCase(word, "if")) jump = kJumpIf;
        if (SameNoCase(word, "elseif")) jump = kJumpElseIf;
        if (SameNoCase(word, "else")) jump = kJumpElse;
        if (SameNoCase(word, "endif")) jump = kJumpEndif;
        if (jump != 0) {
          switch (jump) {
            case kJumpIf:
              expectingArg = true;
              jumpTypes_.push_back(kJumpIf);
              Push(OpCode::kJumpIfFalse, 1);
              break;
            case kJumpElseIf:
              expectingArg = true;
              jumpTypes_.push_back(kJumpElseIf);
              jumpTypes_.push_back(kJumpElseIf);
              Push(OpCode::kJump, 1);
              PushNull(kPriorityNull);
              Push(OpCode::kClear, kPriorityClear);
              Push(OpCode::kJumpIfFalse, 1);
              break;
            case kJumpElse:
              jumpTypes_.push_back(kJumpElse);
              Push(OpCode::kJump, 1);
              break;
            default:
              jumpTypes_.push_back(kJumpEndif);
              Push(OpCode::kLabel, 1);
              break;
          }
          break;
        }
        if (At(initN_ + len) == '(') {
          // A function; a name FRACTINT does not know does nothing.
          Function function = Function::kIdent;
          for (const FunctionName& f : kFunctions) {
            if (SameNoCase(f.name, word)) {
              function = f.function;
              break;
            }
          }
          if (function >= Function::kFn1 && function <= Function::kFn4) {
            const int slot = static_cast<int>(function) -
                             static_cast<int>(Function::kFn1) + 1;
            if (slot > program_.functionSlotsUsed) {
              program_.functionSlotsUsed = slot;
            }
          }
          if (function == Function::kSrand) program_.usesSrand = true;
          Push(OpCode::kFunction, Weighted(1), function);
          expectingArg = true;
          break;
        }
        const int slot = Constant(initN_, len);
        Push(OpCode::kLoad, Weighted(1));
        ops_.back().instruction.operand = slot;
        n = initN_ + entries_[static_cast<std::size_t>(slot)].len - 1;
        break;
      }
    }
  }
  PushNull(kPriorityEnd);
  return true;
}

// Emits ops[next] after every following operation of lower priority.
void SortByPriority(const std::vector<Pending>& ops, std::size_t& next,
                    std::vector<Instruction>& code) {
  const std::size_t self = next++;
  while (next < ops.size() && ops[self].priority > ops[next].priority) {
    SortByPriority(ops, next, code);
  }
  code.push_back(ops[self].instruction);
}

// Points every jump at the operation after its destination, as FRACTINT
// pairs if / elseif / else / endif: an if (or the test of an elseif) jumps
// to the next branch of its group, the jump ending a branch to the endif.
int FillIfGroup(const std::vector<int>& types, std::vector<int>& destination,
                int endifIndex) {
  int i = endifIndex;
  int lastJump = endifIndex;
  while (i > 0) {
    --i;
    switch (types[static_cast<std::size_t>(i)]) {
      case kJumpIf:
        destination[static_cast<std::size_t>(i)] = lastJump;
        return i;
      case kJumpElseIf:
        destination[static_cast<std::size_t>(i)] = lastJump;
        --i;
        destination[static_cast<std::size_t>(i)] = endifIndex;
        lastJump = i;
        break;
      case kJumpElse:
        destination[static_cast<std::size_t>(i)] = endifIndex;
        lastJump = i;
        break;
      case kJumpEndif: i = FillIfGroup(types, destination, i); break;
      default: break;
    }
  }
  return -1;
}

bool ResolveJumps(const std::vector<int>& types,
                  std::vector<Instruction>& code) {
  // The jump operations of the code, matched to the words in order.
  std::vector<std::size_t> where;
  bool elseHalf = false;
  std::size_t i = 0;
  for (std::size_t pc = 0; pc < code.size() && i < types.size(); ++pc) {
    OpCode wanted = OpCode::kLabel;
    switch (types[i]) {
      case kJumpIf: wanted = OpCode::kJumpIfFalse; break;
      case kJumpElseIf:
        wanted = !elseHalf ? OpCode::kJump : OpCode::kJumpIfFalse;
        break;
      case kJumpElse: wanted = OpCode::kJump; break;
      default: wanted = OpCode::kLabel; break;
    }
    if (code[pc].op == wanted) {
      if (types[i] == kJumpElseIf) elseHalf = !elseHalf;
      where.push_back(pc);
      ++i;
    }
  }
  if (where.size() != types.size() || types.back() != kJumpEndif ||
      types.front() != kJumpIf) {
    return false;
  }
  std::vector<int> destination(types.size(), -1);
  int j = static_cast<int>(types.size());
  while (j > 0) {
    --j;
    j = FillIfGroup(types, destination, j);
  }
  if (j < 0) return false;
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (types[k] == kJumpEndif) continue;
    const int d = destination[k];
    if (d < 0) return false;
    code[where[k]].operand =
        static_cast<std::int32_t>(where[static_cast<std::size_t>(d)] + 1);
  }
  return true;
}

// The registers the program needs, following the code in order (a jump
// always lands just before a statement end, so the straight walk bounds
// every path). False when an operation would take an operand below the
// stack's base.
bool MeasureStack(const FormulaProgram& program, std::size_t& size) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (std::size_t pc = 0; pc < program.code.size(); ++pc) {
    if (pc == program.loopStart) depth = 0;
    switch (program.code[pc].op) {
      case OpCode::kLoad:
        ++depth;
        if (depth > deepest) deepest = depth;
        break;
      case OpCode::kClear:
      case OpCode::kEndInit: depth = 0; break;
      default:
        if (!IsBinary(program.code[pc].op)) break;
        if (depth == 0) return false;
        --depth;
        break;
    }
  }
  size = deepest + 1;
  return true;
}

}  // namespace

bool CompileFormulaEntry(std::string_view text, std::size_t offset,
                         FormulaProgram& program, FormulaError& error) {
  program = FormulaProgram{};
  error = FormulaError{};
  PreparedFormula prepared;
  if (!PrepareFormula(text, offset, prepared, error)) return false;
  program.name = prepared.name;
  program.symmetry = prepared.symmetry;
  program.prepared = prepared.text;

  Reader reader(prepared, text, program);
  if (!reader.Read(error)) return false;
  const std::vector<Pending>& ops = reader.ops();
  std::size_t next = 0;
  while (next < ops.size()) {
    if (!ops[next].null) {
      SortByPriority(ops, next, program.code);
    } else {
      ++next;
    }
  }
  if (reader.hasColon()) {
    for (std::size_t pc = 0; pc < program.code.size(); ++pc) {
      if (program.code[pc].op == OpCode::kEndInit) {
        program.loopStart = pc + 1;
        break;
      }
    }
  }
  const FormulaError jumpError =
      ErrorAt(text, prepared.braceOffset, prepared.braceOffset,
              FormulaErrorCode::kJumpStructure);
  if (!reader.jumps().empty() && !ResolveJumps(reader.jumps(), program.code)) {
    error = jumpError;
    return false;
  }
  if (!MeasureStack(program, program.stackSize)) {
    error = ErrorAt(text, prepared.braceOffset, prepared.braceOffset,
                    FormulaErrorCode::kShouldBeArgument);
    return false;
  }
  return true;
}

bool ReadsAcrossPixels(const FormulaProgram& program) {
  if (program.usesRand || program.usesSrand) return true;
  const std::size_t slots = program.variables.size();
  // What a previous pixel can have changed: every variable the program
  // assigns, z (never reset, and FRACTINT's first value is whatever its
  // memory held), lastsqr once a function may square.
  std::vector<bool> changes(slots, false);
  changes[kSlotZ] = true;
  for (const Instruction& in : program.code) {
    if (in.op == OpCode::kStore) {
      changes[static_cast<std::size_t>(in.operand)] = true;
    }
    if (in.op == OpCode::kFunction &&
        (in.function == Function::kSqr || in.function >= Function::kFn1)) {
      changes[kSlotLastSqr] = true;
    }
  }
  // The runner sets these for every pixel.
  changes[kSlotPixel] = changes[kSlotWhitesq] = changes[kSlotScrnpix] = false;
  // Walk the init, then the loop: a load of such a variable before a store
  // that surely ran (one before the section's first jump) reads what the
  // previous pixel left.
  std::vector<bool> written(slots, false);
  auto walk = [&](std::size_t from, std::size_t to) {
    bool conditional = false;
    for (std::size_t pc = from; pc < to; ++pc) {
      const Instruction& in = program.code[pc];
      const auto slot = static_cast<std::size_t>(in.operand);
      switch (in.op) {
        case OpCode::kLoad:
          if (changes[slot] && !written[slot]) return true;
          break;
        case OpCode::kStore:
          if (!conditional) written[slot] = true;
          break;
        case OpCode::kFunction:
          if (!conditional && (in.function == Function::kSqr ||
                               in.function >= Function::kFn1)) {
            // lastsqr is written only when the function really squares.
            if (in.function == Function::kSqr) written[kSlotLastSqr] = true;
          }
          break;
        case OpCode::kJump:
        case OpCode::kJumpIfFalse:
        case OpCode::kLabel: conditional = true; break;
        default: break;
      }
    }
    return false;
  };
  return walk(0, program.loopStart) ||
         walk(program.loopStart, program.code.size());
}

bool CompileFormula(std::string_view text, std::string_view name,
                    FormulaProgram& program, FormulaError& error) {
  std::size_t offset = 0;
  if (!FindFormulaEntry(text, name, "", offset)) {
    program = FormulaProgram{};
    error = FormulaError{};
    error.code = FormulaErrorCode::kEntryNotFound;
    return false;
  }
  return CompileFormulaEntry(text, offset, program, error);
}

}  // namespace zr::formula
