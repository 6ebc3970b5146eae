// The real program in a real 80x25 terminal, driven as a user drives it:
// keys typed into tmux, the screen read back, the files it leaves checked.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/tmux_harness.h"
#include "testing/test_support.h"

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = ZR_BINARY_DIR "/zoomreel";
constexpr const char* kMarker = "BEFORE-ZOOMREEL-STARTED";
const std::string kDot = "\xE2\x88\x99";       // the filler dot
const std::string kLeftMark = "\xE2\x97\x84";  // ◄

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ZoomreelE2ETest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeDemoFolder(); }

  bool Start(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    StartOptions options;
    options.before = std::string("printf '%s\\n' ") + kMarker;
    return session_.Start(argv, dir_.string(), options);
  }

  // Starts the program and presses a key at the title screen.
  void StartAtMainScreen() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(session_.WaitFor("Press any key")) << session_.Screen();
    session_.SendKeys({"Space"});
    ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  }

  // Presses Down n times and waits until the hint of the line reached shows.
  void Down(int n, const std::string& hintPart) {
    for (int i = 0; i < n; ++i) session_.SendKeys({"Down"});
    ASSERT_TRUE(session_.WaitForRow(24, hintPart)) << session_.Screen();
  }

  // The value cells of a settings line, as the pane shows them.
  std::string Value(int line) { return session_.Row(line + 2); }

  bool ValueShows(int line, const std::string& text) {
    return session_.WaitForRow(line + 2, text);
  }

  std::string Window() {
    std::string text;
    for (int row = 16; row <= 22; ++row) text += session_.Row(row) + "\n";
    return text;
  }

  // Polls until the row, without its trailing blanks, is exactly text.
  bool RowBecomes(int row, const std::string& text) {
    for (int i = 0; i < 50; ++i) {
      std::string shown = session_.Row(row);
      shown.erase(shown.find_last_not_of(' ') + 1);
      if (shown == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  int Quit() {
    session_.SendKeys({"M-x"});
    return session_.WaitForExit();
  }

  fs::path dir_;
  TmuxSession session_;
};

TEST_F(ZoomreelE2ETest, TitleScreenShowsNameVersionAndPrompt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(session_.WaitFor("Press any key")) << session_.Screen();
  EXPECT_TRUE(Contains(session_.Row(1), Repeat("\xE2\x95\x90", 75)));
  EXPECT_EQ(session_.CellColour(10, 1).fg, 14);
  // The name art is red, the version art green, all on black.
  bool redBlock = false, greenBlock = false;
  for (int x = 0; x < 80; ++x) {
    PcColour c = session_.CellColour(x, 10);
    if (session_.Cell(x, 10).text != " " && c.fg == 4 && c.bg == 0)
      redBlock = true;
    c = session_.CellColour(x, 19);
    if (session_.Cell(x, 19).text != " " && c.fg == 2 && c.bg == 0)
      greenBlock = true;
  }
  EXPECT_TRUE(redBlock) << session_.Screen();
  EXPECT_TRUE(greenBlock) << session_.Screen();
  EXPECT_EQ(session_.CellColour(30, 24).fg, 4);
  // Alt-X at the title screen only dismisses it.
  session_.SendKeys({"M-x"});
  ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest,
       ArrowAtTheTitleKeepsTheFirstLineAndQuitRestoresTheTerminal) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(session_.WaitFor("Press any key"));
  session_.SendKeys({"Down"});
  ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  EXPECT_TRUE(Contains(Value(0), "APROACH.PAR" + kDot)) << Value(0);
  // The field on entry is white on blue, its filler dots black on grey.
  EXPECT_EQ(session_.CellColour(36, 2).fg, 15);
  EXPECT_EQ(session_.CellColour(36, 2).bg, 1);
  EXPECT_EQ(session_.CellColour(50, 2).bg, 7);
  EXPECT_EQ(session_.CellColour(1, 24).bg, 2);
  EXPECT_EQ(Quit(), 0);
  EXPECT_TRUE(session_.WaitFor(kMarker)) << session_.Screen();
  EXPECT_FALSE(Contains(session_.Screen(), "Source PAR file"));
  EXPECT_FALSE(fs::exists(dir_ / "ZOOMREEL.INI")) << "quitting saves nothing";
}

TEST_F(ZoomreelE2ETest, CommandLineTextIsTypedIntoTheFirstLine) {
  ASSERT_TRUE(Start({"MY.PAR"}));
  // "M" dismisses the title; "Y.PAR" and Enter go to line 0.
  ASSERT_TRUE(session_.WaitFor("Source PAR file not found: Y.PAR"))
      << session_.Screen();
  EXPECT_TRUE(Contains(Value(0), "Y.PAR" + kDot)) << Value(0);
  EXPECT_TRUE(session_.WaitForRow(24, "Batch file")) << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

// A source file with a fault is reported on the real screen with its line
// and entry, the status line says it was not read, and the program goes on
// answering keys.
TEST_F(ZoomreelE2ETest, FaultInTheSourceFileIsReportedAndTheProgramGoesOn) {
  WriteFile(dir_ / "APROACH.PAR",
            "; by hand\r\nWhole { type=julia corners=-2/2/-1.5/1.5 }\r\n"
            "\r\nValley {\r\n  reset\r\n  corners=1/2/3\r\n  }\r\n");
  StartAtMainScreen();
  session_.SendKeys({"Down"});
  ASSERT_TRUE(session_.WaitFor(
      "APROACH.PAR line 6, entry Valley: corners= needs 4 or 6 numbers"))
      << session_.Screen();
  EXPECT_TRUE(session_.WaitForRow(24, "The source PAR file was not read"))
      << session_.Screen();
  // The first entry's type is not taken over from a file not read.
  EXPECT_TRUE(Contains(Value(5), "MANDEL")) << Value(5);
  session_.SendKeys({"Down"});
  ASSERT_TRUE(session_.WaitForRow(24, "PAR file that receives"))
      << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, EditingShortFields) {
  StartAtMainScreen();
  Down(1, "Batch file");
  session_.SendText("x");
  ASSERT_TRUE(ValueShows(1, "x" + kDot)) << Value(1);
  session_.SendKeys({"Escape"});
  ASSERT_TRUE(session_.WaitForRow(24, "PAR file that receives"))
      << session_.Screen();
  EXPECT_TRUE(Contains(Value(1), "APROACH.BAT" + kDot)) << Value(1);

  session_.SendKeys({"Right"});
  session_.SendText("Z");
  ASSERT_TRUE(ValueShows(2, "AZNIMATIO.PAR")) << Value(2);
  session_.SendKeys({"Home", "DC", "End", "DC", "BSpace"});
  ASSERT_TRUE(ValueShows(2, "ZNIMATIO.PA" + kDot)) << Value(2);
  session_.SendKeys({"Home", "BSpace", "Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Up to 3 letters")) << session_.Screen();
  EXPECT_TRUE(Contains(Value(2), "ZNIMATIO.PA" + kDot)) << Value(2);

  // A full field: typing on its last cell replaces the last character.
  session_.SendKeys({"End"});
  session_.SendText("xy");
  ASSERT_TRUE(ValueShows(3, "APy ")) << Value(3);
  session_.SendKeys({"Enter"});
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, LongColoursValueScrollsAndStopsAt780) {
  std::string colours;
  for (int i = 0; i < 700; ++i) colours += static_cast<char>('A' + i % 26);
  WriteFile(dir_ / "ZOOMREEL.INI",
            "ParFilename=NONE.PAR\r\nColors=" + colours + "\r\n");
  StartAtMainScreen();
  Down(7, "Palette");
  EXPECT_TRUE(
      Contains(session_.Row(9), colours.substr(0, 40) + "\xE2\x96\xBA"));
  session_.SendKeys({"End"});
  ASSERT_TRUE(ValueShows(7, kLeftMark + colours.substr(665, 35))) << Value(7);
  EXPECT_EQ(session_.CellColour(35, 9).fg, 4);
  session_.SendText(std::string(90, 'z'));
  ASSERT_TRUE(ValueShows(7, std::string(35, 'z'))) << Value(7);
  session_.SendKeys({"Enter"});
  Down(4, "Read the source PAR file again");
  session_.SendKeys({"Right", "Enter"});  // DEFA
  ASSERT_TRUE(session_.WaitForRow(24, "Store these settings"))
      << session_.Screen();
  EXPECT_EQ(Quit(), 0);  // keys are taken in order: the save came first
  std::string ini = ReadFile(dir_ / "ZOOMREEL.INI");
  std::size_t from = ini.find("Colors=") + 7;
  EXPECT_EQ(ini.substr(from, ini.find('\r', from) - from),
            colours + std::string(80, 'z'));
}

TEST_F(ZoomreelE2ETest, NumbersAreCheckedWhenTheirLinesAreLeft) {
  StartAtMainScreen();
  Down(8, "How far each frame");
  session_.SendText("abc");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "That is not a number"))
      << session_.Screen();
  session_.SendText("10");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "How far the smoothing"))
      << session_.Screen();
  EXPECT_TRUE(Contains(Value(8), "10" + kDot));

  // 1000 percent is 100 times the velocity of 10 percent: too far.
  session_.SendText("1000");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("below 100 times the velocity")) << Window();
  EXPECT_TRUE(ValueShows(9, "5.0" + kDot)) << Value(9);
  session_.SendText("0");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("smoothing factor must be greater than 0"))
      << Window();
  EXPECT_TRUE(ValueShows(10, "3.0" + kDot)) << Value(10);
  session_.SendKeys({"Up", "Up"});
  ASSERT_TRUE(session_.WaitForRow(24, "How far the smoothing"))
      << session_.Screen();
  session_.SendText("-3");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("environment must be greater than 0"))
      << Window();
  EXPECT_TRUE(ValueShows(9, "10.0" + kDot)) << Value(9);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, MenuSkipsSmoothAndSaveUntilACalculationSucceeded) {
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  // Unselectable items are brown on cyan, the selected one yellow on blue.
  std::string menu = session_.Row(14);
  int smooth = static_cast<int>(menu.find("Smooth"));
  ASSERT_GT(smooth, 0) << menu;
  EXPECT_EQ(session_.CellColour(smooth, 14).fg, 6);
  EXPECT_EQ(session_.CellColour(smooth, 14).bg, 3);
  EXPECT_EQ(
      session_.CellColour(static_cast<int>(menu.find("Calculate")), 14).bg, 1);
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Store these settings"))
      << session_.Screen();
  session_.SendKeys({"Left", "Left"});
  ASSERT_TRUE(session_.WaitForRow(24, "Leave ZOOMREEL")) << session_.Screen();
  session_.SendKeys({"Space", "Space"});
  ASSERT_TRUE(session_.WaitForRow(24, "Smooth the motion"))
      << session_.Screen();
  session_.SendKeys({"Left", "Enter"});  // CALC
  ASSERT_TRUE(session_.WaitFor("frames calculated")) << Window();
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Smooth the motion"))
      << session_.Screen();
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Write the animation"))
      << session_.Screen();
  // Leaving the menu forgets that the calculation succeeded.
  session_.SendKeys({"Up"});
  ASSERT_TRUE(session_.WaitForRow(24, "Extra FRACTINT keys"))
      << session_.Screen();
  session_.SendKeys({"Down", "Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Store these settings"))
      << session_.Screen();
  session_.SendKeys({"Left", "Left", "Enter"});  // QUIT
  EXPECT_EQ(session_.WaitForExit(), 0);
}

