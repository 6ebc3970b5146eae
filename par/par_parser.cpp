#include "par/par_parser.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "textio/halt.h"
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

// Room of the scratch texts. Anything longer cannot be what a FRACTINT
// entry holds, so it is treated like a syntax error.
constexpr std::size_t kMaxKeyWordChars = 31;
constexpr std::size_t kMaxRealChars = 24;
constexpr std::size_t kMaxIntegerChars = 20;

constexpr std::string_view kRealChars = "+-.0123456789Ee";
constexpr std::string_view kIntegerChars = "+-0123456789";
constexpr std::string_view kDigits = "0123456789";

TextReader reader;
bool open = false;
// One character of look-ahead: the first character not yet consumed.
char ch = kBlank;
// Set by NextChar when it dropped a line end in front of the character it
// returned; tells a ";" at the end of a line from one followed by text.
bool lineEndDropped = false;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool AtFileEnd() { return reader.AtEnd(); }

// Plain reading: line ends come through. Only comments are read this way.
char PlainChar() { return reader.ReadChar(); }

// Reading for names, keys and values: line ends are invisible, and a
// backslash joins the next character above the blank onto what came before
// (a continued line loses its line end and its indentation).
char NextChar() {
  lineEndDropped = false;
  char c = reader.ReadChar();
  while (c == kLineEnd) {
    lineEndDropped = true;
    c = reader.ReadChar();
  }
  if (c == kBackslash) {
    do {
      c = reader.ReadChar();
      if (reader.AtEnd()) Halt();  // a continuation that never continues
    } while (IsBlankOrControl(c));
  }
  return c;
}

void SkipBlanks() {
  while (IsBlankOrControl(ch) && !AtFileEnd()) ch = NextChar();
}

// Blanks only, and never past the line end: a key-frame line is one line.
void SkipPlainBlanks() {
  while (ch == kBlank) ch = PlainChar();
}

void Expect(char wanted) {
  if (ch != wanted) Halt();
  ch = NextChar();
}

void ExpectPlain(char wanted) {
  if (ch != wanted) Halt();
  ch = PlainChar();
}

// Text value: up to a blank or ")". A value longer than the field can take
// halts, as a cut type or palette would silently give another picture.
template <std::size_t N>
void ReadTextValue(Text<N>& field) {
  field.Clear();
  std::size_t length = 0;
  while (ch != kBlank && ch != ')' && ch != kLineEnd && !AtFileEnd()) {
    if (length == N - 1) Halt();
    field.data[length++] = ch;
    ch = NextChar();
  }
}

// The longest run of characters from `allowed`, at most N - 1 of them.
template <std::size_t N>
void ReadRun(std::string_view allowed, Text<N>& run) {
  run.Clear();
  std::size_t length = 0;
  while (ch != '\0' && allowed.find(ch) != std::string_view::npos) {
    if (length == N - 1) Halt();
    run.data[length++] = ch;
    ch = NextChar();
  }
}

double ReadReal() {
  Text<kMaxRealChars + 1> run;
  ReadRun(kRealChars, run);
  double value = 0.0;
  if (!ParseReal(run.View(), value)) Halt();
  return value;
}

// A real exactly as the C library converts it (nearest value of T), for the
// view given by centre and magnification: the picture depends on the last
// bit of these values. The number forms still decide what a number is.
template <typename T>
T ReadNearestReal() {
  Text<kMaxRealChars + 1> run;
  ReadRun(kRealChars, run);
  double checked = 0.0;
  if (!ParseReal(run.View(), checked)) Halt();
  std::string_view digits = run.View();
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  T value = 0;
  const std::from_chars_result result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc{}) Halt();
  return value;
}

// centre-mag view: Xctr/Yctr/Mag[/Xmagfactor[/Rotation[/Skew]]]. Half the
// height is 1 / Mag, half the width that over 0.75 (the screen's aspect)
// times Xmagfactor. The arithmetic is the one FRACTINT itself uses, type by
// type and step by step, so that the six corners come out bit for bit as
// FRACTINT's own: Mag is a long double, everything else a double.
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
  const double shear = h * std::tan(skew * kPiDouble / 180.0);
  const double sinR = std::sin(rotation * kPiDouble / 180.0);
  const double cosR = std::cos(rotation * kPiDouble / 180.0);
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

