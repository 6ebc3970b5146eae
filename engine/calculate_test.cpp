#include "engine/calculate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/frame_list.h"
#include "lang/language.h"
#include "testing/recording_report.h"

namespace zr {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The texts the engine shows, from a small language file of the test's own,
// named per process so that test cases running side by side do not share it.
void LoadTestLanguage() {
  const std::string name =
      "calculate_test_" + std::to_string(getpid()) + ".lng";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "FRAMES_CALC \" frames calculated\"\r\n"
      "ANV_BIGGER_0 \"The velocity must be above 0\"\r\n"
      "CALC_INVALID \"No valid view\"\r\n"
      "FRAMES_ONE_KEY \"Two key frames make a flight\"\r\n"
      "LAND_FIRST \"First at\"\r\n"
      "LAND_LAST \"Last at\"\r\n"
      "LAND_KEY \", key\"\r\n"
      "LAND_ASKS \"asks\"\r\n"
      "LAND_HOLD_FIRST \"Smoothing moves the first\"\r\n"
      "LAND_HOLD_LAST \"Smoothing moves the last\"\r\n",
      f);
  std::fclose(f);
  LoadLanguage(name, 10000);
  std::remove(name.c_str());
}

std::vector<FrameNode> ListOf(const FrameNode* head) {
  std::vector<FrameNode> out;
  for (; head != nullptr; head = head->next) out.push_back(*head);
  return out;
}

bool AllUsable(const FrameNode* head) {
  for (; head != nullptr; head = head->next) {
    if (!IsUsableView(*head)) return false;
  }
  return true;
}

// Key frames built here, measured in a first view of 4 x 3, calculated at
// velocity_ with what the calculation says recorded.
class CalculateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTestLanguage();
    SetAllocationLimit(-1);
    result_ = FlightResult();
    keys_ = KeyFrames();
    keys_.firstWidth = 4.0;
    keys_.firstHeight = 3.0;
    velocity_ = 0.1;
    report_ = RecordingReport();
    liveAtStart_ = LiveNodeCount();
  }
  void TearDown() override {
    SetAllocationLimit(-1);
    result_ = FlightResult();
    keys_ = KeyFrames();
    EXPECT_EQ(LiveNodeCount(), liveAtStart_) << "nodes leaked";
  }

  // Appends a key frame that copies `view` and returns it for filling.
  FrameNode& AddKeyFrame(const FrameNode& view = FrameNode()) {
    EXPECT_TRUE(keys_.frames.Append(view));
    return *keys_.frames.Last();
  }

  void Calculate() {
    report_ = RecordingReport();
    result_ = CalculateFlight(keys_, FlightSettings{velocity_}, report_);
  }
  long double Count() const {
    return CountFlightFrames(keys_, FlightSettings{velocity_});
  }
  bool Failed() const { return result_.failure.Failed(); }
  // The failure as the user reads it.
  std::string FailureText() const {
    std::string text = result_.failure.lead;
    if (!result_.failure.key.empty()) text += LangText(result_.failure.key);
    return text;
  }
  const FrameNode* Frames() const { return result_.frames.Head(); }
  // The frames after the first, as the save counts them.
  unsigned FramesAdded() const {
    const std::size_t n = result_.frames.Size();
    return n == 0 ? 0u : static_cast<unsigned>(n - 1);
  }

  KeyFrames keys_;
  double velocity_ = 0.1;
  FlightResult result_;
  RecordingReport report_;
  long liveAtStart_ = 0;
};

// A view that differs from the default one only in params[0].
FrameNode ParamView(double p) {
  FrameNode view;
  view.params[0] = p;
  return view;
}