TEST_F(ZoomreelE2ETest, DemoFlightCalculatedSmoothedAndSaved) {
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("frames calculated")) << Window();
  // The hold frames at both ends keep them where they land.
  EXPECT_TRUE(session_.WaitFor(
      "Last frame: magnification 1.39e+08, key frame Eye asks for 1.33e+08."))
      << Window();
  EXPECT_FALSE(Contains(Window(), "Smooth will move")) << Window();
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Smooth the motion"))
      << session_.Screen();
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Write the animation"))
      << session_.Screen();
  session_.SendKeys({"Right", "Right", "Right", "Enter"});  // INFO
  ASSERT_TRUE(session_.WaitForRow(24, "Show the version")) << session_.Screen();
  ASSERT_TRUE(session_.WaitFor("Happy zooming")) << Window();
  session_.SendKeys({"Left", "Enter"});  // DEFA
  ASSERT_TRUE(session_.WaitForRow(24, "Store these settings"))
      << session_.Screen();
  session_.SendKeys({"Right", "Right", "Enter"});  // QUIT
  ASSERT_EQ(session_.WaitForExit(), 0);

  for (const char* name : {"ANIMATIO.PAR", "APROACH.BAT"}) {
    std::string expected =
        ReadFile(fs::path(ZR_SOURCE_DIR) / "e2e" / "expected" / name);
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(ReadFile(dir_ / name) == expected)
        << name << " differs from e2e/expected";
  }
  std::string ini = ReadFile(dir_ / "ZOOMREEL.INI");
  EXPECT_TRUE(Contains(ini, "Colors=@APROACH.MAP\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "addPar='reset float=y inside=0 '\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "AnimationVelocity=10.00\r\n")) << ini;
}

