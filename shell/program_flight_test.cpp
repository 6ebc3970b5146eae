/*
 * Runs the flight's steps on source files written for each case and checks what reaches
 * programFlight and what stays as it was. The fixture starts every one of its tests with a flight
 * already read, calculated and smoothed, so a test can see whether old lists are kept or dropped.
 * The save test goes on to the animation writer and reads its output back with the parser. The
 * palette messages are tested apart from the fixture, on key frames built in memory.
 */
#include "shell/program_flight.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/frame_list.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "par/par_parser.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/shell_test_support.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {
namespace {

// The shell's commit of what the steps return: a read whole replaces the
// key frames and empties the lists made from the old ones; anything else
// leaves the flight as it was.
class ProgramFlightTest : public shelltest::ShellTest {
 protected:
  // The steps run in the order the program needs, each on the result of the one before. The second
  // view is half the first, 4 by 3 down to 2 by 1.5, so there is a zoom to calculate. A failed
  // ASSERT in here keeps the test body from running.
  void SetUp() override {
    ShellTest::SetUp();
    // The process id keeps test processes that share a working folder from overwriting each
    // other's file.
    par_ = "program_flight_test_" + std::to_string(getpid()) + ".par";
    Settings.ParFilename = par_;
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    WriteFile(par_,
              "old { corners=-2/2/-1.5/1.5 }\r\n"
              "near { corners=-1/1/-0.75/0.75 }\r\n");
    ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
    CalculateProgramFrames();
    ASSERT_FALSE(ErrorFlag);
    SmoothProgramFrames();
    ASSERT_FALSE(ErrorFlag);
    // Smoothing may use up the frames of a long flight; this one must be short enough to keep
    // them, as the tests compare both lists.
    ASSERT_FALSE(programFlight.frames.Empty());
    ASSERT_FALSE(programFlight.smoothed.Empty());
  }
  void TearDown() override {
    std::remove(par_.c_str());
    ShellTest::TearDown();
  }

  // The flight read in SetUp, untouched.
  void ExpectEarlierFlight(const FrameNode* keys, const FrameNode* frames,
                           const FrameNode* smoothed) {
    // Heads are compared by address, so a list built anew with equal contents would not pass as
    // the earlier one.
    EXPECT_EQ(programFlight.keys.frames.Head(), keys);
    EXPECT_EQ(programFlight.keys.frames.Size(), 2u);
    EXPECT_EQ(programFlight.keys.firstEntry.name, "old");
    // The corners of "old" run from -2 to 2, hence a width of 4.
    EXPECT_EQ(programFlight.keys.firstWidth, 4.0);
    EXPECT_EQ(programFlight.frames.Head(), frames);
    EXPECT_EQ(programFlight.smoothed.Head(), smoothed);
  }

  std::string par_;
};

TEST_F(ProgramFlightTest, AReadThatFailsLeavesTheFlightAsItWas) {
  const FrameNode* keys = programFlight.keys.frames.Head();
  const FrameNode* frames = programFlight.frames.Head();
  const FrameNode* smoothed = programFlight.smoothed.Head();
  struct Case {
    const char* label;
    const char* file;  // none: the file is gone
    // -1 sets no limit; 1 is too few for reading the two entries of the last case.
    long allocations;
    SourceRead want;
    // Only running out of memory is expected to leave a pending error; a missing or faulty file is
    // told by the status alone.
    bool pendingError;
  } cases[] = {
      {"a missing file", nullptr, -1, SourceRead::kMissing, false},
      {"a fault in the file", "a { corners=1/2/3 }\r\n", -1,
       SourceRead::kRefused, false},
      {"a first view without width", "a { corners=1/1/-1/1 }\r\n", -1,
       SourceRead::kRefused, false},
      {"memory that runs out", "a { }\r\nb { }\r\n", 1, SourceRead::kRefused,
       true},
  };
  // All cases run against the same flight from SetUp, so the addresses taken above must hold
  // through the whole loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.file == nullptr) {
      std::remove(par_.c_str());
    } else {
      WriteFile(par_, c.file);
    }
    // The limit is lifted again right after the read, so that the checks do not run under it.
    SetAllocationLimit(c.allocations);
    EXPECT_EQ(ReadSourceFile(), c.want);
    SetAllocationLimit(-1);
    EXPECT_EQ(ErrorFlag, c.pendingError);
    if (c.pendingError) {
      EXPECT_EQ(ErrorText.Str(), kHeapOverflow);
    }
    // Cleared so that the next case's check of ErrorFlag starts from false.
    ClearError();
    ExpectEarlierFlight(keys, frames, smoothed);
  }
}

