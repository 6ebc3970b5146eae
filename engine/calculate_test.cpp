#include "engine/calculate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/error_state.h"
#include "core/frame_list.h"
#include "lang/language.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/program_state.h"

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
      "CALC_INVALID \"No valid view\"\r\n",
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

class CalculateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTestLanguage();
    ResetProgramState();
    lastKey_ = nullptr;
    firstWidth = 4.0;
    firstHeight = 3.0;
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
  }
  void TearDown() override { ResetProgramState(); }

  // Appends a key frame that copies `view` and returns it for filling.
  FrameNode& AddKeyFrame(const FrameNode& view = FrameNode()) {
    AppendNode(lastKey_);
    if (keyFrames == nullptr) keyFrames = lastKey_;
    CopyNode(view, *lastKey_);
    ++keyFrameCount;
    return *lastKey_;
  }

  FrameNode* lastKey_ = nullptr;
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
    CalculateFrames();
    SCOPED_TRACE(c.holdFrames);
    EXPECT_FALSE(ErrorFlag);
    const std::vector<FrameNode> list = ListOf(frames);
    ASSERT_EQ(list.size(), c.frames);
    EXPECT_EQ(framesAdded, c.frames - 1);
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
    EXPECT_EQ(keyFrames->holdFrames, c.holdFrames);  // the key stays as read
    EXPECT_EQ(RowText(16).substr(1, 23), c.summary);
    TearDown();
  }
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
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(framesAdded, 3);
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
  EXPECT_EQ(RowText(16).substr(1, 23), "    4 frames calculated");
}

TEST_F(CalculateTest, ZoomInByTwoMagnifiesByOnePlusVelocityPerFrame) {
  FrameNode near;
  near.size = 0.5;
  AddKeyFrame();
  AddKeyFrame(near);
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(framesAdded, 8);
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
    Settings.AnimationVelocityValue = 0.5;
    AddKeyFrame(ParamView(0.0));
    AddKeyFrame(ParamView(c.N * 0.5));
    CalculateFrames();
    SCOPED_TRACE(c.N);
    ASSERT_FALSE(ErrorFlag) << ErrorText.View();
    const std::vector<FrameNode> list = ListOf(frames);
    ASSERT_EQ(list.size(), c.between + 1);
    EXPECT_EQ(framesAdded, c.between);
    EXPECT_TRUE(list.back().IsKeyFrame());
    for (std::size_t k = 1; k + 1 < list.size(); ++k) {
      ASSERT_FALSE(list[k].IsKeyFrame()) << k;
    }
    if (c.N < 1.0) {
      // The one frame is the key frame itself, not an extrapolation.
      EXPECT_EQ(list.back().params[0], c.N * 0.5);
    }
    EXPECT_EQ(Settings.AnimationVelocityValue, 0.5);
    TearDown();
  }
}

TEST_F(CalculateTest, EveryParamsValueMovesAlongTheFlight) {
  // One step per 0.5 of change at v = 0.5: two steps, one frame between.
  for (int k : {0, 3, 4, 9}) {
    SetUp();
    Settings.AnimationVelocityValue = 0.5;
    FrameNode from;
    FrameNode to;
    to.params[k] = 1.0;
    AddKeyFrame(from);
    AddKeyFrame(to);
    CalculateFrames();
    SCOPED_TRACE(k);
    ASSERT_FALSE(ErrorFlag) << ErrorText.View();
    const std::vector<FrameNode> list = ListOf(frames);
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
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
  // first frame, its hold copy (now standing for the second key frame), and
  // the second key frame's two hold copies
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].IsKeyFrame());
  EXPECT_TRUE(list[1].IsKeyFrame());
  EXPECT_FALSE(list[2].IsKeyFrame());
  EXPECT_FALSE(list[3].IsKeyFrame());
  EXPECT_EQ(framesAdded, 3);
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
    CalculateFrames();
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ErrorFlag);
    const std::vector<FrameNode> list = ListOf(frames);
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
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
  ASSERT_EQ(list.size(), 16u);
  for (std::size_t k = 1; k < list.size(); ++k) {
    // equal magnification ratio per frame
    EXPECT_NEAR(list[k].size / list[k - 1].size, list[1].size, 1e-13) << k;
    // the centre has come as far as the size: w = (1 - size) / (1 - 0.25)
    EXPECT_NEAR(list[k].centreX / 0.4, (1.0 - list[k].size) / 0.75, 1e-13)
        << k;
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
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
  ASSERT_EQ(list.size(), 7u);
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].IsKeyFrame(), k == 0 || k == 3 || k == 6) << k;
  }
  EXPECT_EQ(Settings.AnimationVelocityValue, 0.1);
}