TEST_F(ZoomreelE2ETest, AltXEndsFromAnEditorAndFromTheMenu) {
  StartAtMainScreen();
  Down(2, "PAR file that receives");
  EXPECT_EQ(Quit(), 0);
  EXPECT_TRUE(session_.WaitFor(kMarker));

  TmuxSession second;
  StartOptions options;
  ASSERT_TRUE(second.Start({kProgram}, dir_.string(), options));
  ASSERT_TRUE(second.WaitFor("Press any key"));
  second.SendKeys({"Space"});
  for (int i = 0; i < 12; ++i) second.SendKeys({"Down"});
  ASSERT_TRUE(second.WaitForRow(24, "Read the source PAR file again"))
      << second.Screen();
  second.SendKeys({"M-x"});
  EXPECT_EQ(second.WaitForExit(), 0);
}

TEST_F(ZoomreelE2ETest, HelpPausesWithMoreAndGoesOnAfterAKey) {
  StartAtMainScreen();
  Down(7, "Palette");
  session_.SendKeys({"F1"});
  ASSERT_TRUE(session_.WaitForRow(24, "More below")) << session_.Screen();
  session_.SendKeys({"Space"});
  // The help text and then the colour maps the save would find: a second
  // page, whose pause the next key answers (keys wait in order).
  ASSERT_TRUE(session_.WaitFor("Directory of .")) << session_.Screen();
  ASSERT_TRUE(session_.WaitForRow(24, "More below")) << session_.Screen();
  session_.SendKeys({"Space"});
  ASSERT_TRUE(session_.WaitForRow(24, "Palette")) << session_.Screen();
  // The demo folder's map, in the window (the Colours line names it too).
  EXPECT_TRUE(Contains(Window(), "Directory of .")) << Window();
  EXPECT_TRUE(Contains(Window(), "APROACH.MAP")) << Window();
  // The editor goes on where it was.
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "How far each frame"))
      << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