TEST_F(CalculateTest, SingleKeyFrameGivesItselfAndItsHoldFrames) {
  struct Case {
    std::int16_t holdFrames;
    unsigned frames;
    const char* summary;
  } cases[] = {
      {-1, 1, "    1 frames calculated"},
      {0, 1, "    1 frames calculated"},
      {3, 4, "    4 frames calculated"},
  };
  for (const Case& c : cases) {
    SetUp();
    FrameNode view;
    view.centreX = -0.75;
    view.centreY = 0.25;
    view.angle = 0.5;
    view.maxIter = 321;
    view.bailout = 16.0;
    view.params[2] = 1.5;
    view.colorRotation = 12.0;
    view.holdFrames = c.holdFrames;
    AddKeyFrame(view);
    Calculate();
    SCOPED_TRACE(c.holdFrames);
    EXPECT_FALSE(Failed());
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_EQ(list.size(), c.frames);
    EXPECT_EQ(FramesAdded(), c.frames - 1);
    for (std::size_t k = 0; k < list.size(); ++k) {
      EXPECT_EQ(list[k].IsKeyFrame(), k == 0) << k;
      EXPECT_EQ(list[k].centreX, -0.75) << k;
      EXPECT_EQ(list[k].centreY, 0.25) << k;
      EXPECT_EQ(list[k].size, 1.0) << k;
      EXPECT_EQ(list[k].angle, 0.5) << k;
      EXPECT_EQ(list[k].maxIter, 321) << k;
      EXPECT_EQ(list[k].bailout, 16.0) << k;
      EXPECT_EQ(list[k].params[2], 1.5) << k;
      EXPECT_EQ(list[k].colorRotation, 12.0) << k;
    }
    EXPECT_EQ(keys_.frames.Head()->holdFrames,
              c.holdFrames);  // the key stays as read
    EXPECT_EQ(report_.Text().substr(0, 23), c.summary);
    TearDown();
  }
}

// One key frame makes no flight: the summary says so, and there are no ends
// to land.
TEST_F(CalculateTest, SingleKeyFrameGetsTheHintThatAFlightNeedsTwo) {
  AddKeyFrame();
  Calculate();
  ASSERT_FALSE(Failed());
  EXPECT_EQ(report_.Text(),
            "    1 frames calculated\nTwo key frames make a flight\n");
}

// Zooming in by two at v = 0.1 takes 7.27 steps and lands on the eighth,
// at 1.1^-8 of the first width: magnification 2 / (3 * 1.1^-8) = 1.43
// where the key frame asks for 2 / 1.5. Each end without hold frames is
// said to move under smoothing.
TEST_F(CalculateTest, TheEndsSayWhereTheyLandAndWhichSmoothingWillMove) {
  const struct {
    std::int16_t firstHolds;
    std::int16_t lastHolds;
    const char* moves;
  } cases[] = {
      {-1, -1, "Smoothing moves the first\nSmoothing moves the last\n"},
      {3, 0, "Smoothing moves the last\n"},
      {0, 5, "Smoothing moves the first\n"},
      {2, 2, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    FrameNode start;
    start.holdFrames = c.firstHolds;
    FrameNode near;
    near.size = 0.5;
    near.holdFrames = c.lastHolds;
    AddKeyFrame(start);
    AddKeyFrame(near);
    Calculate();
    ASSERT_FALSE(Failed());
    const std::string& text = report_.Text();
    const std::size_t lines = text.find('\n') + 1;
    EXPECT_EQ(text.substr(lines),
              std::string("First at 0.667, key 1 asks 0.667.\n"
                          "Last at 1.43, key 2 asks 1.33.\n") +
                  c.moves)
        << c.firstHolds << " " << c.lastHolds;
    TearDown();
  }
}

// With the reader's entries the key frames are named, and the magnification
// asked is that of the entry's own view, which may be taller than the first
// view's shape gives.
TEST_F(CalculateTest, TheEndsNameTheirKeyFramesAndTheirOwnMagnification) {
  FrameNode near;
  near.size = 0.5;
  AddKeyFrame();
  AddKeyFrame(near);
  keys_.entries.resize(2);
  keys_.entries[0].name = "Start";
  keys_.entries[0].magnification = 2.0 / 3.0;
  keys_.entries[1].name = "Tall";
  keys_.entries[1].magnification = 2.0 / 2.0;
  Calculate();
  ASSERT_FALSE(Failed());
  EXPECT_NE(report_.Text().find("First at 0.667, key Start asks 0.667.\n"
                                "Last at 1.43, key Tall asks 1.\n"),
            std::string::npos)
      << report_.Text();
}

// A smoothed list is said where it lands, without the note on smoothing.
TEST_F(CalculateTest, AfterSmoothingTheEndsAreSaidWithoutTheNote) {
  FrameNode near;
  near.size = 0.5;
  AddKeyFrame();
  AddKeyFrame(near);
  FrameList moved;
  FrameNode first;
  first.size = 0.9;
  ASSERT_TRUE(moved.Append(first));
  FrameNode last;
  last.size = 0.6;
  ASSERT_TRUE(moved.Append(last));
  RecordingReport report;
  ReportFlightEnds(moved, keys_, false, report);
  EXPECT_EQ(report.Text(),
            "First at 0.741, key 1 asks 0.667.\n"
            "Last at 1.11, key 2 asks 1.33.\n");
  RecordingReport none;
  ReportFlightEnds(FrameList(), keys_, true, none);
  EXPECT_EQ(none.Text(), "");
}

TEST_F(CalculateTest, SegmentOfTwoAndAHalfStepsOvershootsToTOfOnePointTwo) {
  // A pan of 2.5 steps: 2.5 * v * firstWidth at v = 0.1.
  FrameNode a;
  a.maxIter = 100;
  FrameNode b;
  b.centreX = 2.5 * 0.1 * 4.0;
  b.maxIter = 200;
  AddKeyFrame(a);
  AddKeyFrame(b);
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(FramesAdded(), 3);
  const double t[] = {0.4, 0.8, 1.2};
  const std::uint16_t iter[] = {140, 180, 220};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(list[k + 1].centreX, 1.0 * t[k], 1e-15) << k;
    EXPECT_EQ(list[k + 1].maxIter, iter[k]) << k;
    EXPECT_EQ(list[k + 1].size, 1.0) << k;
  }
  EXPECT_TRUE(list[0].IsKeyFrame());
  EXPECT_FALSE(list[1].IsKeyFrame());
  EXPECT_FALSE(list[2].IsKeyFrame());
  EXPECT_TRUE(list[3].IsKeyFrame());
  EXPECT_EQ(report_.Text().substr(0, 23), "    4 frames calculated");
}

