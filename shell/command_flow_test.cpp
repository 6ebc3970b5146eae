// The commands of the main menu run on the demo flight, from the settings
// lines to the files FRACTINT reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame_list.h"
#include "core/records.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "par/source_reader.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "settings/settings.h"
#include "shell/main_screen.h"
#include "shell/program_flight.h"
#include "shell/settings_editor.h"
#include "shell/settings_lines.h"
#include "shell/shell_test_support.h"
#include "testing/test_support.h"
#include "textio/text_file.h"

namespace zr {
namespace {

// The lists the program holds, counted.
int KeyFrameCount() {
  return static_cast<int>(programFlight.keys.frames.Size());
}
int SmoothedCount() { return static_cast<int>(programFlight.smoothed.Size()); }
int FrameCount() { return static_cast<int>(programFlight.frames.Size()); }
// The frames of the whole flight through the key frames held, as a
// calculation with the present settings makes them.
int WholeFlight() {
  return static_cast<int>(
      CountFlightFrames(programFlight.keys, CurrentFlightSettings()));
}

namespace fs = std::filesystem;

using namespace zr::shelltest;  // NOLINT: key codes of the tests

std::vector<int> playedHertz;
// The message window as it stood at each sound, for what a command said
// before later commands scrolled it away.
std::vector<std::string> windowAtSound;
void RecordSound(const Tone* tones, int count) {
  // The first tone tells the sounds apart: 988 Hz chime, 220 Hz error.
  if (count > 0) playedHertz.push_back(tones[0].hertz);
  windowAtSound.push_back(WindowLines());
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos;
       p = text.find(what, p + 1)) {
    ++n;
  }
  return n;
}

class CommandFlowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* name : {"ANIMATIO.PAR", "APROACH.BAT", "ZOOMREEL.INI"}) {
      fs::remove(name);
    }
    for (const char* name : {"APROACH.PAR", "APROACH.MAP"}) {
      fs::copy_file(fs::path(ZR_SOURCE_DIR) / "demo" / name, name,
                    fs::copy_options::overwrite_existing);
    }
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    playedHertz.clear();
    windowAtSound.clear();
    SetSoundPlayer(RecordSound);
  }
  void TearDown() override {
    SetSoundPlayer(nullptr);
    EmptyProgramFlight();
    ShellTest::TearDown();
  }

  // Leaves line 0 (reading the demo flight) and runs the menu on `keys`.
  void Run(const std::string& keys) {
    QueueKeys(kEnter);
    EditSettingLine(0);
    QueueKeys(keys + kUp);
    CommandMenu();
  }
};

TEST_F(CommandFlowTest, CalcSmoothSaveWriteTheDemoAnimation) {
  Run(kEnter + kRight + kEnter + kRight + kEnter);
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 988, 988}));
  EXPECT_EQ(KeyFrameCount(), 6);
  EXPECT_EQ(SmoothedCount(), WholeFlight());
  EXPECT_GT(SmoothedCount(), 128);

  std::string par = ReadFile("ANIMATIO.PAR");
  std::string bat = ReadFile("APROACH.BAT");
  int frameCount = WholeFlight();
  EXPECT_EQ(CountOf(par, "           { ; z="), frameCount);
  EXPECT_EQ(CountOf(par, ", fslk=0\r\n"), 6) << "one restart per key frame";
  EXPECT_EQ(CountOf(bat, "\r\n"), 2 * frameCount);
  EXPECT_EQ(CountOf(bat, "FRACTINT @ANIMATIO.PAR/APR"), frameCount);
  EXPECT_EQ(par.back(), '\x1A');
  EXPECT_EQ(bat.back(), '\x1A');

  // Read the frames back with our own parser: every entry must parse, and
  // carries the palette of the colour map, rotated.
  std::string header_end = "}\r\n\r\n";
  std::ofstream("FRAMES.PAR", std::ios::binary)
      << par.substr(par.find(header_end) + header_end.size());
  ParParser parser;
  ASSERT_TRUE(parser.Open("FRAMES.PAR"));
  ParEntry entry;
  int entries = 0;
  while (parser.Read(entry) == ParStatus::kEntry) {
    ++entries;
    EXPECT_EQ(entry.colors.Length(), 768u) << entry.name.Str();
    EXPECT_TRUE(entry.hasThirdCorner) << entry.name.Str();
  }
  EXPECT_EQ(entries, frameCount);
  // The message window names the command that renders what was saved.
  EXPECT_NE(WindowLines().find("zoomreel-render ANIMATIO.PAR -o frames --video "
                               "ANIMATIO.mp4"),
            std::string::npos)
      << WindowLines();
}