TEST_F(CalculateTest, UserVelocityIsBackAfterAnExhaustedHeap) {
  FrameNode k1 = ParamView(0.0);
  k1.velocity = 20.0;
  AddKeyFrame(k1);
  AddKeyFrame(ParamView(0.45));
  SetAllocationLimit(2);
  CalculateFrames();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.View(), kHeapOverflow);
  EXPECT_EQ(Settings.AnimationVelocityValue, 0.1);
  EXPECT_EQ(ListOf(frames).size(), 2u);
  EXPECT_TRUE(AllUsable(frames));
  // no summary line
  EXPECT_EQ(RowText(16).find("calculated"), std::string::npos);
}

TEST_F(CalculateTest, HoldFramesInTheMiddleCopyTheFrameThatReachedTheKey) {
  FrameNode middle = ParamView(0.25);  // 2.5 steps
  middle.holdFrames = 3;
  AddKeyFrame(ParamView(0.0));
  FrameNode& key = AddKeyFrame(middle);
  AddKeyFrame(ParamView(0.55));  // 2.5 steps from where the holds stand
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> list = ListOf(frames);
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
  EXPECT_EQ(framesAdded, 9);
  // progress was last shown at 1 of 3 key frames: 33 percent, 16.5 cells
  EXPECT_EQ(RowText(14).substr(14, 18), std::string(16, '\xDB') + "\xDD ");
}

TEST_F(CalculateTest, RunningTwiceGivesTheSameListAndDropsTheSmoothedOne) {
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
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> first = ListOf(frames);
  // a smoothed list left from before must go
  FrameNode* last = nullptr;
  AppendNode(last);
  smoothedFrames = last;
  smoothedCount = 1;
  // The same key frames again, as when the source file could not be read a
  // second time: the hold frames must come out the same.
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> second = ListOf(frames);
  EXPECT_EQ(smoothedFrames, nullptr);
  EXPECT_EQ(smoothedCount, 0);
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
  EXPECT_EQ(LiveNodeCount(), 3 + static_cast<long>(second.size()));
}

TEST_F(CalculateTest, VelocityNotAboveZeroIsRefused) {
  const double velocities[] = {0.0, -0.1, kNaN};
  for (double v : velocities) {
    SetUp();
    AddKeyFrame();
    AddKeyFrame(ParamView(1.0));
    Settings.AnimationVelocityValue = v;
    CalculateFrames();
    SCOPED_TRACE(v);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ErrorText.View(), LangText(kVelocityNotPositiveKey));
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(framesAdded, 0);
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
      {"infinite key-frame velocity", with([](FrameNode& n) {
         n.velocity = kInf;
       }),
       with([](FrameNode& n) { n.centreX = 1.0; })},
  };
  for (const Case& c : cases) {
    SetUp();
    AddKeyFrame(c.first);
    AddKeyFrame(c.second);
    CalculateFrames();
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ErrorText.View(), LangText(kInvalidValueKey));
    EXPECT_TRUE(AllUsable(frames));
    EXPECT_EQ(Settings.AnimationVelocityValue, 0.1);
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
      {100, 0, 0},            // -19.5 without the bound
      {100, 200, 220},
  };
  for (const Case& c : cases) {
    SetUp();
    Settings.AnimationVelocityValue = 0.5;
    FrameNode a = ParamView(0.0);
    a.maxIter = c.from;
    FrameNode b = ParamView(1.25);
    b.maxIter = c.to;
    AddKeyFrame(a);
    AddKeyFrame(b);
    CalculateFrames();
    SCOPED_TRACE(c.from);
    ASSERT_FALSE(ErrorFlag);
    const std::vector<FrameNode> list = ListOf(frames);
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
    Settings.AnimationVelocityValue = 0.5;
    FrameNode& first = AddKeyFrame(ParamView(0.0));
    first.holdFrames = c.holds;
    AddKeyFrame(ParamView(c.steps * 0.5));
    if (c.secondSteps > 0) AddKeyFrame(ParamView((c.steps + c.secondSteps) * 0.5));
    const long liveBefore = LiveNodeCount();
    CalculateFrames();
    if (c.needed == 0) {
      EXPECT_FALSE(ErrorFlag) << ErrorText.View();
      EXPECT_EQ(framesAdded + 1u, kMaxListNodes);
    } else {
      ASSERT_TRUE(ErrorFlag);
      // Frame by frame up to the room, then by segment lengths: exact to
      // one frame per segment counted by its length.
      const long double counted = CountFlightFrames();
      EXPECT_NEAR(static_cast<double>(counted), static_cast<double>(c.needed), 1.0);
      char number[24];
      std::snprintf(number, sizeof number, "%.0Lf", counted);
      EXPECT_EQ(ErrorText.Str(),
                std::string(number) + " " + std::string(LangText(kFlightTooLongKey)));
      EXPECT_EQ(frames, nullptr) << "nothing is built";
      EXPECT_EQ(LiveNodeCount(), liveBefore);
    }
    TearDown();
  }
  // Memory, not length: the heap overflow as before.
  SetUp();
  Settings.AnimationVelocityValue = 0.5;
  AddKeyFrame(ParamView(0.0));
  AddKeyFrame(ParamView(100 * 0.5));
  SetAllocationLimit(30);
  CalculateFrames();
  SetAllocationLimit(-1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.View(), kHeapOverflow);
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
      {"pan, then equal views", {ParamView(0.0), panned, panned, ParamView(0.3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Settings.AnimationVelocityValue = 0.1;
    for (const FrameNode& key : c.keys) AddKeyFrame(key);
    const long double counted = CountFlightFrames();
    CalculateFrames();
    ASSERT_FALSE(ErrorFlag) << ErrorText.View();
    EXPECT_EQ(counted, framesAdded + 1.0L);
    EXPECT_GT(framesAdded, 10);
    TearDown();
  }
}

TEST_F(CalculateTest, HoldFramesStopOnAnExhaustedHeap) {
  FrameNode& key = AddKeyFrame();
  key.holdFrames = 3;
  FrameNode* last = nullptr;
  unsigned length = 0;
  AppendNode(last, &length);
  frames = last;
  CopyNode(key, *last);
  last->SetKeyFrame(true);
  SetAllocationLimit(1);
  AppendHoldFrames(key, last, length);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(key.holdFrames, 2);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(framesAdded, 1);
  const std::vector<FrameNode> list = ListOf(frames);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[1].IsKeyFrame());
}

