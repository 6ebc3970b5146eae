#include "output/animation_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frame_list.h"
#include "lang/language.h"
#include "palette/palette.h"
#include "par/par_parser.h"
#include "testing/halt_support.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"
#include "textio/halt.h"
#include "textio/search_path.h"
#include "textio/text_file.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Every test process works in a folder of its own, since the tests of this
// file may run side by side in the same build folder.
const std::string kDir = "af" + std::to_string(getpid());
const std::string kLanguageFile = kDir + ".lng";
const char kWrongMapText[] = "Colour map cannot be read";
const char kSaveFailedText[] = "Animation not saved";

// The lines of a file written by the program: CR LF after every line and
// one 0x1A at the very end. Fails the test when the file is not like that.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  EXPECT_GE(bytes.size(), 3u);
  if (bytes.size() < 3) return lines;
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\n\x1A");
  const std::string body = bytes.substr(0, bytes.size() - 1);
  EXPECT_EQ(body.find('\x1A'), std::string::npos);
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = body.find("\r\n", start);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) break;
    lines.push_back(body.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Undoes the breaks inside words: a line ending in "\" continues on the next
// one after its two leading blanks.
std::vector<std::string> Joined(const std::vector<std::string>& lines) {
  std::vector<std::string> joined;
  bool continues = false;
  for (const std::string& line : lines) {
    std::string piece = line;
    if (continues) {
      EXPECT_EQ(piece.substr(0, 2), "  ") << line;
      piece = piece.substr(2);
      joined.back() += piece;
    } else {
      joined.push_back(piece);
    }
    continues = !line.empty() && line.back() == '\\';
    if (continues) joined.back().pop_back();
  }
  return joined;
}

// n colours whose entry i is three times alphabet character i.
std::string NumberedColours(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.append(3, kColorAlphabet[i % 64]);
  return s;
}

std::string Rotated(std::string_view source, long long shift,
                    CycleRange range = CycleRange{}) {
  Text<781> out;
  RotateColors(source, out, shift, range);
  return out.Str();
}

FrameNode KeyFrameAt(double x, double y, double size) {
  FrameNode node;
  node.centreX = x;
  node.centreY = y;
  node.size = size;
  node.SetKeyFrame(true);
  return node;
}

// The first key frame of the example: corners -2.5/1.5/-1.5/1.5.
FrameNode ExampleFrame() { return KeyFrameAt(-0.5, 0.0, 1.0); }

class AnimationWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("WRONGMAP \"") + kWrongMapText +
                                 "\"\nSAVE_FAILED \"" + kSaveFailedText +
                                 "\"\nSAVE_NUMBER \"<too large in>\"\n"
                                 "SAVE_BAD_COLOR \"<bad colour>\"\n"
                                 "MAP_LOOKED_IN \"<looked in>\"\n");
    LoadLanguage(kLanguageFile, 10000);
    std::remove(kLanguageFile.c_str());
  }

  // The settings of the example: the program's defaults for the source
  // file and the numbers, a first view of 4 x 3, colours that do not
  // rotate.
  void SetUp() override {
    SetWriteFailureAfter(-1);
    settings_ = AnimationSettings();
    settings_.sourceName = "APROACH.PAR";
    settings_.velocityText = "10.0";
    settings_.environmentText = "50.0";
    settings_.factorText = "1.0";
    settings_.entries.picName = "APR";
    settings_.entries.fracType = "mandel";
    settings_.entries.videoMode = "F3";
    settings_.entries.colors = "@APROACH.MAP";
    settings_.entries.addPar = "reset";
    settings_.picPath = "C:\\FRACTINT";
    fs::remove_all(kDir);
    fs::create_directory(kDir);
    parPath_ = kDir + "/ANIMATIO.PAR";
    batPath_ = kDir + "/APROACH.BAT";
    settings_.batName = batPath_;
    settings_.entries.firstWidth = 4.0;
    settings_.entries.firstHeight = 3.0;
  }

  void TearDown() override {
    SetWriteFailureAfter(-1);
    list_.Clear();
    fs::remove_all(kDir);
  }

  void AddFrame(const FrameNode& spec) { ASSERT_TRUE(list_.Append(spec)); }

  bool Write() { return WriteTo(parPath_, list_); }
  bool WriteTo(const std::string& parName, const FrameList& list) {
    settings_.aniParName = parName;
    report_ = RecordingReport();
    return WriteAnimation(list, settings_, report_);
  }
  // The frame counts as the calculation made them.
  unsigned FramesAdded() const {
    return list_.Empty() ? 0u : static_cast<unsigned>(list_.Size() - 1);
  }

  // The lines of the PAR file after the header block.
  std::vector<std::string> EntryLines() {
    std::vector<std::string> lines = LinesOf(ReadFile(parPath_));
    EXPECT_GE(lines.size(), 12u);
    if (lines.size() < 12) return {};
    return std::vector<std::string>(lines.begin() + 12, lines.end());
  }

  std::string MessageText() const { return report_.Text(); }

  // Every entry in the directory, so a test can see leftovers.
  std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kDir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string parPath_;
  std::string batPath_;
  FrameList list_;
  AnimationSettings settings_;
  RecordingReport report_;
};