TEST_F(CommandFlowTest, SmoothingTwiceWorksOnTheWholeFlight) {
  Run(kEnter + kRight + kEnter + kEnter);
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 988, 988}));
  // The second run found the frame list used up by the first and
  // recalculated it, so it smoothed every frame again.
  EXPECT_EQ(SmoothedCount(), WholeFlight());
  EXPECT_GT(SmoothedCount(), 128);
}

TEST_F(CommandFlowTest, SaveAfterAFailedSmoothingWritesTheWholeFlight) {
  Run(kEnter);
  ASSERT_EQ(playedHertz, (std::vector<int>{988}));
  int frameCount = FrameCount();
  ASSERT_GT(frameCount, 160);
  // The smoothing run runs out of memory after it has released the oldest
  // frames of the frame list.
  SetAllocationLimit(150);
  QueueKeys(" " + kEnter + kUp);  // Space: SMOO
  CommandMenu();
  SetAllocationLimit(-1);
  ASSERT_EQ(playedHertz, (std::vector<int>{988, 220}));
  EXPECT_EQ(SmoothedCount(), 0);

  QueueKeys(std::string(1, ' ') + ' ' + kEnter + kUp);  // Space twice: SAVE
  CommandMenu();
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 220, 988}));
  EXPECT_EQ(CountOf(ReadFile("ANIMATIO.PAR"), "           { ; z="), frameCount);
}

TEST_F(CommandFlowTest, ZeroVelocityIsRefusedWithTheErrorTone) {
  Run(kEnter);
  ASSERT_EQ(playedHertz, (std::vector<int>{988}));
  Settings.AnimationVelocityValue = 0.0;
  QueueKeys(kEnter + kUp);
  CommandMenu();
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 220}));
  EXPECT_TRUE(programFlight.frames.Empty());
}

TEST_F(CommandFlowTest, SaveIntoAMissingFolderFailsWithTheErrorTone) {
  Settings.AniParFilename = "no-such-folder/ANIMATIO.PAR";
  Run(kEnter + kRight + kRight + kEnter);
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 220}));
  EXPECT_FALSE(fs::exists("APROACH.BAT"));
  EXPECT_EQ(WindowLines().find("zoomreel-render"), std::string::npos)
      << "no render command for files that were not written";
}

TEST_F(CommandFlowTest, DefaFailureSoundsTheErrorToneAndKeepsTheOldFile) {
  std::ofstream(kSettingsFileName, std::ios::binary) << "PicName=XYZ\r\n";
  SetWriteFailureAfter(10);
  QueueKeys(kRight + kEnter + kUp);
  CommandMenu();
  SetWriteFailureAfter(-1);
  EXPECT_EQ(playedHertz, (std::vector<int>{220}));
  EXPECT_EQ(ReadFile(kSettingsFileName), "PicName=XYZ\r\n");
}

TEST_F(CommandFlowTest, CalcWithoutASourceFileIsSilent) {
  Settings.ParFilename = "MISSING.PAR";
  QueueKeys(kEnter + kUp);
  CommandMenu();
  EXPECT_TRUE(playedHertz.empty());
  EXPECT_EQ(KeyFrameCount(), 0);
}