TEST_F(ProgramFlightTest, AReadWholeReplacesTheKeysAndEmptiesTheLists) {
  // The entries b and c give no corners, yet they count as key frames: the list goes from two
  // nodes to three.
  WriteFile(par_, "a { corners=-1/1/-1/1 }\r\nb { }\r\nc { }\r\n");
  // An error pending from before does not stop the reading.
  RaiseError("something else");
  EXPECT_EQ(ReadSourceFile(), SourceRead::kRead);
  // A read that succeeds neither clears nor replaces the error that was pending.
  EXPECT_EQ(ErrorText.Str(), "something else");
  EXPECT_EQ(programFlight.keys.frames.Size(), 3u);
  EXPECT_EQ(programFlight.keys.firstEntry.name, "a");
  EXPECT_TRUE(programFlight.frames.Empty());
  EXPECT_TRUE(programFlight.smoothed.Empty());
  EXPECT_NE(WindowLines().find("a, b, c,"), std::string::npos)
      << "the reader reports into the message window: " << WindowLines();
  EXPECT_EQ(CellAt(1, 18).attr, 0x70) << "black on light grey";
}

// Once some key frames rotate colours, every later save rotates them, until
// the program starts again.
TEST_F(ProgramFlightTest, AnEarlierColourRotationIsNotForgotten) {
  // The order of the steps matters: the first and the last file are the same text, but the flag is
  // expected false before the R(3) step and true after it.
  struct Step {
    const char* file;
    bool usedAfter;
  } steps[] = {
      {"a { ; #ZR R(0)\r\n }\r\n", false},
      {"a { maxiter=10 }\r\nb { ; #ZR R(3)\r\n }\r\n", true},
      {"a { ; #ZR R(0)\r\n }\r\n", true},
  };
  for (const Step& s : steps) {
    WriteFile(par_, s.file);
    ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
    EXPECT_EQ(colorRotationUsed, s.usedAfter) << s.file;
    // The flag has to reach the entry settings too, as the save takes it from there.
    EXPECT_EQ(CurrentEntrySettings().rotateColors, s.usedAfter) << s.file;
  }
  EmptyProgramFlight();
  EXPECT_FALSE(colorRotationUsed);
}

// What every entry shares comes from the settings and the first key frame.
TEST_F(ProgramFlightTest, EntriesTakeTheCycleRangeAndTheViewOfTheFirstEntry) {
  // The first view is 6 wide and 2 high with the range 4 to 7. The second entry has other values
  // for all of these, so taking them from the wrong entry would show.
  WriteFile(par_,
            "a { corners=-3/3/-1/1 cyclerange=4/7 }\r\n"
            "b { corners=-1/1/-0.5/0.5 cyclerange=9/12 }\r\n");
  ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
  // Set after the read on purpose: the settings are looked up when CurrentEntrySettings is called.
  Settings.PicName = "XY";
  const EntrySettings entries = CurrentEntrySettings();
  EXPECT_EQ(entries.cycle.low, 4);
  EXPECT_EQ(entries.cycle.high, 7);
  EXPECT_EQ(entries.firstWidth, 6.0);
  EXPECT_EQ(entries.firstHeight, 2.0);
  EXPECT_EQ(entries.picName, "XY");
  EXPECT_EQ(CurrentAnimationSettings().sourceName, par_);
}