TEST_F(CalculateTest, ZoomInByTwoMagnifiesByOnePlusVelocityPerFrame) {
  FrameNode near;
  near.size = 0.5;
  AddKeyFrame();
  AddKeyFrame(near);
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(FramesAdded(), 8);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NEAR(list[k].size, std::pow(1.1, -k), 1e-14) << k;
    EXPECT_EQ(list[k].IsKeyFrame(), k == 8) << k;
  }
  EXPECT_LT(list[8].size, 0.5);  // a little past the key frame
}

TEST_F(CalculateTest, FramesPerSegmentFollowTheSteppedSums) {
  // A change of params[0] by x is x / v steps; v = 0.5 keeps N exact.
  struct Case {
    double N;
    unsigned between;
  } cases[] = {
      {10.0, 11}, {5.0, 6}, {7.0, 7}, {2.5, 3},
      {0.5, 1},   {0.0, 0}, {1.0, 1}, {65533.5, 65534},
  };
  for (const Case& c : cases) {
    SetUp();
    velocity_ = 0.5;
    AddKeyFrame(ParamView(0.0));
    AddKeyFrame(ParamView(c.N * 0.5));
    Calculate();
    SCOPED_TRACE(c.N);
    ASSERT_FALSE(Failed()) << FailureText();
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_EQ(list.size(), c.between + 1);
    EXPECT_EQ(FramesAdded(), c.between);
    EXPECT_TRUE(list.back().IsKeyFrame());
    for (std::size_t k = 1; k + 1 < list.size(); ++k) {
      ASSERT_FALSE(list[k].IsKeyFrame()) << k;
    }
    if (c.N < 1.0) {
      // The one frame is the key frame itself, not an extrapolation.
      EXPECT_EQ(list.back().params[0], c.N * 0.5);
    }
    TearDown();
  }
}

TEST_F(CalculateTest, EveryParamsValueMovesAlongTheFlight) {
  // One step per 0.5 of change at v = 0.5: two steps, one frame between.
  for (int k : {0, 3, 4, 9}) {
    SetUp();
    velocity_ = 0.5;
    FrameNode from;
    FrameNode to;
    to.params[k] = 1.0;
    AddKeyFrame(from);
    AddKeyFrame(to);
    Calculate();
    SCOPED_TRACE(k);
    ASSERT_FALSE(Failed()) << FailureText();
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < kMaxParams; ++i) {
      EXPECT_EQ(list[1].params[i], i == k ? 0.5 : 0.0) << "params " << i;
      EXPECT_EQ(list[2].params[i], i == k ? 1.0 : 0.0) << "params " << i;
    }
    TearDown();
  }
}