TEST_F(CalculateTest, EmptyKeyFrameListIsNoError) {
  FrameNode* last = nullptr;
  AppendNode(last);
  frames = last;
  framesAdded = 0;
  CalculateFrames();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(frames, nullptr);
  EXPECT_EQ(framesAdded, 0);
  EXPECT_EQ(RowText(16).find("calculated"), std::string::npos);
}

TEST(MeasureSegment, CountsVelocityStepsPerComponent) {
  firstWidth = 4.0;
  firstHeight = 2.0;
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
      {"pan x and y", [](FrameNode& n) {
         n.centreX = 3 * 0.5 * 4.0 * 2.0;
         n.centreY = 4 * 0.5 * 2.0 * 2.0;
       }, 5, 0},
      {"rotation", [](FrameNode& n) { n.angle = 2 * 0.5 * 3.141592653589793; },
       2, 0},
      {"colour rotation", [](FrameNode& n) { n.colorRotation = 4 * 0.5 * 256; },
       4, 0},
      {"bailout", [](FrameNode& n) { n.bailout = 4.0 + 5 * 0.5 * 4; }, 5, 0},
      {"params", [](FrameNode& n) {
         n.params[0] = 1 * 0.5;
         n.params[1] = 1 * 0.5;
         n.params[2] = 1 * 0.5;
         n.params[3] = 1 * 0.5;
       }, 2, 0},
      {"fifth and tenth params", [](FrameNode& n) {
         n.params[4] = 3 * 0.5;
         n.params[9] = -4 * 0.5;
       }, 5, 0},
      {"maxIter only", [](FrameNode& n) { n.maxIter = 5000; }, 0, 0},
  };
  for (const Case& c : cases) {
    FrameNode to = from;
    c.change(to);
    const SegmentLength seg = MeasureSegment(from, to, v);
    EXPECT_NEAR(seg.N, c.N, 1e-15) << c.name;
    EXPECT_NEAR(seg.Z, c.Z, 1e-15) << c.name;
  }
}

TEST(WorkingSettings, RestorePutsBackAllThreeValues) {
  Settings.AnimationVelocityValue = 0.1;
  Settings.SmoothingEnviromentValue = 0.5;
  Settings.SmoothingFaktorValue = 1.0;
  SaveWorkingSettings();
  Settings.AnimationVelocityValue = 0.3;
  Settings.SmoothingEnviromentValue = 0.7;
  Settings.SmoothingFaktorValue = 2.0;
  RestoreWorkingSettings();
  EXPECT_EQ(Settings.AnimationVelocityValue, 0.1);
  EXPECT_EQ(Settings.SmoothingEnviromentValue, 0.5);
  EXPECT_EQ(Settings.SmoothingFaktorValue, 1.0);
}

}  // namespace
}  // namespace zr
