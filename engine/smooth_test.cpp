/*
 * Runs SmoothFlight on small hand-made flights and checks the smoothed frames, the frames handed
 * back, the failure text and the progress calls. A test fills frames_ through SetFrames and may
 * change settings_; Smooth then moves the list into SmoothFlight and keeps the outcome in result_,
 * which is read through Smoothed, Left and FailureText. The fixture counts live list nodes before
 * and after, so a node that is not released fails the test that lost it. Tests that loop over a
 * table call SetUp and TearDown themselves, giving each case fresh lists and its own leak check.
 */
#include "engine/smooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/frame_list.h"
#include "core/records.h"
#include "engine/calculate.h"
#include "lang/language.h"
#include "testing/recording_report.h"

namespace zr {
namespace {

// A NaN compares false with everything, so a settings check written as `value <= 0` would let it
// through; the refusal cases use it to require a check that fails unless the value is above 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Files of the test carry the process id: test cases run side by side.
std::string OwnFileName(const char* stem, const char* extension) {
  return std::string(stem) + "_" + std::to_string(getpid()) + extension;
}

// Binary mode keeps the \r\n line ends as given. The assertion leaves only this function, so a
// caller carries on even when the file could not be opened.
void WriteFile(const std::string& name, const char* text) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

// Copies the nodes so that a test can index them and compare them after the list has moved on; a
// null head gives an empty vector.
std::vector<FrameNode> ListOf(const FrameNode* head) {
  std::vector<FrameNode> out;
  for (; head != nullptr; head = head->next) out.push_back(*head);
  return out;
}

class SmoothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string language = OwnFileName("smooth_test", ".lng");
    WriteFile(language,
              "FRAMES_CALC \" frames calculated\"\r\n"
              "ANV_BIGGER_0 \"The velocity must be above 0\"\r\n"
              "CALC_INVALID \"No valid view\"\r\n");
    // The file can go as soon as it is loaded: later LangText calls must be answered without it.
    LoadLanguage(language, 10000);
    std::remove(language.c_str());
    SetAllocationLimit(-1);
    frames_.Clear();
    result_ = SmoothResult();
    settings_ = SmoothSettings{0.1, 0.5, 1.0};
    // Counted last, after both lists are emptied, so that nodes left from an earlier case do not
    // raise the baseline.
    liveAtStart_ = LiveNodeCount();
  }
  // Both lists must be emptied before the count, or the nodes they still own would look like
  // leaks. Lifting the allocation limit keeps it from reaching the next test.
  void TearDown() override {
    SetAllocationLimit(-1);
    frames_.Clear();
    result_ = SmoothResult();
    EXPECT_EQ(LiveNodeCount(), liveAtStart_) << "nodes leaked";
  }
  // Makes frames_ a list of the given views, as a calculation would leave
  // it.
  void SetFrames(const std::vector<FrameNode>& views) {
    frames_.Clear();
    for (const FrameNode& view : views) ASSERT_TRUE(frames_.Append(view));
  }
  // Smooths frames_ (handing it over) with settings_.
  void Smooth() {
    // A fresh report, so that ProgressCalls holds this run alone. After the move the input must be
    // read through Left(), not frames_.
    report_ = RecordingReport();
    result_ = SmoothFlight(std::move(frames_), settings_, report_);
  }
  bool Failed() const { return result_.failure.Failed(); }
  // The failure as the user reads it.
  std::string FailureText() const {
    std::string text = result_.failure.lead;
    if (!result_.failure.key.empty()) text += LangText(result_.failure.key);
    return text;
  }
  const FrameNode* Smoothed() const { return result_.smoothed.Head(); }
  const FrameNode* Left() const { return result_.frames.Head(); }

  FrameList frames_;
  SmoothSettings settings_;
  SmoothResult result_;
  RecordingReport report_;
  long liveAtStart_ = 0;
};

FrameNode View(double x, double y, double size, double angle) {
  FrameNode view;
  view.centreX = x;
  view.centreY = y;
  view.size = size;
  view.angle = angle;
  view.params[0] = 0.25;
  view.params[3] = -1.5;
  view.maxIter = 777;
  view.bailout = 9.0;
  view.colorRotation = 3.0;
  return view;
}