// Every command that succeeds says in one line what it did; Calculate and
// Smooth add where the flight's ends land.
TEST_F(CommandFlowTest, SuccessfulCommandsSayWhatTheyDid) {
  Run(kEnter + kRight + kEnter + kRight + kEnter + kRight + kRight + kEnter);
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 988, 988}));
  ASSERT_GE(windowAtSound.size(), 2u);
  auto number = [](int n) {
    std::string text = std::to_string(n);
    return std::string(5 - text.size(), ' ') + text;
  };
  const std::string landing =
      "Last frame: magnification 1.39e+08, key frame Eye asks for 1.33e+08.";
  EXPECT_NE(windowAtSound[0].find(landing), std::string::npos)
      << windowAtSound[0];
  const std::string& smoothed = windowAtSound[1];
  EXPECT_NE(smoothed.find(number(SmoothedCount()) +
                          std::string(LangText("SMOOTHED").substr(0, 20))),
            std::string::npos)
      << smoothed;
  EXPECT_NE(smoothed.rfind(landing), smoothed.find(landing))
      << "the smoothed flight lands where the calculated one did: " << smoothed;
  const std::string window = WindowLines();
  const std::string saved =
      number(SmoothedCount()) + std::string(LangText("SAVED")) +
      "ANIMATIO.PAR (" + std::to_string(fs::file_size("ANIMATIO.PAR")) +
      std::string(LangText("BYTES")) + "), APROACH.BAT (" +
      std::to_string(fs::file_size("APROACH.BAT")) +
      std::string(LangText("BYTES")) + ")";
  EXPECT_NE(Collapsed(window).find(Collapsed(saved)), std::string::npos)
      << saved << "\n"
      << window;
  const std::string stored = std::string(LangText("INI_SAVED")) +
                             (fs::current_path() / kSettingsFileName).string();
  // A path longer than a row is cut at the edge: compared without blanks
  // and row ends.
  const auto noBlanks = [](std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
  };
  EXPECT_NE(noBlanks(window).find(noBlanks(stored)), std::string::npos)
      << stored << "\n"
      << window;
}

TEST_F(CommandFlowTest, FailedCommandsClaimNoSuccess) {
  Settings.AniParFilename = "no-such-folder/ANIMATIO.PAR";
  Run(kEnter + kRight + kRight + kEnter);
  std::ofstream(kSettingsFileName, std::ios::binary) << "PicName=XYZ\r\n";
  SetWriteFailureAfter(10);
  QueueKeys(kRight + kEnter + kUp);
  CommandMenu();
  SetWriteFailureAfter(-1);
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 220, 220}));
  const std::string window = WindowLines();
  EXPECT_EQ(window.find(LangText("SAVED")), std::string::npos) << window;
  EXPECT_EQ(window.find(LangText("INI_SAVED")), std::string::npos) << window;
}

