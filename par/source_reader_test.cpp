#include "par/source_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "core/records.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "par/par_text.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {
namespace {

constexpr const char* kLanguageFile = "source_reader_test.lng";
constexpr const char* kSourceFile = "source_reader_test.par";
constexpr const char* kReading = "Reading keys";
constexpr const char* kRead = "<done>";
constexpr const char* kNotFound = "Missing: ";
constexpr const char* kNoWidth = "First view without width";
constexpr double kTolerance = 1e-12;

std::string Number(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", x);
  return buffer;
}

// An entry whose view has its bottom-left corner at the origin, its bottom
// edge of the given length at the given angle, and a square shape.
std::string RotatedEntry(const std::string& name, double width, double angle) {
  const double c = std::cos(angle) * width;
  const double s = std::sin(angle) * width;
  // top-left = (-s, c), bottom-right = (c, s), bottom-left = (0, 0)
  return name + " { corners=" + Number(-s) + "/" + Number(c) + "/" + Number(s) +
         "/" + Number(c) + "/0/0 }\r\n";
}

std::vector<const FrameNode*> NodesOf(const KeyFrames& keys) {
  std::vector<const FrameNode*> nodes;
  for (const FrameNode* n = keys.frames.Head(); n != nullptr; n = n->next) {
    nodes.push_back(n);
  }
  return nodes;
}

class SourceReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile,
              std::string("READING_PARA \"") + kReading + "\"\r\nPARA_READ \"" +
                  kRead + "\"\r\nPARA_NOT_FOUND \"" + kNotFound +
                  "\"\r\nFIRST_WIDTH_0 \"" + kNoWidth + "\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    SetAllocationLimit(-1);
    liveBefore_ = LiveNodeCount();
  }

  void TearDown() override {
    SetAllocationLimit(-1);
    std::remove(kSourceFile);
    EXPECT_EQ(LiveNodeCount(), liveBefore_) << "nodes leaked";
  }

  // Reads the file with this content; what the reader said is in report_.
  KeyFrameRead Read(const std::string& content) {
    WriteFile(kSourceFile, content);
    report_ = RecordingReport();
    return ReadKeyFrames(kSourceFile, report_);
  }
  // A file that must be read whole.
  KeyFrames ReadWhole(const std::string& content) {
    KeyFrameRead read = Read(content);
    EXPECT_EQ(read.status, SourceRead::kRead);
    EXPECT_FALSE(read.failure.Failed());
    return std::move(read.keys);
  }

  RecordingReport report_;
  long liveBefore_ = 0;
};

struct ExpectedNode {
  double centreX, centreY, size, angle;
};

