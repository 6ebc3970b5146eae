#include "par/par_parser.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "textio/number_format.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {
namespace {

// Each word is followed by one blank; a word's position selects its action.
constexpr std::string_view kKeyWordList =
    "TYPE CORNERS COLORS MAXITER PARAMS VIDEO CYCLERANGE BAILOUT CENTER-MAG ; ";

enum KeyNumber {
  kTypeKey = 0,
  kCornersKey,
  kColorsKey,
  kMaxIterKey,
  kParamsKey,
  kVideoKey,
  kCycleRangeKey,
  kBailoutKey,
  kCenterMagKey,
  kCommentKey,
  kOtherKey,
};

constexpr char kBlank = ' ';
constexpr char kBackslash = '\\';

// Room of the number texts. FRACTINT writes 17 significant digits; a save
// of its arbitrary-precision mode writes more than a double can use, and
// nothing near this long.
constexpr std::size_t kMaxRealChars = 64;
// A centre and magnification of a deep view, or its corners: FRACTINT computes with up to
// 2000 digits and writes a few more characters (sign, point, exponent).
constexpr std::size_t kMaxDeepRealChars = 2048;
constexpr std::size_t kMaxIntegerChars = 20;

constexpr std::string_view kRealChars = "+-.0123456789Ee";
constexpr std::string_view kIntegerChars = "+-0123456789";
constexpr std::string_view kDigits = "0123456789";

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Where FRACTINT's scan of entry names ends a name.
bool EndsEntryName(char c) {
  return c == ' ' || c == '\t' || c == '(' || c == ';' || c == '[' || c == '{';
}

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// centre-mag view: Xctr/Yctr/Mag[/Xmagfactor[/Rotation[/Skew]]]. Half the
// height is 1 / Mag, half the width that over 0.75 (the screen's aspect)
// times Xmagfactor. The arithmetic is the one FRACTINT itself uses, type by
// type and step by step, so that the six corners agree with FRACTINT's own
// to their last bits: Mag is a long double, everything else a double.
void SetCentreMagCorners(ParEntry& entry, double xCentre, double yCentre,
                         long double mag, double xMagFactor, double rotation,
                         double skew) {
  constexpr double kPiDouble = 3.14159265358979323846;
  const double h = static_cast<double>(1.0L / mag);
  if (xMagFactor == 0.0) xMagFactor = 1.0;
  const double w = h / (0.75 * xMagFactor);
  if (rotation == 0.0 && skew == 0.0) {
    entry.xMin = entry.x3rd = xCentre - w;
    entry.xMax = xCentre + w;
    entry.yMin = entry.y3rd = yCentre - h;
    entry.yMax = yCentre + h;
    entry.hasThirdCorner = false;
    return;
  }
  // Degrees times the folded quotient, as FRACTINT converts them.
  const double shear = h * std::tan(skew * (kPiDouble / 180.0));
  const double sinR = std::sin(rotation * (kPiDouble / 180.0));
  const double cosR = std::cos(rotation * (kPiDouble / 180.0));
  // Each product and sum is rounded to a double on its own (the folder is
  // built without fused multiply-add for this).
  auto place = [&](double x, double y, double& outX, double& outY) {
    outX = (x * cosR + y * sinR) + xCentre;
    outY = (-x * sinR + y * cosR) + yCentre;
  };
  place(-w + shear, h, entry.xMin, entry.yMax);
  place(w - shear, -h, entry.xMax, entry.yMin);
  place(-w - shear, -h, entry.x3rd, entry.y3rd);
  entry.hasThirdCorner = true;
}

int KeyNumberOf(const Text<32>& word) {
  Text<32> upper = word;
  for (std::size_t i = 0; i < upper.Length(); ++i) {
    upper.data[i] = ToUpper(upper.data[i]);
  }
  int number = 0;
  std::size_t start = 0;
  while (start < kKeyWordList.size()) {
    std::size_t end = kKeyWordList.find(kBlank, start);
    if (kKeyWordList.substr(start, end - start) == upper.View()) return number;
    start = end + 1;
    ++number;
  }
  return kOtherKey;
}

}  // namespace