TEST_F(CalculateTest, EqualViewsAddNoFrameAndTheLastFrameStandsForTheTarget) {
  FrameNode first;
  first.holdFrames = 1;
  FrameNode same;  // differs only in maxIter, which is not measured
  same.maxIter = 999;
  same.holdFrames = 2;
  AddKeyFrame(first);
  AddKeyFrame(same);
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  // first frame, its hold copy (now standing for the second key frame), and
  // the second key frame's two hold copies
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].IsKeyFrame());
  EXPECT_TRUE(list[1].IsKeyFrame());
  EXPECT_FALSE(list[2].IsKeyFrame());
  EXPECT_FALSE(list[3].IsKeyFrame());
  EXPECT_EQ(FramesAdded(), 3);
}

TEST_F(CalculateTest, ZoomOutAndPanDominatedZoomMoveLinearly) {
  struct Case {
    const char* name;
    double size;
    double centreX;
  } cases[] = {
      {"zoom out by 2", 2.0, 0.0},
      // zoom in of 1 step against a pan of 10 steps: 3 Z < N
      {"zoom in under a pan", 1.0 / 1.1, 10 * 0.1 * 4.0},
  };
  for (const Case& c : cases) {
    SetUp();
    FrameNode target;
    target.size = c.size;
    target.centreX = c.centreX;
    AddKeyFrame();
    AddKeyFrame(target);
    Calculate();
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(Failed());
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_GE(list.size(), 3u);
    const double step = list[1].size - list[0].size;
    EXPECT_NE(step, 0.0);
    for (std::size_t k = 2; k < list.size(); ++k) {
      EXPECT_NEAR(list[k].size - list[k - 1].size, step, 1e-14) << k;
    }
    TearDown();
  }
}

TEST_F(CalculateTest, GeometricZoomMovesTheCentreWithTheSize) {
  FrameNode target;
  target.size = 0.25;
  target.centreX = 0.4;  // a pan of 1 step against 14.5 zoom steps
  AddKeyFrame();
  AddKeyFrame(target);
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  ASSERT_EQ(list.size(), 16u);
  for (std::size_t k = 1; k < list.size(); ++k) {
    // equal magnification ratio per frame
    EXPECT_NEAR(list[k].size / list[k - 1].size, list[1].size, 1e-13) << k;
    // the centre has come as far as the size: w = (1 - size) / (1 - 0.25)
    EXPECT_NEAR(list[k].centreX / 0.4, (1.0 - list[k].size) / 0.75, 1e-13) << k;
  }
}

TEST_F(CalculateTest, KeyFrameVelocityHoldsUntilAnotherOverridesIt) {
  // Each segment changes params[0] by 0.45: 2.25 steps at v = 0.2 (3
  // frames), 4.5 steps at the user's v = 0.1 (5 frames).
  FrameNode k1 = ParamView(0.0);
  k1.velocity = 20.0;
  FrameNode k2 = ParamView(0.45);
  k2.velocity = -1.0;
  AddKeyFrame(k1);
  AddKeyFrame(k2);
  AddKeyFrame(ParamView(0.6 + 0.45));  // from the overshoot at t = 4 / 3
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  ASSERT_EQ(list.size(), 7u);
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].IsKeyFrame(), k == 0 || k == 3 || k == 6) << k;
  }
}

// Memory that runs out stops the run with the frames built so far.
TEST_F(CalculateTest, AnExhaustedHeapStopsWithTheFramesBuiltSoFar) {
  FrameNode k1 = ParamView(0.0);
  k1.velocity = 20.0;
  AddKeyFrame(k1);
  AddKeyFrame(ParamView(0.45));
  SetAllocationLimit(2);
  Calculate();
  EXPECT_TRUE(Failed());
  EXPECT_EQ(FailureText(), kHeapOverflow);
  EXPECT_EQ(ListOf(Frames()).size(), 2u);
  EXPECT_TRUE(AllUsable(Frames()));
  // no summary line
  EXPECT_EQ(report_.Text().find("calculated"), std::string::npos);
}

