// The characters each settings line takes, checked against the settings
// file's own reader and against the places where the save writes a value.
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/language.h"
#include "settings/settings.h"
#include "testing/recording_report.h"

namespace zr {
namespace {

// The 95 characters from the blank to "~", the same range the editor lets through.
std::string Printable() {
  std::string all;
  for (int c = 0x20; c <= 0x7E; ++c) all += static_cast<char>(c);
  return all;
}

// Tells refusals made for the settings file from those made for the PAR file. TYPED_BRACE and
// TYPED_SEMICOLON give false, because the settings file itself can hold those characters. The null
// test must come first, since a std::string cannot be built from a null pointer.
bool RefusedForTheSettingsFile(const char* key) {
  return key != nullptr && (std::string(key) == "TYPED_BLANK" ||
                            std::string(key) == "TYPED_EQUALS" ||
                            std::string(key) == "TYPED_QUOTE");
}

// Line by line: the printable characters it refuses, each with its reason;
// every other printable character is taken.
TEST(SettingsTableTest, TypedCharactersPerLine) {
  struct Refusal {
    char c;
    const char* key;
  };
  // For the bare lines that are not written into the animation PAR file: only the settings file's
  // own rule is left.
  const std::vector<Refusal> kBare = {{' ', "TYPED_BLANK"},
                                      {'=', "TYPED_EQUALS"}};
  // A ";" is missing from this list because it does no harm inside the comment.
  const std::vector<Refusal> kInComment = {{' ', "TYPED_BLANK"},
                                           {'=', "TYPED_EQUALS"},
                                           {'{', "TYPED_BRACE"},
                                           {'}', "TYPED_BRACE"}};
  const std::vector<Refusal> kInEntries = {{' ', "TYPED_BLANK"},
                                           {'=', "TYPED_EQUALS"},
                                           {'{', "TYPED_BRACE"},
                                           {'}', "TYPED_BRACE"},
                                           {';', "TYPED_SEMICOLON"}};
  struct Case {
    int line;
    const char* name;
    std::vector<Refusal> refused;
  } cases[] = {
      {0, "source PAR file, named in the comment", kInComment},
      {1, "batch file, named in the comment", kInComment},
      {2, "animation PAR file", kBare},
      {3, "picture name prefix", kInEntries},
      {4, "picture folder", kBare},
      {5, "fractal type", kInEntries},
      {6, "video mode", kInEntries},
      {7, "colours", kInEntries},
      {8, "velocity, in the comment", kInComment},
      {9, "smoothing environment, in the comment", kInComment},
      {10, "smoothing factor, in the comment", kInComment},
      {11,
       "extra keys: blanks and = part the keys",
       {{'\'', "TYPED_QUOTE"},
        {'{', "TYPED_BRACE"},
        {'}', "TYPED_BRACE"},
        {';', "TYPED_SEMICOLON"}}},
  };
  // A new row in the table without a case here stops the test at this point.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kSettingsLineCount));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingRow& row = SettingLine(c.line);
    for (char typed : Printable()) {
      // Stays null unless the line's list names the character, so a character refused without
      // being listed fails as well.
      const char* expected = nullptr;
      for (const Refusal& r : c.refused) {
        if (r.c == typed) expected = r.key;
      }
      const char* got = RefusedCharacterKey(row, typed);
      // Compared as strings, because comparing the pointers would compare addresses. "taken"
      // stands in for null on both sides.
      EXPECT_EQ(std::string(got ? got : "taken"),
                std::string(expected ? expected : "taken"))
          << "'" << typed << "'";
    }
  }
}

// Works on the global Settings and the real settings file, so each pass sets the defaults before
// it assigns its own values.
class SettingsFileRoundTrip : public ::testing::Test {
 protected:
  // Stores the settings, starts from the defaults and loads them again.
  static void StoreAndRestart() {
    RecordingReport report;
    ASSERT_TRUE(SaveSettings(report)) << report.Text();
    // Wipes the values from memory, so that a text found afterwards can only have come from the
    // file.
    SetDefaultSettings();
    LoadSettings(report);
  }
  // A short value around the character that fits every line.
  static std::string Around(char c) { return std::string("A") + c + "B"; }
};

// The typing rule is the reader's rule: every character a line takes comes
// back from the settings file exactly, and every character it refuses for
// the settings file's sake would not.
TEST_F(SettingsFileRoundTrip, TakenCharactersComeBackRefusedOnesWouldNot) {
  // The lines that take the character are filled together and stored once, since one file should
  // hold all of them.
  for (char c : Printable()) {
    SetDefaultSettings();
    std::vector<int> taken;
    for (int line = 0; line < kSettingsLineCount; ++line) {
      // A character refused only for the PAR file counts as taken here: "A{B" in ParFilename must
      // still come back.
      if (!RefusedForTheSettingsFile(
              RefusedCharacterKey(SettingLine(line), c))) {
        SettingText(line).Assign(Around(c));
        taken.push_back(line);
      }
    }
    StoreAndRestart();
    for (int line : taken) {
      EXPECT_EQ(SettingText(line).View(), Around(c))
          << "line " << line << " '" << c << "'";
    }
  }
  // Refused characters go in one line at a time, as a single bad value can spoil the whole file
  // and would hide what the others do. That makes 23 files: blank and "=" for the eleven bare
  // lines, the apostrophe for addPar.
  for (int line = 0; line < kSettingsLineCount; ++line) {
    for (char c : Printable()) {
      if (!RefusedForTheSettingsFile(
              RefusedCharacterKey(SettingLine(line), c))) {
        continue;
      }
      SetDefaultSettings();
      SettingText(line).Assign(Around(c));
      StoreAndRestart();
      // Either outcome will do, a file rejected as bad or a value cut short, as long as the text
      // does not come back whole.
      EXPECT_NE(SettingText(line).View(), Around(c))
          << "line " << line << " '" << c << "' is refused but would be read";
    }
  }
}

// Places count from 0: in "reset } X {" the word fills 0 to 4, the blank is 5 and the first brace
// is 6. The later "{" is not reported.
TEST(SettingsTableTest, FirstParBreakNamesTheLinePlaceAndCharacter) {
  struct Case {
    const char* name;
    int line;
    const char* value;
    int breakLine;  // -1: none
    std::size_t place;
    char character;
  } cases[] = {
      {"defaults", 3, "APR", -1, 0, 0},
      {"prefix with an opening brace", 3, "A{", 3, 1, '{'},
      {"prefix with a blank", 3, "A B", 3, 1, ' '},
      {"extra keys that close and open entries", 11, "reset } X {", 11, 6, '}'},
      {"extra keys with a comment", 11, "reset ;x", 11, 6, ';'},
      {"extra keys parted by blanks", 11, "reset  float=y", -1, 0, 0},
      {"fractal type with ;", 5, "MAN;", 5, 3, ';'},
      {"colours with a blank", 7, "@MY MAP", 7, 3, ' '},
      {"source file name closing the comment", 0, "}A.PAR", 0, 0, '}'},
      {"; in a name of the comment", 0, "A;B.PAR", -1, 0, 0},
      {"number text with a brace", 8, "1}", 8, 1, '}'},
      {"animation file name, not in the file", 2, "{A}.PAR", -1, 0, 0},
      {"picture folder, not in the file", 4, "C:\\{X} ;", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord record;
    for (int line = 0; line < kSettingsLineCount; ++line) {
      // All lines get their defaults first, which contain nothing that breaks the form, so a break
      // can only come from the one line set afterwards. The record is a local one and Settings is
      // left alone.
      SettingLine(line).field.span(record).Assign(
          SettingLine(line).defaultText);
    }
    SettingLine(c.line).field.span(record).Assign(c.value);
    const ParBreak broken = FirstParBreak(record);
    EXPECT_EQ(broken.line, c.breakLine);
    // With no break expected, place and character in the case are mere fillers and are not
    // compared.
    if (c.breakLine >= 0) {
      EXPECT_EQ(broken.place, c.place);
      EXPECT_EQ(broken.character, c.character);
    }
  }
}

}  // namespace
}  // namespace zr