DefinitionKind DefinitionKindOf(std::string_view name) {
  struct Prefix {
    std::string_view text;
    DefinitionKind kind;
  };
  static constexpr Prefix kPrefixes[] = {
      {"FRM:", DefinitionKind::kFormula},
      {"IFS:", DefinitionKind::kIfs},
      {"LSYS:", DefinitionKind::kLsystem},
      {"PAR:", DefinitionKind::kParameters},
  };
  for (const Prefix& p : kPrefixes) {
    if (name.size() < p.text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < p.text.size() && same; ++i) {
      same = ToUpper(name[i]) == p.text[i];
    }
    if (same) return p.kind;
  }
  return DefinitionKind::kNone;
}

std::string_view FractintEntryName(std::string_view name) {
  return name.substr(0, kFractintEntryNameLength);
}

const ParFaultRow* ParFaultRowOf(ParFault fault) {
  for (const ParFaultRow& row : kParFaults) {
    if (row.fault == fault) return &row;
  }
  return nullptr;
}

std::string_view ParFaultKey(ParFault fault) {
  const ParFaultRow* row = ParFaultRowOf(fault);
  return row != nullptr ? row->key : std::string_view();
}

std::string EnglishParFault(ParFault fault, std::string_view subject,
                            unsigned limit) {
  const ParFaultRow* row = ParFaultRowOf(fault);
  if (row == nullptr) return std::string();
  std::string text;
  if (row->namesSubject && !subject.empty()) {
    text.append(subject);
    text += ' ';
  }
  text += row->english;
  if (limit > 0) {
    text += ' ';
    text += std::to_string(limit);
  }
  return text;
}

bool ParParser::Open(std::string_view name) {
  Close();
  failed_ = false;
  problem_ = ParProblem{};
  definitions_.clear();
  if (!reader_.Open(name)) return false;
  Start();
  return true;
}

void ParParser::OpenBytes(std::string_view bytes) {
  Close();
  definitions_.clear();
  reader_.OpenBytes(bytes);
  Start();
}

void ParParser::Close() {
  reader_.Close();
  open_ = false;
}

void ParParser::Start() {
  open_ = true;
  failed_ = false;
  problem_ = ParProblem{};
  ch_ = kBlank;
  lineEndDropped_ = false;
  line_ = itemLine_ = entryLine_ = 1;
  entryName_.Clear();
  subject_.Clear();
  SkipBlanks();
  SkipCommentLines();
}

void ParParser::Fail(ParFault fault, unsigned limit) {
  if (failed_) return;  // the first fault is the one to mend
  failed_ = true;
  problem_.fault = fault;
  problem_.line = itemLine_;
  problem_.entryName = entryName_;
  problem_.subject = subject_;
  problem_.limit = limit;
  // From here on every read sees the end, so every loop ends at once.
  ch_ = '\0';
}

char ParParser::RawChar() {
  const char c = reader_.ReadChar();
  if (c == kLineEnd) ++line_;
  return c;
}

// Plain reading: line ends come through, so none is ever dropped. Only
// comments are read this way.
char ParParser::PlainChar() {
  lineEndDropped_ = false;
  return failed_ ? '\0' : RawChar();
}

// Reading for names, keys and values. A line end ends the item it follows,
// as FRACTINT reads an entry line by line: it is passed over, and
// lineEndDropped_ tells the item being read that it ends there. A backslash
// that is the last character of its line continues the item: it, the line
// end and the blanks that open the next line are dropped. Only blanks are
// dropped there, as a break (FRACTINT's and ours) puts nothing else: a
// control byte that starts a continuation line is the next byte of the
// value. A continuation line of nothing but blanks ends the item, and a
// backslash anywhere else is a character of the value (a map's path).
char ParParser::NextChar() {
  lineEndDropped_ = false;
  return NextCharKeepingMark();
}

// NextChar without clearing lineEndDropped_: after blanks that follow a
// dropped line end the item before them has still ended there.
char ParParser::NextCharKeepingMark() {
  if (failed_) return '\0';
  const char c = RawChar();
  if (c != kLineEnd && c != kBackslash) return c;
  return CharAfter(c);
}