TEST_F(CalculateTest, HoldFramesInTheMiddleCopyTheFrameThatReachedTheKey) {
  FrameNode middle = ParamView(0.25);  // 2.5 steps
  middle.holdFrames = 3;
  AddKeyFrame(ParamView(0.0));
  FrameNode& key = AddKeyFrame(middle);
  AddKeyFrame(ParamView(0.55));  // 2.5 steps from where the holds stand
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> list = ListOf(Frames());
  // 1 + 3 in-between + 3 holds + 3 in-between
  ASSERT_EQ(list.size(), 10u);
  EXPECT_TRUE(list[3].IsKeyFrame());
  for (std::size_t k = 4; k <= 6; ++k) {
    EXPECT_FALSE(list[k].IsKeyFrame()) << k;
    EXPECT_EQ(list[k].params[0], list[3].params[0]) << k;
    EXPECT_EQ(list[k].maxIter, list[3].maxIter) << k;
  }
  EXPECT_FALSE(list[7].IsKeyFrame());
  EXPECT_TRUE(list[9].IsKeyFrame());
  EXPECT_EQ(key.holdFrames, 3);
  EXPECT_EQ(FramesAdded(), 9);
  // progress was shown once per segment, last at 1 of 3 key frames
  using Step = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(report_.ProgressCalls(), (std::vector<Step>{{0, 3}, {1, 3}}));
}

// A flip cannot be blended: the frames of a segment keep the mirror of the
// key frame they leave, and the frame that reaches the next key frame (and
// its hold frames) takes that key frame's. Views that differ only in the
// mirror still get the frame that flips.
TEST_F(CalculateTest, TheMirrorFlipsAtTheFrameThatReachesTheKeyFrame) {
  struct Case {
    const char* name;
    std::vector<double> params;  // params[0] of each key frame
    std::vector<bool> mirrored;
    const char* frames;  // '-' upright, 'm' mirrored, frame by frame
  };
  const Case cases[] = {
      // 1 + 3 in-between + 3 holds + 3 in-between, as above
      {"mirrored in the middle",
       {0.0, 0.25, 0.55},
       {false, true, false},
       "---mmmmmm-"},
      {"mirrored at the start",
       {0.0, 0.25, 0.55},
       {true, false, false},
       "mmm-------"},
      {"all mirrored", {0.0, 0.25, 0.55}, {true, true, true}, "mmmmmmmmmm"},
      {"only the mirror differs",
       {0.25, 0.25, 0.25},
       {false, true, false},
       "-mmmm-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys_ = KeyFrames();
    keys_.firstWidth = 4.0;
    keys_.firstHeight = 3.0;
    for (std::size_t k = 0; k < c.params.size(); ++k) {
      FrameNode& key = AddKeyFrame(ParamView(c.params[k]));
      key.SetMirrored(c.mirrored[k]);
      if (k == 1) key.holdFrames = 3;
    }
    Calculate();
    ASSERT_FALSE(Failed());
    std::string got;
    for (const FrameNode& f : ListOf(Frames()))
      got += f.IsMirrored() ? 'm' : '-';
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(Count(), static_cast<long double>(got.size()))
        << "the count knows the frame that flips";
  }
}

// Every frame is written with a bailout=, so a key frame whose entry gives
// none flies with the bailout FRACTINT takes for the type without one (64
// for lambda(fn||fn)), not with the reader's 4; a given one stays.
TEST_F(CalculateTest, KeyFramesWithoutBailoutTakeTheTypesDefault) {
  struct Case {
    const char* name;
    bool given[2];
    double firstBailout, lastBailout;
  } cases[] = {
      {"neither given", {false, false}, 64.0, 64.0},
      {"the second given", {false, true}, 64.0, 16.0},
      {"both given", {true, true}, 4.0, 16.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys_ = KeyFrames();
    keys_.firstWidth = 4.0;
    keys_.firstHeight = 3.0;
    const double read[2] = {4.0, 16.0};  // as the reader left them
    for (int k = 0; k < 2; ++k) {
      FrameNode view = ParamView(0.25 * k);
      view.bailout = read[k];
      AddKeyFrame(view);
      KeyFrameEntry entry;
      entry.bailoutGiven = c.given[k];
      keys_.entries.push_back(entry);
    }
    FlightSettings settings{velocity_, 64.0};
    result_ = CalculateFlight(keys_, settings, report_);
    ASSERT_FALSE(Failed());
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front().bailout, c.firstBailout);
    // The last frame may overshoot its key frame by a part of a step.
    EXPECT_NEAR(list.back().bailout, c.lastBailout, 0.5);
    EXPECT_EQ(CountFlightFrames(keys_, settings),
              static_cast<long double>(list.size()));
  }
}

TEST_F(CalculateTest, RunningTwiceGivesTheSameList) {
  FrameNode a;
  a.holdFrames = 2;
  FrameNode b;
  b.size = 0.1;
  b.centreX = 0.3;
  b.angle = 1.0;
  b.maxIter = 500;
  b.colorRotation = 40;
  b.holdFrames = 1;
  FrameNode c = b;
  c.params[1] = 0.7;
  AddKeyFrame(a);
  AddKeyFrame(b);
  AddKeyFrame(c);
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> first = ListOf(Frames());
  // The same key frames again, as when the source file could not be read a
  // second time: the hold frames must come out the same.
  Calculate();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> second = ListOf(Frames());
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(first[k].centreX, second[k].centreX) << k;
    EXPECT_EQ(first[k].size, second[k].size) << k;
    EXPECT_EQ(first[k].angle, second[k].angle) << k;
    EXPECT_EQ(first[k].maxIter, second[k].maxIter) << k;
    EXPECT_EQ(first[k].params[1], second[k].params[1]) << k;
    EXPECT_EQ(first[k].colorRotation, second[k].colorRotation) << k;
    EXPECT_EQ(first[k].flags, second[k].flags) << k;
  }
  EXPECT_EQ(LiveNodeCount(),
            liveAtStart_ + 3 + static_cast<long>(second.size()))
      << "the first list went when the second took its place";
}