// FRACTINT allows 3 to 6 values, or none at all: a bare center-mag only
// switches how FRACTINT shows the view and changes no corner.
void ReadCentreMag(ParEntry& entry) {
  if (ch != '=') return;
  ch = NextChar();
  if (lineEndDropped || ch == kBlank || ch == '}' || AtFileEnd()) return;
  double values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  long double mag = 0.0L;
  int given = 0;
  for (;;) {
    if (given == 6) Halt();
    if (given == 2) {
      mag = ReadNearestReal<long double>();
    } else {
      values[given] = ReadNearestReal<double>();
    }
    ++given;
    SkipBlanks();
    if (ch != '/') break;
    ch = NextChar();
  }
  if (given < 3 || mag == 0.0L) Halt();
  SetCentreMagCorners(entry, values[0], values[1], mag, values[3], values[4],
                      values[5]);
  entry.cornersGiven = true;
}

std::uint16_t ReadUnsigned() {
  Text<kMaxIntegerChars + 1> run;
  ReadRun(kDigits, run);
  std::uint16_t value = 0;
  if (!ParseUnsigned(run.View(), value)) Halt();
  return value;
}

std::int16_t ReadInteger() {
  Text<kMaxIntegerChars + 1> run;
  ReadRun(kIntegerChars, run);
  std::int16_t value = 0;
  if (!ParseInteger(run.View(), value)) Halt();
  return value;
}

// A key word runs up to "=" or a blank; a tab is part of it. A ";" that
// ends its line is a key word of its own (an empty comment), so that the
// next line is read as items and not swallowed by the comment.
void ReadKeyWord(Text<kMaxKeyWordChars + 1>& word, bool& endsLine) {
  word.Clear();
  endsLine = false;
  std::size_t length = 0;
  while (ch != '=' && ch != kBlank && !AtFileEnd()) {
    if (length == kMaxKeyWordChars) Halt();
    word.data[length++] = ch;
    ch = NextChar();
    if (length == 1 && word.data[0] == ';' && lineEndDropped) {
      endsLine = true;
      return;
    }
  }
}