// A weighted mean of equal values equals them only up to rounding, hence the tolerances. The one
// for size is tighter because doubles near 0.01 lie about 1.7e-18 apart, against about 1.1e-16
// near 0.7.
TEST_F(SmoothTest, EqualFramesStayEqual) {
  SetFrames(std::vector<FrameNode>(30, View(-0.7, 0.3, 0.01, 2.0)));
  Smooth();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> out = ListOf(Smoothed());
  ASSERT_EQ(out.size(), 30u);
  EXPECT_EQ(result_.smoothed.Size(), 30u);
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_NEAR(out[k].centreX, -0.7, 1e-15) << k;
    EXPECT_NEAR(out[k].centreY, 0.3, 1e-15) << k;
    EXPECT_NEAR(out[k].size, 0.01, 1e-17) << k;
    EXPECT_NEAR(out[k].angle, 2.0, 1e-15) << k;
    EXPECT_NEAR(out[k].params[0], 0.25, 1e-15) << k;
    EXPECT_NEAR(out[k].params[3], -1.5, 1e-15) << k;
  }
}

TEST_F(SmoothTest, OneFrameStaysItselfAndTheBarShowsFull) {
  FrameNode view = View(0.5, -0.25, 0.125, 1.0);
  view.SetKeyFrame(true);
  SetFrames({view});
  Smooth();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> out = ListOf(Smoothed());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(result_.smoothed.Size(), 1u);
  EXPECT_NEAR(out[0].centreX, 0.5, 1e-15);
  EXPECT_NEAR(out[0].centreY, -0.25, 1e-15);
  EXPECT_NEAR(out[0].size, 0.125, 1e-15);
  EXPECT_NEAR(out[0].angle, 1.0, 1e-15);
  EXPECT_TRUE(out[0].IsKeyFrame());
  // done 1 of total 0: the bar full
  using Step = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(report_.ProgressCalls(), (std::vector<Step>{{1, 0}}));
}

TEST_F(SmoothTest, OnlyCentreSizeAngleAndParamsMove) {
  // A turn at the middle key frame gives the smoothing a corner to round.
  FrameNode a;
  FrameNode b;
  b.centreX = 2.0;
  b.size = 0.5;
  b.maxIter = 400;
  b.bailout = 8.0;
  b.colorRotation = 64.0;
  b.holdFrames = 2;
  b.SetMirrored(true);
  FrameNode c = b;
  c.SetMirrored(false);
  c.centreY = 2.0;
  c.angle = 1.0;
  c.params[1] = 0.3;
  c.maxIter = 1000;
  c.holdFrames = -1;
  KeyFrames keys;
  keys.firstWidth = 4.0;
  keys.firstHeight = 3.0;
  for (const FrameNode* view : {&a, &b, &c}) {
    ASSERT_TRUE(keys.frames.Append(*view));
  }
  SilentReport quiet;
  FlightResult flight =
      CalculateFlight(keys, FlightSettings{settings_.velocity}, quiet);
  ASSERT_FALSE(flight.failure.Failed());
  frames_ = std::move(flight.frames);
  const std::vector<FrameNode> in = ListOf(frames_.Head());
  // Within 128 frames nothing is released, so this test stays clear of the used-up case.
  ASSERT_LE(in.size(), 128u);
  Smooth();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> out = ListOf(Smoothed());
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(result_.smoothed.Size(), in.size());
  double largestMove = 0.0;
  std::size_t mirrored = 0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    EXPECT_EQ(out[k].maxIter, in[k].maxIter) << k;
    EXPECT_EQ(out[k].bailout, in[k].bailout) << k;
    EXPECT_EQ(out[k].colorRotation, in[k].colorRotation) << k;
    EXPECT_EQ(out[k].IsKeyFrame(), in[k].IsKeyFrame()) << k;
    EXPECT_EQ(out[k].IsMirrored(), in[k].IsMirrored()) << k;
    mirrored += in[k].IsMirrored() ? 1 : 0;
    largestMove =
        std::fmax(largestMove, std::fabs(out[k].centreY - in[k].centreY));
  }
  // Without a real move the equality checks above would also pass for a smoothing that merely
  // copied its input.
  EXPECT_GT(largestMove, 0.01);
  EXPECT_GT(mirrored, 0u) << "the flight flips at b";
  EXPECT_LT(mirrored, in.size()) << "and back at c";
}