// The rest of NextChar from c, a line end or a backslash.
char ParParser::CharAfter(char c) {
  for (;;) {
    if (c == kLineEnd) {
      lineEndDropped_ = true;
      c = RawChar();
      continue;
    }
    if (c != kBackslash) return c;
    const unsigned backslashLine = line_;
    const char after = RawChar();
    if (after != kLineEnd && !reader_.AtEnd()) {
      reader_.UnreadChar(after);
      return c;
    }
    do {
      c = RawChar();
    } while (c == kBlank);
    if (reader_.AtEnd()) {
      if (entryName_.Empty()) itemLine_ = backslashLine;  // between entries
      Fail(ParFault::kContinuationAtEnd);
      return '\0';
    }
  }
}

// Blanks and control characters, line ends too; lineEndDropped_ then says
// whether a line end was passed since the character before them, so that
// what is read next knows that the item before has ended.
void ParParser::SkipBlanks() {
  while (IsBlankOrControl(ch_) && !AtFileEnd()) ch_ = NextCharKeepingMark();
}

// Blanks only, and never past the line end: a key-frame line is one line.
void ParParser::SkipPlainBlanks() {
  while (ch_ == kBlank) ch_ = PlainChar();
}

// Outside the braces a ";" starts a comment that runs to the end of its
// line; real files begin with such lines and have them between entries.
void ParParser::SkipCommentLines() {
  while (ch_ == ';') {
    while (ch_ != kLineEnd && !AtFileEnd()) ch_ = PlainChar();
    SkipBlanks();
  }
}

void ParParser::Expect(char wanted, ParFault fault) {
  if (ch_ != wanted) {
    Fail(fault);
    return;
  }
  ch_ = NextChar();
}

void ParParser::ExpectPlain(char wanted, ParFault fault) {
  if (ch_ != wanted) {
    Fail(fault);
    return;
  }
  ch_ = PlainChar();
}

// Text value: up to a blank or a line end; inside a #ZR item, whose form
// closes it, also up to ")". A key's value keeps its parentheses, as
// FRACTINT's type names have them (lambda(fn||fn), sqr(1/fn)). A value
// longer than the field can take is a fault, as a cut type or palette
// would silently give another picture.
template <std::size_t N>
void ParParser::ReadTextValue(Text<N>& field, bool inItem) {
  field.Clear();
  std::size_t length = 0;
  while (ch_ != kBlank && !(inItem && ch_ == ')') && ch_ != kLineEnd &&
         !lineEndDropped_ && !AtFileEnd()) {
    if (length == N - 1) {
      Fail(ParFault::kValueTooLong, static_cast<unsigned>(N - 1));
      return;
    }
    field.data[length++] = ch_;
    ch_ = NextChar();
  }
}

// The longest run of characters from `allowed`, at most N - 1 of them;
// FALSE (and a fault) when it is longer.
template <std::size_t N>
bool ParParser::ReadRun(std::string_view allowed, Text<N>& run) {
  run.Clear();
  std::size_t length = 0;
  while (ch_ != '\0' && !lineEndDropped_ &&
         allowed.find(ch_) != std::string_view::npos) {
    if (length == N - 1) {
      Fail(ParFault::kNumberTooLong, static_cast<unsigned>(N - 1));
      return false;
    }
    run.data[length++] = ch_;
    ch_ = NextChar();
  }
  return true;
}

// After a list's value and the blanks behind it: TRUE when a "/" on the
// same line goes on with the list (a line end ends the item).
bool ParParser::ListGoesOn() const { return ch_ == '/' && !lineEndDropped_; }

// After the "/" of a list: TRUE when the value ends there (a blank, a line
// end, the brace or the end), a trailing "/" FRACTINT passes over.
bool ParParser::ListEndsAfterSlash() const {
  return lineEndDropped_ || IsBlankOrControl(ch_) || ch_ == '}' || AtFileEnd();
}

double ParParser::ReadReal() {
  Text<kMaxRealChars + 1> run;
  double value = 0.0;
  if (ReadRun(kRealChars, run) && !ParseReal(run.View(), value)) {
    Fail(ParFault::kNotANumber);
  }
  return value;
}