// F1 on the source line lists the folder's PAR files as a chooser: Right
// moves to the second, Enter takes it into the line, and leaving the line
// reads it.
// A flight of the user's own without hold frames: Calculate says where the
// ends land and that smoothing will move both; Smooth says where they went.
TEST_F(ZoomreelE2ETest, CalculateAndSmoothSayWhereTheFlightLands) {
  WriteFile(dir_ / "APROACH.PAR",
            "One {\r\n  type=mandel center-mag=-0.5/0/1 maxiter=256\r\n  }\r\n"
            "Two {\r\n  type=mandel center-mag=-0.75/0.1/40 maxiter=400\r\n"
            "  }\r\n");
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("frames calculated")) << Window();
  EXPECT_TRUE(session_.WaitFor(
      "First frame: magnification 1, key frame One asks for 1."))
      << Window();
  EXPECT_TRUE(session_.WaitFor(
      "Last frame: magnification 41.1, key frame Two asks for 40."))
      << Window();
  const std::string window = Window();
  EXPECT_TRUE(Contains(window, "Smooth will move the first frame")) << window;
  EXPECT_TRUE(Contains(window, "Smooth will move the last frame")) << window;
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session_.WaitFor("frames smoothed")) << Window();
  EXPECT_TRUE(session_.WaitFor(
      "First frame: magnification 1.11, key frame One asks for 1."))
      << Window();
  EXPECT_TRUE(session_.WaitFor(
      "Last frame: magnification 35.1, key frame Two asks for 40."))
      << Window();
  EXPECT_EQ(Quit(), 0);
}

