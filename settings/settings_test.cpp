/*
 * Checks how the settings are stored, loaded and taken over from a source file's first entry,
 * using a real settings file on disk. A test fills the global Settings or writes the file itself,
 * calls the function under test, and compares the twelve texts from AllTexts and the recorded
 * message from Said with what it expects. The lists of texts follow the order of the settings
 * file, not that of the screen. The fixture clears the file, the injected write failure and the
 * report before each test, but not Settings, so a test has to bring its texts into a known state
 * itself.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/records.h"
#include "lang/language.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"
#include "textio/text_file.h"

namespace zr {
namespace {

constexpr const char* kLanguageFile = "settings_test.lng";
// These texts differ from their keys, so a matching message also shows that the key was looked up
// in the language file loaded by the fixture.
constexpr const char* kBadIniText = "Settings file unusable";
constexpr const char* kNotSavedText = "Settings not stored";
constexpr const char* kNotTakenText = "Not taken over:";

const std::string kDefaultFile =
    "ParFilename=APROACH.PAR\r\n"
    "BATFilename=APROACH.BAT\r\n"
    "Colors=APROACH.MAP\r\n"
    "AniParFilename=ANIMATIO.PAR\r\n"
    "PicPath=C:\\FRACTINT\r\n"
    "PicName=APR\r\n"
    "FracTyp=MANDEL\r\n"
    "VideoMode=F3\r\n"
    "addPar='reset'\r\n"
    "SmoothingEnviroment=50.0\r\n"
    "SmoothingFaktor=1.0\r\n"
    "AnimationVelocity=10.0\r\n"
    "\x1A";

// The twelve texts in the order of the file.
std::vector<std::string> AllTexts() {
  // The order below must match kDefaults, FieldIndex and the lists in the cases. They are tied
  // together by position alone, so a swap would compare one field with another's text.
  const SettingsRecord& s = Settings;
  return {s.ParFilename.Str(),     s.BATFilename.Str(),
          s.Colors.Str(),          s.AniParFilename.Str(),
          s.PicPath.Str(),         s.PicName.Str(),
          s.FracTyp.Str(),         s.VideoMode.Str(),
          s.addPar.Str(),          s.SmoothingEnviroment.Str(),
          s.SmoothingFaktor.Str(), s.AnimationVelocity.Str()};
}

// The values as they are in memory, so reset has no apostrophes here.
const std::vector<std::string> kDefaults = {
    "APROACH.PAR",  "APROACH.BAT", "APROACH.MAP", "ANIMATIO.PAR",
    "C:\\FRACTINT", "APR",         "MANDEL",      "F3",
    "reset",        "50.0",        "1.0",         "10.0"};

// rfind with position 0 tests whether the name starts with the prefix. The dot at the prefix's end
// keeps a plain ZOOMREEL.INI from counting as a leftover.
bool LeftoverTemporary() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().rfind("ZOOMREEL.INI.", 0) == 0) {
      return true;
    }
  }
  return false;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The messages for a bad, an unsaved and a not
  // taken value come from these three entries.
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("BAD_INI \"") + kBadIniText +
                                 "\"\r\nINI_NOT_SAVED \"" + kNotSavedText +
                                 "\"\r\nINI_NOT_TAKEN \"" + kNotTakenText +
                                 "\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    // remove_all also copes with a missing file and with the directory that one test puts in the
    // file's place.
    std::filesystem::remove_all(kSettingsFileName);
    // -1 means that no write failure is injected.
    SetWriteFailureAfter(-1);
    report_ = RecordingReport();
  }

  void TearDown() override {
    // Repeated here because a failed ASSERT leaves a test at once, possibly before the test has
    // switched the failure off itself.
    SetWriteFailureAfter(-1);
    std::filesystem::remove_all(kSettingsFileName);
  }

  // What the settings said, without the line end after the last line.
  std::string Said() const {
    // Only line ends at the back are removed. The one that a message starts with stays, which is
    // why the tests expect "\n" before the text.
    std::string text = report_.Text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Collects what the settings report. Tests that check messages case by case put a fresh one here
  // for each case, or earlier messages would still be in it.
  RecordingReport report_;
};

TEST_F(SettingsTest, DefaultsSetTextsButKeepNumbers) {
  Settings.PicName = "XYZ";
  Settings.addPar = "";
  // Worked out from the default text "10.0" with the row's divisor of 100, the number would be
  // 0.1. Finding 0.25 afterwards shows that the defaults touch the texts only.
  Settings.AnimationVelocityValue = 0.25;
  SetDefaultSettings();
  EXPECT_EQ(AllTexts(), kDefaults);
  EXPECT_EQ(Settings.AnimationVelocityValue, 0.25);
}

// A successful save also has to be silent and must leave no temporary file behind.
TEST_F(SettingsTest, SavedDefaultsAreExactlyTheTwelveLines) {
  SetDefaultSettings();
  ASSERT_TRUE(SaveSettings(report_));
  EXPECT_EQ(ReadFile(kSettingsFileName), kDefaultFile);
  EXPECT_EQ(Said(), "");
  EXPECT_FALSE(LeftoverTemporary());
}

TEST_F(SettingsTest, SaveReplacesAnExistingFile) {
  WriteFile(kSettingsFileName,
            "an older file, longer than the new one, so that stale bytes "
            "left at its end would show\r\n" +
                std::string(600, 'x'));
  // The old file has more than 600 bytes and the new one 251, so writing over the old bytes
  // without shortening the file would be noticed.
  SetDefaultSettings();
  ASSERT_TRUE(SaveSettings(report_));
  EXPECT_EQ(ReadFile(kSettingsFileName), kDefaultFile);
}

TEST_F(SettingsTest, SaveThenLoadGivesTheSameTexts) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // file order
  };
  // The empty case covers both forms, a bare key with nothing after "=" and two apostrophes for
  // addPar. The full case uses each field's whole capacity. Its addPar is 128 + 1 + 127 = 256
  // characters, with a blank and many "=" that only a quoted value can carry.
  const Case cases[] = {
      {"defaults", kDefaults},
      {"ordinary values",
       {"FLIGHT.PAR", "RUN.BAT", "@ALT.MAP", "OUT.PAR", "D:\\PICS", "ZZ",
        "JULIA", "SF7", "maxiter=500 inside=0", "25.5", "2.0", "5"}},
      {"empty values", {"", "", "", "", "", "", "", "", "", "", "", ""}},
      {"every field full",
       {std::string(40, 'P'), std::string(40, 'B'), std::string(781, 'C'),
        std::string(40, 'A'), std::string(40, 'D'), "XYZ", std::string(16, 'T'),
        "ABCDEF", std::string(128, 'a') + " " + std::string(127, '='),
        "12345678", "87654321", "1.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings.ParFilename = c.texts[0];
    Settings.BATFilename = c.texts[1];
    Settings.Colors = c.texts[2];
    Settings.AniParFilename = c.texts[3];
    Settings.PicPath = c.texts[4];
    Settings.PicName = c.texts[5];
    Settings.FracTyp = c.texts[6];
    Settings.VideoMode = c.texts[7];
    Settings.addPar = c.texts[8];
    Settings.SmoothingEnviroment = c.texts[9];
    Settings.SmoothingFaktor = c.texts[10];
    Settings.AnimationVelocity = c.texts[11];
    // Checked before saving, so that a text too long for its field is blamed on the case and not
    // on the save or the load.
    ASSERT_EQ(AllTexts(), c.texts) << "fixture does not fit the fields";
    ASSERT_TRUE(SaveSettings(report_));
    // Without this the load could do nothing at all and the texts would still match.
    SetDefaultSettings();
    LoadSettings(report_);
    EXPECT_EQ(AllTexts(), c.texts);
    EXPECT_EQ(Said(), "");
  }
}

// A value with a blank is written as it is, but cannot be read back: its
// second word becomes a key without "=".
TEST_F(SettingsTest, SavedValueWithBlankMakesTheFileBad) {
  // The reader takes C:\MY as the value of PicPath and then meets PICS where a key should begin.
  SetDefaultSettings();
  Settings.PicPath = "C:\\MY PICS";
  Settings.PicName = "XYZ";
  ASSERT_TRUE(SaveSettings(report_));
  EXPECT_NE(ReadFile(kSettingsFileName).find("PicPath=C:\\MY PICS\r\n"),
            std::string::npos);
  // Settings is not reset before this call, so the defaults found afterwards, APR instead of XYZ
  // among them, were put there by the load itself.
  LoadSettings(report_);
  EXPECT_EQ(AllTexts(), kDefaults);
  EXPECT_EQ(Said(), std::string("\n") + kBadIniText);
}

TEST_F(SettingsTest, InterruptedSaveKeepsThePreviousFile) {
  // Its values are not the defaults, so the old file and a newly written one cannot be mistaken
  // for each other.
  const std::string previous = "PicName=OLD\r\nVideoMode=VGA\r\n\x1A";
  // Failures at the first byte, inside a line, at a line end and at the
  // final end byte.
  const long long failAfter[] = {
      0, 40, 24, static_cast<long long>(kDefaultFile.size()) - 1};
  // The first line has 25 bytes with its CR LF. So 40 stops 15 bytes into the second line, 24
  // falls between CR and LF, and 250 leaves out just the end byte of the 251.
  for (long long bytes : failAfter) {
    SCOPED_TRACE("failure after " + std::to_string(bytes) + " bytes");
    WriteFile(kSettingsFileName, previous);
    report_ = RecordingReport();
    SetDefaultSettings();
    SetWriteFailureAfter(bytes);
    // A failed save must do four things: return false, leave the old bytes as they were, remove
    // its temporary file and report once.
    EXPECT_FALSE(SaveSettings(report_));
    SetWriteFailureAfter(-1);
    EXPECT_EQ(ReadFile(kSettingsFileName), previous);
    EXPECT_FALSE(LeftoverTemporary());
    EXPECT_EQ(Said(), std::string("\n") + kNotSavedText);
  }
}

TEST_F(SettingsTest, SaveThatCannotReplaceTheFileReportsIt) {
  // A directory in the file's place cannot be renamed over.
  std::filesystem::create_directory(kSettingsFileName);
  // Writing is not disturbed in this test. The failure comes only when the new file should take
  // the old one's place, and the temporary must be gone then too.
  SetDefaultSettings();
  EXPECT_FALSE(SaveSettings(report_));
  EXPECT_TRUE(std::filesystem::is_directory(kSettingsFileName));
  EXPECT_FALSE(LeftoverTemporary());
  EXPECT_EQ(Said(), std::string("\n") + kNotSavedText);
}

// A missing file counts as a first start, not as a bad file: the defaults replace XYZ and nothing
// is reported.
TEST_F(SettingsTest, MissingFileGivesDefaultsSilently) {
  Settings.PicName = "XYZ";
  LoadSettings(report_);
  EXPECT_EQ(AllTexts(), kDefaults);
  EXPECT_EQ(Said(), "");
}

// In a bad case changed has to be empty, because the test applies it to the expected texts without
// looking at bad.
struct ReaderCase {
  const char* name;
  std::string file;
  bool bad;
  // Fields that differ from the defaults when the file is good.
  std::vector<std::pair<int, std::string>> changed;
};

// Positions in the list from AllTexts, 0 to 11 in file order. The plain enum converts to int by
// itself, as the pairs in changed need.
enum FieldIndex {
  kParFilename,
  kBATFilename,
  kColors,
  kAniParFilename,
  kPicPath,
  kPicName,
  kFracTyp,
  kVideoMode,
  kAddPar,
  kSmoothingEnviroment,
  kSmoothingFaktor,
  kAnimationVelocity
};

TEST_F(SettingsTest, ReaderCases) {
  // A bare value ends at a blank, a line end or a byte outside 0x21..0x7E, and whatever follows is
  // read as a key. So XY with 0xB0 and a line end gives "XY", while a Z after that byte makes the
  // file bad. An empty bare value is good, but addPar needs its apostrophes even when empty. The
  // literal with the end byte is split because the "bad" after it consists of hex digits, which
  // would become part of the escape.
  const ReaderCase cases[] = {
      {"empty file", "", false, {}},
      {"only blanks and empty lines", "  \r\n\t\r\n\r\n   ", false, {}},
      {"keys in any order",
       "VideoMode=VGA\r\nPicName=XYZ\r\nParFilename=A.PAR\r\n",
       false,
       {{kVideoMode, "VGA"}, {kPicName, "XYZ"}, {kParFilename, "A.PAR"}}},
      {"repeated key, last wins",
       "PicName=ABC\r\nPicName=XYZ\r\n",
       false,
       {{kPicName, "XYZ"}}},
      {"PicPath= at line end is empty",
       "PicPath=\r\nPicName=XYZ\r\n",
       false,
       {{kPicPath, ""}, {kPicName, "XYZ"}}},
      {"PicPath= at end of file is empty", "PicPath=", false, {{kPicPath, ""}}},
      {"addPar between two apostrophes is empty",
       "addPar=''\r\n",
       false,
       {{kAddPar, ""}}},
      {"addPar with blanks and =",
       "addPar='maxiter=500 inside=0'\r\n",
       false,
       {{kAddPar, "maxiter=500 inside=0"}}},
      {"addPar= at line end", "addPar=\r\nPicName=XYZ\r\n", true, {}},
      {"addPar without apostrophes", "addPar=reset\r\n", true, {}},
      {"addPar without closing apostrophe",
       "addPar='reset\r\nPicName=XYZ\r\n",
       true,
       {}},
      {"blanks around =", "VideoMode = VGA\r\n", false, {{kVideoMode, "VGA"}}},
      {"tabs around = and after the value",
       "FracTyp\t=\tJULIA\t \r\n",
       false,
       {{kFracTyp, "JULIA"}}},
      {"blanks around = of addPar",
       "addPar = 'x y'\r\n",
       false,
       {{kAddPar, "x y"}}},
      {"value with a blank",
       "PicPath=C:\\MY PICS\r\nPicName=XYZ\r\n",
       true,
       {}},
      {"lower-case key", "PicName=XYZ\r\nvideomode=VGA\r\n", true, {}},
      {"unknown key", "PicName=XYZ\r\nPalette=X\r\n", true, {}},
      {"comment line", "; my settings\r\nPicName=XYZ\r\n", true, {}},
      {"key without =", "PicName XYZ\r\n", true, {}},
      {"= without key", "PicName=XYZ\r\n=ABC\r\n", true, {}},
      {"key and = on two lines",
       "PicName\r\n=XYZ\r\n",
       false,
       {{kPicName, "XYZ"}}},
      {"value on the line after =", "PicName=\r\nXYZ\r\n", true, {}},
      {"= inside a value", "FracTyp=A=B\r\n", true, {}},
      {"no final line end", "PicName=XYZ", false, {{kPicName, "XYZ"}}},
      {"lone LF line ends",
       "PicPath=\nPicName=XYZ\n",
       false,
       {{kPicPath, ""}, {kPicName, "XYZ"}}},
      {"end byte stops the reading",
       "PicName=XYZ\r\n\x1A"
       "bad items after the end",
       false,
       {{kPicName, "XYZ"}}},
      {"byte above 0x7E ends a value",
       "PicName=XY\xB0\r\nVideoMode=VGA\r\n",
       false,
       {{kPicName, "XY"}, {kVideoMode, "VGA"}}},
      {"byte 0x7F ends a value", "PicName=XY\x7F", false, {{kPicName, "XY"}}},
      {"byte above 0x7E followed by text", "PicName=XY\xB0Z\r\n", true, {}},
      {"value at the capacity",
       "PicName=XYZ\r\nVideoMode=ABCDEF\r\n",
       false,
       {{kPicName, "XYZ"}, {kVideoMode, "ABCDEF"}}},
      {"value over the capacity",
       "VideoMode=VGA\r\nPicName=WXYZ\r\n",
       true,
       {}},
      {"Colors at its capacity",
       "Colors=" + std::string(781, 'c') + "\r\n",
       false,
       {{kColors, std::string(781, 'c')}}},
      {"Colors over its capacity",
       "Colors=" + std::string(782, 'c') + "\r\n",
       true,
       {}},
      {"addPar at its capacity",
       "addPar='" + std::string(256, 'a') + "'\r\n",
       false,
       {{kAddPar, std::string(256, 'a')}}},
      {"addPar over its capacity",
       "addPar='" + std::string(257, 'a') + "'\r\n",
       true,
       {}},
      {"key over 32 characters",
       "PicName=XYZ\r\n" + std::string(40, 'K') + "=1\r\n",
       true,
       {}},
      {"known key with a long tail",
       "PicName" + std::string(30, 'x') + "=XYZ\r\n",
       true,
       {}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    report_ = RecordingReport();
    WriteFile(kSettingsFileName, c.file);
    Settings.PicName = "QQQ";  // loading starts from the defaults
    LoadSettings(report_);
    // For a bad file this stays the plain defaults, so good values read before the fault must not
    // remain: PicName=XYZ ahead of an unknown key is dropped as well.
    std::vector<std::string> expected = kDefaults;
    for (const auto& [field, value] : c.changed) {
      expected[static_cast<std::size_t>(field)] = value;
    }
    EXPECT_EQ(AllTexts(), expected);
    if (c.bad) {
      EXPECT_EQ(Said(), std::string("\n") + kBadIniText);
    } else {
      EXPECT_EQ(Said(), "");
    }
  }
}

// Reading a source file hands the first key frame's own settings over;
// what it does not carry, or cannot be shown in the setting form, stays.
TEST_F(SettingsTest, FirstEntryTakesOverTheSettingsItCarries) {
  // setUp is a plain function pointer, so the lambdas in the cases cannot capture anything. They
  // change only the entry they are given.
  struct TakeOverCase {
    const char* name;
    void (*setUp)(ParEntry&);
    std::vector<std::string> expected;  // the twelve texts, file order
  };
  // What a case expects when its change has no effect. Type, video mode and extra keys already
  // come from the entry, Colors is the old value set below, and the rest are defaults.
  const std::vector<std::string> kept = {
      "APROACH.PAR",  "APROACH.BAT", "OLD.MAP", "ANIMATIO.PAR",
      "C:\\FRACTINT", "APR",         "julia",   "VGA",
      "float=y",      "50.0",        "1.0",     "10.0"};
  // Copies the kept texts and replaces one of them. The number is the place in file order, so 2 is
  // Colors and 11 is AnimationVelocity.
  auto with = [&](std::size_t field, std::string value) {
    std::vector<std::string> texts = kept;
    texts[field] = std::move(value);
    return texts;
  };
  // Numbers are taken over with two decimals, so 12.345 becomes "12.35". The text must leave one
  // of the eight cells free for a sign: "9999.99" has 7 characters and fits, "99999.99" has 8 and
  // stays out, as does "123456.00" with 9. A zero counts as not given.
  const TakeOverCase cases[] = {
      {"numbers not given stay", [](ParEntry&) {}, kept},
      {"colours not named stay", [](ParEntry& e) { e.colors = ""; }, kept},
      {"colours named are taken", [](ParEntry& e) { e.colors = "@NEW.MAP"; },
       with(2, "@NEW.MAP")},
      {"velocity in the setting form", [](ParEntry& e) { e.velocity = 12.345; },
       with(11, "12.35")},
      {"smoothing numbers to their own lines",
       [](ParEntry& e) {
         // The entry's two numbers go to neighbouring places, the environment to 9 and the factor
         // to 10. Different values make an exchange of the two visible.
         e.smoothingFactor = 2.0;
         e.smoothingEnvironment = 30.0;
       },
       [&] {
         std::vector<std::string> texts = with(10, "2.00");
         texts[9] = "30.00";
         return texts;
       }()},
      {"zero is not given", [](ParEntry& e) { e.velocity = 0.0; }, kept},
      {"too wide for eight cells stays",
       [](ParEntry& e) { e.velocity = 123456.0; }, kept},
      {"widest that fits, with room for a sign",
       [](ParEntry& e) { e.velocity = 9999.99; }, with(11, "9999.99")},
      {"one digit more stays", [](ParEntry& e) { e.velocity = 99999.99; },
       kept},
  };
  for (const TakeOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    // Not the default APROACH.MAP, so that a line left alone can be told from one set back to its
    // default.
    Settings.Colors = "OLD.MAP";
    ParEntry first;
    first.type = "julia";
    first.video = "VGA";
    // Empty means that the entry names no colours, and the line then keeps OLD.MAP.
    first.colors = "";
    first.otherKeys = "float=y";
    // Runs after the common values are filled in, so a case overrides only the field it is about.
    c.setUp(first);
    TakeOverFirstEntry(first, report_);
    EXPECT_EQ(AllTexts(), c.expected);
  }
}

// A source file may carry bytes the settings file cannot hold back: a
// file name in UTF-8, a control byte, an apostrophe in the extra keys. Such
// a value is not taken over (its line keeps what it had, and the window
// says which); had it been, "Store settings" would write a file that the
// next start reads as bad, and every stored setting would be lost.
TEST_F(SettingsTest, TakenOverValuesSurviveStoreAndRestart) {
  // For a refused value, expected is what the line held before the take-over: OLD.MAP for Colors,
  // the default for the others.
  struct Case {
    const char* name;
    void (*setUp)(ParEntry&);
    int field;
    std::string expected;    // that field after save and load
    const char* refusedKey;  // the key named in the window, or nullptr
  };
  const Case cases[] = {
      {"ordinary colours", [](ParEntry& e) { e.colors = "@NEW.MAP"; }, kColors,
       "@NEW.MAP", nullptr},
      {"ordinary extra keys with blanks and =",
       [](ParEntry& e) { e.otherKeys = "inside=0 float=y "; }, kAddPar,
       "inside=0 float=y ", nullptr},
      {"type with every key character",
       [](ParEntry& e) { e.type = "!~\"'#$%&()*+,-"; }, kFracTyp,
       "!~\"'#$%&()*+,-", nullptr},
      {"UTF-8 file name in the colours",
       [](ParEntry& e) {
         // The literal is in two parts because f and e are hex digits and would otherwise be read
         // as part of the escape \xA4.
         e.colors =
             "@K\xC3\xA4"
             "fer.MAP";
       },
       kColors, "OLD.MAP", "Colors"},
      {"byte 0x7F in the video mode", [](ParEntry& e) { e.video = "SF\x7F"; },
       kVideoMode, "F3", "VideoMode"},
      {"tab in the type", [](ParEntry& e) { e.type = "ju\tlia"; }, kFracTyp,
       "MANDEL", "FracTyp"},
      {"= in the colours", [](ParEntry& e) { e.colors = "@A=B.MAP"; }, kColors,
       "OLD.MAP", "Colors"},
      {"apostrophe in the extra keys",
       [](ParEntry& e) { e.otherKeys = "title='x' "; }, kAddPar, "reset",
       "addPar"},
      {"byte above 0x7E in the extra keys",
       [](ParEntry& e) {
         // Split for the same reason, here after \xE4. The byte lies above 0x7E, which even a
         // quoted value cannot hold.
         e.otherKeys =
             "title=K\xE4"
             "fer ";
       },
       kAddPar, "reset", "addPar"},
      {"control byte in the extra keys",
       [](ParEntry& e) { e.otherKeys = "title=a\x01 "; }, kAddPar, "reset",
       "addPar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report_ = RecordingReport();
    SetDefaultSettings();
    // If the stored file were bad, the load would fall back to the defaults and this would turn
    // into APR.
    Settings.PicName = "XYZ";  // a stored setting the source does not touch
    Settings.Colors = "OLD.MAP";
    ParEntry first;
    // Type, video mode and extra keys repeat the defaults and the colours are empty, so apart from
    // the case's own field the take-over changes no text.
    first.type = "MANDEL";
    first.video = "F3";
    first.colors = "";
    first.otherKeys = "reset";
    c.setUp(first);
    TakeOverFirstEntry(first, report_);
    // A refusal names the settings file key of its line, such as "Not taken over: Colors" after a
    // line end. A value that is taken over is not reported.
    const std::string message =
        c.refusedKey == nullptr
            ? std::string()
            : std::string("\n") + kNotTakenText + " " + c.refusedKey;
    EXPECT_EQ(Said(), message);

    std::vector<std::string> expected = kDefaults;
    expected[kPicName] = "XYZ";
    expected[kColors] = "OLD.MAP";
    // Has to come after the two lines above, since a case about Colors replaces the OLD.MAP just
    // entered.
    expected[static_cast<std::size_t>(c.field)] = c.expected;
    EXPECT_EQ(AllTexts(), expected) << "after the take-over";

    ASSERT_TRUE(SaveSettings(report_));
    // Drops the message of the take-over, so that what is said next can only come from the load.
    report_ = RecordingReport();
    // No reset to the defaults is needed first, because loading starts from them. A rejected file
    // would show twice, in the message and in the lost XYZ and OLD.MAP.
    LoadSettings(report_);
    EXPECT_EQ(Said(), "") << "the stored file reads back";
    EXPECT_EQ(AllTexts(), expected) << "after store and restart";
  }
}

}  // namespace
}  // namespace zr