// Smooth and Save are greyed out until a calculation in this stay on the
// menu line; the status line says so after their hint.
TEST_F(CommandFlowTest, GreyedCommandsSayTheyNeedACalculation) {
  const std::string reason(LangText("MNU_NEED_CALC"));
  auto status = [] { return RowText(24).substr(1); };
  struct Case {
    const char* name;
    std::string keys;
    const char* hintKey;
    bool reasonShown;
  } cases[] = {
      {"Space onto Smooth", " ", "MNU_H1", true},
      {"Space twice onto Save", "  ", "MNU_H2", true},
      {"Enter on Smooth without frames", " " + kEnter, "MNU_H1", true},
      {"Enter on Save without frames", "  " + kEnter, "MNU_H2", true},
      {"Right lands only where a command can run", kRight, "MNU_H3", false},
      {"Smooth after a calculation", kEnter + kRight, "MNU_H1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyProgramFlight();
    playedHertz.clear();
    fs::remove("ANIMATIO.PAR");
    QueueKeys(c.keys + kUp);
    CommandMenu();
    const std::string hint(LangText(c.hintKey));
    EXPECT_EQ(status().substr(0, hint.size()), hint);
    EXPECT_EQ(status().find(reason) == hint.size(), c.reasonShown) << status();
    if (c.reasonShown) {
      EXPECT_TRUE(playedHertz.empty()) << "nothing ran";
      EXPECT_EQ(SmoothedCount(), 0);
      EXPECT_FALSE(fs::exists("ANIMATIO.PAR"));
    }
  }
}

// The message window's rows as one text, rows joined without a break, so
// that a message the window wrapped reads whole.
std::string WindowRun() {
  std::string text;
  for (int row = 16; row <= 22; ++row) text += RowText(row).substr(1, 78);
  return text;
}

// One broken source file per kind of fault. Each is reported with the file,
// the line, the entry and what is wrong, sounds the error tone and says so on
// the status line, and leaves the key frames, frames and settings of the
// flight read before; leaving the source line takes nothing over, CALC
// calculates nothing, and the program goes on with the next key.
TEST_F(CommandFlowTest, BrokenSourceFilesAreReportedAndChangeNothing) {
  Run(kEnter);  // the demo flight, read and calculated
  ASSERT_EQ(playedHertz, (std::vector<int>{988}));
  const FrameNode* const keys = programFlight.keys.frames.Head();
  const int keyCount = KeyFrameCount();
  const FrameNode* const flight = programFlight.frames.Head();
  const int added = FrameCount();
  Settings.FracTyp = "edited";  // the user changed it after the read
  const SettingsRecord before = Settings;
  ASSERT_GT(keyCount, 0);

  struct Case {
    const char* label;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"name without brace on its line", "a b\r\n{ }",
       "B.PAR line 1, entry a: the entry name must be followed by {"},
      {"entry not closed", "a { }\r\nb {\r\n maxiter=5",
       "B.PAR line 2, entry b: the file ends before the entry's closing }"},
      {"key word too long", "a { " + std::string(32, 'k') + "=1 }",
       "B.PAR line 1, entry a: key word too long; the most characters: 31"},
      {"no equals sign", "a {\r\n maxiter 5 }",
       "B.PAR line 2, entry a: maxiter needs = right after it, then its value"},
      {"not a number", "a { bailout=x }",
       "B.PAR line 1, entry a: bailout= needs a decimal number here"},
      {"not a count", "a { cyclerange=1/70000 }",
       "B.PAR line 1, entry a: cyclerange= needs a whole number from 0 to 65535"},
      {"iteration limit beyond FRACTINT's", "a { maxiter=2147483648 }",
       "B.PAR line 1, entry a: maxiter= needs a whole number from 2 to "
       "2147483647"},
      {"number too long", "a { bailout=1." + std::string(63, '0') + " }",
       "B.PAR line 1, entry a: bailout= has a number too long; the most "
       "characters: 64"},
      {"value too long", "a { type=" + std::string(16, 't') + " }",
       "B.PAR line 1, entry a: type= value too long; the most characters: 15"},
      {"corners",
       "; by hand\r\nWhole { corners=-2/2/-1.5/1.5 }\r\n\r\n"
       "Valley {\r\n  reset\r\n  corners=1/2/3\r\n  }\r\n",
       "B.PAR line 6, entry Valley: corners= needs 4 or 6 numbers"},
      {"cyclerange", "a { cyclerange=1 }",
       "B.PAR line 1, entry a: cyclerange= needs 2 numbers"},
      {"params", "a { params=1/2/3/4/5/6/7/8/9/10/11 }",
       "B.PAR line 1, entry a: params= takes at most 10 numbers"},
      {"center-mag values", "a { center-mag=1/2 }",
       "B.PAR line 1, entry a: center-mag= needs 3 to 6 numbers"},
      {"magnification 0", "a { center-mag=0/0/0 }",
       "B.PAR line 1, entry a: center-mag= magnification must not be 0"},
      {"directive letter", "a {\r\n ; #ZR Q(1)\r\n }",
       "B.PAR line 2, entry a: unknown #ZR item; known are S L R V A F E"},
      {"directive form", "a {\r\n ; #ZR S 1\r\n }",
       "B.PAR line 2, entry a: #ZR items are written letter(value)"},
      {"hold frames", "a {\r\n ; #ZR S(-1)\r\n }",
       "B.PAR line 2, entry a: #ZR S() needs a whole number from 0 to 32767"},
      {"continuation", "a { colors=000\\",
       "B.PAR line 1, entry a: the file ends after a \\ that continues the "
       "line"},
  };
  const std::string notRead(LangText(kSourceNotReadKey));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("B.PAR", c.file);
    Settings.ParFilename = "B.PAR";
    for (bool fromMenu : {false, true}) {
      SCOPED_TRACE(fromMenu ? "CALC" : "leaving the source line");
      TextBackground(kLightGrey);
      ClearRect(0, 0, kScreenColumns - 1, kScreenRows - 1);
      OpenMessageWindow(0, 15, 79, 23);
      playedHertz.clear();
      if (fromMenu) {
        QueueKeys(kEnter);  // CALC is the first command
        QueueKeys(kUp);
        CommandMenu();
      } else {
        QueueKeys(kEnter);
        EditSettingLine(0);
        EXPECT_NE(RowText(24).find(notRead), std::string::npos) << RowText(24);
      }
      EXPECT_NE(WindowRun().find(c.message), std::string::npos)
          << WindowLines();
      EXPECT_EQ(playedHertz, (std::vector<int>{220}));
      EXPECT_EQ(programFlight.keys.frames.Head(), keys);
      EXPECT_EQ(KeyFrameCount(), keyCount);
      EXPECT_EQ(programFlight.frames.Head(), flight);
      EXPECT_EQ(FrameCount(), added);
      EXPECT_EQ(Settings.FracTyp, before.FracTyp) << "nothing taken over";
      EXPECT_EQ(Settings.VideoMode, before.VideoMode);
      EXPECT_EQ(Settings.Colors, before.Colors);
      EXPECT_EQ(Settings.addPar, before.addPar);
      EXPECT_EQ(Settings.AnimationVelocity, before.AnimationVelocity);
    }
  }
  // The program answers the next keys as before: the mended file is read
  // and calculated.
  Settings.ParFilename = "APROACH.PAR";
  playedHertz.clear();
  Run(kEnter);
  EXPECT_EQ(playedHertz, (std::vector<int>{988}));
  EXPECT_EQ(KeyFrameCount(), keyCount);
  EXPECT_EQ(FrameCount(), added);
}