TEST_F(CalculateTest, VelocityNotAboveZeroIsRefused) {
  const double velocities[] = {0.0, -0.1, kNaN};
  for (double v : velocities) {
    SetUp();
    AddKeyFrame();
    AddKeyFrame(ParamView(1.0));
    velocity_ = v;
    Calculate();
    SCOPED_TRACE(v);
    EXPECT_TRUE(Failed());
    EXPECT_EQ(FailureText(), LangText(kVelocityNotPositiveKey));
    EXPECT_EQ(Frames(), nullptr);
    EXPECT_EQ(FramesAdded(), 0);
    TearDown();
  }
}

TEST_F(CalculateTest, DegenerateViewsStopWithTheInvalidValueError) {
  struct Case {
    const char* name;
    FrameNode first;
    FrameNode second;
  };
  auto with = [](auto change) {
    FrameNode view;
    change(view);
    return view;
  };
  const Case cases[] = {
      {"target size 0", FrameNode(), with([](FrameNode& n) { n.size = 0.0; })},
      {"target size negative", FrameNode(),
       with([](FrameNode& n) { n.size = -0.5; })},
      {"first size 0", with([](FrameNode& n) { n.size = 0.0; }), FrameNode()},
      {"infinite centre", FrameNode(),
       with([](FrameNode& n) { n.centreX = kInf; })},
      {"NaN parameter", FrameNode(),
       with([](FrameNode& n) { n.params[3] = kNaN; })},
      {"pan too far to measure",
       with([](FrameNode& n) { n.centreX = -1.7e308; }),
       with([](FrameNode& n) { n.centreX = 1.7e308; })},
      {"infinite key-frame velocity",
       with([](FrameNode& n) { n.velocity = kInf; }),
       with([](FrameNode& n) { n.centreX = 1.0; })},
  };
  for (const Case& c : cases) {
    SetUp();
    AddKeyFrame(c.first);
    AddKeyFrame(c.second);
    Calculate();
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Failed());
    EXPECT_EQ(FailureText(), LangText(kInvalidValueKey));
    EXPECT_TRUE(AllUsable(Frames()));
    TearDown();
  }
}

