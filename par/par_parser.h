// Reader of FRACTINT parameter (PAR) files, one entry at a time.
//
// An entry is a name followed by a block in braces of key=value items and
// comments. The keys the program understands fill their fields of ParEntry,
// every other key is kept verbatim in otherKeys, and a comment starting
// with #ZR carries the key-frame items of this program. Outside the braces
// a line starting with ";" is a comment.
//
// A syntax error, or a value beyond the room its field has, ends the
// reading of the file with a fault that says what is wrong, on which line
// and in which entry; nothing stops the program.
#ifndef ZOOMREEL_PAR_PAR_PARSER_H
#define ZOOMREEL_PAR_PAR_PARSER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {

// Everything that can be wrong in a source file. Each has a language text
// of its own (kParFaults).
enum class ParFault : std::uint8_t {
  kNone,
  kNoOpeningBrace,
  kNotClosed,
  kKeyWordTooLong,
  kNoEquals,
  kNotANumber,
  kNotACount,
  kIterationLimit,
  kNumberTooLong,
  kValueTooLong,
  kCornersCount,
  kCycleRangeCount,
  kParamsCount,
  kCenterMagCount,
  kMagnificationZero,
  kDirectiveLetter,
  kDirectiveForm,
  kHoldFrames,
  kContinuationAtEnd,
};

struct ParFaultRow {
  ParFault fault;
  const char* key;      // language key of its message
  bool namesSubject;    // the message follows the key or #ZR item it is about
  const char* english;  // the shipped language file's text, for the tools
                        // that speak English only
};

// One row per fault; the shipped language file has every key, with the
// row's English text.
inline constexpr ParFaultRow kParFaults[] = {
    {ParFault::kNoOpeningBrace, "PAR_NO_BRACE", false,
     "the entry name must be followed by {"},
    {ParFault::kNotClosed, "PAR_NOT_CLOSED", false,
     "the file ends before the entry's closing }"},
    {ParFault::kKeyWordTooLong, "PAR_KEY_LONG", false,
     "key word too long; the most characters:"},
    {ParFault::kNoEquals, "PAR_NO_EQUALS", true,
     "needs = right after it, then its value"},
    {ParFault::kNotANumber, "PAR_NUMBER", true, "needs a decimal number here"},
    {ParFault::kNotACount, "PAR_COUNT", true,
     "needs a whole number from 0 to 65535"},
    {ParFault::kIterationLimit, "PAR_MAXITER", true,
     "needs a whole number from 2 to 2147483647"},
    {ParFault::kNumberTooLong, "PAR_NUMBER_LONG", true,
     "has a number too long; the most characters:"},
    {ParFault::kValueTooLong, "PAR_VALUE_LONG", true,
     "value too long; the most characters:"},
    {ParFault::kCornersCount, "PAR_CORNERS", false,
     "corners= needs 4 or 6 numbers"},
    {ParFault::kCycleRangeCount, "PAR_CYCLERANGE", false,
     "cyclerange= needs 2 numbers"},
    {ParFault::kParamsCount, "PAR_PARAMS", false,
     "params= takes at most 10 numbers"},
    {ParFault::kCenterMagCount, "PAR_CENTERMAG", false,
     "center-mag= needs 3 to 6 numbers"},
    {ParFault::kMagnificationZero, "PAR_MAG_ZERO", false,
     "center-mag= magnification must not be 0"},
    {ParFault::kDirectiveLetter, "PAR_ZR_LETTER", false,
     "unknown #ZR item; known are S L R V A F E"},
    {ParFault::kDirectiveForm, "PAR_ZR_FORM", false,
     "#ZR items are written letter(value)"},
    {ParFault::kHoldFrames, "PAR_ZR_HOLD", false,
     "#ZR S() needs a whole number from 0 to 32767"},
    {ParFault::kContinuationAtEnd, "PAR_CONTINUE", false,
     "the file ends after a \\ that continues the line"},
};

// The fault's row; nullptr for kNone.
const ParFaultRow* ParFaultRowOf(ParFault fault);

// The language key of the fault's message; empty for kNone.
std::string_view ParFaultKey(ParFault fault);

// The fault's message in English as the program words it: "<subject> " in
// front for the faults whose text follows it (when subject is not empty),
// the text, and " <limit>" after it for the long ones (limit above 0);
// empty for kNone.
std::string EnglishParFault(ParFault fault, std::string_view subject,
                            unsigned limit);

// Where and what: the first fault of a file.
struct ParProblem {
  ParFault fault = ParFault::kNone;
  unsigned line = 0;   // 1 for the first line of the file
  Text<32> entryName;  // empty outside an entry
  Text<34> subject;    // the key or #ZR item the fault is about, if any
  unsigned limit = 0;  // the most characters allowed, for the long ones
};