int KeyNumberOf(const Text<kMaxKeyWordChars + 1>& word) {
  Text<kMaxKeyWordChars + 1> upper = word;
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

// After "#ZR": letter(value) items up to the end of the line.
void ReadKeyFrameLine(ParEntry& entry) {
  for (;;) {
    SkipPlainBlanks();
    if (ch == kLineEnd || AtFileEnd()) return;
    const char letter = ToUpper(ch);
    ch = NextChar();
    ExpectPlain('(');
    switch (letter) {
      case 'S': {
        const std::int16_t frames = ReadInteger();
        if (frames < 0) Halt();  // a count of still frames
        entry.holdFrames = frames;
        break;
      }
      case 'L':
        ReadTextValue(entry.itemL);
        break;
      case 'R':
        entry.colorRotation = ReadReal();
        break;
      case 'V':
        entry.velocity = ReadReal();
        break;
      case 'A':
        entry.itemA = ReadReal();
        break;
      case 'F':
        entry.smoothingFactor = ReadReal();
        break;
      case 'E':
        entry.smoothingEnvironment = ReadReal();
        break;
      default:
        Halt();
    }
    SkipPlainBlanks();
    ExpectPlain(')');
  }
}

// TRUE when "#", "Z" and "R" follow (either case); `ch` is then the
// character after them, otherwise the one that did not match.
bool KeyFrameMarkerFollows() {
  if (ch != '#') return false;
  ch = PlainChar();
  if (ch != 'Z' && ch != 'z') return false;
  ch = PlainChar();
  if (ch != 'R' && ch != 'r') return false;
  ch = PlainChar();
  return true;
}

// A comment covers the rest of the line of its ";". `ch` is the blank or
// "=" after the ";", or, when the ";" ended its line, already the first
// character of the next line.
void ReadComment(ParEntry& entry, bool endsLine) {
  if (!endsLine) {
    ch = PlainChar();
    SkipPlainBlanks();
    if (KeyFrameMarkerFollows()) {
      ReadKeyFrameLine(entry);
    } else {
      while (ch != kLineEnd && !AtFileEnd()) ch = PlainChar();
    }
  }
  SkipBlanks();
}

void ReadOtherKey(ParEntry& entry, const Text<kMaxKeyWordChars + 1>& word) {
  // Once otherKeys is full the rest of the item is still read, but nothing
  // is copied any more: a value of megabytes must not cost a copy per byte.
  auto keep = [&entry](std::string_view text) {
    if (entry.otherKeys.Length() < entry.otherKeys.Capacity()) {
      entry.otherKeys.Append(text);
    }
  };
  keep(word.View());
  while (ch != kBlank && !AtFileEnd()) {
    keep(std::string_view(&ch, 1));
    ch = NextChar();
  }
  keep(std::string_view(&kBlank, 1));
  SkipBlanks();
}

void ReadItem(ParEntry& entry) {
  Text<kMaxKeyWordChars + 1> word;
  bool endsLine = false;
  ReadKeyWord(word, endsLine);
  const int number = KeyNumberOf(word);
  switch (number) {
    case kTypeKey:
      Expect('=');
      ReadTextValue(entry.type);
      break;
    case kCornersKey:
      Expect('=');
      entry.cornersGiven = true;
      entry.xMin = ReadReal();
      SkipBlanks();
      Expect('/');
      entry.xMax = ReadReal();
      SkipBlanks();
      Expect('/');
      entry.yMin = ReadReal();
      SkipBlanks();
      Expect('/');
      entry.yMax = ReadReal();
      SkipBlanks();
      if (ch == '/') {
        Expect('/');
        entry.x3rd = ReadReal();
        SkipBlanks();
        Expect('/');
        entry.y3rd = ReadReal();
        entry.hasThirdCorner = true;
      } else {
        entry.hasThirdCorner = false;
      }
      break;
    case kColorsKey:
      Expect('=');
      ReadTextValue(entry.colors);
      break;
    case kMaxIterKey:
      Expect('=');
      entry.maxIter = ReadUnsigned();
      break;
    case kParamsKey: {
      Expect('=');
      entry.paramsGiven = true;
      entry.params[0] = ReadReal();
      SkipBlanks();
      int given = 1;
      while (ch == '/') {
        // FRACTINT reads no more than this.
        if (given == kMaxParams) Halt();
        Expect('/');
        entry.params[given++] = ReadReal();
        SkipBlanks();
      }
      break;
    }
    case kVideoKey:
      Expect('=');
      ReadTextValue(entry.video);
      break;
    case kCycleRangeKey:
      Expect('=');
      entry.cycleLow = ReadUnsigned();
      SkipBlanks();
      Expect('/');
      entry.cycleHigh = ReadUnsigned();
      break;
    case kBailoutKey:
      Expect('=');
      entry.bailout = ReadReal();
      break;
    case kCenterMagKey:
      ReadCentreMag(entry);
      break;
    case kCommentKey:
      ReadComment(entry, endsLine);
      return;
    default:
      ReadOtherKey(entry, word);
      return;
  }
  SkipBlanks();
}

// Outside the braces a ";" starts a comment that runs to the end of its
// line; real files begin with such lines and have them between entries.
void SkipCommentLines() {
  while (ch == ';') {
    while (ch != kLineEnd && !AtFileEnd()) ch = PlainChar();
    SkipBlanks();
  }
}

void CloseParFile() {
  reader.Close();
  open = false;
}

}  // namespace

void OpenParFile(std::string_view name) {
  CloseParFile();
  if (!reader.Open(name)) Halt();
  open = true;
  ch = kBlank;
  SkipBlanks();
  SkipCommentLines();
}

void OpenParBytes(std::string_view bytes) {
  CloseParFile();
  reader.OpenBytes(bytes);
  open = true;
  ch = kBlank;
  SkipBlanks();
  SkipCommentLines();
}

bool ReadParEntry(ParEntry& entry) {
  if (!open) return false;
  if (AtFileEnd()) {
    // Nothing but blanks and line ends: a file without entries.
    CloseParFile();
    return false;
  }
  entry = ParEntry{};

  std::size_t length = 0;
  do {
    if (length == entry.name.Capacity() - 1) Halt();
    entry.name.data[length++] = ch;
    ch = NextChar();
  } while (ch != kBlank && ch != '{' && !AtFileEnd());
  SkipBlanks();
  Expect('{');
  SkipBlanks();

  while (ch != '}') {
    if (AtFileEnd()) Halt();  // the file ended inside the entry
    ReadItem(entry);
  }
  ch = NextChar();
  SkipBlanks();
  SkipCommentLines();
  if (AtFileEnd()) CloseParFile();
  return true;
}

void ResetParser() {
  CloseParFile();
  ch = kBlank;
  lineEndDropped = false;
}

}  // namespace zr