// Reading key frames whose first entry has no colours keeps the Colours
// line's palette and says so; a key frame's own colours are said unused.
TEST_F(ZoomreelE2ETest, ReadingSaysWhatBecomesOfTheKeyFramesColours) {
  WriteFile(dir_ / "APROACH.PAR",
            "One {\r\n  type=mandel center-mag=-0.5/0/1 maxiter=256\r\n  }\r\n"
            "Two {\r\n  type=mandel center-mag=-0.75/0.1/40 colors=000fff\r\n"
            "  }\r\n");
  StartAtMainScreen();
  session_.SendKeys({"Down"});
  ASSERT_TRUE(session_.WaitFor("which are not used: Two.")) << Window();
  EXPECT_TRUE(session_.WaitFor("had before: APROACH.MAP")) << Window();
  EXPECT_EQ(Quit(), 0);
}

// One key frame makes no flight, and the window says what is missing.
TEST_F(ZoomreelE2ETest, OneKeyFrameGetsTheHintThatAFlightNeedsTwo) {
  WriteFile(
      dir_ / "APROACH.PAR",
      "One {\r\n  type=mandel center-mag=-0.5/0/1 maxiter=256\r\n  }\r\n");
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("1 frames calculated")) << Window();
  EXPECT_TRUE(session_.WaitFor("A flight needs at least two key frames"))
      << Window();
  EXPECT_FALSE(Contains(Window(), "First frame:")) << Window();
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, F1ChoosesTheSourceFileFromTheFolder) {
  fs::copy_file(dir_ / "APROACH.PAR", dir_ / "BFLIGHT.PAR");
  StartAtMainScreen();
  session_.SendKeys({"F1"});
  ASSERT_TRUE(session_.WaitForRow(24, "choose a file")) << session_.Screen();
  EXPECT_TRUE(Contains(Window(), "APROACH.PAR")) << Window();
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(ValueShows(0, "BFLIGHT.PAR")) << session_.Screen();
  session_.SendKeys({"Down"});
  EXPECT_TRUE(session_.WaitFor("Seahorses")) << Window();
  EXPECT_EQ(Quit(), 0);
}