TEST_F(CalculateTest, ExtrapolatedIterationLimitIsHeldInFractintsRange) {
  // 2.5 steps: the last frame lies at t = 1.2.
  struct Case {
    std::uint32_t from, to, last;
  } cases[] = {
      {60000, 65535, 66642},  // past 16 bits, as FRACTINT keeps it
      {2147000000, 2147483647, 2147483647},  // 2147580376.9 without the bound
      {100, 0, 0},                           // -19.5 without the bound
      {100, 200, 220},
  };
  for (const Case& c : cases) {
    SetUp();
    velocity_ = 0.5;
    FrameNode a = ParamView(0.0);
    a.maxIter = c.from;
    FrameNode b = ParamView(1.25);
    b.maxIter = c.to;
    AddKeyFrame(a);
    AddKeyFrame(b);
    Calculate();
    SCOPED_TRACE(c.from);
    ASSERT_FALSE(Failed());
    const std::vector<FrameNode> list = ListOf(Frames());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.back().maxIter, c.last);
    TearDown();
  }
}

// A flight longer than a list can hold is refused before a frame is built,
// with the number of frames it needs; memory that runs out keeps its own
// message.
TEST_F(CalculateTest, FlightTooLongSaysHowManyFramesItNeeds) {
  struct Case {
    const char* name;
    double steps;        // of params[0] at v = 0.5, first segment
    std::int16_t holds;  // at the first key frame
    double secondSteps;  // a second segment, 0: none
    long double needed;  // 0: it fits
  } cases[] = {
      {"one frame beyond", 65534.5, -1, 0, 65536},
      {"hold frames tip it over", 65533.5, 1, 0, 65536},
      {"exactly the room", 65533.5, -1, 0, 0},
      {"a million steps", 1e6, -1, 0, 1000001},
      {"the second segment counted by its length", 70000.5, 5, 1e7,
       1 + 5 + 70001 + 10000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    velocity_ = 0.5;
    FrameNode& first = AddKeyFrame(ParamView(0.0));
    first.holdFrames = c.holds;
    AddKeyFrame(ParamView(c.steps * 0.5));
    if (c.secondSteps > 0)
      AddKeyFrame(ParamView((c.steps + c.secondSteps) * 0.5));
    const long liveBefore = LiveNodeCount();
    Calculate();
    if (c.needed == 0) {
      EXPECT_FALSE(Failed()) << FailureText();
      EXPECT_EQ(FramesAdded() + 1u, kMaxListNodes);
    } else {
      ASSERT_TRUE(Failed());
      // Frame by frame up to the room, then by segment lengths: exact to
      // one frame per segment counted by its length.
      const long double counted = Count();
      EXPECT_NEAR(static_cast<double>(counted), static_cast<double>(c.needed),
                  1.0);
      char number[24];
      std::snprintf(number, sizeof number, "%.0Lf", counted);
      EXPECT_EQ(FailureText(), std::string(number) + " " +
                                   std::string(LangText(kFlightTooLongKey)));
      EXPECT_EQ(Frames(), nullptr) << "nothing is built";
      EXPECT_EQ(LiveNodeCount(), liveBefore);
    }
    TearDown();
  }
  // Memory, not length: the heap overflow as before.
  SetUp();
  velocity_ = 0.5;
  AddKeyFrame(ParamView(0.0));
  AddKeyFrame(ParamView(100 * 0.5));
  SetAllocationLimit(30);
  Calculate();
  SetAllocationLimit(-1);
  EXPECT_TRUE(Failed());
  EXPECT_EQ(FailureText(), kHeapOverflow);
}

// While a flight fits, the count is exactly what a build makes: holds,
// velocity changes at key frames, zooms and pans.
TEST_F(CalculateTest, CountedFramesAreTheFramesBuilt) {
  FrameNode held;
  held.holdFrames = 3;
  FrameNode deep;
  deep.size = 1e-6;
  deep.centreX = -0.74;
  deep.velocity = 7;  // from here on 7 % per frame
  FrameNode turned;
  turned.size = 1e-7;
  turned.centreX = -0.74;
  turned.angle = 2.0;
  turned.holdFrames = 2;
  FrameNode panned;
  panned.centreX = 3.3;
  struct Case {
    const char* name;
    std::vector<FrameNode> keys;
  } cases[] = {
      {"zoom with holds and a velocity change", {held, deep, turned}},
      {"pan, then equal views",
       {ParamView(0.0), panned, panned, ParamView(0.3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    velocity_ = 0.1;
    for (const FrameNode& key : c.keys) AddKeyFrame(key);
    const long double counted = Count();
    Calculate();
    ASSERT_FALSE(Failed()) << FailureText();
    EXPECT_EQ(counted, FramesAdded() + 1.0L);
    EXPECT_GT(FramesAdded(), 10);
    TearDown();
  }
}

TEST_F(CalculateTest, HoldFramesStopOnAnExhaustedHeap) {
  FrameNode& key = AddKeyFrame();
  key.holdFrames = 3;
  FrameList list;
  FrameNode first = key;
  first.SetKeyFrame(true);
  ASSERT_TRUE(list.Append(first));
  SetAllocationLimit(1);
  EXPECT_FALSE(AppendHoldFrames(key, list));
  EXPECT_EQ(key.holdFrames, 2);
  EXPECT_EQ(list.Size(), 2u);
  const std::vector<FrameNode> frames = ListOf(list.Head());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(frames[1].IsKeyFrame());
}

TEST_F(CalculateTest, EmptyKeyFrameListIsNoError) {
  Calculate();
  EXPECT_FALSE(Failed());
  EXPECT_EQ(Frames(), nullptr);
  EXPECT_EQ(FramesAdded(), 0u);
  EXPECT_EQ(report_.Text().find("calculated"), std::string::npos);
  EXPECT_EQ(Count(), 0.0L);
}

TEST(MeasureSegment, CountsVelocityStepsPerComponent) {
  // Pans are measured in a first view of 4 x 2.
  const double v = 0.5;
  FrameNode from;
  from.size = 2.0;  // pans are measured in the start frame's own size
  struct Case {
    const char* name;
    void (*change)(FrameNode&);
    double N, Z;
  } cases[] = {
      {"zoom in", [](FrameNode& n) { n.size = 2.0 / 2.25; }, 2.0, 2.0},
      {"zoom out", [](FrameNode& n) { n.size = 2.0 * 1.5; }, 1.0, -1.0},
      {"pan x", [](FrameNode& n) { n.centreX = 3 * 0.5 * 4.0 * 2.0; }, 3, 0},
      {"pan y", [](FrameNode& n) { n.centreY = -3 * 0.5 * 2.0 * 2.0; }, 3, 0},
      {"pan x and y",
       [](FrameNode& n) {
         n.centreX = 3 * 0.5 * 4.0 * 2.0;
         n.centreY = 4 * 0.5 * 2.0 * 2.0;
       },
       5, 0},
      {"rotation", [](FrameNode& n) { n.angle = 2 * 0.5 * 3.141592653589793; },
       2, 0},
      {"colour rotation", [](FrameNode& n) { n.colorRotation = 4 * 0.5 * 256; },
       4, 0},
      {"bailout", [](FrameNode& n) { n.bailout = 4.0 + 5 * 0.5 * 4; }, 5, 0},
      {"params",
       [](FrameNode& n) {
         n.params[0] = 1 * 0.5;
         n.params[1] = 1 * 0.5;
         n.params[2] = 1 * 0.5;
         n.params[3] = 1 * 0.5;
       },
       2, 0},
      {"fifth and tenth params",
       [](FrameNode& n) {
         n.params[4] = 3 * 0.5;
         n.params[9] = -4 * 0.5;
       },
       5, 0},
      {"maxIter only", [](FrameNode& n) { n.maxIter = 5000; }, 0, 0},
  };
  for (const Case& c : cases) {
    FrameNode to = from;
    c.change(to);
    const SegmentLength seg = MeasureSegment(from, to, v, 4.0, 2.0);
    EXPECT_NEAR(seg.N, c.N, 1e-15) << c.name;
    EXPECT_NEAR(seg.Z, c.Z, 1e-15) << c.name;
  }
}

}  // namespace
}  // namespace zr