// The animation file carries the definitions its frames draw from, once and
// as the source file holds them, after the comment entry; what else it holds
// is what the same flight gives from a file without definitions.
TEST_F(ProgramFlightTest, TheSaveCarriesTheDefinitionsTheFramesUse) {
  // The first closing brace stands in a comment, so the definition must run on to the brace in its
  // last line.
  const std::string spiral =
      "frm:Spiral {; a comment } not the end\r\n"
      "  z = pixel:\r\n"
      "   z = z*z + pixel, |z| <= 4 }";
  // No case names this one, so it must not turn up in any save.
  const std::string other = "frm:Other {\r\n  z = 0: z = z + 1, z < 9 }";
  const std::string fern = "ifs:Fern {\r\n  0 0 0 .16 0 0 .01 }";
  const std::string plant = "lsys:Plant {\r\n  axiom F\r\n  F=F[+F]F }";
  // The same name as the first definition but for its case, and placed later in the file. The
  // cases that ask for spiral expect the first one.
  const std::string twice = "frm:spiral {\r\n  z = 1: z = z, 0 }";
  const std::string symmetric = "frm:Sym(XAXIS) {\r\n  z = 0: z = z + 1, 1 }";
  // This name has 22 characters; the case that uses it gives only the first 18 and still expects a
  // match.
  const std::string longName =
      "frm:AVeryLongFormulaName20 {\r\n  z = 0: z = z + 2, 1 }";
  // The last three cases expect nothing carried: the type is not a formula, the name is unknown,
  // or there is no name at all.
  const struct {
    const char* name;
    std::string keys;     // of every picture entry
    std::string carried;  // the definition the save holds, or none
  } cases[] = {
      {"a formula, its name in another case", "type=formula formulaname=SPIRAL",
       spiral},
      {"fformula, the formula file named too",
       "type=fformula formulafile=my.frm formulaname=spiral", spiral},
      {"an ifs", "type=ifs ifs=fern", fern},
      {"an ifs by its old key", "type=ifs3d ifs3d=Fern", fern},
      {"an lsystem", "type=lsystem lname=plant", plant},
      {"a name before its symmetry", "type=formula formulaname=sym", symmetric},
      {"a name as far as FRACTINT compares it",
       "type=formula formulaname=AVeryLongFormulaNa", longName},
      {"a formula name under another type", "type=mandel formulaname=Spiral",
       ""},
      {"a name no definition has", "type=formula formulaname=Spiral2", ""},
      {"a formula type without a name", "type=formula", ""},
  };
  const std::string ani = par_ + ".ani.par";
  const std::string bat = par_ + ".bat";
  Settings.AniParFilename = ani;
  Settings.BATFilename = bat;
  // Each flight is saved twice, from a source with the definitions and from one with the pictures
  // alone. The two saves may differ only by the carried block.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pictures = "a { " + c.keys +
                                 " corners=-2/2/-1.5/1.5 }\r\n"
                                 "b { " +
                                 c.keys + " corners=-1/1/-0.75/0.75 }\r\n";
    // The definitions stand before, between and after the pictures.
    const std::size_t second = pictures.find("\nb {") + 1;
    WriteFile(par_, spiral + "\r\n" + pictures.substr(0, second) + other +
                        "\r\n" + fern + "\r\n" + plant + "\r\n" +
                        pictures.substr(second) + twice + "\r\n" + symmetric +
                        "\r\n" + longName + "\r\n");
    ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
    // All seven are read, both spirals included; the choice among them is made at the save.
    EXPECT_EQ(programFlight.keys.definitions.size(), 7u);
    // The frames' type and keys are those of the first entry, taken over.
    RecordingReport report;
    TakeOverFirstEntry(programFlight.keys.firstEntry, report);
    ASSERT_TRUE(WriteAnimation(programFlight.keys.frames,
                               CurrentAnimationSettings(), report));
    const std::string with = ReadFile(ani);

    // The take-over is not repeated for this save, since both sources have the same first entry
    // and the settings still hold its values.
    WriteFile(par_, pictures);
    ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
    ASSERT_TRUE(WriteAnimation(programFlight.keys.frames,
                               CurrentAnimationSettings(), report));
    const std::string without = ReadFile(ani);

    // The pattern is 7 characters long, so adding 7 gives the position just after the comment
    // entry and its blank line. If it is not found, npos + 7 wraps round to 6, which the next
    // check refuses.
    const std::size_t headerEnd = without.find("\r\n}\r\n\r\n") + 7;
    ASSERT_GT(headerEnd, 7u);
    // With nothing to carry the block is empty, without even a blank line, so both saves must be
    // equal.
    const std::string block = c.carried.empty() ? "" : c.carried + "\r\n\r\n";
    EXPECT_EQ(with,
              without.substr(0, headerEnd) + block + without.substr(headerEnd));

    // FRACTINT's reader finds it there, and the frames read as they were.
    ParParser parser;
    // Parsing starts after the comment entry, which leaves the two pictures as the only entries to
    // count.
    parser.OpenBytes(with.substr(headerEnd));
    ParEntry entry;
    std::vector<std::string> names;
    while (parser.Read(entry) == ParStatus::kEntry) {
      names.push_back(entry.name.Str());
    }
    // The loop ends on any status but kEntry, so this tells the end of the text from a fault in
    // it.
    EXPECT_EQ(parser.Problem().fault, ParFault::kNone);
    EXPECT_EQ(names.size(), 2u);
    if (c.carried.empty()) {
      EXPECT_TRUE(parser.Definitions().empty());
    } else {
      ASSERT_EQ(parser.Definitions().size(), 1u);
      std::string text = c.carried;
      // The parser keeps a definition's lines with bare line feeds, while the file has a carriage
      // return before each; the expected text is brought to the parser's form.
      for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.replace(at, 2, "\n");
      }
      EXPECT_EQ(parser.Definitions()[0].text, text);
    }
  }
  std::remove(ani.c_str());
  std::remove(bat.c_str());
}