// Started in a folder of the user's own, which holds no language file, the
// program takes the one beside it.
TEST_F(ZoomreelE2ETest, LanguageFileIsFoundBesideTheProgram) {
  fs::remove(dir_ / "zoomreel.lng");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(session_.WaitFor("Press any key")) << session_.Screen();
  session_.SendKeys({"Space"});
  ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, BrokenLanguageFileMakesTheOrderlyStop) {
  WriteFile(dir_ / "zoomreel.lng", std::string(100, 'K') + " \"text\"\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(session_.WaitForExit(), 2);
  EXPECT_TRUE(session_.WaitFor("===>  HALT called")) << session_.Screen();
  // Why, on the restored terminal, before the halt text.
  const std::string screen = session_.Screen();
  const std::size_t reason =
      screen.find("zoomreel.lng line 1: a key longer than");
  EXPECT_NE(reason, std::string::npos) << screen;
  EXPECT_LT(reason, screen.find("===>  HALT called")) << screen;
  EXPECT_TRUE(session_.WaitFor(kMarker)) << session_.Screen();
}

// A copy of the program with no language file anywhere it looks says where
// it looked, before it takes the terminal.
TEST_F(ZoomreelE2ETest, NoLanguageFileAnywhereIsSaidWithThePlacesLookedIn) {
  if (fs::exists("/usr/local/share/zoomreel/zoomreel.lng")) {
    GTEST_SKIP() << "an installed language file would be found";
  }
  fs::remove(dir_ / "zoomreel.lng");
  const fs::path copy = dir_ / "bin" / "zoomreel";
  fs::create_directories(copy.parent_path());
  fs::copy_file(kProgram, copy);
  fs::permissions(copy, fs::perms::owner_all);
  StartOptions options;
  options.before = std::string("printf '%s\\n' ") + kMarker;
  ASSERT_TRUE(session_.Start({copy.string()}, dir_.string(), options));
  EXPECT_EQ(session_.WaitForExit(), 1);
  ASSERT_TRUE(session_.WaitFor("was not found; looked in:"))
      << session_.Screen();
  // The long paths wrap at the pane's edge: read the screen as one line.
  std::string screen = session_.Screen();
  std::erase(screen, '\n');
  EXPECT_TRUE(Contains(screen, "zoomreel: the language file zoomreel.lng"))
      << screen;
  EXPECT_TRUE(Contains(screen, (dir_ / "bin" / "zoomreel.lng").string()))
      << screen;
  EXPECT_TRUE(Contains(screen, "/bin/../share/zoomreel/zoomreel.lng"))
      << screen;
}

TEST_F(ZoomreelE2ETest, HelpAndVersionPrintAndEndWithoutTheScreen) {
  struct Case {
    const char* option;
    const char* shown;
  };
  const Case cases[] = {
      {"--help", "typed ahead"},
      {"--version", "ZOOMREEL Version 2.3"},
  };
  for (const Case& c : cases) {
    TmuxSession session;
    StartOptions options;
    options.before = std::string("printf '%s\\n' ") + kMarker;
    ASSERT_TRUE(session.Start({kProgram, c.option}, dir_.string(), options))
        << c.option;
    EXPECT_EQ(session.WaitForExit(), 0) << c.option;
    EXPECT_TRUE(session.WaitFor(c.shown)) << c.option << "\n"
                                          << session.Screen();
    // The marker printed before the program is still there: the terminal
    // was never cleared.
    EXPECT_TRUE(Contains(session.Screen(), kMarker)) << c.option;
  }
}

// Bytes from files reach the terminal as their glyphs, never as control
// codes: an entry name holding an escape sequence (a terminal reset) and a
// bell shows them.
TEST_F(ZoomreelE2ETest, ControlBytesInFilesAreShownAsGlyphs) {
  WriteFile(dir_ / "APROACH.PAR",
            "Evil\x1B"
            "c\x07Name { type=mandel corners=-2/2/-1.5/1.5 }\r\n");
  std::string lng = ReadFile(dir_ / "zoomreel.lng");
  std::size_t at = lng.find("PRESS_KEY \"");
  ASSERT_NE(at, std::string::npos);
  lng.insert(at + 11, "\x1B]0;pwned\x07\x1B[31m");
  WriteFile(dir_ / "zoomreel.lng", lng);
  ASSERT_TRUE(Start());
  // ESC shows as the left arrow, BEL as the bullet.
  ASSERT_TRUE(
      session_.WaitFor("\xE2\x86\x90]0;pwned\xE2\x80\xA2\xE2\x86\x90[31m"))
      << session_.Screen();
  session_.SendKeys({"Space"});
  ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  session_.SendKeys({"Down"});
  ASSERT_TRUE(
      session_.WaitFor("Evil\xE2\x86\x90"
                       "c\xE2\x80\xA2Name, "))
      << Window();
  EXPECT_TRUE(Contains(session_.Row(0), "ZOOMREEL Version 2.3"))
      << "the screen was not cleared";
  EXPECT_EQ(Quit(), 0);
}

// A long save stopped by a signal leaves the previous files or complete new
// ones, never a half-written file or a temporary beside them.
TEST_F(ZoomreelE2ETest, TerminationDuringASaveLosesNothing) {
  // Two key frames far apart at a small velocity: tens of thousands of
  // frames, a save that takes a noticeable time.
  WriteFile(
      dir_ / "APROACH.PAR",
      "A { ; #ZR V(0.05)\r\n  type=mandel corners=-2/2/-1.5/1.5 colors=@APROACH.MAP }\r\n"
      "B { ; #ZR R(200)\r\n  type=mandel corners=-0.7436439/-0.7436438/0.1318259/0.13182597 }\r\n");
  const std::string oldPar = "old animation\r\n\x1A";
  WriteFile(dir_ / "ANIMATIO.PAR", oldPar);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TmuxSession session;
    ASSERT_TRUE(session.Start({kProgram}, dir_.string()));
    ASSERT_TRUE(session.WaitFor("Press any key"));
    session.SendKeys({"Space"});
    for (int i = 0; i < 12; ++i) session.SendKeys({"Down"});
    ASSERT_TRUE(session.WaitForRow(24, "Read the source PAR file again"))
        << session.Screen();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("frames calculated", 20000))
        << session.Screen();
    session.SendKeys({"Right", "Right", "Enter"});
    ASSERT_TRUE(session.WaitForRow(24, "Writing the animation", 20000))
        << session.Screen();
    ASSERT_TRUE(session.Signal(signal));
    EXPECT_EQ(session.WaitForExit(20000), 128 + signal);
    std::string par = ReadFile(dir_ / "ANIMATIO.PAR");
    EXPECT_TRUE(par == oldPar || (par.size() > 1000 && par.back() == '\x1A'))
        << "ANIMATIO.PAR is neither the old file nor a complete new one";
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_FALSE(Contains(entry.path().filename().string(), ".zrtmp-"))
          << entry.path();
    }
    EXPECT_FALSE(Contains(session.Screen(), "Source PAR file"))
        << "terminal not restored";
  }
}