TEST_F(SourceReaderTest, ViewsBecomeKeyFrames) {
  struct Case {
    const char* name;
    std::string file;
    double firstWidth, firstHeight;
    std::vector<ExpectedNode> nodes;
  };
  const Case cases[] = {
      {"one upright entry",
       "a { corners=-2/2/-1.5/1.5 }\r\n",
       4.0,
       3.0,
       {{0.0, 0.0, 1.0, 0.0}}},
      {"second entry of half the width",
       "a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-0.75/0.75 }\r\n",
       4.0,
       3.0,
       {{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.5, 0.0}}},
      {"off-centre views",
       "a { corners=0/2/1/3 }\r\nb { corners=-3/-1/-4/-3 }\r\n",
       2.0,
       2.0,
       {{1.0, 2.0, 1.0, 0.0}, {-2.0, -3.5, 1.0, 0.0}}},
      {"no corners gives the default view",
       "a { maxiter=100 }\r\n",
       4.0,
       3.0,
       {{-0.5, 0.0, 1.0, 0.0}}},
      {"angles just either side of zero",
       RotatedEntry("a", 2.0, 0.1) + RotatedEntry("b", 1.0, kTwoPi - 0.1),
       2.0,
       2.0,
       {{(-std::sin(0.1) * 2 + std::cos(0.1) * 2) / 2,
         (std::sin(0.1) * 2 + std::cos(0.1) * 2) / 2, 1.0, 0.1},
        {(std::sin(0.1) + std::cos(0.1)) / 2,
         (-std::sin(0.1) + std::cos(0.1)) / 2, 0.5, -0.1}}},
      {"a full turn in three steps keeps counting",
       RotatedEntry("a", 1.0, 0.0) + RotatedEntry("b", 1.0, 2.5) +
           RotatedEntry("c", 1.0, 5.0) + RotatedEntry("d", 1.0, 1.2),
       1.0,
       1.0,
       {{0.5, 0.5, 1.0, 0.0},
        {(-std::sin(2.5) + std::cos(2.5)) / 2,
         (std::sin(2.5) + std::cos(2.5)) / 2, 1.0, 2.5},
        {(-std::sin(5.0) + std::cos(5.0)) / 2,
         (std::sin(5.0) + std::cos(5.0)) / 2, 1.0, 5.0},
        {(-std::sin(1.2) + std::cos(1.2)) / 2,
         (std::sin(1.2) + std::cos(1.2)) / 2, 1.0, 1.2 + kTwoPi}}},
      {"a first view beyond half a turn ends near zero",
       RotatedEntry("a", 1.0, 4.0),
       1.0,
       1.0,
       {{(-std::sin(4.0) + std::cos(4.0)) / 2,
         (std::sin(4.0) + std::cos(4.0)) / 2, 1.0, 4.0 - kTwoPi}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFrames keys = ReadWhole(c.file);
    EXPECT_NEAR(keys.firstWidth, c.firstWidth, kTolerance);
    EXPECT_NEAR(keys.firstHeight, c.firstHeight, kTolerance);
    std::vector<const FrameNode*> nodes = NodesOf(keys);
    ASSERT_EQ(nodes.size(), c.nodes.size());
    EXPECT_EQ(keys.frames.Size(), c.nodes.size());
    EXPECT_EQ(nodes[0]->size, 1.0) << "the first size is exact";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      SCOPED_TRACE("node " + std::to_string(i));
      EXPECT_NEAR(nodes[i]->centreX, c.nodes[i].centreX, kTolerance);
      EXPECT_NEAR(nodes[i]->centreY, c.nodes[i].centreY, kTolerance);
      EXPECT_NEAR(nodes[i]->size, c.nodes[i].size, kTolerance);
      EXPECT_NEAR(nodes[i]->angle, c.nodes[i].angle, kTolerance);
    }
  }
}

// A view whose x runs from right to left is FRACTINT's mirrored view: the
// key frame keeps the unflipped view and the mark, and its corners are the
// entry's own again (FRACTINT's corners of the negative width factor, which
// flips x only). A view flipped top for bottom is the mirror turned half
// round.
TEST_F(SourceReaderTest, MirroredViewsKeepTheirFlip) {
  struct Case {
    const char* name;
    const char* view;
    bool mirrored;
    double angle;
  };
  const Case cases[] = {
      {"upright", "center-mag=-2.00627/1.71859/0.6666667/1", false, 0.0},
      {"negative width factor", "center-mag=-2.00627/1.71859/0.6666667/-1",
       true, 0.0},
      {"xMax below xMin", "corners=2/-2/-1.5/1.5", true, 0.0},
      {"yMax below yMin", "corners=-2/2/1.5/-1.5", true, kPi},
      {"rotated, negative width factor", "center-mag=0.3/-0.2/2/-1.5/30/0",
       true, -30.0 * kPi / 180.0},
      {"rotated and skewed, negative width factor",
       "center-mag=0.3/-0.2/2/-1.5/30/10", true, -30.0 * kPi / 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("a { ") + c.view + " }\r\n";
    const KeyFrames keys = ReadWhole(file);
    std::vector<ParEntry> entries;
    ASSERT_TRUE(ReadParText(file, entries));
    const ParEntry& e = entries[0];
    const std::vector<const FrameNode*> nodes = NodesOf(keys);
    ASSERT_EQ(nodes.size(), 1u);
    const FrameNode& node = *nodes[0];
    EXPECT_EQ(node.IsMirrored(), c.mirrored);
    EXPECT_NEAR(node.angle, c.angle, kTolerance);
    EXPECT_NEAR(node.centreX, (e.xMin + e.xMax) / 2, kTolerance);
    EXPECT_NEAR(node.centreY, (e.yMin + e.yMax) / 2, kTolerance);
    if (std::string(c.name).find("skewed") != std::string::npos) continue;
    const Corners got = CornersOf(node, keys.firstWidth, keys.firstHeight);
    const double x3rd = e.hasThirdCorner ? e.x3rd : e.xMin;
    const double y3rd = e.hasThirdCorner ? e.y3rd : e.yMin;
    EXPECT_NEAR(got.xTL, e.xMin, kTolerance);
    EXPECT_NEAR(got.yTL, e.yMax, kTolerance);
    EXPECT_NEAR(got.xBR, e.xMax, kTolerance);
    EXPECT_NEAR(got.yBR, e.yMin, kTolerance);
    EXPECT_NEAR(got.xBL, x3rd, kTolerance);
    EXPECT_NEAR(got.yBL, y3rd, kTolerance);
  }
}

TEST_F(SourceReaderTest, EntryValuesTravelWithTheNode) {
  const KeyFrames keys = ReadWhole(
      "first { type=julia maxiter=300 bailout=16 params=0.25/-0.5/1/2\r\n"
      "  float=y ; #ZR S(4) V(20) R(3)\r\n"
      "  }\r\n"
      "second { corners=-1/1/-1/1 }\r\n");
  std::vector<const FrameNode*> nodes = NodesOf(keys);
  ASSERT_EQ(nodes.size(), 2u);
  const FrameNode& a = *nodes[0];
  EXPECT_EQ(a.maxIter, 300);
  EXPECT_EQ(a.bailout, 16.0);
  EXPECT_EQ(a.params[0], 0.25);
  EXPECT_EQ(a.params[1], -0.5);
  EXPECT_EQ(a.params[2], 1.0);
  EXPECT_EQ(a.params[3], 2.0);
  EXPECT_EQ(a.holdFrames, 4);
  EXPECT_EQ(a.velocity, 20.0);
  EXPECT_EQ(a.colorRotation, 3.0);
  const FrameNode& b = *nodes[1];
  EXPECT_EQ(b.maxIter, 150);
  EXPECT_EQ(b.holdFrames, -1);
  EXPECT_EQ(b.velocity, -1.0);
  EXPECT_EQ(b.colorRotation, 0.0);
  EXPECT_NEAR(b.size, 0.5, kTolerance);
  // The first entry is kept whole.
  EXPECT_EQ(keys.firstEntry.name, "first");
  EXPECT_EQ(keys.firstEntry.type, "julia");
  EXPECT_EQ(keys.firstEntry.otherKeys, "float=y ");
  EXPECT_EQ(keys.firstEntry.velocity, 20.0);
}

TEST_F(SourceReaderTest, ColourRotationIsNoted) {
  struct Case {
    const char* name;
    std::string file;
    bool rotates;
  };
  const Case cases[] = {
      {"R(3) in a later entry", "a { maxiter=10 }\r\nb { ; #ZR R(3)\r\n }\r\n",
       true},
      {"R(0) only", "a { ; #ZR R(0)\r\n }\r\n", false},
      {"no directive", "a { maxiter=10 }\r\n", false},
      {"a negative rotation", "a { ; #ZR R(-2.5)\r\n }\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadWhole(c.file).rotatesColors, c.rotates);
  }
}

TEST_F(SourceReaderTest, NamesAreListedThenTheReadingIsReported) {
  const KeyFrames keys = ReadWhole(
      "a { corners=-2/2/-1.5/1.5 }\r\n"
      "b { corners=-1/1/-1/1 }\r\n"
      "c { corners=-0.5/0.5/-0.5/0.5 }\r\n"
      "Mandelbrot_Spiral_Deep_Zoom_Number_Five { corners=-1/1/-1/1 }\r\n");
  // A name longer than the record holds is listed as far as it holds it.
  EXPECT_EQ(report_.Text(), std::string("\n") + kReading +
                                "\na, b, c, Mandelbrot_Spiral_Deep_Zoom_Num, " +
                                kRead + "\n");
  EXPECT_EQ(keys.frames.Size(), 4u);
  EXPECT_EQ(LiveNodeCount(), liveBefore_ + 4) << "only the key frames live";
}

// Each entry leaves its name, FRACTINT's magnification of its own view
// (2 / the length of its left edge, also where it is not the first view's
// shape) and its own colours beside the key frames.
TEST_F(SourceReaderTest, EachEntryKeepsItsNameMagnificationAndColours) {
  const KeyFrames keys = ReadWhole(
      "Whole { corners=-2/2/-1.5/1.5 colors=@A.MAP }\r\n"
      "Tall { corners=-1/1/-2/2 }\r\n"
      "Deep { center-mag=-0.75/0.1/40/1/60 colors=000fff }\r\n");
  ASSERT_EQ(keys.entries.size(), 3u);
  const struct {
    const char* name;
    double magnification;
    const char* colors;
  } expected[] = {{"Whole", 2.0 / 3.0, "@A.MAP"},
                  {"Tall", 0.5, ""},
                  {"Deep", 40.0, "000fff"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(keys.entries[i].name.View(), expected[i].name);
    EXPECT_NEAR(keys.entries[i].magnification, expected[i].magnification,
                1e-9 * expected[i].magnification);
    EXPECT_EQ(keys.entries[i].colors, expected[i].colors);
  }
}

TEST_F(SourceReaderTest, MissingFileIsSaidAndGivesNoKeyFrames) {
  report_ = RecordingReport();
  const KeyFrameRead read =
      ReadKeyFrames("source_reader_test_missing.par", report_);
  EXPECT_EQ(read.status, SourceRead::kMissing);
  EXPECT_EQ(report_.Text(),
            std::string("\n") + kNotFound + "source_reader_test_missing.par\n");
  EXPECT_TRUE(read.keys.frames.Empty());
  EXPECT_FALSE(read.failure.Failed());
}

TEST_F(SourceReaderTest, FirstViewWithoutWidthIsRefused) {
  struct Case {
    const char* name;
    std::string file;
    std::string names;  // as listed before the refusal
  };
  const Case cases[] = {
      {"upright, xMax equal to xMin",
       "a { corners=1/1/-1/1 }\r\nb { corners=-1/1/-1/1 }\r\n", "a, "},
      {"third corner on the bottom-right corner",
       "a { corners=-1/1/-1/1/1/-1 }\r\n", "a, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFrameRead read = Read(c.file);
    EXPECT_EQ(read.status, SourceRead::kRefused);
    EXPECT_EQ(report_.Text(), std::string("\n") + kReading + "\n" + c.names +
                                  "\n" + kNoWidth + "\n");
    EXPECT_TRUE(read.keys.frames.Empty());
    EXPECT_FALSE(read.failure.Failed()) << "the report says why";
    EXPECT_EQ(LiveNodeCount(), liveBefore_) << "no node of the read lives";
  }
}

TEST_F(SourceReaderTest, NodeThatCannotBeHadRefusesTheRead) {
  const std::string file =
      "a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-1/1 }\r\n"
      "c { corners=-0.5/0.5/-0.5/0.5 }\r\n";
  struct Case {
    long allocations;
    std::string names;
  };
  const Case cases[] = {{0, "a, "}, {1, "a, b, "}, {2, "a, b, c, "}};
  for (const Case& c : cases) {
    SCOPED_TRACE("allocations " + std::to_string(c.allocations));
    SetAllocationLimit(c.allocations);
    const KeyFrameRead read = Read(file);
    SetAllocationLimit(-1);
    EXPECT_EQ(read.status, SourceRead::kRefused);
    EXPECT_EQ(read.failure.lead, kHeapOverflow);
    EXPECT_TRUE(read.failure.key.empty());
    EXPECT_TRUE(read.keys.frames.Empty());
    EXPECT_EQ(LiveNodeCount(), liveBefore_) << "no node of the read lives";
    EXPECT_EQ(report_.Text(),
              std::string("\n") + kReading + "\n" + c.names + "\n");
  }
}

// The file a FRACTINT port saved: every entry becomes a key frame, in file
// order, whose view has FRACTINT's own corners. A skewed view is taken as
// the rectangle with its centre, bottom edge (width and angle) and left
// edge length, so for it those are compared.
TEST_F(SourceReaderTest, SavedEntriesBecomeKeyFramesWithFractintsCorners) {
  const KeyFrames keys =
      ReadWhole(ReadFile(ZR_SOURCE_DIR "/par/testdata/SAVED.PAR"));
  const double firstWidth = keys.firstWidth;
  const double firstHeight = keys.firstHeight;
  const std::map<std::string, std::vector<double>> corners = FractintCorners();
  const std::vector<std::string> order = {"Whole",  "Valley", "Tilted",
                                          "Skewed", "Dragon", "Spiral",
                                          "Icons",  "Lambda"};
  const std::vector<const FrameNode*> nodes = NodesOf(keys);
  ASSERT_EQ(nodes.size(), order.size());
  // Sizes are relative to the first view, so its width and height come
  // from the first entry, Whole.
  const std::vector<double>& whole = corners.at("Whole");
  EXPECT_NEAR(firstWidth, whole[1] - whole[0], 1e-15 * 4);
  EXPECT_NEAR(firstHeight, whole[3] - whole[2], 1e-15 * 4);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const std::vector<double>& w = corners.at(order[i]);
    // Corners of the bottom edge and the left edge, as FRACTINT has them.
    const double bottomX = w[1] - w[4], bottomY = w[2] - w[5];
    const double leftX = w[0] - w[4], leftY = w[3] - w[5];
    const double width = std::hypot(bottomX, bottomY);
    const double size = std::max(width, std::hypot(leftX, leftY));
    const double tolerance = 1e-15 * size;
    const FrameNode& node = *nodes[i];
    EXPECT_NEAR(node.centreX, (w[0] + w[1]) / 2, tolerance);
    EXPECT_NEAR(node.centreY, (w[2] + w[3]) / 2, tolerance);
    EXPECT_NEAR(node.size * firstWidth, width, tolerance);
    EXPECT_NEAR(
        std::remainder(node.angle - std::atan2(bottomY, bottomX), kTwoPi), 0.0,
        1e-15);
    if (order[i] == "Skewed") continue;
    const Corners c = CornersOf(node, firstWidth, firstHeight);
    const double got[6] = {c.xTL, c.xBR, c.yBR, c.yTL, c.xBL, c.yBL};
    for (int k = 0; k < 6; ++k) {
      // Through centre, size and angle a corner may land a step or two of
      // a double away where that step is more than 1e-15 of the view.
      const double step =
          std::nextafter(std::abs(w[k]), 1e300) - std::abs(w[k]);
      EXPECT_NEAR(got[k], w[k], std::max(tolerance, 2 * step))
          << "corner value " << k + 1;
    }
  }
  EXPECT_EQ(nodes[6]->params[5], 5.0) << "Icons keeps its sixth params value";
}

// Deep views FRACTINT saved with corners= (its makepar of a view read as
// corners=, deep/testdata/DEEPCORNERS.PAR, colours left out) and the same
// views it saved with center-mag=: each corners entry becomes the key frame
// of its center-mag entry, to the digits FRACTINT wrote (its 33 digits are
// about 1e-6 of these views' widths). A deep view whose corners run from
// right to left keeps its flip, its position and its size.
TEST_F(SourceReaderTest, DeepCornersBecomeTheKeyFramesOfTheirCentreMag) {
  const std::string x0 = "-0.774672446935673808046117176665558";
  const std::string x1 = "-0.774672446935673808046117176398891";
  const std::string flipped = "Flipped { type=mandel corners=" + x1 + "/" + x0 +
                              "/0.13742929234091689059154346399787/"
                              "0.13742929234091689059154346419787 }\n";
  const KeyFrames keys = ReadWhole(
      ReadFile(ZR_SOURCE_DIR "/deep/testdata/DEEPCORNERS.PAR") + flipped);
  const std::vector<const FrameNode*> nodes = NodesOf(keys);
  ASSERT_EQ(nodes.size(), 5u);
  struct Pair {
    std::size_t corners, centre;
    bool mirrored;
  };
  for (const Pair p :
       {Pair{0, 2, false}, Pair{1, 3, false}, Pair{4, 0, true}}) {
    const FrameNode& a = *nodes[p.corners];
    const FrameNode& b = *nodes[p.centre];
    SCOPED_TRACE(std::string(keys.entries[p.corners].name.View()));
    ASSERT_TRUE(a.deep != nullptr);
    ASSERT_TRUE(b.deep != nullptr);
    const DeepPosition pa = PositionOf(a, 400);
    const DeepPosition pb = PositionOf(b, 400);
    // In pixels of a 1920-wide picture.
    EXPECT_LT(std::fabs(Ratio(pa.centreX - pb.centreX, pb.size)) * 1920.0L /
                  keys.firstWidth,
              0.01L);
    EXPECT_LT(std::fabs(Ratio(pa.centreY - pb.centreY, pb.size)) * 1920.0L /
                  keys.firstWidth,
              0.01L);
    EXPECT_NEAR(static_cast<double>(Ratio(pa.size, pb.size)), 1.0, 1e-5);
    EXPECT_NEAR(keys.entries[p.corners].magnification /
                    keys.entries[p.centre].magnification,
                1.0, 1e-5);
    EXPECT_NEAR(std::remainder(a.angle - b.angle, kTwoPi), 0.0, 1e-5);
    EXPECT_EQ(a.IsMirrored(), p.mirrored);
    EXPECT_FALSE(b.IsMirrored());
  }
  EXPECT_NEAR(keys.entries[0].magnification, 1e28, 1e23);
  // FRACTINT's rotation of 30 degrees turns the bottom edge clockwise.
  EXPECT_NEAR(std::remainder(nodes[1]->angle + kPi / 6.0, kTwoPi), 0.0, 1e-5);
}

// One entry more than a 16-bit counter can count is refused like exhausted
// memory instead of wrapping the count.
TEST_F(SourceReaderTest, FileBeyondTheNodeLimitIsRefused) {
  std::string file;
  file.reserve(1300000);
  for (unsigned i = 0; i <= kMaxListNodes; ++i) {
    file.append("e").append(std::to_string(i)).append(" { }\r\n");
  }
  const KeyFrameRead read = Read(file);
  EXPECT_EQ(read.status, SourceRead::kRefused);
  EXPECT_EQ(read.failure.lead, kHeapOverflow);
  EXPECT_TRUE(read.keys.frames.Empty());
  EXPECT_EQ(LiveNodeCount(), liveBefore_);
}

TEST_F(SourceReaderTest, FileAtTheNodeLimitIsRead) {
  std::string file;
  file.reserve(1300000);
  for (unsigned i = 0; i < kMaxListNodes; ++i) {
    file.append("e").append(std::to_string(i)).append(" { }\r\n");
  }
  const KeyFrames keys = ReadWhole(file);
  EXPECT_EQ(keys.frames.Size(), kMaxListNodes);
  EXPECT_EQ(NodesOf(keys).size(), kMaxListNodes);
}

}  // namespace
}  // namespace zr