TEST_F(AnimationWriterTest, WritesTheExampleEntryByteForByte) {
  AddFrame(ExampleFrame());
  ASSERT_TRUE(Write());
  const std::string expectedPar =
      "comment {\r\n"
      "  Animation PAR-file for FRACTINT generated by ZOOMREEL Version 2.3\r\n"
      "  Source PAR-file :  APROACH.PAR\r\n"
      "  To render the animation call " +
      kDir +
      "/APROACH.BAT\r\n"
      "  Total number of frames : 1\r\n"
      "  Initial animation velocity : 10.0\r\n"
      "  Initial smoothing environment : 50.0\r\n"
      "  Initial smoothing factor : 1.0\r\n"
      "  'z' is the magnification relative to the first frame.\r\n"
      "  'fslk' means frames since last key(frame).\r\n"
      "}\r\n"
      "\r\n"
      "APR00000           { ; z=1.00, fslk=0\r\n"
      "  reset\r\n"
      "  type=mandel\r\n"
      "  corners=-2.500000000000/1.500000000000/-1.500000000000/"
      "1.500000000000/-2.\\\r\n"
      "  500000000000/-1.500000000000\r\n"
      "  video=F3 maxiter=150 bailout=4.000000000000\r\n"
      "  colors=@APROACH.MAP\r\n"
      "  }\r\n"
      "\r\n"
      "\x1A";
  EXPECT_EQ(ReadFile(parPath_), expectedPar);
  EXPECT_EQ(ReadFile(batPath_),
            ":APR00000\r\n"
            "FRACTINT @" +
                kDir +
                "/ANIMATIO.PAR/APR00000 batch=yes "
                "sound=off overwrite=yes savename=C:\\FRACTINT\\APR00000\r\n"
                "\x1A");
  EXPECT_EQ(DirectoryEntries(),
            (std::vector<std::string>{"ANIMATIO.PAR", "APROACH.BAT"}));
}

const char kCornersLine1[] =
    "  corners=-2.500000000000/1.500000000000/-1.500000000000/"
    "1.500000000000/-2.\\";
const char kCornersLine2[] = "  500000000000/-1.500000000000";