// The first frame of a written animation file, read back.
ParEntry FirstWrittenFrame() {
  const std::string par = ReadFile("ANIMATIO.PAR");
  const std::size_t headerEnd = par.find("\r\n}\r\n\r\n");
  ParEntry first;
  if (headerEnd == std::string::npos) return first;
  ParParser parser;
  parser.OpenBytes(std::string_view(par).substr(headerEnd + 7));
  EXPECT_EQ(parser.Read(first), ParStatus::kEntry);
  return first;
}

// The mandel entries of a file FRACTINT saved (centre and magnification,
// rotation, skew, continued numbers) make a flight that calculates, saves,
// smooths and saves again. The calculated flight starts on FRACTINT's view
// of the first entry, to the 12 decimals the animation file writes;
// smoothing then eases the start towards the flight.
TEST_F(CommandFlowTest, FlightFromASavedFileStartsOnFractintsFirstView) {
  const std::string saved = ReadFile(ZR_SOURCE_DIR "/par/testdata/SAVED.PAR");
  const std::size_t firstJulia = saved.find("Dragon");
  ASSERT_NE(firstJulia, std::string::npos);
  WriteFile("SAVED.PAR", saved.substr(0, firstJulia));
  Settings.ParFilename = "SAVED.PAR";
  Run(kEnter + kRight + kRight + kEnter);  // CALC, SAVE
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 988}));
  EXPECT_EQ(KeyFrameCount(), 4);
  EXPECT_EQ(Settings.FracTyp, "mandel");
  const ParEntry first = FirstWrittenFrame();
  EXPECT_EQ(first.name.Str(), "APR00000");
  const std::vector<double> want = FractintCorners().at("Whole");
  const double got[6] = {first.xMin, first.xMax, first.yMin,
                         first.yMax, first.x3rd, first.y3rd};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(got[k], want[k], 0.5e-12 + 4e-15) << "corner value " << k + 1;
  }

  playedHertz.clear();
  Run(kEnter + kRight + kEnter + kRight + kEnter);  // CALC, SMOO, SAVE
  EXPECT_EQ(playedHertz, (std::vector<int>{988, 988, 988}));
  EXPECT_EQ(SmoothedCount(), WholeFlight());
  const std::string par = ReadFile("ANIMATIO.PAR");
  EXPECT_EQ(CountOf(par, "           { ; z="), SmoothedCount());
}

// A colour string that breaks the colour format while colours rotate fails
// the save with its message and the error tone, and the program goes on.
TEST_F(CommandFlowTest, BrokenColoursFailTheSaveAndTheProgramGoesOn) {
  Run(kEnter);
  ASSERT_TRUE(colorRotationUsed) << "the demo flight rotates its colours";
  Settings.Colors = "000<9>zz!";
  playedHertz.clear();
  QueueKeys(std::string("  ") + kEnter + kUp);  // Space twice: SAVE
  CommandMenu();
  EXPECT_EQ(playedHertz, (std::vector<int>{220}));
  EXPECT_FALSE(fs::exists("ANIMATIO.PAR"));
  EXPECT_NE(WindowRun().find("'!' (place 9)"), std::string::npos)
      << WindowLines();
  Settings.Colors = "@APROACH.MAP";
  playedHertz.clear();
  QueueKeys(std::string("  ") + kEnter + kUp);
  CommandMenu();
  EXPECT_EQ(playedHertz, (std::vector<int>{988}));
  EXPECT_TRUE(fs::exists("ANIMATIO.PAR"));
}

}  // namespace
}  // namespace zr
