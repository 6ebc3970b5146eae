#include "par/source_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "core/records.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/program_state.h"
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
  return name + " { corners=" + Number(-s) + "/" + Number(c) + "/" +
         Number(s) + "/" + Number(c) + "/0/0 }\r\n";
}

std::vector<const FrameNode*> KeyFrameNodes() {
  std::vector<const FrameNode*> nodes;
  for (const FrameNode* n = keyFrames; n != nullptr; n = n->next) {
    nodes.push_back(n);
  }
  return nodes;
}

unsigned ListLength(const FrameNode* head) {
  unsigned n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

void BuildList(FrameNode*& head, int count) {
  FreeList(head);
  FrameNode* last = nullptr;
  for (int i = 0; i < count; ++i) {
    AppendNode(last);
    if (head == nullptr) head = last;
  }
}

class SourceReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("READING_PARA \"") + kReading +
                                 "\"\r\nPARA_READ \"" + kRead +
                                 "\"\r\nPARA_NOT_FOUND \"" + kNotFound +
                                 "\"\r\nFIRST_WIDTH_0 \"" + kNoWidth +
                                 "\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    ResetProgramState();
    Settings.ParFilename = kSourceFile;
    liveBefore_ = LiveNodeCount();
    OpenWindow();
  }

  void TearDown() override {
    ResetProgramState();
    std::remove(kSourceFile);
  }

  static void OpenWindow() {
    InitScreen();
    OpenMessageWindow(0, 15, 79, 23);
  }

  // A file that must be read whole.
  static void ReadFrom(const std::string& content) {
    WriteFile(kSourceFile, content);
    EXPECT_EQ(ReadSourcePar(), SourceRead::kRead);
  }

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
      {"one upright entry", "a { corners=-2/2/-1.5/1.5 }\r\n", 4.0, 3.0,
       {{0.0, 0.0, 1.0, 0.0}}},
      {"second entry of half the width",
       "a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-0.75/0.75 }\r\n",
       4.0, 3.0, {{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.5, 0.0}}},
      {"off-centre views",
       "a { corners=0/2/1/3 }\r\nb { corners=-3/-1/-4/-3 }\r\n", 2.0, 2.0,
       {{1.0, 2.0, 1.0, 0.0}, {-2.0, -3.5, 1.0, 0.0}}},
      {"no corners gives the default view", "a { maxiter=100 }\r\n", 4.0, 3.0,
       {{-0.5, 0.0, 1.0, 0.0}}},
      {"xMax below xMin is turned half round",
       "a { corners=2/-2/-1.5/1.5 }\r\n", 4.0, 3.0, {{0.0, 0.0, 1.0, kPi}}},
      {"angles just either side of zero",
       RotatedEntry("a", 2.0, 0.1) + RotatedEntry("b", 1.0, kTwoPi - 0.1),
       2.0, 2.0,
       {{(-std::sin(0.1) * 2 + std::cos(0.1) * 2) / 2,
         (std::sin(0.1) * 2 + std::cos(0.1) * 2) / 2, 1.0, 0.1},
        {(std::sin(0.1) + std::cos(0.1)) / 2,
         (-std::sin(0.1) + std::cos(0.1)) / 2, 0.5, -0.1}}},
      {"a full turn in three steps keeps counting",
       RotatedEntry("a", 1.0, 0.0) + RotatedEntry("b", 1.0, 2.5) +
           RotatedEntry("c", 1.0, 5.0) + RotatedEntry("d", 1.0, 1.2),
       1.0, 1.0,
       {{0.5, 0.5, 1.0, 0.0},
        {(-std::sin(2.5) + std::cos(2.5)) / 2,
         (std::sin(2.5) + std::cos(2.5)) / 2, 1.0, 2.5},
        {(-std::sin(5.0) + std::cos(5.0)) / 2,
         (std::sin(5.0) + std::cos(5.0)) / 2, 1.0, 5.0},
        {(-std::sin(1.2) + std::cos(1.2)) / 2,
         (std::sin(1.2) + std::cos(1.2)) / 2, 1.0, 1.2 + kTwoPi}}},
      {"a first view beyond half a turn ends near zero",
       RotatedEntry("a", 1.0, 4.0), 1.0, 1.0,
       {{(-std::sin(4.0) + std::cos(4.0)) / 2,
         (std::sin(4.0) + std::cos(4.0)) / 2, 1.0, 4.0 - kTwoPi}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFrom(c.file);
    EXPECT_FALSE(ErrorFlag);
    EXPECT_NEAR(firstWidth, c.firstWidth, kTolerance);
    EXPECT_NEAR(firstHeight, c.firstHeight, kTolerance);
    std::vector<const FrameNode*> nodes = KeyFrameNodes();
    ASSERT_EQ(nodes.size(), c.nodes.size());
    EXPECT_EQ(keyFrameCount, c.nodes.size());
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

TEST_F(SourceReaderTest, EntryValuesTravelWithTheNode) {
  ReadFrom(
      "first { type=julia maxiter=300 bailout=16 params=0.25/-0.5/1/2\r\n"
      "  float=y ; #ZR S(4) V(20) R(3)\r\n"
      "  }\r\n"
      "second { corners=-1/1/-1/1 }\r\n");
  std::vector<const FrameNode*> nodes = KeyFrameNodes();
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
  EXPECT_EQ(firstEntry.name, "first");
  EXPECT_EQ(firstEntry.type, "julia");
  EXPECT_EQ(firstEntry.otherKeys, "float=y ");
  EXPECT_EQ(firstEntry.velocity, 20.0);
}

TEST_F(SourceReaderTest, ColourRotationIsNoted) {
  struct Case {
    const char* name;
    std::string file;
    bool usedBefore;
    bool usedAfter;
  };
  const Case cases[] = {
      {"R(3) in a later entry",
       "a { maxiter=10 }\r\nb { ; #ZR R(3)\r\n }\r\n", false, true},
      {"R(0) only", "a { ; #ZR R(0)\r\n }\r\n", false, false},
      {"no directive", "a { maxiter=10 }\r\n", false, false},
      {"a negative rotation", "a { ; #ZR R(-2.5)\r\n }\r\n", false, true},
      {"an earlier rotation is not forgotten", "a { ; #ZR R(0)\r\n }\r\n",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    colorRotationUsed = c.usedBefore;
    ReadFrom(c.file);
    EXPECT_EQ(colorRotationUsed, c.usedAfter);
  }
}

TEST_F(SourceReaderTest, NamesAreListedThenTheReadingIsReported) {
  BuildList(frames, 3);
  framesAdded = 2;
  BuildList(smoothedFrames, 2);
  smoothedCount = 2;
  ReadFrom(
      "a { corners=-2/2/-1.5/1.5 }\r\n"
      "b { corners=-1/1/-1/1 }\r\n"
      "c { corners=-0.5/0.5/-0.5/0.5 }\r\n");
  EXPECT_EQ(WindowLines(),
            std::string("\n") + kReading + "\na, b, c, " + kRead);
  EXPECT_EQ(CellAt(1, 18).attr, 0x70) << "black on light grey";
  EXPECT_EQ(keyFrameCount, 3);
  EXPECT_EQ(frames, nullptr);
  EXPECT_EQ(smoothedFrames, nullptr);
  EXPECT_EQ(framesAdded, 0);
  EXPECT_EQ(smoothedCount, 0);
  EXPECT_EQ(LiveNodeCount(), liveBefore_ + 3) << "only the key frames live";
}

TEST_F(SourceReaderTest, MissingFileKeepsTheEarlierKeyFrames) {
  ReadFrom("a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-1/1 }\r\n");
  ASSERT_EQ(keyFrameCount, 2);
  const FrameNode* head = keyFrames;
  BuildList(frames, 2);
  framesAdded = 1;
  OpenWindow();
  Settings.ParFilename = "source_reader_test_missing.par";
  EXPECT_EQ(ReadSourcePar(), SourceRead::kMissing);
  EXPECT_EQ(WindowLines(), std::string("\n") + kNotFound +
                              "source_reader_test_missing.par");
  EXPECT_EQ(keyFrameCount, 2);
  EXPECT_EQ(keyFrames, head);
  EXPECT_EQ(KeyFrameNodes().size(), 2u);
  EXPECT_EQ(firstEntry.name, "a");
  EXPECT_EQ(firstWidth, 4.0);
  EXPECT_EQ(ListLength(frames), 2u) << "the frame list stays too";
  EXPECT_EQ(framesAdded, 1);
}

// What a refused read must leave: the key frames, frame lists and first
// view of the file read before, untouched.
void ExpectEarlierState(const FrameNode* head, long liveNodes) {
  EXPECT_EQ(keyFrameCount, 1);
  EXPECT_EQ(keyFrames, head);
  EXPECT_EQ(firstEntry.name, "old");
  EXPECT_EQ(firstWidth, 4.0);
  EXPECT_EQ(firstHeight, 3.0);
  EXPECT_EQ(ListLength(frames), 3u);
  EXPECT_EQ(framesAdded, 2);
  EXPECT_EQ(ListLength(smoothedFrames), 2u);
  EXPECT_EQ(smoothedCount, 2);
  EXPECT_EQ(LiveNodeCount(), liveNodes) << "no node of the refused read lives";
}

TEST_F(SourceReaderTest, FirstViewWithoutWidthKeepsTheEarlierState) {
  struct Case {
    const char* name;
    std::string file;
    std::string names;  // as listed before the refusal, trailing blank cut
  };
  const Case cases[] = {
      {"upright, xMax equal to xMin",
       "a { corners=1/1/-1/1 }\r\nb { corners=-1/1/-1/1 }\r\n", "a,"},
      {"third corner on the bottom-right corner",
       "a { corners=-1/1/-1/1/1/-1 }\r\n", "a,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFrom("old { corners=-2/2/-1.5/1.5 }\r\n");
    ASSERT_EQ(keyFrameCount, 1);
    const FrameNode* head = keyFrames;
    BuildList(frames, 3);
    framesAdded = 2;
    BuildList(smoothedFrames, 2);
    smoothedCount = 2;
    const long live = LiveNodeCount();
    OpenWindow();
    WriteFile(kSourceFile, c.file);
    EXPECT_EQ(ReadSourcePar(), SourceRead::kRefused);
    EXPECT_EQ(WindowLines(), std::string("\n") + kReading + "\n" + c.names +
                                "\n" + kNoWidth);
    ExpectEarlierState(head, live);
    EXPECT_FALSE(ErrorFlag);
  }
}

TEST_F(SourceReaderTest, NodeThatCannotBeHadKeepsTheEarlierState) {
  const std::string file =
      "a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-1/1 }\r\n"
      "c { corners=-0.5/0.5/-0.5/0.5 }\r\n";
  struct Case {
    long allocations;
    std::string names;  // trailing blank cut
  };
  const Case cases[] = {{0, "a,"}, {1, "a, b,"}, {2, "a, b, c,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("allocations " + std::to_string(c.allocations));
    ReadFrom("old { corners=-2/2/-1.5/1.5 }\r\n");
    ASSERT_EQ(keyFrameCount, 1);
    const FrameNode* head = keyFrames;
    BuildList(frames, 3);
    framesAdded = 2;
    BuildList(smoothedFrames, 2);
    smoothedCount = 2;
    const long live = LiveNodeCount();
    OpenWindow();
    SetAllocationLimit(c.allocations);
    WriteFile(kSourceFile, file);
    EXPECT_EQ(ReadSourcePar(), SourceRead::kRefused);
    SetAllocationLimit(-1);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ErrorText, kHeapOverflow);
    ExpectEarlierState(head, live);
    EXPECT_EQ(WindowLines(), std::string("\n") + kReading + "\n" + c.names);
    ClearError();
  }
}

// The file a FRACTINT port saved: every entry becomes a key frame, in file
// order, whose view has FRACTINT's own corners. A skewed view is taken as
// the rectangle with its centre, bottom edge (width and angle) and left
// edge length, so for it those are compared.
TEST_F(SourceReaderTest, SavedEntriesBecomeKeyFramesWithFractintsCorners) {
  ReadFrom(ReadFile(ZR_SOURCE_DIR "/par/testdata/SAVED.PAR"));
  const std::map<std::string, std::vector<double>> corners = FractintCorners();
  const std::vector<std::string> order = {"Whole",  "Valley", "Tilted",
                                          "Skewed", "Dragon", "Spiral",
                                          "Icons",  "Lambda"};
  const std::vector<const FrameNode*> nodes = KeyFrameNodes();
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
    EXPECT_NEAR(std::remainder(node.angle - std::atan2(bottomY, bottomX), kTwoPi),
                0.0, 1e-15);
    if (order[i] == "Skewed") continue;
    const Corners c = CornersOf(node, firstWidth, firstHeight);
    const double got[6] = {c.xTL, c.xBR, c.yBR, c.yTL, c.xBL, c.yBL};
    for (int k = 0; k < 6; ++k) {
      // Through centre, size and angle a corner may land a step or two of
      // a double away where that step is more than 1e-15 of the view.
      const double step = std::nextafter(std::abs(w[k]), 1e300) - std::abs(w[k]);
      EXPECT_NEAR(got[k], w[k], std::max(tolerance, 2 * step))
          << "corner value " << k + 1;
    }
  }
  EXPECT_EQ(nodes[6]->params[5], 5.0) << "Icons keeps its sixth params value";
}

TEST_F(SourceReaderTest, EarlierPendingErrorDoesNotStopTheReading) {
  RaiseError("something else");
  ReadFrom("a { corners=-2/2/-1.5/1.5 }\r\nb { corners=-1/1/-1/1 }\r\n");
  EXPECT_EQ(keyFrameCount, 2);
  EXPECT_EQ(KeyFrameNodes().size(), 2u);
  EXPECT_EQ(ErrorText, "something else");
}

// One entry more than a 16-bit counter can count is refused like exhausted
// memory instead of wrapping the count.
TEST_F(SourceReaderTest, FileBeyondTheNodeLimitIsRefused) {
  ReadFrom("old { corners=-2/2/-1.5/1.5 }\r\n");
  const FrameNode* head = keyFrames;
  std::string file;
  file.reserve(1300000);
  for (unsigned i = 0; i <= kMaxListNodes; ++i) {
    file.append("e").append(std::to_string(i)).append(" { }\r\n");
  }
  WriteFile(kSourceFile, file);
  EXPECT_EQ(ReadSourcePar(), SourceRead::kRefused);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(keyFrameCount, 1);
  EXPECT_EQ(keyFrames, head);
  EXPECT_EQ(firstEntry.name, "old") << "the first entry is not replaced";
  EXPECT_EQ(LiveNodeCount(), liveBefore_ + 1);
}

TEST_F(SourceReaderTest, FileAtTheNodeLimitIsRead) {
  std::string file;
  file.reserve(1300000);
  for (unsigned i = 0; i < kMaxListNodes; ++i) {
    file.append("e").append(std::to_string(i)).append(" { }\r\n");
  }
  ReadFrom(file);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(keyFrameCount, kMaxListNodes);
  EXPECT_EQ(KeyFrameNodes().size(), kMaxListNodes);
}

}  // namespace
}  // namespace zr