// The kind the name's prefix (any case) gives; kNone for a picture's name.
DefinitionKind DefinitionKindOf(std::string_view name);

// FRACTINT reads an entry name of any length but knows the entry by its
// first 18 characters: its list of entries shows them, and @FILE/NAME finds
// the first entry whose first 18 characters are NAME, case-blind (a longer
// NAME finds none). An entry record keeps the first 31 characters.
inline constexpr std::size_t kFractintEntryNameLength = 18;

// The name by which FRACTINT knows the entry named `name`: its first
// kFractintEntryNameLength characters.
std::string_view FractintEntryName(std::string_view name);

enum class ParStatus : std::uint8_t {
  kEntry,  // an entry was read
  kEnd,    // no entry follows (or no file is open)
  kFault,  // the file has a fault; Problem() says which
};

class ParParser {
 public:
  ParParser() = default;
  ParParser(const ParParser&) = delete;
  ParParser& operator=(const ParParser&) = delete;

  // Opens the named file and moves to its first entry; FALSE when it cannot
  // be opened for reading. A file still open is closed first.
  bool Open(std::string_view name);
  // The same for bytes held in memory, read as a file's would be.
  void OpenBytes(std::string_view bytes);

  // kEntry: `entry` was reset to the defaults and holds the next entry.
  // kEnd: nothing but blanks, line ends and comments follows; `entry` is
  // untouched. kFault: the first fault is in Problem(); the file is closed
  // and every later call gives kFault again until the next Open.
  ParStatus Read(ParEntry& entry);

  const ParProblem& Problem() const { return problem_; }
  // The definition entries passed over since the last Open, in file order.
  // Read never gives them: a definition ends at its first "}" outside a ";"
  // comment, as FRACTINT finds its end.
  const std::vector<ParDefinition>& Definitions() const { return definitions_; }
  void Close();

 private:
  // Room of the scratch texts.
  static constexpr std::size_t kMaxKeyWordChars = 31;
  using KeyWord = Text<kMaxKeyWordChars + 1>;

  void Start();
  bool AtFileEnd() const { return failed_ || reader_.AtEnd(); }
  char RawChar();
  char PlainChar();
  char NextChar();
  char NextCharKeepingMark();
  char CharAfter(char c);
  void SkipBlanks();
  void SkipPlainBlanks();
  void SkipCommentLines();
  void Fail(ParFault fault, unsigned limit = 0);
  void Expect(char wanted, ParFault fault);
  void ExpectPlain(char wanted, ParFault fault);
  template <std::size_t N>
  void ReadTextValue(Text<N>& field, bool inItem = false);
  template <std::size_t N>
  bool ReadRun(std::string_view allowed, Text<N>& run);
  double ReadReal();
  // ReadReal, up to a deep value's length, its text kept in `text`.
  double ReadCornerReal(std::string& text);
  template <typename T>
  T ReadNearestReal(std::string& text);
  bool ListGoesOn() const;
  bool ListEndsAfterSlash() const;
  std::uint16_t ReadUnsigned();
  std::uint32_t ReadIterationLimit();
  void ReadKeyWord(KeyWord& word, bool& endsLine);
  void ReadKeyFrameLine(ParEntry& entry);
  bool KeyFrameMarkerFollows();
  void ReadComment(ParEntry& entry, bool endsLine);
  void ReadOtherKey(ParEntry& entry, const KeyWord& word);
  void ReadCorners(ParEntry& entry);
  void ReadParams(ParEntry& entry);
  void ReadCentreMag(ParEntry& entry);
  void ReadItem(ParEntry& entry);
  void ReadDefinition(DefinitionKind kind, std::string_view name);
  ParStatus ReadNext(ParEntry& entry, bool& passedDefinition);

  TextReader reader_;
  bool open_ = false;
  bool failed_ = false;
  // One character of look-ahead: the first character not yet consumed.
  char ch_ = ' ';
  // Set by NextChar when it dropped a line end in front of the character
  // it returned (and by SkipBlanks when it passed one): the item before it
  // ends there, and a ";" at the end of a line is told from one followed by
  // text.
  bool lineEndDropped_ = false;
  unsigned line_ = 1;           // line of the look-ahead character
  unsigned itemLine_ = 1;       // where the item being read starts
  unsigned entryLine_ = 1;      // where the entry being read starts
  Text<32> entryName_;          // of the entry being read
  Text<34> subject_;            // the key or item being read
  bool otherKeysFull_ = false;  // an item of the entry did not fit
  ParProblem problem_;
  std::vector<ParDefinition> definitions_;
};

}  // namespace zr

#endif  // ZOOMREEL_PAR_PAR_PARSER_H