TEST_F(SmoothTest, SamplesLieAtRepeatedSumsOfTheVelocity) {
  // One frame stands out in params[0]; each smoothed frame then shows the
  // weight its sample of that frame got, divided by the sum of weights.
  struct Case {
    double v, E, F;
    std::vector<double> ahead;  // distances of the frame itself and later ones
    std::vector<double> back;   // distances of earlier frames
  } cases[] = {
      {0.1,
       0.5,
       1.0,
       {0.0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5},
       {0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6}},
      {0.1,
       0.45,
       2.0,
       {0.0, 0.1, 0.2, 0.30000000000000004, 0.4},
       {0.1, 0.2, 0.30000000000000004, 0.4, 0.5}},
      {0.25, 0.5, 0.5, {0.0, 0.25, 0.5}, {0.25, 0.5, 0.75}},
  };
  // The peak sits mid-list so that no checked frame has its window cut by an end of the list: in
  // the widest case frames 14 to 27 are checked, reaching from 8 to 32 of 0 to 40.
  constexpr int kPeak = 20;
  for (const Case& c : cases) {
    SetUp();
    settings_.velocity = c.v;
    settings_.environment = c.E;
    settings_.factor = c.F;
    std::vector<FrameNode> views(41);
    views[kPeak].params[0] = 1.0;
    SetFrames(views);
    Smooth();
    SCOPED_TRACE(c.E);
    ASSERT_FALSE(Failed());
    const std::vector<FrameNode> out = ListOf(Smoothed());
    ASSERT_EQ(out.size(), views.size());
    // Gaussian in units of the environment, flattened by a larger factor. In the first case d =
    // 0.2 gives exp(-(0.5 * 0.4 * 0.4) / 1) = exp(-0.08), about 0.923, before the division by the
    // sum.
    auto weight = [&c](double d) {
      return std::exp(-(0.5 * (d / c.E) * (d / c.E)) / c.F);
    };
    double sum = 0.0;
    for (double d : c.ahead) sum += weight(d);
    for (double d : c.back) sum += weight(d);
    const int na = static_cast<int>(c.ahead.size());
    const int nb = static_cast<int>(c.back.size());
    // A frame k places before the peak sees it k places ahead, so the look-ahead weights show up
    // at kPeak - k, and the look-back weights after the peak.
    for (int k = 0; k < na; ++k) {
      EXPECT_NEAR(out[kPeak - k].params[0], weight(c.ahead[k]) / sum, 1e-15)
          << "ahead " << k;
    }
    // First frame beyond the window: exactly 0, since the peak must not be sampled at all. In the
    // first case this is frame 14, and frame 27 on the other side.
    EXPECT_EQ(out[kPeak - na].params[0], 0.0);
    for (int i = 0; i < nb; ++i) {
      EXPECT_NEAR(out[kPeak + 1 + i].params[0], weight(c.back[i]) / sum, 1e-15)
          << "back " << i;
    }
    EXPECT_EQ(out[kPeak + 1 + nb].params[0], 0.0);
    TearDown();
  }
}

TEST_F(SmoothTest, EveryParamsValueIsSmoothedLikeTheFirst) {
  std::vector<FrameNode> views(21);
  for (int i = 0; i < kMaxParams; ++i) views[10].params[i] = 1.0;
  SetFrames(views);
  Smooth();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> out = ListOf(Smoothed());
  ASSERT_EQ(out.size(), views.size());
  EXPECT_LT(out[10].params[0], 1.0);  // the peak is spread out
  for (std::size_t k = 0; k < out.size(); ++k) {
    for (int i = 1; i < kMaxParams; ++i) {
      // Exact equality holds because equal inputs pass through the same arithmetic.
      EXPECT_EQ(out[k].params[i], out[k].params[0])
          << "frame " << k << ", params " << i;
    }
  }
}

TEST_F(SmoothTest, WeightsTooSmallForADoubleCountAsNothing) {
  // The nearest neighbour, at 0.1, gets exp(-0.02 / 1e-300), which underflows to 0, while the
  // frame itself keeps exp(0) = 1. The mean is then exactly the input.
  settings_.factor = 1e-300;
  std::vector<FrameNode> views(15);
  views[7].params[0] = 1.0;
  SetFrames(views);
  Smooth();
  ASSERT_FALSE(Failed());
  const std::vector<FrameNode> out = ListOf(Smoothed());
  ASSERT_EQ(out.size(), views.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].params[0], k == 7 ? 1.0 : 0.0) << k;
  }
}

TEST_F(SmoothTest, FramesMoreThan128BehindAreReleased) {
  struct Case {
    int frames;
    double firstLeft;
    bool consumed;
  } cases[] = {{300, 173, true}, {128, 1, false}, {129, 2, true}};
  for (const Case& c : cases) {
    SetUp();
    std::vector<FrameNode> views(c.frames);
    // Numbers the frames from 1, so that the first value left tells how many were released: 173
    // after 300 frames means 172 are gone and 128 remain.
    for (int k = 0; k < c.frames; ++k) views[k].params[2] = k + 1;
    SetFrames(views);
    Smooth();
    SCOPED_TRACE(c.frames);
    ASSERT_FALSE(Failed());
    const std::vector<FrameNode> left = ListOf(Left());
    ASSERT_EQ(left.size(), std::min(c.frames, 128));
    for (std::size_t k = 0; k < left.size(); ++k) {
      EXPECT_EQ(left[k].params[2], c.firstLeft + k) << k;
    }
    EXPECT_EQ(result_.smoothed.Size(), static_cast<std::size_t>(c.frames));
    EXPECT_EQ(result_.frames.Size(), left.size());
    // Only list nodes count, not the copies in views and left: for 300 frames, 128 left plus 300
    // smoothed.
    EXPECT_EQ(LiveNodeCount(),
              liveAtStart_ + static_cast<long>(left.size()) + c.frames);
    EXPECT_EQ(result_.frames.UsedUp(), c.consumed);
    TearDown();
  }
}

