// FRACTINT's formula language (float mode): finding a formula in a text,
// reading it as FRACTINT reads it, and compiling it into a program that
// formula_run.h runs per pixel.
//
// A formula file holds entries `Name { ... }` or `Name(SYMMETRY) { ... }`.
// The text between the braces is an optional init section, `:`, and the
// loop section; statements are split by `,` and line ends, `;` starts a
// comment, `\` joins a line to the next. The value left by the last
// statement of the loop decides: zero stops the orbit (the pixel escaped).
//
// The reading follows FRACTINT's own two passes: a check of the token
// sequence that refuses what FRACTINT refuses (with the line of the fault),
// then the expression reader with FRACTINT's operator priorities, which
// also reproduces its quirks (a negative number written `-(2)` reads as 0,
// `1e-5` reads as 1e-5 minus 5, names are case-blind).
#ifndef ZOOMREEL_FORMULA_FORMULA_H
#define ZOOMREEL_FORMULA_FORMULA_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::formula {

// The longest formula name FRACTINT keeps (and compares).
inline constexpr std::size_t kFormulaNameLength = 18;

// Why a formula was refused. Each has a short English description
// (FormulaErrorText) for messages; callers with a language file map the
// code to their own key.
enum class FormulaErrorCode {
  kNone,
  kEntryNotFound,         // no entry of that name in the text
  kNameTooLong,           // the entry's name has more than 18 characters
  kNoOpenBrace,           // no `{` on the entry's first line
  kNoCloseSymmetryParen,  // `(` of the symmetry not closed before `{`
  kUnexpectedEnd,         // the text ends before the closing `}`
  kNoInstructions,        // nothing between the braces
  kShouldBeArgument,      // an operator where a value belongs
  kShouldBeOperator,      // a value where an operator belongs
  kUnmatchedCloseParen,
  kNeedMoreCloseParens,
  kUndefinedOperator,  // `!` or `&` alone
  kUndefinedFunction,
  kIllegalAssignment,    // something other than a variable left of `=`
  kIllegalVariableName,  // a `.` in a name
  kInvalidConstant,
  kIllegalCharacter,
  kNestingTooDeep,    // more than 64 open parentheses
  kUnmatchedModulus,  // `|` without its partner
  kFunctionUsedAsVariable,
  kNegativeExponent,  // `^-`: FRACTINT wants the exponent in parentheses
  kTokenTooLong,      // a name or number of more than 32 characters
  kSecondColon,
  kJumpNotFirst,        // if/elseif/else/endif not at the start of a statement
  kNothingAfterJump,    // else/endif followed by something on the statement
  kJumpNeedsCondition,  // if/elseif without `(condition)`
  kEndifRequiredAfterElse,
  kEndifWithoutIf,
  kMisplacedElse,
  kUnmatchedIfInInit,
  kIfWithoutEndif,
  kTooManyJumps,
  kFormulaTooLarge,
  kJumpStructure,  // the jumps could not be resolved
};

// A refusal: what is wrong and where.
struct FormulaError {
  FormulaErrorCode code = FormulaErrorCode::kNone;
  // Line in the whole text (1 = first line), 0 when the fault has no place.
  int line = 0;
  // Line as FRACTINT counts it in its message: 1 = the line of the `{`.
  int formulaLine = 0;
};

// A short English description of the code.
std::string_view FormulaErrorText(FormulaErrorCode code);

// "line N: description" (or the description alone when there is no line).
std::string DescribeFormulaError(const FormulaError& error);

// The symmetry a formula's name declares; kNone when it declares none or
// one FRACTINT does not know.
enum class FormulaSymmetry {
  kNone,
  kXAxisNoParam,
  kXAxis,
  kYAxisNoParam,
  kYAxis,
  kXYAxisNoParam,
  kXYAxis,
  kOriginNoParam,
  kOrigin,
  kPiNoParam,
  kPi,
  kXAxisNoImag,
  kXAxisNoReal,
  kNoPlot,
};

// The functions a formula or a `function=` key can name, in the order of
// FRACTINT's table of bindable functions (then those only formulas call).
enum class Function : std::uint8_t {
  kSin,
  kCosxx,
  kSinh,
  kCosh,
  kExp,
  kLog,
  kSqr,
  kRecip,
  kIdent,
  kCos,
  kTan,
  kTanh,
  kCotan,
  kCotanh,
  kFlip,
  kConj,
  kZero,
  kAsin,
  kAsinh,
  kAcos,
  kAcosh,
  kAtan,
  kAtanh,
  kCabs,
  kAbs,
  kSqrt,
  kFloor,
  kCeil,
  kTrunc,
  kRound,
  kOne,
  // Only in formula text, never bound to fn1..fn4:
  kReal,
  kImag,
  kSrand,
  // The bindable slots, resolved when the program runs:
  kFn1,
  kFn2,
  kFn3,
  kFn4,
};

// What fn1..fn4 stand for. FRACTINT's defaults: sin, sqr, sinh, cosh.
using FunctionBindings = std::array<Function, 4>;
inline constexpr FunctionBindings kDefaultFunctionBindings = {
    Function::kSin, Function::kSqr, Function::kSinh, Function::kCosh};

