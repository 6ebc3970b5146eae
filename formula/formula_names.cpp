// The names of the formula layer: error descriptions and the bindable
// functions of `function=`.
#include <cctype>
#include <string>

#include "formula/formula.h"

namespace zr::formula {
namespace {

// The bindable functions in Function order, as function= writes them.
constexpr std::string_view kBindable[] = {
    "sin",   "cosxx", "sinh",  "cosh", "exp",   "log",    "sqr",   "recip",
    "ident", "cos",   "tan",   "tanh", "cotan", "cotanh", "flip",  "conj",
    "zero",  "asin",  "asinh", "acos", "acosh", "atan",   "atanh", "cabs",
    "abs",   "sqrt",  "floor", "ceil", "trunc", "round",  "one"};

}  // namespace

std::string_view FormulaErrorText(FormulaErrorCode code) {
  switch (code) {
    case FormulaErrorCode::kNone: return "no error";
    case FormulaErrorCode::kEntryNotFound: return "no formula of that name";
    case FormulaErrorCode::kNameTooLong:
      return "the formula's name is longer than 18 characters";
    case FormulaErrorCode::kNoOpenBrace:
      return "the formula's first line has no '{'";
    case FormulaErrorCode::kNoCloseSymmetryParen:
      return "the symmetry after the name lacks its ')'";
    case FormulaErrorCode::kUnexpectedEnd:
      return "the text ends inside the formula";
    case FormulaErrorCode::kNoInstructions:
      return "the formula has no statements";
    case FormulaErrorCode::kShouldBeArgument: return "a value is missing here";
    case FormulaErrorCode::kShouldBeOperator:
      return "an operator is missing here";
    case FormulaErrorCode::kUnmatchedCloseParen: return "a ')' without its '('";
    case FormulaErrorCode::kNeedMoreCloseParens: return "a '(' is not closed";
    case FormulaErrorCode::kUndefinedOperator: return "unknown operator";
    case FormulaErrorCode::kUndefinedFunction: return "unknown function";
    case FormulaErrorCode::kIllegalAssignment:
      return "only a variable can be assigned to";
    case FormulaErrorCode::kIllegalVariableName:
      return "a variable name cannot hold a '.'";
    case FormulaErrorCode::kInvalidConstant: return "malformed number";
    case FormulaErrorCode::kIllegalCharacter:
      return "a character formulas cannot hold";
    case FormulaErrorCode::kNestingTooDeep:
      return "parentheses nested too deep";
    case FormulaErrorCode::kUnmatchedModulus:
      return "a '|' without its partner";
    case FormulaErrorCode::kFunctionUsedAsVariable:
      return "a function name used as a variable";
    case FormulaErrorCode::kNegativeExponent:
      return "a negative exponent needs parentheses";
    case FormulaErrorCode::kTokenTooLong:
      return "a name or number longer than 32 characters";
    case FormulaErrorCode::kSecondColon: return "more than one ':'";
    case FormulaErrorCode::kJumpNotFirst:
      return "if, elseif, else and endif must start a statement";
    case FormulaErrorCode::kNothingAfterJump:
      return "nothing may follow else or endif in its statement";
    case FormulaErrorCode::kJumpNeedsCondition:
      return "if and elseif need a condition in parentheses";
    case FormulaErrorCode::kEndifRequiredAfterElse:
      return "after else only endif may follow";
    case FormulaErrorCode::kEndifWithoutIf: return "endif without if";
    case FormulaErrorCode::kMisplacedElse:
      return "else or elseif outside an if";
    case FormulaErrorCode::kUnmatchedIfInInit:
      return "an if of the init section is not closed before ':'";
    case FormulaErrorCode::kIfWithoutEndif: return "if without endif";
    case FormulaErrorCode::kTooManyJumps:
      return "more than 200 if, elseif, else and endif";
    case FormulaErrorCode::kFormulaTooLarge: return "the formula is too long";
    case FormulaErrorCode::kJumpStructure:
      return "the if structure cannot be resolved";
  }
  return "unknown error";
}

std::string DescribeFormulaError(const FormulaError& error) {
  std::string text;
  if (error.line > 0) {
    text = "line ";
    text += std::to_string(error.line);
    text += ": ";
  }
  text += FormulaErrorText(error.code);
  return text;
}

void ReadFunctionKey(std::string_view value, FunctionBindings& bindings) {
  std::size_t slot = 0;
  std::size_t start = 0;
  while (slot < bindings.size() && start <= value.size()) {
    std::size_t end = value.find('/', start);
    if (end == std::string_view::npos) end = value.size();
    // Six characters, then up to a slash, lower case.
    std::string name(value.substr(start, end - start < 6 ? end - start : 6));
    for (char& c : name) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (std::size_t i = 0; i < std::size(kBindable); ++i) {
      if (name == kBindable[i]) {
        bindings[slot] = static_cast<Function>(i);
        break;
      }
    }
    ++slot;
    if (end == value.size()) break;
    start = end + 1;
  }
}

std::string_view FunctionName(Function function) {
  const auto i = static_cast<std::size_t>(function);
  if (i < std::size(kBindable)) return kBindable[i];
  return "";
}

}  // namespace zr::formula
