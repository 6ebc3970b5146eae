// Locating a formula entry and checking its tokens.
//
// Everything here reads the text character by character the way FRACTINT
// reads its formula files, including the places where it backs up: a
// reader keeps a position that the token routines save and restore. The
// token check runs over the whole formula and remembers up to three faults
// (one per statement), as FRACTINT does; the first is reported. Reaching
// the end of the text inside the formula overrides them.
#include "formula/formula_text.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "textio/text.h"

namespace zr::formula {
namespace {

// Reader::Get returns bytes as 0 to 255, so -1 can't be mistaken for a character.
constexpr int kEnd = -1;      // end of the text
constexpr int kCtrlZ = 0x1A;  // DOS end-of-file mark, also an end
constexpr std::size_t kMaxParens = 64;
// CheckTokens counts an elseif as two jumps, and a total of exactly 200 is already refused.
constexpr int kMaxJumps = 200;
constexpr std::size_t kMaxPreparedChars = 8190;
// FRACTINT's token buffer; a longer number would overrun it there.
constexpr std::size_t kTokenBuffer = 79;

bool IsEnd(int c) { return c == kEnd || c == kCtrlZ; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLowerAlpha(int c) { return c >= 'a' && c <= 'z'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int ToLower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// A cursor over the text, which it doesn't own, so the text must outlive it. The token routines
// look ahead by saving Tell() and calling Seek() with it when the character read belongs to the
// next token.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  int Get() {
    if (pos >= text.size()) {
      pos = text.size() + 1;  // reading past the end moves on, like a file
      return kEnd;
    }
    // The cast keeps bytes above 0x7F positive. Where char is signed, a 0xFF byte would otherwise
    // come out as -1 and pass for the end of the text.
    return static_cast<unsigned char>(text[pos++]);
  }
  // After the end has been read pos is one past the size. The clamp keeps each saved position
  // usable as an offset into the text.
  std::size_t Tell() const { return pos > text.size() ? text.size() : pos; }
  void Seek(std::size_t p) { pos = p; }
};

// One character of formula text: blanks and carriage returns skipped, a
// comment skipped up to its line end, a `\` joining the next line.
int FormulaChar(Reader& r) {
  // The flag lasts for one call. A backslash followed by something other than a line end simply
  // disappears, so `a\b` gives `a` and then `b`.
  bool lineWrap = false;
  for (;;) {
    int c = r.Get();
    switch (c) {
      case '\r':
      case ' ':
      case '\t': break;
      case '\\': lineWrap = true; break;
      // The comment's line end falls through to the case below, so a comment ends a statement just
      // as a bare line end does, and a backslash before the comment still joins the next line.
      case ';': do { c = r.Get();
        } while (c != '\n' && !IsEnd(c));
        if (IsEnd(c)) return c;
        [[fallthrough]];
      case '\n':
        if (!lineWrap) return '\n';
        lineWrap = false;
        break;
      // Lower-casing here makes the token routines blind to case, which is why they test names
      // with IsLowerAlpha alone.
      default: return ToLower(c);
    }
  }
}

enum class TokenType {
  kNotAToken,
  kParens,
  kParamVariable,
  kUserVariable,
  kPredefinedVariable,
  kRealConstant,
  kComplexConstant,
  kFunction,
  kParamFunction,
  kFlowControl,
  kOperator,
  kEndOfFormula,
};

// Why a character sequence is no token.
enum TokenFault {
  kFaultEndOfFile = 1,
  kFaultIllegalCharacter,
  kFaultIllegalVariableName,
  kFaultTokenTooLong,
  kFaultFunctionAsVariable,
  kFaultJumpMissingBoolean,
  kFaultJumpWithIllegalChar,
  kFaultUndefinedFunction,
  kFaultIllegalOperator,
  kFaultIllFormedConstant,
};

constexpr int kOpenParens = 1;
constexpr int kCloseParens = -1;

// The operators by id, as the token check numbers them.
constexpr std::string_view kOperators[] = {
    ",",  "!=", "=", "==", "<", "<=", ">", ">=", "|",
    "||", "&&", ":", "+",  "-", "*",  "/", "^"};
// Each value is the index of its spelling in kOperators, because ReadToken stores that index as
// the id and CheckTokens switches on these names. A new operator must go into both lists at the
// same place.
enum OperatorId {
  kOpComma = 0,
  kOpNotEqual,
  kOpAssign,
  kOpEqual,
  kOpLess,
  kOpLessEqual,
  kOpGreater,
  kOpGreaterEqual,
  kOpModulus,
  kOpOr,
  kOpAnd,
  kOpColon,
  kOpPlus,
  kOpMinus,
  kOpTimes,
  kOpDivide,
  kOpPower,
};

// The function names formula text may call, in FRACTINT's order; 11..14
// are fn1..fn4.
constexpr std::string_view kFormulaFunctions[] = {
    "sin",   "sinh", "cos",   "cosh", "sqr",   "log",    "exp",
    "abs",   "conj", "real",  "imag", "fn1",   "fn2",    "fn3",
    "fn4",   "flip", "tan",   "tanh", "cotan", "cotanh", "cosxx",
    "srand", "asin", "asinh", "acos", "acosh", "atan",   "atanh",
    "sqrt",  "cabs", "floor", "ceil", "trunc", "round"};
constexpr std::string_view kJumpWords[] = {"if", "elseif", "else", "endif"};
// The predefined names as the token check compares them: case-sensitive,
// so the mixed-case one is never recognised on lower-cased text.
constexpr std::string_view kPredefinedNames[] = {
    "pixel",  "p1",      "p2",      "z",       "LastSqr", "pi",    "e",
    "rand",   "p3",      "whitesq", "scrnpix", "scrnmax", "maxit", "ismand",
    "center", "magxmag", "rotskew", "p4",      "p5"};

// The meaning of id depends on type: an index into the function, predefined-name or operator
// table, 1 to 4 for a jump word, the sign of a parenthesis, or a TokenFault. The values real and
// imag carry meaning for constants.
struct Token {
  std::string str;
  TokenType type = TokenType::kNotAToken;
  int id = 0;
  double real = 0.0;
  double imag = 0.0;
};

void FunctionInfo(Token& tok) {
  for (int i = 0; i < static_cast<int>(std::size(kFormulaFunctions)); ++i) {
    if (tok.str == kFormulaFunctions[i]) {
      tok.id = i;
      tok.type = (i >= 11 && i <= 14) ? TokenType::kParamFunction
                                      : TokenType::kFunction;
      return;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (tok.str == kJumpWords[i]) {
      tok.type = TokenType::kFlowControl;
      // The ids run if 1, elseif 2, else 3, endif 4. ReadName and CheckTokens test these numbers
      // directly, so the order of kJumpWords must not change.
      tok.id = i + 1;
      return;
    }
  }
  // For an unknown name this is provisional. ReadName lets it stand when a `(` follows and
  // otherwise calls VariableInfo, which overwrites it.
  tok.type = TokenType::kNotAToken;
  tok.id = kFaultUndefinedFunction;
}

void VariableInfo(Token& tok) {
  for (int i = 0; i < static_cast<int>(std::size(kPredefinedNames)); ++i) {
    if (tok.str == kPredefinedNames[i]) {
      tok.id = i;
      // The indices are those of p1, p2, p3, ismand, p4 and p5 in kPredefinedNames. Inserting a
      // name in that table shifts them.
      switch (i) {
        case 1:
        case 2:
        case 8:
        case 13:
        case 17:
        case 18: tok.type = TokenType::kParamVariable; break;
        default: tok.type = TokenType::kPredefinedVariable; break;
      }
      return;
    }
  }
  tok.type = TokenType::kUserVariable;
  tok.id = 0;
}

// Returns false so that a caller can mark the token and leave in one statement. The text gathered
// in tok.str is kept, and CheckTokens still counts its length.
bool Fault(Token& tok, int fault) {
  tok.type = TokenType::kNotAToken;
  tok.id = fault;
  return false;
}

// A number whose first character is in tok.str already.
bool ReadConstant(Reader& r, Token& tok) {
  // filepos stays just behind the last character accepted. When another token begins, the reader
  // goes back there, so `1.5e-3+z` yields 0.0015 and the `+` is read again as the next token.
  // Blanks are skipped on the way, so `1 2` reads as 12.
  std::size_t filepos = r.Tell();
  bool gettingBase = true;
  bool gotDecimal = tok.str[0] == '.';
  tok.real = tok.imag = 0.0;
  for (;;) {
    int c = FormulaChar(r);
    // Even a complete number fails here, because a formula has to be closed by `}` before the text
    // ends.
    if (IsEnd(c)) return Fault(tok, kFaultEndOfFile);
    if (IsDigit(c)) {
      tok.str += static_cast<char>(c);
      filepos = r.Tell();
    } else if (c == '.') {
      // Refuses a second point, as in `1.2.3`, and a point inside the exponent, as in `1e2.5`.
      if (gotDecimal || !gettingBase) {
        tok.str += '.';
        return Fault(tok, kFaultIllFormedConstant);
      }
      tok.str += '.';
      gotDecimal = true;
      filepos = r.Tell();
    } else {
      const char last = tok.str.back();
      // An exponent needs a digit before it, possibly with a point between: `1e5` and `1.e5` pass,
      // while `.e5` falls to the next branch and is ill-formed. A second `e` goes the same way,
      // since gettingBase is false by then.
      if (c == 'e' && gettingBase &&
          (IsDigit(last) || (last == '.' && tok.str.size() > 1))) {
        tok.str += 'e';
        gettingBase = false;
        gotDecimal = false;
        filepos = r.Tell();
        // A sign belongs to the number only directly after the `e`. Any other character is put
        // back and judged by the next turn of the loop.
        c = FormulaChar(r);
        if (c == '-' || c == '+') {
          tok.str += static_cast<char>(c);
          filepos = r.Tell();
        } else {
          r.Seek(filepos);
        }
      } else if (IsAlpha(c) || c == '_') {
        tok.str += static_cast<char>(c);
        return Fault(tok, kFaultIllFormedConstant);
      } else if (last == 'e' || (last == '.' && tok.str.size() == 1)) {
        tok.str += static_cast<char>(c);
        return Fault(tok, kFaultIllFormedConstant);
      } else {
        r.Seek(filepos);
        break;
      }
    }
    // Most turns add one character and so meet 33 exactly. An `e` with its sign adds two and can
    // step from 32 to 34, and then the second limit applies.
    if (tok.str.size() == 33 || tok.str.size() > kTokenBuffer) {
      return Fault(tok, kFaultTokenTooLong);
    }
  }
  tok.real = std::strtod(tok.str.c_str(), nullptr);
  tok.type = TokenType::kRealConstant;
  tok.id = 0;
  return true;
}

// After `(`: a complex constant `(a,b)` or else a plain parenthesis.
void ReadComplexOrParen(Reader& r, Token& tok) {
  const std::size_t filepos = r.Tell();
  tok.str.assign(1, '(');
  // The minus is kept apart from the digits because ReadConstant accepts none at the start. It is
  // applied to the value and written back into the token text, then reset for the second part.
  int sign = 1;
  bool gettingReal = true;
  for (;;) {
    Token part;
    int c = FormulaChar(r);
    bool done = false;
    if (IsDigit(c) || c == '.') {
      part.str = std::string(1, static_cast<char>(c));
    } else if (c == '-') {
      sign = -1;
      c = FormulaChar(r);
      if (c == '.' || IsDigit(c)) {
        part.str = std::string(1, static_cast<char>(c));
      } else {
        done = true;
      }
    } else {
      done = true;
    }
    // A fault in the part is dropped here without loss: after the rewind the next ReadToken call
    // meets the same characters and reports it.
    if (done || !ReadConstant(r, part)) break;
    c = FormulaChar(r);
    if (gettingReal && c == ',') {
      if (sign == -1) tok.str += '-';
      tok.str += part.str;
      tok.str += ',';
      tok.real = part.real * sign;
      gettingReal = false;
      sign = 1;
    } else if (!gettingReal && c == ')') {
      if (sign == -1) tok.str += '-';
      tok.str += part.str;
      tok.str += ')';
      tok.imag = part.real * sign;
      // With a zero imaginary part the token counts as real although its text keeps both parts, as
      // in `(3,0)`.
      tok.type = tok.imag != 0.0 ? TokenType::kComplexConstant
                                 : TokenType::kRealConstant;
      tok.id = 0;
      return;
    } else {
      break;
    }
  }
  r.Seek(filepos);
  tok.str.assign(1, '(');
  tok.real = tok.imag = 0.0;
  tok.type = TokenType::kParens;
  tok.id = kOpenParens;
}

// A name whose first character is in tok.str already.
bool ReadName(Reader& r, Token& tok) {
  bool tooLong = false;
  std::size_t lastFilepos = r.Tell();
  int c;
  while (!IsEnd(c = FormulaChar(r))) {
    const std::size_t filepos = r.Tell();
    if (IsLowerAlpha(c) || IsDigit(c) || c == '_') {
      if (tok.str.size() < 79) tok.str += static_cast<char>(c);
      // The flag is set when the 33rd character is stored, but the name is read to its end before
      // the fault is returned, so checking resumes behind the whole name and not in its middle.
      if (tok.str.size() == 33) tooLong = true;
      lastFilepos = filepos;
      continue;
    }
    if (c == '.') {
      tok.str += '.';
      return Fault(tok, kFaultIllegalVariableName);
    }
    if (tooLong) {
      r.Seek(lastFilepos);
      return Fault(tok, kFaultTokenTooLong);
    }
    // The deciding character is given back before any classification, because it belongs to the
    // next token.
    r.Seek(lastFilepos);
    FunctionInfo(tok);
    if (c == '(') {
      // FunctionInfo has already stored the undefined-function fault in the token, so returning
      // false is enough.
      if (tok.type == TokenType::kNotAToken) return false;
      // These are else and endif, which take no condition.
      if (tok.type == TokenType::kFlowControl && (tok.id == 3 || tok.id == 4)) {
        return Fault(tok, kFaultJumpWithIllegalChar);
      }
      return true;
    }
    if (tok.type == TokenType::kFunction ||
        tok.type == TokenType::kParamFunction) {
      return Fault(tok, kFaultFunctionAsVariable);
    }
    // An if or elseif reaches this point without a `(` behind it.
    if (tok.type == TokenType::kFlowControl && (tok.id == 1 || tok.id == 2)) {
      return Fault(tok, kFaultJumpMissingBoolean);
    }
    if (tok.type == TokenType::kFlowControl) {
      // After else or endif the statement must end at once. A closing brace doesn't count as an
      // end here, so `endif}` is refused while `endif` with a line end before the brace passes.
      if (c == ',' || c == '\n' || c == ':') return true;
      return Fault(tok, kFaultJumpWithIllegalChar);
    }
    VariableInfo(tok);
    return true;
  }
  tok.str.clear();
  return Fault(tok, kFaultEndOfFile);
}

// After a statement end: the run of line ends, commas and colons becomes
// one `,` (or `:` when a colon was among them), or the formula's end.
void ReadEndOfStatement(Reader& r, Token& tok) {
  std::size_t lastFilepos = r.Tell();
  int c;
  while ((c = FormulaChar(r)) == '\n' || c == ',' || c == ':') {
    // One colon anywhere in the run decides the token, so a line end, a colon and another line end
    // together give a single `:`.
    if (c == ':') tok.str[0] = ':';
    lastFilepos = r.Tell();
  }
  // Separators in front of the closing brace are swallowed with it, so a formula doesn't end in an
  // empty statement.
  if (c == '}') {
    tok.str.assign(1, '}');
    tok.type = TokenType::kEndOfFormula;
    tok.id = 0;
  } else {
    r.Seek(lastFilepos);
    // The prepared text therefore holds no line ends: a statement is closed by `,` or `:` there.
    if (tok.str[0] == '\n') tok.str[0] = ',';
  }
}

// Despite its use as a filter, this lists the characters that may begin a token other than a
// number or name. ReadToken calls anything else, such as `[`, illegal.
bool IsTerminator(int c) {
  switch (c) {
    case ',':
    case '\n':
    case '(':
    case ')':
    case '!':
    case '=':
    case '<':
    case '>':
    case '|':
    case '&':
    case '}':
    case ':':
    case '+':
    case '-':
    case '*':
    case '/':
    case '^': return true;
    default: return false;
  }
}

// The next token; false for no token and for the formula's end.
bool ReadToken(Reader& r, Token& tok) {
  tok = Token{};
  int c = FormulaChar(r);
  if (IsDigit(c) || c == '.') {
    tok.str = std::string(1, static_cast<char>(c));
    return ReadConstant(r, tok);
  }
  if (IsLowerAlpha(c) || c == '_') {
    tok.str = std::string(1, static_cast<char>(c));
    return ReadName(r, tok);
  }
  if (IsEnd(c)) return Fault(tok, kFaultEndOfFile);
  if (!IsTerminator(c)) {
    tok.str = std::string(1, static_cast<char>(c));
    return Fault(tok, kFaultIllegalCharacter);
  }
  tok.type = TokenType::kOperator;
  tok.str = std::string(1, static_cast<char>(c));
  // The second character is fetched with FormulaChar, so blanks may stand inside an operator and
  // `< =` reads as `<=`. If it doesn't fit, it is put back.
  const std::size_t filepos = r.Tell();
  if (c == '<' || c == '>' || c == '=') {
    if (FormulaChar(r) == '=') {
      tok.str += '=';
    } else {
      r.Seek(filepos);
    }
  } else if (c == '!') {
    if (FormulaChar(r) == '=') {
      tok.str += '=';
    } else {
      r.Seek(filepos);
      // There is no single `!`, and likewise no single `&` below, so these can't fall back to a
      // one-character operator as `<` or `|` do.
      return Fault(tok, kFaultIllegalOperator);
    }
  } else if (c == '|') {
    if (FormulaChar(r) == '|') {
      tok.str += '|';
    } else {
      r.Seek(filepos);
    }
  } else if (c == '&') {
    if (FormulaChar(r) == '&') {
      tok.str += '&';
    } else {
      r.Seek(filepos);
      return Fault(tok, kFaultIllegalOperator);
    }
  } else if (c == '}') {
    tok.type = TokenType::kEndOfFormula;
  } else if (c == '\n' || c == ',' || c == ':') {
    ReadEndOfStatement(r, tok);
  } else if (c == ')') {
    tok.type = TokenType::kParens;
    tok.id = kCloseParens;
  } else if (c == '(') {
    ReadComplexOrParen(r, tok);
    return true;
  }
  // ReadEndOfStatement may have turned the token into the formula's end, so the type is tested
  // again before the id is looked up.
  if (tok.type == TokenType::kOperator) {
    for (int i = 0; i < static_cast<int>(std::size(kOperators)); ++i) {
      if (tok.str == kOperators[i]) tok.id = i;
    }
  }
  return tok.str[0] != '}';
}

// Counts from 1 and looks at line feeds before `to`, so a line feed at `to` itself still belongs
// to the line it ends, and a CR LF pair counts once.
int LineOf(std::string_view text, std::size_t from, std::size_t to) {
  int line = 1;
  if (to > text.size()) to = text.size();
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

// The name line: the name (at most 18 characters before a blank), the
// symmetry in parentheses, the `{`. Leaves the reader after the `{`.
bool ReadNameAndSymmetry(Reader& r, PreparedFormula& prepared,
                         FormulaError& error) {
  const std::size_t nameStart = r.Tell();
  auto fail = [&](FormulaErrorCode code) {
    error = ErrorAt(r.text, nameStart, nameStart, code);
    error.formulaLine = 0;
    return false;
  };
  std::size_t count = 0;
  bool atEndOfName = false;
  int c;
  for (;;) {
    c = r.Get();
    if (IsEnd(c)) return fail(FormulaErrorCode::kUnexpectedEnd);
    if (c == '\r' || c == '\n') return fail(FormulaErrorCode::kNoOpenBrace);
    // Anything after the first blank is passed over until a bracket comes, so `Test old (XAXIS) {`
    // has the name `Test`.
    if (c == ' ' || c == '\t') {
      atEndOfName = true;
    } else if (c == '(' || c == '[' || c == '{') {
      break;
    } else if (!atEndOfName) {
      ++count;
      prepared.name += static_cast<char>(c);
    }
  }
  if (count > kFormulaNameLength) return fail(FormulaErrorCode::kNameTooLong);

  prepared.symmetry = FormulaSymmetry::kNone;
  if (c == '(') {
    std::string symmetry;
    for (;;) {
      c = r.Get();
      if (IsEnd(c)) return fail(FormulaErrorCode::kUnexpectedEnd);
      if (c == '\r' || c == '\n') return fail(FormulaErrorCode::kNoOpenBrace);
      if (c == '{' || c == '[') {
        return fail(FormulaErrorCode::kNoCloseSymmetryParen);
      }
      if (c == ' ' || c == '\t') continue;
      if (c == ')') {
        // The character behind `)` is fetched here, so a `{` right after it ends the loop further
        // down at once.
        c = r.Get();
        break;
      }
      // The longest known name has 13 characters, so cutting at 19 can't turn an unknown word into
      // a match.
      if (symmetry.size() < 19) {
        symmetry += static_cast<char>(std::toupper(c));
      }
    }
    static constexpr std::pair<std::string_view, FormulaSymmetry> kNames[] = {
        {"NOSYM", FormulaSymmetry::kNone},
        {"XAXIS_NOPARM", FormulaSymmetry::kXAxisNoParam},
        {"XAXIS", FormulaSymmetry::kXAxis},
        {"YAXIS_NOPARM", FormulaSymmetry::kYAxisNoParam},
        {"YAXIS", FormulaSymmetry::kYAxis},
        {"XYAXIS_NOPARM", FormulaSymmetry::kXYAxisNoParam},
        {"XYAXIS", FormulaSymmetry::kXYAxis},
        {"ORIGIN_NOPARM", FormulaSymmetry::kOriginNoParam},
        {"ORIGIN", FormulaSymmetry::kOrigin},
        {"PI_SYM_NOPARM", FormulaSymmetry::kPiNoParam},
        {"PI_SYM", FormulaSymmetry::kPi},
        {"XAXIS_NOIMAG", FormulaSymmetry::kXAxisNoImag},
        {"XAXIS_NOREAL", FormulaSymmetry::kXAxisNoReal},
        {"NOPLOT", FormulaSymmetry::kNoPlot},
    };
    // The comparison takes the whole word, so the order of the table doesn't matter. An unknown
    // word isn't an error: it leaves the symmetry at kNone.
    for (const auto& [name, value] : kNames) {
      if (symmetry == name) {
        prepared.symmetry = value;
        break;
      }
    }
  }
  while (c != '{') {
    c = r.Get();
    if (IsEnd(c)) return fail(FormulaErrorCode::kUnexpectedEnd);
    if (c == '\r' || c == '\n') return fail(FormulaErrorCode::kNoOpenBrace);
  }
  // Tell() is already behind the brace. ErrorAt counts the formula's own lines from this offset.
  prepared.braceOffset = r.Tell() - 1;
  return true;
}

FormulaErrorCode CodeOfFault(int fault) {
  switch (fault) {
    case kFaultIllegalCharacter: return FormulaErrorCode::kIllegalCharacter;
    case kFaultIllegalVariableName:
      return FormulaErrorCode::kIllegalVariableName;
    case kFaultTokenTooLong: return FormulaErrorCode::kTokenTooLong;
    case kFaultFunctionAsVariable:
      return FormulaErrorCode::kFunctionUsedAsVariable;
    case kFaultJumpMissingBoolean: return FormulaErrorCode::kJumpNeedsCondition;
    case kFaultJumpWithIllegalChar: return FormulaErrorCode::kNothingAfterJump;
    case kFaultUndefinedFunction: return FormulaErrorCode::kUndefinedFunction;
    case kFaultIllegalOperator: return FormulaErrorCode::kUndefinedOperator;
    case kFaultIllFormedConstant: return FormulaErrorCode::kInvalidConstant;
    default: return FormulaErrorCode::kUnexpectedEnd;
  }
}

// The token check over the formula body (the reader just after `{`).
// Returns false with error set when FRACTINT would refuse the formula.
bool CheckTokens(Reader& r, const PreparedFormula& prepared,
                 std::size_t& preparedChars, FormulaError& error) {
  struct Recorded {
    std::size_t statement;
    std::size_t at;
    FormulaErrorCode code;
  };
  std::vector<Recorded> errors;
  std::size_t statementPos = r.Tell();
  std::size_t filepos = statementPos;
  // One fault per statement, at most three in all.
  auto record = [&](FormulaErrorCode code) {
    // Comparing with the last entry is enough, because statementPos never moves backwards.
    if (errors.empty() || errors.back().statement != statementPos) {
      errors.push_back({statementPos, filepos, code});
    }
  };
  bool expectingArg = true;
  bool newStatement = true;
  // Stays true while the statement holds nothing but variables and `=`, so `a=b=1` passes and
  // `a+b=1` or `1=a` is refused.
  bool assignmentOk = true;
  bool gotColon = false;
  // A stack of bits, one for each open if, with the innermost lowest; a set bit means its else has
  // been seen. If pushes a 0 and endif pops: if, else, if, else gives 1, then 10, then 11 in
  // binary, and endif returns it to 1.
  unsigned long long elseUsed = 0;
  // The same idea for `|`, with one bit per parenthesis level that is set while a modulus is open
  // there. For `|(|a|)|` the value goes 1, 10, 11, 10, 1, 0 in binary.
  unsigned long long waitingForMod = 0;
  int waitingForEndif = 0;
  std::size_t paren = 0;
  int jumps = 0;
  preparedChars = 0;
  bool done = false;
  while (!done) {
    filepos = r.Tell();
    Token tok;
    ReadToken(r, tok);
    // This sum includes the closing brace and a leading separator, so it can exceed the length of
    // the final prepared text.
    preparedChars += tok.str.size();
    switch (tok.type) {
      case TokenType::kNotAToken:
        assignmentOk = false;
        // Leaves at once and drops whatever has been recorded.
        if (tok.id == kFaultEndOfFile) {
          error = ErrorAt(r.text, prepared.braceOffset, r.Tell(),
                          FormulaErrorCode::kUnexpectedEnd);
          return false;
        }
        record(CodeOfFault(tok.id));
        break;
      case TokenType::kParens:
        assignmentOk = false;
        newStatement = false;
        if (tok.id == kOpenParens) {
          if (++paren > kMaxParens) {
            record(FormulaErrorCode::kNestingTooDeep);
          } else if (!expectingArg) {
            record(FormulaErrorCode::kShouldBeOperator);
          }
          waitingForMod <<= 1;
        } else {
          if (paren > 0) {
            --paren;
          } else {
            record(FormulaErrorCode::kUnmatchedCloseParen);
            paren = 0;
          }
          if (waitingForMod & 1ULL) {
            record(FormulaErrorCode::kUnmatchedModulus);
          } else {
            waitingForMod >>= 1;
          }
          // Catches empty parentheses and a dangling operator, as in `(a+)`.
          if (expectingArg) record(FormulaErrorCode::kShouldBeArgument);
        }
        break;
      case TokenType::kParamVariable:
      case TokenType::kUserVariable:
      case TokenType::kPredefinedVariable:
        newStatement = false;
        if (!expectingArg) record(FormulaErrorCode::kShouldBeOperator);
        expectingArg = false;
        break;
      case TokenType::kRealConstant:
      case TokenType::kComplexConstant:
        assignmentOk = false;
        newStatement = false;
        if (!expectingArg) record(FormulaErrorCode::kShouldBeOperator);
        expectingArg = false;
        break;
      case TokenType::kFunction:
      case TokenType::kParamFunction:
        assignmentOk = false;
        newStatement = false;
        if (!expectingArg) record(FormulaErrorCode::kShouldBeOperator);
        break;
      case TokenType::kFlowControl:
        assignmentOk = false;
        ++jumps;
        // Jump words leave newStatement true, so the comma after a lone else isn't taken for a
        // missing argument.
        if (!newStatement) {
          record(FormulaErrorCode::kJumpNotFirst);
          break;
        }
        switch (tok.id) {
          case 1:  // if
            elseUsed <<= 1;
            ++waitingForEndif;
            break;
          case 2:  // elseif: two jumps
            ++jumps;
            if (elseUsed % 2) {
              record(FormulaErrorCode::kEndifRequiredAfterElse);
            } else if (!waitingForEndif) {
              record(FormulaErrorCode::kMisplacedElse);
            }
            break;
          case 3:  // else
            if (elseUsed % 2) {
              record(FormulaErrorCode::kEndifRequiredAfterElse);
            } else if (!waitingForEndif) {
              record(FormulaErrorCode::kMisplacedElse);
            }
            elseUsed |= 1;
            break;
          case 4:  // endif
            elseUsed >>= 1;
            --waitingForEndif;
            if (waitingForEndif < 0) {
              record(FormulaErrorCode::kEndifWithoutIf);
              waitingForEndif = 0;
            }
            break;
          default: break;
        }
        break;
      case TokenType::kOperator:
        switch (tok.id) {
          case kOpComma:
          case kOpColon:
            // A separator has to find everything closed. The counters are cleared after the report
            // so that the next statement isn't blamed for this one.
            if (paren) {
              record(FormulaErrorCode::kNeedMoreCloseParens);
              paren = 0;
            }
            if (waitingForMod) {
              record(FormulaErrorCode::kUnmatchedModulus);
              waitingForMod = 0;
            }
            // Refuses `a=b+,` but lets an empty statement pass.
            if (expectingArg && !newStatement) {
              record(FormulaErrorCode::kShouldBeArgument);
            }
            // An if block may not reach across the colon.
            if (tok.id == kOpColon && waitingForEndif) {
              record(FormulaErrorCode::kUnmatchedIfInInit);
              waitingForEndif = 0;
            }
            if (tok.id == kOpColon && gotColon) {
              record(FormulaErrorCode::kSecondColon);
            }
            if (tok.id == kOpColon) gotColon = true;
            newStatement = expectingArg = assignmentOk = true;
            // Moved last, so the faults above are still charged to the statement that has just
            // ended.
            statementPos = r.Tell();
            break;
          case kOpAssign:
            if (!assignmentOk) record(FormulaErrorCode::kIllegalAssignment);
            expectingArg = true;
            break;
          // Doesn't ask for a left operand, because a minus may be a sign: `-a` and `a*-b` pass.
          // Plus goes through the default case, so `+a` is refused.
          case kOpMinus:
            assignmentOk = false;
            expectingArg = true;
            break;
          case kOpModulus:
            assignmentOk = false;
            // An opening bar must stand where an operand is due, a closing one behind a complete
            // operand. Neither changes expectingArg: the inside of `|z|` begins with an operand
            // due, and after the closing bar the whole counts as one.
            if (!(waitingForMod & 1ULL) && !expectingArg) {
              record(FormulaErrorCode::kShouldBeOperator);
            } else if ((waitingForMod & 1ULL) && expectingArg) {
              record(FormulaErrorCode::kShouldBeArgument);
            }
            waitingForMod ^= 1ULL;
            break;
          case kOpPower: {
            assignmentOk = false;
            if (expectingArg) record(FormulaErrorCode::kShouldBeArgument);
            // Looks one token ahead, with filepos moved so that the fault points at the exponent.
            // `z^-2` is refused, but `z^(-2)` passes because its next token starts with a
            // parenthesis. Any token other than a minus is put back for the next turn.
            filepos = r.Tell();
            Token next;
            ReadToken(r, next);
            if (!next.str.empty() && next.str[0] == '-') {
              record(FormulaErrorCode::kNegativeExponent);
            } else {
              r.Seek(filepos);
            }
            expectingArg = true;
            break;
          }
          default:  // the other binary operators
            assignmentOk = false;
            if (expectingArg) record(FormulaErrorCode::kShouldBeArgument);
            expectingArg = true;
            break;
        }
        break;
      case TokenType::kEndOfFormula:
        if (paren) {
          record(FormulaErrorCode::kNeedMoreCloseParens);
          paren = 0;
        }
        if (waitingForMod) {
          record(FormulaErrorCode::kUnmatchedModulus);
          waitingForMod = 0;
        }
        if (waitingForEndif) {
          record(FormulaErrorCode::kIfWithoutEndif);
          waitingForEndif = 0;
        }
        if (expectingArg && !newStatement) {
          record(FormulaErrorCode::kShouldBeArgument);
          // Starting a new statement here lets the jump count below be reported in addition to the
          // missing argument.
          statementPos = r.Tell();
        }
        if (jumps >= kMaxJumps) record(FormulaErrorCode::kTooManyJumps);
        done = true;
        break;
    }
    // A turn adds at most one fault, except at the formula's end where the loop stops anyway, so
    // the count can't skip 3.
    if (errors.size() == 3) done = true;
  }
  if (!errors.empty()) {
    error = ErrorAt(r.text, prepared.braceOffset, errors.front().at,
                    errors.front().code);
    return false;
  }
  return true;
}

}  // namespace

FormulaError ErrorAt(std::string_view text, std::size_t braceOffset,
                     std::size_t at, FormulaErrorCode code) {
  FormulaError error;
  error.code = code;
  error.line = LineOf(text, 0, at);
  error.formulaLine = at >= braceOffset ? LineOf(text, braceOffset, at) : 1;
  return error;
}

// Works in two passes over the body: CheckTokens validates it, then the tokens are read again and
// joined. A body of ` z = z*z + C ;note` with a line end and `}` becomes `z=z*z+c`. The offset
// must point at the entry's name, as FindFormulaEntry returns it. On failure prepared may be
// partly filled.
bool PrepareFormula(std::string_view text, std::size_t offset,
                    PreparedFormula& prepared, FormulaError& error) {
  prepared = PreparedFormula{};
  Reader r{text, offset};
  if (!ReadNameAndSymmetry(r, prepared, error)) return false;
  const std::size_t bodyStart = r.Tell();
  std::size_t preparedChars = 0;
  if (!CheckTokens(r, prepared, preparedChars, error)) return false;
  if (preparedChars > kMaxPreparedChars) {
    error = ErrorAt(text, prepared.braceOffset, prepared.braceOffset,
                    FormulaErrorCode::kFormulaTooLarge);
    return false;
  }

  // The prepared text: the tokens again, without the leading separators.
  r.Seek(bodyStart);
  Token tok;
  // Keeps sourceOffset as long as text, so character i of the prepared text maps to the offset
  // where its token was read. A `sin` read at 40 adds 40 three times. Blanks before a token lie
  // behind that offset, as it is taken before they are skipped.
  auto append = [&](std::size_t at) {
    prepared.text += tok.str;
    prepared.sourceOffset.insert(prepared.sourceOffset.end(), tok.str.size(),
                                 at);
  };
  for (;;) {
    const std::size_t at = r.Tell();
    ReadToken(r, tok);
    // The check has already read these same tokens without a fault, so this is a guard. It also
    // keeps the loop finite, since reading at the end gives the same fault again and again.
    if (tok.type == TokenType::kNotAToken) {
      error = ErrorAt(text, prepared.braceOffset, at, CodeOfFault(tok.id));
      return false;
    }
    // An empty body passes CheckTokens, because an empty statement is allowed there, and is
    // refused here.
    if (tok.type == TokenType::kEndOfFormula) {
      error = ErrorAt(text, prepared.braceOffset, at,
                      FormulaErrorCode::kNoInstructions);
      return false;
    }
    // A leading colon isn't skipped: it is kept as the first token.
    if (tok.str[0] != ',') {
      append(at);
      break;
    }
  }
  for (;;) {
    const std::size_t at = r.Tell();
    ReadToken(r, tok);
    if (tok.type == TokenType::kNotAToken) {
      error = ErrorAt(text, prepared.braceOffset, at, CodeOfFault(tok.id));
      return false;
    }
    if (tok.type == TokenType::kEndOfFormula) break;
    append(at);
  }
  return true;
}

// Scans the entries from the start of the text and stops at the first match, ignoring case. On
// success offset points at the name behind any `frm:`-style prefix, ready for PrepareFormula; on
// failure it is left untouched.
bool FindFormulaEntry(std::string_view text, std::string_view name,
                      std::string_view parPrefix, std::size_t& offset) {
  // The name sought, cut as FRACTINT cuts it.
  std::string wanted(parPrefix);
  wanted += name;
  // The 5 makes room for the longest prefix, `lsys:`.
  if (wanted.size() > kFormulaNameLength + 5) {
    wanted.resize(kFormulaNameLength + 5);
  }
  auto startsNoCase = [&](std::string_view a, std::string_view prefix) {
    return a.size() >= prefix.size() &&
           EqualsIgnoringCase(a.substr(0, prefix.size()), prefix);
  };

  Reader r{text, 0};
  // The offset of the character last read.
  auto here = [&]() -> std::size_t { return r.Tell() - 1; };
  auto skipComment = [&]() {
    int c;
    do {
      c = r.Get();
    } while (c != '\n' && c != '\r' && !IsEnd(c));
    return c;
  };
  for (;;) {
  top:
    int c;
    do {
      c = r.Get();
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (c == ';') {
      c = skipComment();
      if (IsEnd(c)) break;
      continue;
    }
    if (IsEnd(c)) break;
    const std::size_t nameOffset = here();
    // While it equals nameOffset, the scan is still on the line of the name; the handling of a
    // second `{` relies on this.
    std::size_t lineOffset = nameOffset;
    std::string buf;
    while (c != ' ' && c != '\t' && c != '(' && c != ';' && c != '[' &&
           c != '{' && c != '\n' && c != '\r' && !IsEnd(c)) {
      if (buf.size() < 40) buf += static_cast<char>(c);
      c = r.Get();
      // A line that ends within its first word can't open an entry, so the search starts over on
      // the next line with an empty buf.
      if (c == '\n' || c == '\r') goto top;
    }
    while (c != '{' && !IsEnd(c)) {
      if (c == ';') {
        c = skipComment();
      } else {
        c = r.Get();
        if (c == '\n' || c == '\r') goto top;
      }
    }
    if (c != '{') break;
    while (c != '}' && !IsEnd(c)) {
      // Braces inside comments are passed over, so they neither close the entry nor count as a
      // second opening.
      if (c == ';') {
        c = skipComment();
      } else {
        if (c == '\n' || c == '\r') lineOffset = here();
        c = r.Get();
      }
      if (c == '{') {  // a second `{` before the `}`
        if (lineOffset == nameOffset) {
          skipComment();  // on the name's line: skip the line
        } else {
          // The entry was never closed, and the new brace probably opens another one. Going back
          // to the start of its line lets that entry be found under its own name.
          r.Seek(lineOffset);  // else start again at that line
        }
        goto top;
      }
    }
    if (c != '}') break;
    // The prefix stays in buf for the comparison, so a prefixed entry matches when parPrefix and
    // name together spell it. Its length is added to the cut below and to the offset returned.
    std::size_t exclude = 0;
    if (startsNoCase(buf, "frm:") || startsNoCase(buf, "ifs:") ||
        startsNoCase(buf, "par:")) {
      exclude = 4;
    } else if (startsNoCase(buf, "lsys:")) {
      exclude = 5;
    }
    if (buf.size() > kFormulaNameLength + exclude) {
      buf.resize(kFormulaNameLength + exclude);
    }
    if (EqualsIgnoringCase(buf, wanted)) {
      offset = nameOffset + exclude;
      return true;
    }
  }
  return false;
}

}  // namespace zr::formula
