// The settings lines: one row per line of the main screen, and everything
// about a setting in it. The record's text field, the key and place in the
// settings file, the default, the prompt, hint and help, the editor, the
// rule for a number and what happens when the focus leaves the line all
// come from the row, so that a new setting is one new row (and its field in
// the record).
#ifndef ZOOMREEL_SETTINGS_SETTINGS_TABLE_H
#define ZOOMREEL_SETTINGS_SETTINGS_TABLE_H

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "settings/settings.h"
#include "textio/text.h"

namespace zr {

inline constexpr int kSettingsLineCount = 12;

enum class EditorKind {
  kShort,      // the whole capacity on the screen
  kScrolling,  // a long value seen through 40 cells
  kNumber,     // short, and kept until the text is a number
};
enum class HelpKind {
  kNone,
  kDirectory,   // the value names a folder: list it
  kFileFolder,  // the value names a file: list the folder it is in
  kHelpText,
  kColourMaps,  // the help text, then the colour maps the map search finds
};

// What follows when the focus leaves the line, after its editor.
enum class AfterLeaving {
  kNothing,
  kCheckNumber,     // the row's number rule
  kReadSourceFile,  // read the key frames and take over the first entry
};

// Where a number line's value goes and what it must be. A number that is
// not above 0, or not below limitFactor times the number limitBy (when
// there is one), is replaced by the default that goes with its message key.
struct NumberRule {
  double SettingsRecord::*engineValue = nullptr;
  double divisor = 1.0;  // the engine's number is the typed one / divisor
  const char* notPositiveKey = nullptr;
  const char* notPositiveText = nullptr;
  double SettingsRecord::*limitBy = nullptr;
  double limitFactor = 0.0;
  const char* tooLargeKey = nullptr;
  const char* tooLargeText = nullptr;
};

// Where a line's value stands in the animation PAR file, which decides the
// characters that would break that file's form there.
enum class ParUse {
  kNone,       // not written into the animation PAR file
  kComment,    // named in its comment: no brace, which would upset the
               // comment's own braces
  kEntryWord,  // one word of every entry: no blank, no brace, no ";"
  kEntryKeys,  // the extra keys of every entry: blanks part them, but no
               // brace and no ";" (a brace ends or starts an entry, a ";"
               // makes the rest of the line a comment)
};

// A text field of the record, with its capacity known from its type.
struct SettingField {
  TextSpan (*span)(SettingsRecord&);
  std::size_t capacity;
};

template <auto Member>
TextSpan SpanOf(SettingsRecord& record) {
  return (record.*Member).Span();
}

template <auto Member>
constexpr SettingField FieldOf() {
  using Field =
      std::remove_reference_t<decltype(std::declval<SettingsRecord&>().*
                                       Member)>;
  return SettingField{&SpanOf<Member>, Field::Capacity()};
}

struct SettingRow {
  SettingField field;
  std::string_view fileKey;
  int fileOrder;    // place of its line in the settings file
  bool fileQuoted;  // its value stands between apostrophes there
  const char* defaultText;
  const char* promptKey;
  const char* hintKey;
  int cells;  // value cells on the screen
  EditorKind editor;
  HelpKind help;
  const char* helpArg;  // pattern for a listing, or the help text key
  NumberRule number;    // for kNumber lines
  AfterLeaving after;
  ParUse par;  // with fileQuoted, the characters the line takes
};

// Line 0..11, top to bottom.
const SettingRow& SettingLine(int line);

// Characters the settings file gives back as they were written: a bare
// value (and a key) takes 0x21..0x7E but "=", a quoted value also the blank
// but not the apostrophe. Anything else ends the value or makes the file
// bad when it is read.
bool SettingsFileHolds(char c, bool quoted);

// The language key of the reason why the character may not stand in the
// line's value (the settings file could not read it back, or it would
// break the animation PAR file where the line's value is written), or
// nullptr when it may. Every character the editor lets through is a
// printable one, 0x20..0x7E.
const char* RefusedCharacterKey(const SettingRow& row, char c);

// TRUE when the character would break the animation PAR file where the
// save writes a value of that use.
bool BreaksParForm(ParUse use, char c);

// The first character of a setting that would break the animation PAR file
// where the save writes it: its line, its 0-based place and the character;
// line -1 when every setting can be written.
struct ParBreak {
  int line = -1;
  std::size_t place = 0;
  char character = '\0';
};
ParBreak FirstParBreak(SettingsRecord& record);

// The setting behind a line, in Settings.
inline TextSpan SettingText(int line) {
  return SettingLine(line).field.span(Settings);
}

}  // namespace zr

#endif  // ZOOMREEL_SETTINGS_SETTINGS_TABLE_H