TEST_F(SmoothTest, BadSettingsAreRefusedAndLeaveTheFramesAlone) {
  struct Case {
    double v, E, F;
    const char* key;
  } cases[] = {
      {0.0, 0.5, 1.0, kVelocityNotPositiveKey},
      {-0.1, 0.5, 1.0, kVelocityNotPositiveKey},
      {kNaN, 0.5, 1.0, kVelocityNotPositiveKey},
      {0.1, 0.0, 1.0, kInvalidValueKey},
      {0.1, -0.5, 1.0, kInvalidValueKey},
      {0.1, 0.5, 0.0, kInvalidValueKey},
      {0.1, 0.5, kNaN, kInvalidValueKey},
      {0.1, 1e300, 1.0, kInvalidValueKey},  // a look-ahead without end
  };
  for (const Case& c : cases) {
    SetUp();
    // 200 frames are more than a run keeps, so getting all of them back shows that the refusal
    // came before any smoothing.
    SetFrames(std::vector<FrameNode>(200, View(1, 2, 0.5, 0)));
    settings_.velocity = c.v;
    settings_.environment = c.E;
    settings_.factor = c.F;
    Smooth();
    SCOPED_TRACE(testing::Message() << c.v << " " << c.E << " " << c.F);
    EXPECT_TRUE(Failed());
    EXPECT_EQ(FailureText(), LangText(c.key));
    EXPECT_EQ(Smoothed(), nullptr);
    EXPECT_EQ(ListOf(Left()).size(), 200u) << "given back whole";
    EXPECT_FALSE(result_.frames.UsedUp());
    TearDown();
  }
}

TEST_F(SmoothTest, ResultsThatAreNotFiniteStopTheRun) {
  // Each view is finite, but a weighted sum of two neighbours, about 1.7e308 * (1 + 0.98), already
  // exceeds the largest double, about 1.8e308.
  std::vector<FrameNode> views(10, View(1.7e308, 0, 1, 0));
  SetFrames(views);
  Smooth();
  EXPECT_TRUE(Failed());
  EXPECT_EQ(FailureText(), LangText(kInvalidValueKey));
  for (const FrameNode& f : ListOf(Smoothed())) {
    EXPECT_TRUE(IsUsableView(f));
  }
}

TEST_F(SmoothTest, ExhaustedHeapStopsTheRun) {
  SetFrames(std::vector<FrameNode>(10, View(1, 2, 0.5, 0)));
  // Set after SetFrames, so that the ten input nodes do not use up the four allocations left for
  // smoothed frames.
  SetAllocationLimit(4);
  Smooth();
  EXPECT_TRUE(Failed());
  EXPECT_EQ(FailureText(), kHeapOverflow);
  EXPECT_EQ(ListOf(Smoothed()).size(), 4u) << "what was built so far";
}

TEST_F(SmoothTest, EmptyFrameListGivesNoSmoothedFrames) {
  Smooth();
  EXPECT_FALSE(Failed());
  EXPECT_EQ(Smoothed(), nullptr);
  EXPECT_TRUE(report_.ProgressCalls().empty());
}

TEST_F(SmoothTest, ReleasedFramesAreForgottenWhenTheListGoesAway) {
  SetFrames(std::vector<FrameNode>(200, View(1, 2, 0.5, 0)));
  Smooth();
  ASSERT_FALSE(Failed());
  ASSERT_TRUE(result_.frames.UsedUp());
  // what the shell does before a new list is built
  result_.frames.Clear();
  EXPECT_FALSE(result_.frames.UsedUp());
  // frames_ was moved from by Smooth; refilling it must give an ordinary list without the used-up
  // mark, even with more than 128 frames.
  SetFrames(std::vector<FrameNode>(150, View(1, 2, 0.5, 0)));
  EXPECT_FALSE(frames_.UsedUp());
}

}  // namespace
}  // namespace zr