// A corner of a deep view: FRACTINT writes it with the digits its
// arbitrary precision holds, as long as a deep centre.
double ParParser::ReadCornerReal(std::string& text) {
  Text<kMaxDeepRealChars + 1> run;
  double value = 0.0;
  if (ReadRun(kRealChars, run) && !ParseReal(run.View(), value)) {
    Fail(ParFault::kNotANumber);
  }
  text.assign(run.View());
  return value;
}

// A real exactly as the C library converts it (nearest value of T), for the
// view given by centre and magnification: the picture depends on the last
// bit of these values. The number forms still decide what a number is.
//
// Deep views hold far more digits than a double keeps; the whole text is
// kept in `text` for arithmetic of more precision, up to the digits
// FRACTINT's arbitrary precision computes with.
template <typename T>
T ParParser::ReadNearestReal(std::string& text) {
  text.clear();
  while (ch_ != '\0' && !lineEndDropped_ &&
         kRealChars.find(ch_) != std::string_view::npos) {
    if (text.size() == kMaxDeepRealChars) {
      Fail(ParFault::kNumberTooLong, static_cast<unsigned>(kMaxDeepRealChars));
      return 0;
    }
    text += ch_;
    ch_ = NextChar();
  }
  double checked = 0.0;
  bool number = ParseReal(text, checked);
  // FRACTINT reads the magnification as a long double: past a double's
  // range it is still a number (center-mag=0/0/1e400).
  if (!number && sizeof(T) > sizeof(double)) number = IsRealText(text);
  if (!number) {
    Fail(ParFault::kNotANumber);
    return 0;
  }
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  T value = 0;
  const std::from_chars_result result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc{}) Fail(ParFault::kNotANumber);
  return value;
}

std::uint16_t ParParser::ReadUnsigned() {
  Text<kMaxIntegerChars + 1> run;
  std::uint16_t value = 0;
  if (ReadRun(kDigits, run) && !ParseUnsigned(run.View(), value)) {
    Fail(ParFault::kNotACount);
  }
  return value;
}