// ---- first use

TEST_F(ZoomreelE2ETest, SuccessfulCommandsSayWhatTheyDid) {
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitFor("frames calculated")) << Window();
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session_.WaitFor("frames smoothed")) << Window();
  session_.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session_.WaitFor("frames written: ANIMATIO.PAR (")) << Window();
  const std::string sizes =
      "ANIMATIO.PAR (" + std::to_string(fs::file_size(dir_ / "ANIMATIO.PAR")) +
      " bytes), APROACH.BAT (" +
      std::to_string(fs::file_size(dir_ / "APROACH.BAT")) + " bytes)";
  EXPECT_TRUE(Contains(Window(), sizes)) << sizes << "\n" << Window();
  session_.SendKeys({"Right", "Right", "Enter"});  // past VIEW to DEFA
  ASSERT_TRUE(session_.WaitFor("Settings stored in")) << Window();
  EXPECT_TRUE(session_.WaitFor("ZOOMREEL.INI")) << Window();
  EXPECT_TRUE(fs::exists(dir_ / "ZOOMREEL.INI"));
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, EscOnANumberLineUndoesAfterARefusedText) {
  StartAtMainScreen();
  Down(10, "How fast the smoothing");
  session_.SendText("abc");
  session_.SendKeys({"Down"});
  ASSERT_TRUE(session_.WaitForRow(24, "That is not a number"))
      << session_.Screen();
  EXPECT_TRUE(ValueShows(10, "abc" + kDot)) << Value(10);
  session_.SendKeys({"Escape"});
  ASSERT_TRUE(session_.WaitForRow(24, "Extra FRACTINT keys"))
      << session_.Screen();
  // The value the line had: the demo's first key frame set it.
  EXPECT_TRUE(ValueShows(10, "1.00" + kDot)) << Value(10);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, GreyedCommandsSayTheyNeedACalculation) {
  StartAtMainScreen();
  Down(12, "Read the source PAR file again");
  session_.SendKeys({"Space"});
  ASSERT_TRUE(session_.WaitForRow(24, "Smooth the motion"))
      << session_.Screen();
  EXPECT_TRUE(Contains(session_.Row(24), "[Calculate first]"))
      << session_.Row(24);
  // Enter on it runs nothing and keeps saying why.
  session_.SendKeys({"Enter", "Space"});
  ASSERT_TRUE(session_.WaitForRow(24, "Write the animation"))
      << session_.Screen();
  EXPECT_TRUE(Contains(session_.Row(24), "[Calculate first]"))
      << session_.Row(24);
  EXPECT_FALSE(Contains(Window(), "frames smoothed")) << Window();
  // A command that can run has only its hint.
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Store these settings"))
      << session_.Screen();
  EXPECT_FALSE(Contains(session_.Row(24), "Calculate first"))
      << session_.Row(24);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(ZoomreelE2ETest, TooSmallTerminalRequestWrapsAtBlanksAndCentres) {
  StartOptions options;
  options.columns = 40;
  options.rows = 10;
  ASSERT_TRUE(session_.Start({kProgram}, dir_.string(), options));
  ASSERT_TRUE(session_.WaitForRow(4, "Please enlarge the terminal to at least"))
      << session_.Screen();
  EXPECT_EQ(session_.Row(5).find("80 columns and 25 rows"), 9u)
      << session_.Screen();

  struct Case {
    int columns, rows;
    std::vector<std::string> lines;  // from the top row the text starts on
    int top;
  } cases[] = {
      {20,
       5,
       {" Please enlarge the", "terminal to at least", " 80 columns and 25",
        "        rows"},
       0},
      {15, 4, {"   Too small"}, 1},
      {12, 3, {" Too small"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    session_.Resize(c.columns, c.rows);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_TRUE(RowBecomes(c.top + static_cast<int>(i), c.lines[i]))
          << session_.Screen();
    }
  }
  session_.Resize(80, 25);
  ASSERT_TRUE(session_.WaitFor("Press any key")) << session_.Screen();
  EXPECT_FALSE(Contains(session_.Screen(), "enlarge")) << session_.Screen();
  session_.SendKeys({"Space"});
  ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
  EXPECT_EQ(Quit(), 0);
}

// A character the settings file could not read back is refused where it is
// typed, with the reason on the status line; what is stored is read back at
// the next start.
TEST_F(ZoomreelE2ETest,
       ApostropheInTheExtraKeysIsRefusedAndTheStoredLineComesBack) {
  StartAtMainScreen();
  Down(11, "Extra FRACTINT keys");
  session_.SendKeys({"End"});
  session_.SendText(" it'");
  ASSERT_TRUE(session_.WaitForRow(24, "An apostrophe is not taken"))
      << session_.Screen();
  EXPECT_TRUE(ValueShows(11, " it" + kDot)) << Value(11);
  session_.SendText("s");
  ASSERT_TRUE(session_.WaitForRow(24, "Extra FRACTINT keys"))
      << session_.Screen();
  ASSERT_TRUE(ValueShows(11, " its" + kDot)) << Value(11);
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Read the source PAR file again"))
      << session_.Screen();
  session_.SendKeys({"Right", "Enter"});  // DEFA
  ASSERT_TRUE(session_.WaitFor("Settings stored in")) << Window();
  EXPECT_EQ(Quit(), 0);
  EXPECT_TRUE(Contains(ReadFile(dir_ / "ZOOMREEL.INI"), " its'\r\n"));

  TmuxSession again;
  ASSERT_TRUE(again.Start({kProgram}, dir_.string()));
  ASSERT_TRUE(again.WaitFor("Press any key")) << again.Screen();
  again.SendKeys({"Space"});
  ASSERT_TRUE(again.WaitForRow(13, " its" + kDot)) << again.Screen();
  EXPECT_FALSE(Contains(again.Screen(), "contains errors")) << again.Screen();
  again.SendKeys({"M-x"});
  EXPECT_EQ(again.WaitForExit(), 0);
}

}  // namespace
}  // namespace zr::e2e