// The calculation empties the smoothed list, whatever it gives.
TEST_F(ProgramFlightTest, ACalculationDropsTheSmoothedList) {
  CalculateProgramFrames();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(programFlight.smoothed.Empty());
  EXPECT_FALSE(programFlight.frames.Empty());
  // Fills the smoothed list again, so that the failing run below has something to drop.
  SmoothProgramFrames();
  // A velocity of zero makes the calculation fail.
  Settings.AnimationVelocityValue = 0.0;
  CalculateProgramFrames();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(programFlight.smoothed.Empty());
  EXPECT_TRUE(programFlight.frames.Empty()) << "a failed run keeps nothing";
  ClearError();
}

}  // namespace
}  // namespace zr

namespace zr {
namespace {

// Key frames as the reader gives them: one entry per node, with colours.
KeyFrames KeysWithColours(
    const std::vector<std::pair<const char*, const char*>>& entries) {
  KeyFrames keys;
  for (const auto& [name, colors] : entries) {
    // The nodes stay blank because only their number counts: ReportKeyFramePalettes says nothing
    // unless there are as many frames as entries.
    EXPECT_TRUE(keys.frames.Append(FrameNode{}));
    KeyFrameEntry entry;
    entry.name = name;
    entry.colors = colors;
    keys.entries.push_back(entry);
  }
  return keys;
}

TEST(KeyFramePalettesTest, SaysWhichOwnColoursGoUnusedAndWhatTheLineKept) {
  // The expected texts are looked up as the code under test does it, so the test does not depend
  // on their wording.
  const std::string own = std::string(LangText("PAL_OWN"));
  const std::string kept = std::string(LangText("PAL_KEPT"));
  // Ten characters more than are shown, so the value is cut to 40 and followed by dots.
  const std::string longValue(50, 'a');
  // An empty "said" means no output at all, not even a line end. In the case with ten names the
  // ninth, I, brings the dots, J adds nothing, and no full stop follows.
  const struct {
    const char* name;
    KeyFrames keys;
    std::string line;
    bool tookOver;
    std::string said;
  } cases[] = {
      {"all the same as the line",
       KeysWithColours({{"A", "@X.MAP"}, {"B", "@X.MAP"}}), "@X.MAP", true, ""},
      {"one differs, one has none",
       KeysWithColours({{"A", "@X.MAP"}, {"B", "000fff"}, {"C", ""}}), "@X.MAP",
       true, own + " B.\n"},
      {"the first has none: the line's value stays",
       KeysWithColours({{"A", ""}, {"B", "@X.MAP"}}), "@OLD.MAP", true,
       own + " B.\n" + kept + " @OLD.MAP\n"},
      {"no take-over, no word on the kept value",
       KeysWithColours({{"A", ""}, {"B", "@OLD.MAP"}}), "@OLD.MAP", false, ""},
      {"a long kept value is cut", KeysWithColours({{"A", ""}}), longValue,
       true, kept + " " + std::string(40, 'a') + "...\n"},
      {"eight names, then dots",
       KeysWithColours({{"A", "1"},
                        {"B", "2"},
                        {"C", "3"},
                        {"D", "4"},
                        {"E", "5"},
                        {"F", "6"},
                        {"G", "7"},
                        {"H", "8"},
                        {"I", "9"},
                        {"J", "10"}}),
       "@X.MAP", true, own + " A, B, C, D, E, F, G, H, ...\n"},
      {"key frames without entries", KeyFrames(), "@X.MAP", true, ""},
  };
  for (const auto& c : cases) {
    // A new report for each case keeps the text of earlier ones out of the comparison.
    RecordingReport report;
    ReportKeyFramePalettes(c.keys, c.line, c.tookOver, report);
    EXPECT_EQ(report.Text(), c.said) << c.name;
  }
}

}  // namespace
}  // namespace zr