// Digits up to FRACTINT's iteration limit; more is no count it keeps.
std::uint32_t ParParser::ReadIterationLimit() {
  Text<kMaxIntegerChars + 1> run;
  if (!ReadRun(kDigits, run)) return 0;
  const std::string_view digits = run.View();
  std::uint64_t value = 0;
  const std::from_chars_result result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || result.ec != std::errc{} || value > kMaxIterLimit) {
    Fail(ParFault::kIterationLimit);
    return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// A key word runs up to "=", a blank or a line end; a tab is part of it. A
// ";" that ends its line is a key word of its own (an empty comment), so
// that the next line is read as items and not swallowed by the comment.
void ParParser::ReadKeyWord(KeyWord& word, bool& endsLine) {
  word.Clear();
  endsLine = false;
  std::size_t length = 0;
  while (ch_ != '=' && ch_ != kBlank && !AtFileEnd()) {
    if (length == kMaxKeyWordChars) {
      Fail(ParFault::kKeyWordTooLong, kMaxKeyWordChars);
      return;
    }
    word.data[length++] = ch_;
    ch_ = NextChar();
    if (lineEndDropped_) {
      endsLine = length == 1 && word.data[0] == ';';
      return;
    }
  }
}

// After "#ZR": letter(value) items up to the end of the line.
void ParParser::ReadKeyFrameLine(ParEntry& entry) {
  for (;;) {
    SkipPlainBlanks();
    if (ch_ == kLineEnd || AtFileEnd()) return;
    const char letter = ToUpper(ch_);
    subject_ = "#ZR ";
    subject_.Append(letter);
    subject_.Append("()");
    ch_ = NextChar();
    ExpectPlain('(', ParFault::kDirectiveForm);
    switch (letter) {
      case 'S': {
        Text<kMaxIntegerChars + 1> run;
        std::int16_t frames = 0;
        // A count of still frames.
        if (ReadRun(kIntegerChars, run) &&
            (!ParseInteger(run.View(), frames) || frames < 0)) {
          Fail(ParFault::kHoldFrames);
        }
        entry.holdFrames = frames;
        break;
      }
      case 'L': ReadTextValue(entry.itemL, true); break;
      case 'R': entry.colorRotation = ReadReal(); break;
      case 'V': entry.velocity = ReadReal(); break;
      case 'A': entry.itemA = ReadReal(); break;
      case 'F': entry.smoothingFactor = ReadReal(); break;
      case 'E': entry.smoothingEnvironment = ReadReal(); break;
      default: Fail(ParFault::kDirectiveLetter); return;
    }
    SkipPlainBlanks();
    ExpectPlain(')', ParFault::kDirectiveForm);
  }
}

// TRUE when "#", "Z" and "R" follow (either case); `ch_` is then the
// character after them, otherwise the one that did not match.
bool ParParser::KeyFrameMarkerFollows() {
  if (ch_ != '#') return false;
  ch_ = PlainChar();
  if (ch_ != 'Z' && ch_ != 'z') return false;
  ch_ = PlainChar();
  if (ch_ != 'R' && ch_ != 'r') return false;
  ch_ = PlainChar();
  return true;
}

// A comment covers the rest of the line of its ";". `ch_` is the blank or
// "=" after the ";", or, when the ";" ended its line, already the first
// character of the next line.
void ParParser::ReadComment(ParEntry& entry, bool endsLine) {
  if (!endsLine) {
    ch_ = PlainChar();
    SkipPlainBlanks();
    if (KeyFrameMarkerFollows()) {
      ReadKeyFrameLine(entry);
    } else {
      while (ch_ != kLineEnd && !AtFileEnd()) ch_ = PlainChar();
    }
  }
  SkipBlanks();
}

void ParParser::ReadOtherKey(ParEntry& entry, const KeyWord& word) {
  // otherKeys holds whole items only: the first item that does not fit is
  // left out, and so is every one after it. An item cut at the room would
  // be another key or value ("colorsP" cut to "colors" is an understood key
  // without its "=", "inside=25" cut to "inside=2" another picture). Once
  // otherKeys is full the rest of the item is still read, but nothing is
  // copied any more: a value of megabytes must not cost a copy per byte.
  const std::size_t itemStart = entry.otherKeys.Length();
  auto keep = [&](std::string_view text) {
    if (otherKeysFull_) return;
    if (entry.otherKeys.Length() + text.size() > entry.otherKeys.Capacity()) {
      otherKeysFull_ = true;
      entry.otherKeys.Delete(itemStart, entry.otherKeys.Capacity());
      return;
    }
    entry.otherKeys.Append(text);
  };
  keep(word.View());
  // The value runs up to a blank or a line end. An item that starts with
  // "=" has no key word, and its first character is taken whatever stands
  // before it.
  bool first = word.Empty();
  while (ch_ != kBlank && (first || !lineEndDropped_) && !AtFileEnd()) {
    keep(std::string_view(&ch_, 1));
    ch_ = NextChar();
    first = false;
  }
  keep(std::string_view(&kBlank, 1));
  SkipBlanks();
}

// Four values, or six with the third corner; FRACTINT takes nothing else.
void ParParser::ReadCorners(ParEntry& entry) {
  double* const fields[6] = {&entry.xMin, &entry.xMax, &entry.yMin,
                             &entry.yMax, &entry.x3rd, &entry.y3rd};
  int given = 0;
  for (;;) {
    std::string text;
    *fields[given++] = ReadCornerReal(text);
    entry.cornersItems.push_back(std::move(text));
    SkipBlanks();
    if (!ListGoesOn()) break;
    ch_ = NextChar();
    if (ListEndsAfterSlash()) break;
    if (given == 6) {
      Fail(ParFault::kCornersCount);
      return;
    }
  }
  if (given != 4 && given != 6) {
    Fail(ParFault::kCornersCount);
    return;
  }
  entry.hasThirdCorner = given == 6;
}

void ParParser::ReadParams(ParEntry& entry) {
  entry.params[0] = ReadReal();
  SkipBlanks();
  int given = 1;
  while (ListGoesOn()) {
    ch_ = NextChar();
    if (ListEndsAfterSlash()) break;
    if (given == kMaxParams) {
      Fail(ParFault::kParamsCount);
      return;
    }
    entry.params[given++] = ReadReal();
    SkipBlanks();
  }
}

// FRACTINT allows 3 to 6 values, or none at all: a bare center-mag only
// switches how FRACTINT shows the view and changes no corner.
void ParParser::ReadCentreMag(ParEntry& entry) {
  if (ch_ != '=' || lineEndDropped_) return;
  ch_ = NextChar();
  if (lineEndDropped_ || ch_ == kBlank || ch_ == '}' || AtFileEnd()) return;
  // A later view replaces an earlier one, its text too.
  entry.centreMagItems.clear();
  entry.cornersItems.clear();
  double values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  long double mag = 0.0L;
  int given = 0;
  for (;;) {
    if (given == 6) {
      Fail(ParFault::kCenterMagCount);
      return;
    }
    std::string text;
    if (given == 2) {
      mag = ReadNearestReal<long double>(text);
    } else {
      values[given] = ReadNearestReal<double>(text);
    }
    entry.centreMagItems.push_back(std::move(text));
    ++given;
    SkipBlanks();
    if (!ListGoesOn()) break;
    ch_ = NextChar();
    if (ListEndsAfterSlash()) break;
  }
  if (failed_) return;
  if (given < 3) {
    Fail(ParFault::kCenterMagCount);
    return;
  }
  if (mag == 0.0L) {
    Fail(ParFault::kMagnificationZero);
    return;
  }
  SetCentreMagCorners(entry, values[0], values[1], mag, values[3], values[4],
                      values[5]);
  entry.cornersGiven = true;
}

void ParParser::ReadItem(ParEntry& entry) {
  itemLine_ = line_;
  subject_.Clear();
  KeyWord word;
  bool endsLine = false;
  ReadKeyWord(word, endsLine);
  const int number = KeyNumberOf(word);
  if (number == kCommentKey) {
    ReadComment(entry, endsLine);
    return;
  }
  if (number == kOtherKey) {
    ReadOtherKey(entry, word);
    return;
  }
  subject_ = word;
  if (number == kCenterMagKey) {
    subject_.Append("=");
    ReadCentreMag(entry);
    SkipBlanks();
    return;
  }
  // The "=" must follow on the key word's line.
  if (lineEndDropped_) Fail(ParFault::kNoEquals);
  Expect('=', ParFault::kNoEquals);
  subject_.Append("=");
  switch (number) {
    case kTypeKey: ReadTextValue(entry.type); break;
    case kCornersKey:
      entry.cornersGiven = true;
      entry.centreMagItems.clear();
      entry.cornersItems.clear();
      ReadCorners(entry);
      break;
    case kColorsKey: ReadTextValue(entry.colors); break;
    case kMaxIterKey: entry.maxIter = ReadIterationLimit(); break;
    case kParamsKey:
      entry.paramsGiven = true;
      ReadParams(entry);
      break;
    case kVideoKey: ReadTextValue(entry.video); break;
    case kCycleRangeKey:
      entry.cycleLow = ReadUnsigned();
      SkipBlanks();
      if (!ListGoesOn()) Fail(ParFault::kCycleRangeCount);
      Expect('/', ParFault::kCycleRangeCount);
      entry.cycleHigh = ReadUnsigned();
      break;
    case kBailoutKey:
      entry.bailout = ReadReal();
      entry.bailoutGiven = true;
      break;
    default: break;
  }
  SkipBlanks();
}

// The body is taken as it stands, up to the first "}" that no ";" comment
// holds; the brace the look-ahead stands on has been read.
void ParParser::ReadDefinition(DefinitionKind kind, std::string_view name) {
  ParDefinition definition;
  definition.kind = kind;
  definition.name = std::string(name);
  definition.line = entryLine_;
  definition.text = definition.name + " {";
  bool inComment = false;
  ch_ = PlainChar();
  for (;;) {
    if (reader_.AtEnd() && ch_ != '}') {
      itemLine_ = entryLine_;
      subject_.Clear();
      Fail(ParFault::kNotClosed);
      return;
    }
    if (ch_ == kLineEnd) {
      inComment = false;
      definition.text += '\n';
    } else {
      if (ch_ == ';') inComment = true;
      if (ch_ == '}' && !inComment) break;
      definition.text += ch_;
    }
    ch_ = PlainChar();
  }
  definition.text += '}';
  definitions_.push_back(std::move(definition));
}

ParStatus ParParser::Read(ParEntry& entry) {
  bool passedDefinition = false;
  ParStatus status;
  do {
    status = ReadNext(entry, passedDefinition);
  } while (passedDefinition && status == ParStatus::kEntry);
  return status;
}

// One entry; a definition entry is kept and passedDefinition set instead.
ParStatus ParParser::ReadNext(ParEntry& entry, bool& passedDefinition) {
  passedDefinition = false;
  if (failed_) return ParStatus::kFault;
  if (!open_) return ParStatus::kEnd;
  if (reader_.AtEnd()) {
    // Nothing but blanks, line ends and comments.
    Close();
    return ParStatus::kEnd;
  }
  entry = ParEntry{};
  otherKeysFull_ = false;
  entryLine_ = itemLine_ = line_;
  entryName_.Clear();
  subject_.Clear();

  std::string longName;  // a definition's name may be longer than a picture's
  std::size_t length = 0;
  do {
    if (length == entry.name.Capacity() - 1 &&
        DefinitionKindOf(entry.name.View()) != DefinitionKind::kNone) {
      longName = entry.name.Str();
      while (ch_ != kBlank && ch_ != '{' && !AtFileEnd()) {
        longName += ch_;
        ch_ = NextChar();
      }
      break;
    }
    if (length == entry.name.Capacity() - 1) {
      // FRACTINT reads a longer name on to its end and knows the entry by
      // its first characters (FractintEntryName); the record keeps as many
      // as it holds.
      while (ch_ != kBlank && !EndsEntryName(ch_) && !AtFileEnd()) {
        ch_ = NextChar();
      }
      break;
    }
    entry.name.data[length++] = ch_;
    ch_ = NextChar();
  } while (ch_ != kBlank && ch_ != '{' &&
           !(EndsEntryName(ch_) &&
             DefinitionKindOf(std::string_view(entry.name.data, length)) ==
                 DefinitionKind::kNone) &&
           !AtFileEnd());
  entryName_ = entry.name;
  // FRACTINT takes a picture's name up to the first blank and passes over
  // whatever else its line holds before the brace ("Encroaching Arms {" is
  // the entry Encroaching). A definition keeps its name as it stands.
  if (!failed_ && ch_ != '{' && longName.empty() &&
      DefinitionKindOf(entry.name.View()) == DefinitionKind::kNone) {
    // Its brace must then stand on the same line, as FRACTINT finds it,
    // unless a ";" comment ends that line.
    bool passed = false;
    while (ch_ != '{' && !AtFileEnd()) {
      if (ch_ == ';') {
        while (ch_ != kLineEnd && !AtFileEnd()) ch_ = PlainChar();
        ch_ = NextChar();
        passed = false;
        continue;
      }
      passed = passed || !IsBlankOrControl(ch_);
      ch_ = NextChar();
      if (lineEndDropped_) {
        if (passed) Fail(ParFault::kNoOpeningBrace);
        break;
      }
    }
  }
  SkipBlanks();
  const std::string_view fullName =
      longName.empty() ? entry.name.View() : std::string_view(longName);
  const DefinitionKind kind = DefinitionKindOf(fullName);
  if (kind != DefinitionKind::kNone && !failed_ && ch_ == '{') {
    ReadDefinition(kind, fullName);
    entry = ParEntry{};
    if (failed_) {
      Close();
      return ParStatus::kFault;
    }
    entryName_.Clear();
    ch_ = NextChar();
    SkipBlanks();
    SkipCommentLines();
    if (reader_.AtEnd()) Close();
    passedDefinition = true;
    return ParStatus::kEntry;
  }
  Expect('{', ParFault::kNoOpeningBrace);
  SkipBlanks();

  while (!failed_ && ch_ != '}') {
    if (reader_.AtEnd()) {
      // Found at the end of the file, mended where the entry starts.
      itemLine_ = entryLine_;
      subject_.Clear();
      Fail(ParFault::kNotClosed);
      break;
    }
    ReadItem(entry);
  }
  if (!failed_) {
    entryName_.Clear();
    subject_.Clear();
    ch_ = NextChar();
    SkipBlanks();
    SkipCommentLines();
  }
  if (failed_) {
    Close();
    return ParStatus::kFault;
  }
  if (reader_.AtEnd()) Close();
  return ParStatus::kEntry;
}

}  // namespace zr