TEST_F(AnimationWriterTest, EntryLinesFollowTheSettingsAndTheFrame) {
  struct Case {
    const char* label;
    std::function<void(FrameNode&)> setUp;
    std::vector<std::string> expected;  // the entry's lines
  };
  const std::string name = "APR00000           { ; z=1.00, fslk=0";
  const Case cases[] = {
      {"addPar empty, params all 0",
       [this](FrameNode&) { settings_.entries.addPar = ""; },
       {name, "  type=mandel", kCornersLine1, kCornersLine2,
        "  video=F3 maxiter=150 bailout=4.000000000000",
        "  colors=@APROACH.MAP", "  }", ""}},
      {"params 1, 0, 0, 0",
       [](FrameNode& f) { f.params[0] = 1.0; },
       {name, "  reset", "  type=mandel", kCornersLine1, kCornersLine2,
        "  video=F3 maxiter=150 bailout=4.000000000000",
        "  params=1.000000000000", "  colors=@APROACH.MAP", "  }", ""}},
      {"params 0, 0, 2, 0",
       [](FrameNode& f) { f.params[2] = 2.0; },
       {name, "  reset", "  type=mandel", kCornersLine1, kCornersLine2,
        "  video=F3 maxiter=150 bailout=4.000000000000",
        "  params=0.000000000000/0.000000000000/2.000000000000",
        "  colors=@APROACH.MAP", "  }", ""}},
      {"params beyond the fourth",
       [](FrameNode& f) { f.params[5] = -3.0; },
       {name, "  reset", "  type=mandel", kCornersLine1, kCornersLine2,
        "  video=F3 maxiter=150 bailout=4.000000000000",
        "  params=0.000000000000/0.000000000000/0.000000000000/"
        "0.000000000000/0.0000\\",
        "  00000000/-3.000000000000", "  colors=@APROACH.MAP", "  }", ""}},
      {"Colors empty",
       [this](FrameNode&) { settings_.entries.colors = ""; },
       {name, "  reset", "  type=mandel", kCornersLine1, kCornersLine2,
        "  video=F3 maxiter=150 bailout=4.000000000000", "  colors=", "  }",
        ""}},
      {"frame values",
       [this](FrameNode& f) {
         f.maxIter = 65535;
         f.bailout = 1e-13;
         settings_.entries.fracType = "julia";
         settings_.entries.videoMode = "SF7";
         settings_.entries.addPar = "float=y";
       },
       {name, "  float=y", "  type=julia", kCornersLine1, kCornersLine2,
        "  video=SF7 maxiter=65535 bailout=0.000000000000",
        "  colors=@APROACH.MAP", "  }", ""}},
      {"size 0.25",
       [](FrameNode& f) { f.size = 0.25; },
       {"APR00000           { ; z=4.00, fslk=0", "  reset", "  type=mandel",
        "  corners=-1.000000000000/0.000000000000/-0.375000000000/"
        "0.375000000000/-1.\\",
        "  000000000000/-0.375000000000",
        "  video=F3 maxiter=150 bailout=4.000000000000",
        "  colors=@APROACH.MAP", "  }", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    FrameNode frame = ExampleFrame();
    c.setUp(frame);
    AddFrame(frame);
    ASSERT_TRUE(Write());
    EXPECT_EQ(EntryLines(), c.expected);
  }
}

TEST_F(AnimationWriterTest, LinesBreakAtColumn76WithABackslashOnlyInWords) {
  struct Case {
    const char* label;
    std::string addPar;
    std::string line1, line2;
  };
  const std::string a72(72, 'a');
  const Case cases[] = {
      {"inside a word", a72 + "aa", "  " + a72 + "a\\", "  a"},
      {"a blank at the break", a72 + "a xyz", "  " + a72 + "a", "  xyz"},
      {"a blank before the break", a72 + " xyz", "  " + a72 + " ", "  xyz"},
      {"75 characters fit", a72 + "a", "  " + a72 + "a", "  type=mandel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    settings_.entries.addPar = c.addPar;
    AddFrame(ExampleFrame());
    ASSERT_TRUE(Write());
    const std::vector<std::string> lines = EntryLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.line1);
    EXPECT_EQ(lines[2], c.line2);
  }
}

TEST_F(AnimationWriterTest, RotatedViewGivesAllSixCorners) {
  settings_.entries.firstWidth = 2.0;
  settings_.entries.firstHeight = 1.0;
  FrameNode frame = KeyFrameAt(0.0, 0.0, 1.0);
  frame.angle = std::numbers::pi / 2;
  AddFrame(frame);
  ASSERT_TRUE(Write());
  const std::vector<std::string> joined = Joined(EntryLines());
  ASSERT_GE(joined.size(), 4u);
  EXPECT_EQ(joined[3],
            "  corners=-0.500000000000/0.500000000000/1.000000000000/"
            "-1.000000000000/0.500000000000/-1.000000000000");
}

// A mirrored frame is written with left and right exchanged, corners that
// FRACTINT reads as they stand and draws flipped left for right.
TEST_F(AnimationWriterTest, MirroredViewGivesTheFlippedCorners) {
  struct Case {
    const char* name;
    double angle;
    const char* corners;
  };
  const Case cases[] = {
      {"upright: x from right to left", 0.0,
       "  corners=1.000000000000/-1.000000000000/-0.500000000000/"
       "0.500000000000/1.000000000000/-0.500000000000"},
      {"a quarter turn", std::numbers::pi / 2,
       "  corners=-0.500000000000/0.500000000000/-1.000000000000/"
       "1.000000000000/0.500000000000/1.000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    settings_.entries.firstWidth = 2.0;
    settings_.entries.firstHeight = 1.0;
    FrameNode frame = KeyFrameAt(0.0, 0.0, 1.0);
    frame.angle = c.angle;
    frame.SetMirrored(true);
    AddFrame(frame);
    ASSERT_TRUE(Write());
    const std::vector<std::string> joined = Joined(EntryLines());
    ASSERT_GE(joined.size(), 4u);
    EXPECT_EQ(joined[3], c.corners);
  }
}

TEST_F(AnimationWriterTest, ColoursWithAndWithoutRotation) {
  std::string map;
  for (int i = 0; i < 256; ++i) {
    const std::string v = std::to_string((i % 64) * 4);
    map += v + " " + v + " " + v + " colour " + std::to_string(i) + "\n";
  }
  WriteFile(kDir + "/RAMP.MAP", map);
  const std::string mapColours = NumberedColours(256);
  const std::string sixteen = NumberedColours(16);

  struct Case {
    const char* label;
    bool rotate;
    std::string colors;
    double rotation;
    std::string expected;
  };
  const std::string mapName = "@" + kDir + "/RAMP.MAP";
  const Case cases[] = {
      {"map unchanged without rotation", false, mapName, 5.0, mapName},
      // FRACTINT reads a map only after an "@" (its port refuses
      // colors=APROACH.MAP): the Colours line's default names one without.
      {"map named without its @", false, kDir + "/RAMP.MAP", 5.0, mapName},
      {"map named without its @, in lower case", false, "ramp.map", 0.0,
       "@ramp.map"},
      {"map named without its @, rotated", true, kDir + "/RAMP.MAP", 1.0,
       Rotated(mapColours, 1)},
      {"map colours with rotation 0", true, mapName, 0.0, mapColours},
      {"map colours rotated", true, mapName, 1.0, Rotated(mapColours, 1)},
      {"colours text unchanged without rotation", false, sixteen, 3.0, sixteen},
      {"2.5 rotates by 3", true, sixteen, 2.5, Rotated(sixteen, 3)},
      {"-2.5 rotates by -2", true, sixteen, -2.5, Rotated(sixteen, -2)},
      {"-2.6 rotates by -3", true, sixteen, -2.6, Rotated(sixteen, -3)},
      // The ring 1..15 has 15 entries: 40000 leaves 10, -40000 leaves 5.
      {"40000 rotates by its remainder", true, sixteen, 40000.0,
       Rotated(sixteen, 10)},
      {"-40000 rotates by its remainder", true, sixteen, -40000.0,
       Rotated(sixteen, 5)},
      {"1e300 rotates without overflow", true, sixteen, 1e300,
       Rotated(sixteen, static_cast<long long>(std::fmod(1e300, 15.0)))},
  };
  // The cases above must tell the roundings apart.
  ASSERT_NE(Rotated(sixteen, 3), Rotated(sixteen, 2));
  ASSERT_NE(Rotated(sixteen, -2), Rotated(sixteen, -3));
  ASSERT_NE(Rotated(sixteen, 10), Rotated(sixteen, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    WriteFile(kDir + "/RAMP.MAP", map);
    settings_.entries.rotateColors = c.rotate;
    settings_.entries.colors = c.colors;
    FrameNode frame = ExampleFrame();
    frame.colorRotation = c.rotation;
    AddFrame(frame);
    ASSERT_TRUE(Write());
    const std::vector<std::string> lines = EntryLines();
    const std::vector<std::string> joined = Joined(lines);
    ASSERT_GE(joined.size(), 7u);
    EXPECT_EQ(joined[5], "  colors=" + c.expected);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 76u) << line;
      if (line.size() == 76) {
        EXPECT_EQ(line.back(), '\\') << line;
      }
    }
  }
}

TEST_F(AnimationWriterTest, ColourLinesBreakEvery73Characters) {
  settings_.entries.rotateColors = true;
  settings_.entries.colors = NumberedColours(256);
  AddFrame(ExampleFrame());
  ASSERT_TRUE(Write());
  const std::vector<std::string> lines = EntryLines();
  ASSERT_GE(lines.size(), 16u);
  // "  colors=" and 66 colour characters, then nine lines of 73 and the
  // remaining 45.
  EXPECT_EQ(lines[6],
            "  colors=" + settings_.entries.colors.substr(0, 66) + "\\");
  for (int i = 7; i < 16; ++i) {
    EXPECT_EQ(lines[i].size(), 76u) << i;
    EXPECT_EQ(lines[i].substr(0, 2), "  ") << i;
  }
  EXPECT_EQ(lines[16], "  " + settings_.entries.colors.substr(768 - 45));
  EXPECT_EQ(lines[17], "  }");
}

TEST_F(AnimationWriterTest, RotationMovesOnlyTheCycleRangeGiven) {
  const std::string sixteen = NumberedColours(16);
  settings_.entries.rotateColors = true;
  settings_.entries.colors = sixteen;
  settings_.entries.cycle.low = 4;
  settings_.entries.cycle.high = 7;
  FrameNode frame = ExampleFrame();
  frame.colorRotation = 1.0;
  AddFrame(frame);
  ASSERT_TRUE(Write());
  const std::vector<std::string> joined = Joined(EntryLines());
  ASSERT_GE(joined.size(), 6u);
  std::string expected = sixteen;
  // Entry 4 takes entry 7, entries 5..7 take 4..6.
  expected.replace(12, 12, sixteen.substr(21, 3) + sixteen.substr(12, 9));
  expected += std::string(768 - 48, '0');
  EXPECT_EQ(joined[5], "  colors=" + expected);
}

TEST_F(AnimationWriterTest, FslkRestartsAtKeyFramesAndNamesCountOn) {
  settings_.entries.picName = "AB";
  const bool keys[] = {true, false, false, true, false, false, false};
  for (bool key : keys) {
    FrameNode frame = ExampleFrame();
    frame.SetKeyFrame(key);
    AddFrame(frame);
  }
  ASSERT_TRUE(Write());
  std::vector<std::string> heads;
  for (const std::string& line : EntryLines()) {
    if (line.find("{ ; z=") != std::string::npos) heads.push_back(line);
  }
  EXPECT_EQ(heads, (std::vector<std::string>{
                       "AB000000           { ; z=1.00, fslk=0",
                       "AB000001           { ; z=1.00, fslk=1",
                       "AB000002           { ; z=1.00, fslk=2",
                       "AB000003           { ; z=1.00, fslk=0",
                       "AB000004           { ; z=1.00, fslk=1",
                       "AB000005           { ; z=1.00, fslk=2",
                       "AB000006           { ; z=1.00, fslk=3"}));
  const std::vector<std::string> header = LinesOf(ReadFile(parPath_));
  ASSERT_GE(header.size(), 5u);
  EXPECT_EQ(header[4], "  Total number of frames : 7");
}

TEST(FrameNameTest, StartsWithZerosAndCountsLikeAnOdometer) {
  struct Case {
    const char* picName;
    const char* first;
  };
  const Case starts[] = {{"APR", "APR00000"},
                         {"AB", "AB000000"},
                         {"", "00000000"},
                         {"X", "X0000000"}};
  for (const Case& c : starts) {
    EXPECT_EQ(FirstFrameName(c.picName).Str(), c.first) << c.picName;
  }
  struct Step {
    const char* from;
    const char* to;
  };
  const Step steps[] = {{"AB000000", "AB000001"},
                        {"APR00009", "APR00010"},
                        {"APR99999", "APS00000"},
                        {"APR09999", "APR10000"},
                        {"99999999", "00000000"}};
  for (const Step& s : steps) {
    FrameName name = s.from;
    NextFrameName(name);
    EXPECT_EQ(name.Str(), s.to) << s.from;
  }
}

TEST_F(AnimationWriterTest, SingleFrameFillsTheProgressBar) {
  AddFrame(ExampleFrame());
  ASSERT_EQ(FramesAdded(), 0u);
  ASSERT_TRUE(Write());
  // done 1 of total 0: the bar full
  using Step = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(report_.ProgressCalls(), (std::vector<Step>{{1, 0}}));
}

TEST_F(AnimationWriterTest, BatchLinesCarryThePathsUnwrapped) {
  struct Case {
    const char* label;
    const char* picPath;
    std::string parName;
    std::string savePrefix;
  };
  const std::string longDir = kDir + "/a_rather_long_folder";
  const Case cases[] = {
      {"empty PicPath", "", kDir + "/ANIMATIO.PAR", ""},
      {"PicPath ending in a backslash", "C:\\PICS\\", kDir + "/ANIMATIO.PAR",
       "C:\\PICS\\\\"},
      {"long names", "D:\\a\\very\\long\\path\\for\\pictures\\xyz",
       longDir + "/ANIMATIO.PAR",
       "D:\\a\\very\\long\\path\\for\\pictures\\xyz\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    fs::create_directory(longDir);
    settings_.picPath = c.picPath;
    parPath_ = c.parName;
    for (int i = 0; i < 3; ++i) AddFrame(ExampleFrame());
    ASSERT_TRUE(Write());
    const std::vector<std::string> lines = LinesOf(ReadFile(batPath_));
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 3; ++i) {
      const std::string name = "APR0000" + std::to_string(i);
      EXPECT_EQ(lines[2 * i], ":" + name);
      EXPECT_EQ(lines[2 * i + 1],
                "FRACTINT @" + c.parName + "/" + name +
                    " batch=yes sound=off overwrite=yes savename=" +
                    c.savePrefix + name);
    }
  }
}

TEST_F(AnimationWriterTest, EmptyListGivesHeaderAndEmptyBatchFile) {
  ASSERT_TRUE(WriteTo(parPath_, FrameList()));
  EXPECT_EQ(LinesOf(ReadFile(parPath_)).size(), 12u);
  // A file that received no characters gets no end byte either.
  EXPECT_EQ(ReadFile(batPath_), "");
}

// ---- failures

class AnimationWriterFaultTest : public AnimationWriterTest {
 protected:
  void SetUp() override {
    AnimationWriterTest::SetUp();
    WriteFile(parPath_, "old par");
    WriteFile(batPath_, "old bat");
    for (int i = 0; i < 3; ++i) AddFrame(ExampleFrame());
  }

  void ExpectOldFilesOnly() {
    EXPECT_EQ(ReadFile(parPath_), "old par");
    EXPECT_EQ(ReadFile(batPath_), "old bat");
    EXPECT_EQ(DirectoryEntries(),
              (std::vector<std::string>{"ANIMATIO.PAR", "APROACH.BAT"}));
  }
};

TEST_F(AnimationWriterFaultTest, WriteFailureKeepsTheOldFiles) {
  // The size of a complete save, to place failures right at its end too.
  ASSERT_TRUE(Write());
  const long long total = static_cast<long long>(ReadFile(parPath_).size() +
                                                 ReadFile(batPath_).size());
  const long long budgets[] = {0, 1, 500, total - 2, total - 1};
  for (long long budget : budgets) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    TearDown();
    SetUp();
    SetWriteFailureAfter(budget);
    EXPECT_FALSE(Write());
    SetWriteFailureAfter(-1);
    ExpectOldFilesOnly();
    EXPECT_NE(MessageText().find(kSaveFailedText), std::string::npos);
  }
  TearDown();
  SetUp();
  SetWriteFailureAfter(total);
  EXPECT_TRUE(Write());
  EXPECT_EQ(MessageText().find(kSaveFailedText), std::string::npos);
}

TEST_F(AnimationWriterFaultTest, FileThatCannotBeCreatedFailsWithAMessage) {
  settings_.batName = kDir + "/missing/APROACH.BAT";
  EXPECT_FALSE(Write());
  ExpectOldFilesOnly();
  EXPECT_NE(MessageText().find(kSaveFailedText), std::string::npos);

  settings_.batName = batPath_;
  EXPECT_FALSE(WriteTo(kDir + "/missing/A.PAR", list_));
  ExpectOldFilesOnly();
}

TEST_F(AnimationWriterFaultTest, NamesThatCannotTakeAFileFailBeforeWriting) {
  fs::create_directory(kDir + "/folder");
  struct Case {
    const char* label;
    std::string par, bat;
  };
  const Case cases[] = {
      {"empty batch name", parPath_, ""},
      {"batch name of a folder", parPath_, kDir + "/folder"},
      {"empty PAR name", "", batPath_},
      {"PAR name of a folder", kDir + "/folder", batPath_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings_.batName = c.bat;
    EXPECT_FALSE(WriteTo(c.par, list_));
    EXPECT_EQ(ReadFile(parPath_), "old par");
    EXPECT_EQ(ReadFile(batPath_), "old bat");
    EXPECT_EQ(
        DirectoryEntries(),
        (std::vector<std::string>{"ANIMATIO.PAR", "APROACH.BAT", "folder"}));
    EXPECT_TRUE(fs::is_empty(kDir + "/folder"));
  }
}

TEST_F(AnimationWriterFaultTest, UnreadableColourMapFailsWithWrongMap) {
  const std::string badMap = kDir + "/TABS.MAP";
  struct Case {
    const char* label;
    std::string colors;
    std::string searched;  // empty: the map was found
  };
  const Case cases[] = {
      {"missing map", "@" + kDir + "/NOSUCH.MAP", "<looked in> ., ./maps"},
      {"map with tabs", "@" + badMap, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    WriteFile(badMap, "0\t0\t0\n");
    settings_.entries.rotateColors = true;
    settings_.entries.colors = c.colors;
    EXPECT_FALSE(Write());
    std::remove(badMap.c_str());
    ExpectOldFilesOnly();
    EXPECT_NE(MessageText().find(kWrongMapText), std::string::npos);
    EXPECT_EQ(MessageText().find(kSaveFailedText), std::string::npos);
    if (c.searched.empty()) {
      EXPECT_EQ(MessageText().find("<looked in>"), std::string::npos);
    } else {
      EXPECT_NE(MessageText().find(c.searched), std::string::npos)
          << MessageText();
    }
  }
}

// The map of rotating colours is looked for in the folders the settings
// name, each with its maps/ subfolder, the first holding it winning.
TEST_F(AnimationWriterTest, TheRotatedMapIsFoundInAMapsFolder) {
  std::string map;
  for (int i = 0; i < 256; ++i) {
    const std::string v = std::to_string((i % 64) * 4);
    map += v + " " + v + " " + v + "\n";
  }
  fs::create_directories(kDir + "/source/maps");
  fs::create_directories(kDir + "/share/maps");
  WriteFile(kDir + "/source/maps/CHROMA.MAP", map);
  WriteFile(kDir + "/share/maps/CHROMA.MAP", "0 0 0\n");
  settings_.entries.mapFolders =
      SearchFolders(kDir + "/source", {kDir + "/share"});
  settings_.entries.rotateColors = true;
  settings_.entries.colors = "@CHROMA.MAP";
  AddFrame(ExampleFrame());
  ASSERT_TRUE(Write()) << MessageText();
  const std::vector<std::string> joined = Joined(EntryLines());
  ASSERT_GE(joined.size(), 7u);
  EXPECT_EQ(joined[5], "  colors=" + NumberedColours(256));
}

TEST_F(AnimationWriterFaultTest, WithoutRotationTheMapIsNotRead) {
  settings_.entries.colors = "@" + kDir + "/NOSUCH.MAP";
  EXPECT_TRUE(Write());
}

// A value the number forms cannot hold, or colours that break the colour
// format while they rotate, fail the save with a message that names the
// frame and the value, or the character and its place; the previous files
// stay and no temporary file is left.
TEST_F(AnimationWriterFaultTest, ValueBeyondTheNumberFormsFailsTheSave) {
  struct Case {
    const char* label;
    std::function<void(FrameNode&)> setUp;
    const char* message;
  };
  const Case cases[] = {
      {"corner not a number", [](FrameNode& f) { f.centreX = std::nan(""); },
       "<too large in> APR00002: corners=nan"},
      {"infinite bailout",
       [](FrameNode& f) {
         f.bailout = std::numeric_limits<double>::infinity();
       },
       "<too large in> APR00002: bailout=inf"},
      {"param not a number", [](FrameNode& f) { f.params[1] = std::nan(""); },
       "<too large in> APR00002: params=nan"},
      {"size 0 has no zoom", [](FrameNode& f) { f.size = 0.0; },
       "<too large in> APR00002: z=inf"},
      {"colours that break the format",
       [this](FrameNode&) {
         settings_.entries.rotateColors = true;
         settings_.entries.colors = "000zz!";
       },
       "<bad colour> '!' (place 6)"},
      {"colours cut short",
       [this](FrameNode&) {
         settings_.entries.rotateColors = true;
         settings_.entries.colors = "000<3>";
       },
       "<bad colour> (the end, place 7)"},
      {"colours with a control character",
       [this](FrameNode&) {
         settings_.entries.rotateColors = true;
         settings_.entries.colors = "00\t";
       },
       "<bad colour> code 9 (place 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    // The third frame fails, after two complete entries.
    FrameNode* third = list_.Head()->next->next;
    c.setUp(*third);
    EXPECT_FALSE(Write());
    ExpectOldFilesOnly();
    EXPECT_NE(MessageText().find(c.message), std::string::npos)
        << MessageText();
    EXPECT_EQ(MessageText().find(kSaveFailedText), std::string::npos);
  }
}

TEST_F(AnimationWriterFaultTest, SuccessReplacesBothFiles) {
  EXPECT_TRUE(Write());
  EXPECT_NE(ReadFile(parPath_), "old par");
  EXPECT_EQ(LinesOf(ReadFile(batPath_)).size(), 6u);
  EXPECT_EQ(DirectoryEntries(),
            (std::vector<std::string>{"ANIMATIO.PAR", "APROACH.BAT"}));
}

// ---- one entry in memory

// The entries of a saved file, each from its name line to its empty line.
std::vector<std::string> SavedEntries(const std::string& bytes) {
  std::vector<std::string> entries;
  std::size_t start = bytes.find("\r\n}\r\n\r\n");
  if (start == std::string::npos) return entries;
  start += 7;
  const std::string end = "\r\n  }\r\n\r\n";
  for (std::size_t stop; (stop = bytes.find(end, start)) != std::string::npos;
       start = stop + end.size()) {
    entries.push_back(bytes.substr(start, stop + end.size() - start));
  }
  return entries;
}

TEST_F(AnimationWriterTest, EntryInMemoryIsTheSavedEntry) {
  struct Case {
    const char* label;
    bool rotate;
    std::string colors;
    std::string addPar;
  };
  const Case cases[] = {
      {"colours named, no rotation", false, "@APROACH.MAP", "reset"},
      {"rotated colours broken over lines", true, NumberedColours(256), ""},
      {"long extra keys", true, "000<254>zzz",
       "reset float=y periodicity=0 inside=0 outside=atan logmap=yes "
       "decomp=256 biomorph=3 potential=255/820/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    settings_.entries.rotateColors = c.rotate;
    settings_.entries.colors = c.colors;
    settings_.entries.addPar = c.addPar;
    for (int i = 0; i < 12; ++i) {
      FrameNode f = KeyFrameAt(-0.5 + 0.01 * i, 0.1 * i, 1.0 / (i + 1));
      f.SetKeyFrame(i == 0 || i == 5);
      f.angle = 0.2 * i;
      f.colorRotation = 7.5 * i;
      f.bailout = i < 6 ? 4.0 : 16.0;
      f.params[i % kMaxParams] = 0.5 * i;
      AddFrame(f);
    }
    ASSERT_TRUE(Write());
    const std::vector<std::string> saved = SavedEntries(ReadFile(parPath_));
    ASSERT_EQ(saved.size(), list_.Size());
    // Asked for in a jumbled order, each frame still gets its own name,
    // fslk and palette.
    const std::size_t order[] = {7, 0, 11, 5, 6, 1, 10, 2, 9, 3, 8, 4};
    for (std::size_t index : order) {
      std::string text;
      EXPECT_EQ(FormatFrameEntry(list_.Head(), index, settings_.entries, text),
                FrameEntryStatus::kOk);
      EXPECT_EQ(text, saved[index]) << "frame " << index;
    }
  }
}

TEST_F(AnimationWriterTest, EntryInMemoryReportsWhatItCannotFormat) {
  struct Case {
    const char* label;
    std::function<void(FrameNode&)> spoilSecond;
    std::size_t index;
    FrameEntryStatus expected;
  };
  const Case cases[] = {
      {"past the last frame", [](FrameNode&) {}, 3,
       FrameEntryStatus::kNoSuchFrame},
      {"corner not a number", [](FrameNode& f) { f.centreX = std::nan(""); }, 1,
       FrameEntryStatus::kValueOutOfRange},
      {"bailout beyond its form",
       [](FrameNode& f) {
         f.bailout = std::numeric_limits<double>::infinity();
       },
       1, FrameEntryStatus::kValueOutOfRange},
      {"a spoilt frame does not spoil another",
       [](FrameNode& f) { f.centreX = std::nan(""); }, 2,
       FrameEntryStatus::kOk},
      {"rotation with a map that cannot be read",
       [this](FrameNode&) {
         settings_.entries.rotateColors = true;
         settings_.entries.colors = "@" + kDir + "/NOSUCH.MAP";
       },
       0, FrameEntryStatus::kColorMapUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    for (int i = 0; i < 3; ++i) AddFrame(ExampleFrame());
    c.spoilSecond(*list_.Head()->next);
    std::string text = "before";
    EXPECT_EQ(FormatFrameEntry(list_.Head(), c.index, settings_.entries, text),
              c.expected);
    if (c.expected == FrameEntryStatus::kOk) {
      EXPECT_EQ(text.substr(0, 10), "APR00002  ");
    } else {
      EXPECT_EQ(text, "before") << "a failure leaves the text";
    }
  }
  std::string text = "before";
  EXPECT_EQ(FormatFrameEntry(nullptr, 0, settings_.entries, text),
            FrameEntryStatus::kNoSuchFrame);
}

// ---- round trip through our own parser

TEST_F(AnimationWriterTest, EntriesReadBackWithTheirViews) {
  settings_.entries.rotateColors = true;
  settings_.entries.colors = "000<254>zzz";
  settings_.entries.addPar =
      "reset float=y periodicity=0 inside=0 outside=atan logmap=yes "
      "decomp=256 biomorph=3 potential=255/820/0";
  settings_.entries.firstWidth = 4.0;
  settings_.entries.firstHeight = 3.0;
  struct View {
    double x, y, size, angle, rotation;
    double params[kMaxParams];
  };
  const View views[] = {
      {-0.5, 0.0, 1.0, 0.0, 0.0, {0, 0, 0, 0}},
      {-0.743643887037, 0.131825904205, 1e-6, 0.3, 2.5, {0.25, 0, 0, 0}},
      {1234567.125, -7654321.5, 0.001, -2.0, -3.0, {0, 0, -1.5, 0}},
      {0.0, -1e-9, 0.5, 3.0, 100.0, {1e-7, 2, 3, 4}},
      {-2.0, 2.0, 1e-11, std::numbers::pi / 2, -1000.6, {0, 0, 0, 9999999}},
      {0.5, 0.5, 0.25, 1.0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, -0.125}},
      {0.5, 0.5, 0.25, 1.0, 0.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // Past the fixed forms: an ant's step count, corners beyond seven
      // digits, a zoom deeper than the comment's form.
      {0.5, 0.5, 0.25, 0.0, 0.0, {112112112, 1200000, 3, 1, 1, 0}},
      {-2.5e8, 12345678.125, 1e-19, 0.5, 0.0, {-3e20, 0, 0, 0}},
  };
  std::vector<FrameNode> nodes;
  for (const View& v : views) {
    FrameNode f = KeyFrameAt(v.x, v.y, v.size);
    f.angle = v.angle;
    f.colorRotation = v.rotation;
    // FRACTINT's iteration limits past 16 bits are written whole.
    f.maxIter = &v == &views[1]   ? 2147483647u
                : &v == &views[2] ? 65536u
                                  : 1000u;
    f.bailout = 16.0;
    for (int i = 0; i < kMaxParams; ++i) f.params[i] = v.params[i];
    f.SetKeyFrame(&v == &views[0]);
    AddFrame(f);
    nodes.push_back(f);
  }
  ASSERT_TRUE(Write());

  const std::string bytes = ReadFile(parPath_);
  const std::size_t headerEnd = bytes.find("\r\n}\r\n\r\n");
  ASSERT_NE(headerEnd, std::string::npos);
  const std::string entriesPath = kDir + "/ENTRIES.PAR";
  WriteFile(entriesPath, bytes.substr(headerEnd + 7));

  ParParser parser;
  ASSERT_TRUE(parser.Open(entriesPath));
  ParEntry entry;
  std::size_t index = 0;
  FrameName name = FirstFrameName("APR");
  ParStatus status;
  while ((status = parser.Read(entry)) == ParStatus::kEntry) {
    ASSERT_LT(index, nodes.size());
    SCOPED_TRACE("entry " + std::to_string(index));
    const FrameNode& f = nodes[index];
    const Corners c = CornersOf(f, settings_.entries.firstWidth,
                                settings_.entries.firstHeight);
    EXPECT_EQ(entry.name.Str(), name.Str());
    EXPECT_TRUE(entry.hasThirdCorner);
    EXPECT_NEAR(entry.xMin, c.xTL, 1e-12);
    EXPECT_NEAR(entry.xMax, c.xBR, 1e-12);
    EXPECT_NEAR(entry.yMin, c.yBR, 1e-12);
    EXPECT_NEAR(entry.yMax, c.yTL, 1e-12);
    EXPECT_NEAR(entry.x3rd, c.xBL, 1e-12);
    EXPECT_NEAR(entry.y3rd, c.yBL, 1e-12);
    EXPECT_EQ(entry.maxIter, f.maxIter);
    EXPECT_EQ(entry.bailout, 16.0);
    for (int i = 0; i < kMaxParams; ++i) {
      EXPECT_NEAR(entry.params[i], f.params[i], 1e-12) << "params " << i;
    }
    EXPECT_EQ(entry.type.Str(), "mandel");
    EXPECT_EQ(entry.colors.Str(),
              Rotated("000<254>zzz", static_cast<long long>(
                                         std::floor(f.colorRotation + 0.5))));
    EXPECT_EQ(entry.otherKeys.Str(), settings_.entries.addPar + " ");
    NextFrameName(name);
    ++index;
  }
  EXPECT_EQ(status, ParStatus::kEnd);
  EXPECT_EQ(index, nodes.size());
}

}  // namespace
}  // namespace zr
