#include "shell/settings_editor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/shell_test_support.h"

namespace zr {
namespace {

using namespace zr::shelltest;  // NOLINT: key codes of the tests

class SettingsEditorTest : public ShellTest {
 protected:
  // Runs the editor of one line on the given keys; returns move-up.
  bool Edit(int line, const std::string& keys) {
    QueueKeys(keys);
    return EditSettingLine(line);
  }
  std::string StatusLine() { return RowText(24).substr(1, 60); }
  std::string WindowText() {
    std::string all;
    for (int row = 16; row <= 22; ++row) all += RowText(row).substr(1, 78);
    return all;
  }
};

TEST_F(SettingsEditorTest, ShortFieldKeys) {
  struct Case {
    const char* name;
    int line;
    const char* before;
    std::string keys;
    const char* after;
    bool moveUp;
  } cases[] = {
      {"first printable replaces", 1, "APROACH.BAT", "x" + kEnter, "x", false},
      {"Right first inserts", 1, "APROACH.BAT", kRight + "x" + kDown,
       "AxPROACH.BAT", false},
      {"full field replaces last", 3, "APR", kEnd + "x" + "y" + kEnter, "APy",
       false},
      {"Backspace at 0 does nothing", 1, "AB", kBack + kEnter, "AB", false},
      {"Del at end does nothing", 1, "AB", kEnd + kDel + kEnter, "AB", false},
      {"Backspace deletes left", 1, "ABC", kEnd + kBack + kEnter, "AB", false},
      {"Del deletes under cursor", 1, "ABC", kHome + kDel + kEnter, "BC",
       false},
      {"Left then insert", 1, "ABC", kEnd + kLeft + "x" + kEnter, "ABxC",
       false},
      {"Esc restores entry value", 1, "ABC", "zz" + kBack + kEsc, "ABC", false},
      {"Up moves up", 4, "C:\\FRACTINT", kUp, "C:\\FRACTINT", true},
      {"blank is refused in the prefix", 3, "APR", std::string(" ") + kEnter,
       "APR", false},
  };
  for (const Case& c : cases) {
    SetDefaultSettings();
    LineValue(c.line).Assign(c.before);
    bool up = Edit(c.line, c.keys);
    EXPECT_EQ(LineValue(c.line).View(), c.after) << c.name;
    EXPECT_EQ(up, c.moveUp) << c.name;
  }
}

// A character the line cannot keep (the settings file could not read it
// back, or it would break the animation PAR file) is not taken: the value
// stays as it was, the reason stands on the status line until the next key
// that is taken, which brings the hint back.
TEST_F(SettingsEditorTest, RefusedCharactersSayWhyOnTheStatusLine) {
  struct Case {
    const char* name;
    int line;
    const char* before;
    std::string keys;  // after them the status line is read, then Enter
    const char* after;
    const char* statusKey;  // nullptr: the status line was not touched
  } cases[] = {
      {"apostrophe in the extra keys", 11, "reset", kEnd + " it'", "reset it",
       "TYPED_QUOTE"},
      {"brace in the extra keys", 11, "reset", kEnd + " }", "reset ",
       "TYPED_BRACE"},
      {"opening brace in the extra keys", 11, "reset", kEnd + " X {",
       "reset X ", "TYPED_BRACE"},
      {"; in the extra keys", 11, "reset", kEnd + ";", "reset",
       "TYPED_SEMICOLON"},
      {"blanks and = between extra keys", 11, "reset",
       kEnd + " float=y  inside=0", "reset float=y  inside=0", nullptr},
      {"blank in a file name", 2, "ANIMATIO.PAR", "MY ", "MY", "TYPED_BLANK"},
      {"= in a file name", 1, "APROACH.BAT", "A=", "A", "TYPED_EQUALS"},
      {"brace in the batch file name", 1, "APROACH.BAT", "}", "APROACH.BAT",
       "TYPED_BRACE"},
      {"; and apostrophe in a file name", 2, "X", "a;b'c", "a;b'c", nullptr},
      {"brace in a file name outside the PAR file", 2, "X", "{a}", "{a}",
       nullptr},
      {"brace in the prefix", 3, "APR", "A{", "A", "TYPED_BRACE"},
      {"; in the prefix", 3, "APR", "A;", "A", "TYPED_SEMICOLON"},
      {"blank in the prefix", 3, "APR", "A ", "A", "TYPED_BLANK"},
      {"first key refused keeps the value", 3, "APR", "{", "APR",
       "TYPED_BRACE"},
      {"taken key after a refusal brings the hint back", 3, "APR", "A{B", "AB",
       "COMM_3"},
      {"backslash in a picture folder", 4, "C:\\FRACTINT", "C:\\MY", "C:\\MY",
       nullptr},
      {"blank in a picture folder", 4, "C:\\FRACTINT", "C:\\MY ", "C:\\MY",
       "TYPED_BLANK"},
      {"; in the fractal type", 5, "MANDEL", "JULIA;", "JULIA",
       "TYPED_SEMICOLON"},
      {"brace in the video mode", 6, "F3", "F{", "F", "TYPED_BRACE"},
      {"blank in the colours", 7, "@APROACH.MAP", "@MY ", "@MY", "TYPED_BLANK"},
      {"brace in the colours", 7, "@APROACH.MAP", "@A}", "@A", "TYPED_BRACE"},
      {"blank in a number", 8, "10.0", "1 ", "1", "TYPED_BLANK"},
  };
  static std::string statusWhenAsked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    LineValue(c.line).Assign(c.before);
    TextBackground(kLightGrey);
    ClearRect(0, 24, kScreenColumns - 1, 24);
    statusWhenAsked.clear();
    QueueKeys(c.keys);
    SetKeySource(+[]() -> char {
      statusWhenAsked = RowText(24);
      return kKeyEnter;
    });
    EditSettingLine(c.line);
    SetKeySource(nullptr);
    EXPECT_EQ(LineValue(c.line).View(), c.after);
    if (c.statusKey == nullptr) {
      EXPECT_EQ(statusWhenAsked, std::string(kScreenColumns, ' '));
    } else {
      const std::string text(LangText(c.statusKey));
      EXPECT_EQ(statusWhenAsked.substr(1, text.size()), text);
    }
    // The status line did not take the cursor away from the line.
    int x, y;
    WhereXY(x, y);
    EXPECT_EQ(y, kFirstSettingsRow + c.line);
  }
}

TEST_F(SettingsEditorTest, FieldIsWhiteOnBlueUntilTheFirstKey) {
  Settings.BATFilename = "AB";
  QueueKeys(kEnter);
  GotoXY(kValueColumn, 3);
  // Stop after the first redraw: look at the cells the editor drew before
  // it read its key, by reading them from a key source that inspects them.
  static Cell seenValue, seenFiller;
  SetKeySource(+[]() -> char {
    seenValue = CellAt(kValueColumn, 3);
    seenFiller = CellAt(kValueColumn + 2, 3);
    return kKeyEnter;
  });
  ClearKeyQueue();
  EditSettingLine(1);
  SetKeySource(nullptr);
  EXPECT_EQ(seenValue.ch, 'A');
  EXPECT_EQ(seenValue.attr, kWhite + kBlue * 16);
  EXPECT_EQ(seenFiller.ch, 0xF9);
  EXPECT_EQ(seenFiller.attr, kBlack + kLightGrey * 16);
  // After the key the value is black on light grey.
  EXPECT_EQ(CellAt(kValueColumn, 3).attr, kBlack + kLightGrey * 16);
}

TEST_F(SettingsEditorTest, LongFieldEndOn700CharactersShowsTheTail) {
  std::string value;
  for (int i = 0; i < 700; ++i) value += static_cast<char>('A' + i % 26);
  Settings.Colors = value;
  static int cursorX, cursorY;
  static std::string row;
  static Cell leftMarker;
  QueueKeys(kEnd);
  SetKeySource(+[]() -> char {
    WhereXY(cursorX, cursorY);
    row = RowText(9);
    leftMarker = CellAt(35, 9);
    return kKeyEnter;
  });
  EditSettingLine(7);
  SetKeySource(nullptr);
  EXPECT_EQ(row.substr(36, 35), value.substr(665, 35));
  EXPECT_EQ(cursorX, 36 + 35);
  EXPECT_EQ(cursorY, 9);
  EXPECT_EQ(leftMarker.ch, 0x11);
  EXPECT_EQ(leftMarker.attr & 0x0F, kRed);
  EXPECT_EQ(Settings.Colors.View(), value);
}

TEST_F(SettingsEditorTest, LongFieldStopsTakingCharactersAt780) {
  std::string value(779, 'a');
  Settings.Colors = value;
  EXPECT_FALSE(Edit(7, kEnd + "bcd" + kEnter));
  EXPECT_EQ(Settings.Colors.Length(), 780u);
  EXPECT_EQ(Settings.Colors.View().substr(778), "ab");
  // Near the end the view shows the last 40 indexes.
  EXPECT_EQ(RowText(9).substr(36, 40), Settings.Colors.View().substr(740, 40));
}

TEST_F(SettingsEditorTest, LongFieldEscRestoresAllOfALongValue) {
  std::string value(300, 'q');
  Settings.Colors = value;
  EXPECT_FALSE(Edit(7, "xyz" + kEsc));
  EXPECT_EQ(Settings.Colors.View(), value);
  // The display shows the start again with the marker for more.
  EXPECT_EQ(RowText(9).substr(36, 40), std::string(40, 'q'));
  EXPECT_EQ(CellAt(76, 9).ch, 0x10);
}

TEST_F(SettingsEditorTest, ShowSettingValueMarksLongValuesAndFillsShortOnes) {
  Settings.addPar = std::string(41, 'r');
  Settings.PicName = "";
  ShowSettingValue(11);
  ShowSettingValue(3);
  EXPECT_EQ(RowText(13).substr(36, 40), std::string(40, 'r'));
  EXPECT_EQ(CellAt(76, 13).ch, 0x10);
  EXPECT_EQ(CellAt(76, 13).attr, kRed + kLightGrey * 16);
  EXPECT_EQ(RowText(5).substr(36, 4), std::string(3, '\xF9') + " ");
}

TEST_F(SettingsEditorTest, NumberLineKeepsFocusUntilTheTextIsANumber) {
  static std::string statusWhenAsked;
  static int asks;
  asks = 0;
  // "abc" Enter fails; then the editor runs again: the key source sees the
  // status line showing the message, and types a valid number.
  QueueKeys("abc" + kEnter);
  SetKeySource(+[]() -> char {
    ++asks;
    if (asks == 1) statusWhenAsked = RowText(24);
    static const char kRest[] = {'1', '2', kKeyEnter};
    return kRest[(asks - 1) % 3];
  });
  EXPECT_FALSE(EditSettingLine(8));
  SetKeySource(nullptr);
  EXPECT_NE(statusWhenAsked.find(std::string(LangText("NOREAL"))),
            std::string::npos);
  EXPECT_EQ(Settings.AnimationVelocity.View(), "12");
  EXPECT_DOUBLE_EQ(Settings.AnimationVelocityValue, 0.12);
}

TEST_F(SettingsEditorTest, NumberChecksReplaceOutOfRangeValues) {
  struct Case {
    int line;
    const char* velocity;  // line 8 text typed first
    const char* typed;
    const char* text;
    double value;
    const char* messageKey;
  } cases[] = {
      {9, "10.0", "50.0", "50.0", 0.5, nullptr},
      {9, "10.0", "1000", "5.0", 0.05, "SME_SMALL100ANV"},
      {9, "10.0", "0", "10.0", 0.1, "SME_BIGGER_0"},
      {9, "10.0", "-3", "10.0", 0.1, "SME_BIGGER_0"},
      {10, "10.0", "0", "3.0", 3.0, "SMF_BIGGER_0"},
      {10, "10.0", "2.5", "2.5", 2.5, nullptr},
      {8, "10.0", "0", "10.0", 0.1, "ANV_BIGGER_0"},
      {8, "10.0", "-5", "10.0", 0.1, "ANV_BIGGER_0"},
      {8, "10.0", "20", "20", 0.2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + " typed " +
                 c.typed);
    OpenMessageWindow(0, 15, 79, 23);
    TextBackground(kLightGrey);
    ClearRect(1, 16, 78, 22);
    Edit(8, c.velocity + kEnter);
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    Edit(c.line, c.typed + kEnter);
    EXPECT_EQ(LineValue(c.line).View(), c.text);
    double value = c.line == 8   ? Settings.AnimationVelocityValue
                   : c.line == 9 ? Settings.SmoothingEnviromentValue
                                 : Settings.SmoothingFaktorValue;
    EXPECT_DOUBLE_EQ(value, c.value);
    if (c.messageKey) {
      std::string message(LangText(c.messageKey));
      EXPECT_NE(WindowText().find(message.substr(0, 40)), std::string::npos);
    } else {
      EXPECT_EQ(WindowText(), std::string(7 * 78, ' '));
    }
  }
}

TEST_F(SettingsEditorTest, AltXSetsTheQuitFlag) {
  EXPECT_FALSE(Edit(2, kAltX));
  EXPECT_TRUE(quitFlag);
}

TEST_F(SettingsEditorTest, F1OnThePictureNameLineOnlyBreaksTheLine) {
  WriteText("before");
  Edit(3, kF1 + kEnter);
  WriteText("after");
  EXPECT_EQ(RowText(16).substr(1, 7), "before ");
  EXPECT_EQ(RowText(17).substr(1, 6), "after ");
  EXPECT_EQ(Settings.PicName.View(), "APR");
}

TEST_F(SettingsEditorTest, F1ShowsTheLineHelpTextAndPutsTheHintBack) {
  // Spare keys answer a paging pause, should the help text need one.
  Edit(5, kF1 + kEnter + kEnter + kEnter);
  std::string help(LangText("HELP_TYPE"));
  std::string firstLine = help.substr(0, help.find(kLineEnd));
  EXPECT_NE(WindowText().find(firstLine.substr(0, 30)), std::string::npos);
  std::string hint(LangText("COMM_5"));
  EXPECT_EQ(RowText(24).substr(1, hint.size()), hint);
}

// Esc on a number line puts back what the line held when the focus came,
// also after texts that were refused as numbers.
TEST_F(SettingsEditorTest, EscOnANumberLineRestoresTheValueOnArrival) {
  struct Case {
    const char* name;
    int line;
    std::string keys;
    const char* text;
    double value;
  } cases[] = {
      {"after a refused text and Down", 8, "abc" + kDown + kEsc, "10.0", 0.1},
      {"after two refused texts", 8, "abc" + kEnter + "x" + kEnter + kEsc,
       "10.0", 0.1},
      {"after a refused text on the factor line", 10, "1e" + kDown + kEsc,
       "1.0", 1.0},
      {"after typing without a refusal", 9, "75" + kEsc, "50.0", 0.5},
      {"a valid number after a refusal is kept", 8,
       "abc" + kDown + "20" + kEnter, "20", 0.2},
  };
  for (const Case& c : cases) {
    SetDefaultSettings();
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    EXPECT_FALSE(Edit(c.line, c.keys)) << c.name;
    EXPECT_EQ(LineValue(c.line).View(), c.text) << c.name;
    const double value = c.line == 8   ? Settings.AnimationVelocityValue
                         : c.line == 9 ? Settings.SmoothingEnviromentValue
                                       : Settings.SmoothingFaktorValue;
    EXPECT_DOUBLE_EQ(value, c.value) << c.name;
  }
}

// F1 on a line that names a file lists the folder the file is in.
TEST_F(SettingsEditorTest, F1OnAFileNameListsTheFolderOfTheFile) {
  namespace fs = std::filesystem;
  // Relative, so that every name fits the 40 cells of a line.
  const fs::path folder = "f1";
  fs::remove_all(folder);
  fs::create_directories(folder / "deeper");
  for (const char* name : {"KEYS.PAR", "RUN.BAT"}) {
    std::ofstream(folder / name) << "x";
  }
  std::ofstream(folder / "deeper" / "INNER.PAR") << "x";
  const std::string dir = folder.string();
  const std::string notFound(LangText("DIR_NOT_FOUND"));
  struct Case {
    const char* name;
    int line;
    std::string value;
    std::string listed;     // in the window
    std::string notListed;  // not in the window
  } cases[] = {
      {"source file", 0, dir + "/APROACH.PAR", "KEYS.PAR", "RUN.BAT"},
      {"batch file", 1, dir + "/APROACH.BAT", "RUN.BAT", "KEYS.PAR"},
      {"animation file", 2, dir + "/deeper/ANIMATIO.PAR", "INNER.PAR",
       "KEYS.PAR"},
      {"a folder itself", 0, dir + "/deeper", "INNER.PAR", "KEYS.PAR"},
      {"a folder that does not exist", 2, dir + "/missing/A.PAR",
       notFound.substr(0, 30), "INNER.PAR"},
      {"picture folder still names a folder", 4, dir, "KEYS.PAR",
       notFound.substr(0, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenMessageWindow(0, 15, 79, 23);
    TextBackground(kLightGrey);
    ClearRect(1, 16, 78, 22);
    LineValue(c.line).Assign(c.value);
    ClearKeyQueue();
    // Esc leaves a chooser as the line was; the picture folder's listing
    // takes no key of its own.
    Edit(c.line, kF1 + (c.line == 4 ? "" : kEsc) + kEnter);
    EXPECT_NE(WindowText().find(c.listed), std::string::npos) << WindowText();
    EXPECT_EQ(WindowText().find(c.notListed), std::string::npos)
        << WindowText();
    EXPECT_EQ(LineValue(c.line).View(), c.value)
        << "the listing changes nothing";
  }

  // A bare name is a file of the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(before / folder);
  ClearRect(1, 16, 78, 22);
  LineValue(0).Assign("APROACH.PAR");
  ClearKeyQueue();
  Edit(0, kF1 + kEsc + kEnter);
  fs::current_path(before);
  EXPECT_NE(WindowText().find("KEYS.PAR"), std::string::npos) << WindowText();
  EXPECT_EQ(WindowText().find(notFound.substr(0, 30)), std::string::npos);
  fs::remove_all(folder);
}

// F1 on the Colours line lists the colour maps where a save looks for the
// line's map: beside the source file, the current folder, ZOOMREEL_PATH, each
// with its maps/ folder; when there are none, where it looked.
TEST_F(SettingsEditorTest, F1OnTheColoursLineListsTheMapsTheSearchFinds) {
  namespace fs = std::filesystem;
  const fs::path folder = "cm" + std::to_string(getpid());
  fs::remove_all(folder);
  fs::create_directories(folder / "src" / "maps");
  fs::create_directories(folder / "env" / "maps");
  fs::create_directories(folder / "empty");
  for (const fs::path& file :
       {folder / "src" / "SRC.MAP", folder / "src" / "maps" / "sub.map",
        folder / "env" / "maps" / "ENV.MAP", folder / "env" / "NOTE.TXT"}) {
    std::ofstream(file) << "0 0 0\n";
  }
  const std::string none(LangText("MAPS_NONE"));
  struct Case {
    const char* name;
    std::string source;  // the source line
    std::string path;    // ZOOMREEL_PATH
    std::vector<std::string> listed;
    std::vector<std::string> notListed;
  } cases[] = {
      {"beside the source, in its maps/ and on the path",
       (folder / "src" / "KEYS.PAR").string(),
       (folder / "env").string(),
       {"SRC.MAP", "sub.map", "ENV.MAP", (folder / "env" / "maps").string()},
       {"NOTE.TXT", none}},
      {"none anywhere: the places looked in",
       (folder / "empty" / "KEYS.PAR").string(),
       "",
       {none, (folder / "empty" / "maps").string(), "./maps"},
       {"SRC.MAP"}},
  };
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The current folder holds no maps of its own.
    fs::current_path(before / folder / "empty");
    const std::string source = "../../" + c.source;
    Settings.ParFilename = source;
    setenv("ZOOMREEL_PATH", c.path.empty() ? "" : ("../../" + c.path).c_str(),
           1);
    OpenMessageWindow(0, 15, 79, 23);
    TextBackground(kLightGrey);
    ClearRect(1, 16, 78, 22);
    ClearKeyQueue();
    // Spare keys answer a paging pause; the last leaves the line.
    Edit(7, kF1 + kEnter + kEnter + kEnter + kEnter);
    fs::current_path(before);
    const std::string window = WindowText();
    for (const std::string& text : c.listed) {
      std::string want = text;
      if (want.find(folder.string()) == 0) want = "../../" + want;
      EXPECT_NE(window.find(want), std::string::npos) << want << "\n" << window;
    }
    for (const std::string& text : c.notListed) {
      EXPECT_EQ(window.find(text), std::string::npos) << text << "\n" << window;
    }
  }
  unsetenv("ZOOMREEL_PATH");
  fs::remove_all(folder);
}

// F1 on a file line is a chooser: the arrows move over the folder's files,
// Enter takes one into the line with the folder as the line named it, and
// typing afterwards replaces the value as at the start of every edit.
TEST_F(SettingsEditorTest, F1OnAFileLineChoosesAFile) {
  namespace fs = std::filesystem;
  const fs::path folder = "choose";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* name : {"A.PAR", "B.PAR", "C.PAR", "D E.PAR", "NOTE.TXT"}) {
    std::ofstream(folder / name) << "x";
  }
  const std::string dir = folder.string();
  struct Case {
    const char* what;
    std::string keys;
    std::string expected;
  } cases[] = {
      {"Enter takes the first", kF1 + kEnter + kEnter, dir + "/A.PAR"},
      {"Right moves one name", kF1 + kRight + kEnter + kEnter, dir + "/B.PAR"},
      {"two Rights go to the third", kF1 + kRight + kRight + kEnter + kEnter,
       dir + "/C.PAR"},
      {"a name the line refuses is not taken",
       kF1 + Ext(kScanEnd) + kEnter + kEnter, dir + "/OLD.PAR"},
      {"Right stops at the last",
       kF1 + kRight + kRight + kRight + kRight + kRight + kLeft + kEnter +
           kEnter,
       dir + "/C.PAR"},
      {"Esc leaves the line", kF1 + kRight + kEsc + kEnter, dir + "/OLD.PAR"},
      {"typing after F1 replaces", kF1 + kEsc + "NEW.PAR" + kEnter, "NEW.PAR"},
      {"typing after a choice replaces", kF1 + kEnter + "X.PAR" + kEnter,
       "X.PAR"},
      {"an arrow after F1 keeps the value",
       kF1 + kEsc + Ext(kScanEnd) + "S" + kEnter, dir + "/OLD.PARS"},
  };
  for (const Case& c : cases) {
    OpenMessageWindow(0, 15, 79, 23);
    LineValue(0).Assign(dir + "/OLD.PAR");
    ClearKeyQueue();
    Edit(0, c.keys);
    EXPECT_EQ(LineValue(0).View(), c.expected) << c.what;
    EXPECT_EQ(WindowText().find("NOTE.TXT"), std::string::npos) << c.what;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zr