// Reads a `function=` value (`sin/sqr/ident`) as FRACTINT does: each name
// cut at 6 characters and compared case-blind with the bindable functions;
// an unknown name leaves that slot as it was. bindings keeps the slots the
// value does not name.
void ReadFunctionKey(std::string_view value, FunctionBindings& bindings);

// The name of a bindable function as `function=` writes it ("sin").
std::string_view FunctionName(Function function);

// The predefined variables, in FRACTINT's order: the slot each has in a
// program's variable table.
enum PredefinedSlot : int {
  kSlotPixel,
  kSlotP1,
  kSlotP2,
  kSlotZ,
  kSlotLastSqr,
  kSlotPi,
  kSlotE,
  kSlotRand,
  kSlotP3,
  kSlotWhitesq,
  kSlotScrnpix,
  kSlotScrnmax,
  kSlotMaxit,
  kSlotIsmand,
  kSlotCenter,
  kSlotMagxmag,
  kSlotRotskew,
  kSlotP4,
  kSlotP5,
  kPredefinedSlots,
};

// One step of a compiled program: a stack machine over complex registers,
// the order of FRACTINT's own interpreter.
enum class OpCode : std::uint8_t {
  kLoad,         // push variable[operand]
  kStore,        // variable[operand] := top (the value stays)
  kClear,        // end of statement: the top becomes the stack's base
  kEndInit,      // the `:`
  kJump,         // continue at operand
  kJumpIfFalse,  // continue at operand when top.x == 0 (nothing popped)
  kLabel,        // endif
  kAdd,
  kSub,
  kMul,
  kDiv,
  kPower,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  kAnd,
  kOr,
  kNegate,
  kModulus,   // |x|: x.x^2 + x.y^2
  kFunction,  // top := function(top)
};

// The operations that take the top two registers and leave one.
constexpr bool IsBinary(OpCode op) {
  switch (op) {
    case OpCode::kAdd:
    case OpCode::kSub:
    case OpCode::kMul:
    case OpCode::kDiv:
    case OpCode::kPower:
    case OpCode::kLess:
    case OpCode::kLessEqual:
    case OpCode::kGreater:
    case OpCode::kGreaterEqual:
    case OpCode::kEqual:
    case OpCode::kNotEqual:
    case OpCode::kAnd:
    case OpCode::kOr: return true;
    default: return false;
  }
}

struct Instruction {
  OpCode op = OpCode::kClear;
  Function function = Function::kIdent;  // for kFunction
  std::int32_t operand = 0;              // variable slot or jump target
};

// A formula compiled once, run for every pixel.
struct FormulaProgram {
  std::string name;  // as the entry writes it
  FormulaSymmetry symmetry = FormulaSymmetry::kNone;
  std::vector<Instruction> code;
  // code[0, loopStart) is the init section (it ends with kEndInit);
  // loopStart is 0 when there is no `:`.
  std::size_t loopStart = 0;
  // Every variable: the predefined ones (PredefinedSlot), then the
  // formula's own names and constants. Constants hold their value; the
  // others start at 0.
  struct Variable {
    std::string name;
    long double x = 0.0L;
    long double y = 0.0L;
  };
  std::vector<Variable> variables;
  std::size_t stackSize = 2;  // registers the program needs
  int functionSlotsUsed = 0;  // highest fnN named (0..4): what function= keeps
  bool usesRand = false;      // `rand` read: FRACTINT seeds from the clock
  bool usesSrand = false;
  // Which of p1..p5 the text names (FRACTINT writes only those params).
  std::array<bool, 5> usesParam{};
  bool usesIsmand = false;
  // The text FRACTINT's reader works on: lower case, no blanks or
  // comments, one separator between statements.
  std::string prepared;
};

// Finds the entry `name` in text as FRACTINT finds it: entries are scanned
// from the start (a name ends at a blank, `(`, `[`, `{` or `;`; an entry
// needs `{` on its name's line and a closing `}`), a name is cut at 18
// characters and compared case-blind. With parPrefix the entry's name must
// carry that prefix ("frm:" for a formula written into a PAR file), which
// is not compared. Returns the offset of the entry's first character (after
// the prefix), or false when there is none.
bool FindFormulaEntry(std::string_view text, std::string_view name,
                      std::string_view parPrefix, std::size_t& offset);

// Reads and compiles the entry starting at offset (as FindFormulaEntry
// gives it). On a refusal returns false with error set; program is then
// unspecified. Never throws for any text.
bool CompileFormulaEntry(std::string_view text, std::size_t offset,
                         FormulaProgram& program, FormulaError& error);

// FindFormulaEntry (no prefix) then CompileFormulaEntry; kEntryNotFound
// when the name is missing.
bool CompileFormula(std::string_view text, std::string_view name,
                    FormulaProgram& program, FormulaError& error);

// Whether a pixel's result can depend on the pixels run before it with the
// same runner (see formula_run.h): the program reads a variable that an
// earlier pixel may have changed before it surely assigns it (z, lastsqr,
// its own names, an assigned parameter), or it uses rand. Conservative:
// an assignment after an if counts as not sure. False means the pixels may
// run in any order and on any number of runners.
bool ReadsAcrossPixels(const FormulaProgram& program);

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_H
