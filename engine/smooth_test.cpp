#include "engine/smooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/calculate.h"
#include "core/error_state.h"
#include "core/frame_list.h"
#include "lang/language.h"
#include "core/records.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/program_state.h"

namespace zr {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Files of the test carry the process id: test cases run side by side.
std::string OwnFileName(const char* stem, const char* extension) {
  return std::string(stem) + "_" + std::to_string(getpid()) + extension;
}

void WriteFile(const std::string& name, const char* text) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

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
    LoadLanguage(language, 10000);
    std::remove(language.c_str());
    ResetProgramState();
    firstWidth = 4.0;
    firstHeight = 3.0;
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
  }
  void TearDown() override { ResetProgramState(); }
  // Makes `frames` a list of the given views, as a calculation would leave
  // it.
  static void SetFrames(const std::vector<FrameNode>& views) {
    EmptyFrames();
    FrameNode* last = nullptr;
    for (const FrameNode& view : views) {
      AppendNode(last);
      if (frames == nullptr) frames = last;
      CopyNode(view, *last);
    }
    framesAdded = static_cast<std::uint16_t>(views.size() - 1);
  }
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

TEST_F(SmoothTest, EqualFramesStayEqual) {
  SetFrames(std::vector<FrameNode>(30, View(-0.7, 0.3, 0.01, 2.0)));
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> out = ListOf(smoothedFrames);
  ASSERT_EQ(out.size(), 30u);
  EXPECT_EQ(smoothedCount, 30);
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
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> out = ListOf(smoothedFrames);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(smoothedCount, 1);
  EXPECT_NEAR(out[0].centreX, 0.5, 1e-15);
  EXPECT_NEAR(out[0].centreY, -0.25, 1e-15);
  EXPECT_NEAR(out[0].size, 0.125, 1e-15);
  EXPECT_NEAR(out[0].angle, 1.0, 1e-15);
  EXPECT_TRUE(out[0].IsKeyFrame());
  // done 1 of total 0: all 50 cells of the bar full
  EXPECT_EQ(RowText(14).substr(14, 50), std::string(50, '\xDB'));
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
  FrameNode c = b;
  c.centreY = 2.0;
  c.angle = 1.0;
  c.params[1] = 0.3;
  c.maxIter = 1000;
  c.holdFrames = -1;
  FrameNode* last = nullptr;
  for (const FrameNode* view : {&a, &b, &c}) {
    AppendNode(last);
    if (keyFrames == nullptr) keyFrames = last;
    CopyNode(*view, *last);
    ++keyFrameCount;
  }
  CalculateFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> in = ListOf(frames);
  ASSERT_LE(in.size(), 128u);
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> out = ListOf(smoothedFrames);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(smoothedCount, in.size());
  double largestMove = 0.0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    EXPECT_EQ(out[k].maxIter, in[k].maxIter) << k;
    EXPECT_EQ(out[k].bailout, in[k].bailout) << k;
    EXPECT_EQ(out[k].colorRotation, in[k].colorRotation) << k;
    EXPECT_EQ(out[k].IsKeyFrame(), in[k].IsKeyFrame()) << k;
    largestMove =
        std::fmax(largestMove, std::fabs(out[k].centreY - in[k].centreY));
  }
  EXPECT_GT(largestMove, 0.01);
}

TEST_F(SmoothTest, SamplesLieAtRepeatedSumsOfTheVelocity) {
  // One frame stands out in params[0]; each smoothed frame then shows the
  // weight its sample of that frame got, divided by the sum of weights.
  struct Case {
    double v, E, F;
    std::vector<double> ahead;  // distances of the frame itself and later ones
    std::vector<double> back;   // distances of earlier frames
  } cases[] = {
      {0.1, 0.5, 1.0, {0.0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5},
       {0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6}},
      {0.1, 0.45, 2.0, {0.0, 0.1, 0.2, 0.30000000000000004, 0.4},
       {0.1, 0.2, 0.30000000000000004, 0.4, 0.5}},
      {0.25, 0.5, 0.5, {0.0, 0.25, 0.5}, {0.25, 0.5, 0.75}},
  };
  constexpr int kPeak = 20;
  for (const Case& c : cases) {
    SetUp();
    Settings.AnimationVelocityValue = c.v;
    Settings.SmoothingEnviromentValue = c.E;
    Settings.SmoothingFaktorValue = c.F;
    std::vector<FrameNode> views(41);
    views[kPeak].params[0] = 1.0;
    SetFrames(views);
    SmoothFrames();
    SCOPED_TRACE(c.E);
    ASSERT_FALSE(ErrorFlag);
    const std::vector<FrameNode> out = ListOf(smoothedFrames);
    ASSERT_EQ(out.size(), views.size());
    auto weight = [&c](double d) {
      return std::exp(-(0.5 * (d / c.E) * (d / c.E)) / c.F);
    };
    double sum = 0.0;
    for (double d : c.ahead) sum += weight(d);
    for (double d : c.back) sum += weight(d);
    const int na = static_cast<int>(c.ahead.size());
    const int nb = static_cast<int>(c.back.size());
    for (int k = 0; k < na; ++k) {
      EXPECT_NEAR(out[kPeak - k].params[0], weight(c.ahead[k]) / sum, 1e-15)
          << "ahead " << k;
    }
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
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> out = ListOf(smoothedFrames);
  ASSERT_EQ(out.size(), views.size());
  EXPECT_LT(out[10].params[0], 1.0);  // the peak is spread out
  for (std::size_t k = 0; k < out.size(); ++k) {
    for (int i = 1; i < kMaxParams; ++i) {
      EXPECT_EQ(out[k].params[i], out[k].params[0])
          << "frame " << k << ", params " << i;
    }
  }
}

TEST_F(SmoothTest, WeightsTooSmallForADoubleCountAsNothing) {
  Settings.SmoothingFaktorValue = 1e-300;
  std::vector<FrameNode> views(15);
  views[7].params[0] = 1.0;
  SetFrames(views);
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> out = ListOf(smoothedFrames);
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
    for (int k = 0; k < c.frames; ++k) views[k].params[2] = k + 1;
    SetFrames(views);
    SmoothFrames();
    SCOPED_TRACE(c.frames);
    ASSERT_FALSE(ErrorFlag);
    const std::vector<FrameNode> left = ListOf(frames);
    ASSERT_EQ(left.size(), std::min(c.frames, 128));
    for (std::size_t k = 0; k < left.size(); ++k) {
      EXPECT_EQ(left[k].params[2], c.firstLeft + k) << k;
    }
    EXPECT_EQ(smoothedCount, c.frames);
    EXPECT_EQ(framesAdded, c.frames - 1);
    EXPECT_EQ(LiveNodeCount(), static_cast<long>(left.size()) + c.frames);
    EXPECT_EQ(FramesConsumed(), c.consumed);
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
    SetFrames(std::vector<FrameNode>(200, View(1, 2, 0.5, 0)));
    Settings.AnimationVelocityValue = c.v;
    Settings.SmoothingEnviromentValue = c.E;
    Settings.SmoothingFaktorValue = c.F;
    SmoothFrames();
    SCOPED_TRACE(testing::Message() << c.v << " " << c.E << " " << c.F);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ErrorText.View(), LangText(c.key));
    EXPECT_EQ(smoothedFrames, nullptr);
    EXPECT_EQ(smoothedCount, 0);
    EXPECT_EQ(ListOf(frames).size(), 200u);
    TearDown();
  }
}

TEST_F(SmoothTest, ResultsThatAreNotFiniteStopTheRun) {
  std::vector<FrameNode> views(10, View(1.7e308, 0, 1, 0));
  SetFrames(views);
  SmoothFrames();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.View(), LangText(kInvalidValueKey));
  for (const FrameNode& f : ListOf(smoothedFrames)) {
    EXPECT_TRUE(IsUsableView(f));
  }
}

TEST_F(SmoothTest, ExhaustedHeapStopsTheRun) {
  SetFrames(std::vector<FrameNode>(10, View(1, 2, 0.5, 0)));
  SetAllocationLimit(4);
  SmoothFrames();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.View(), kHeapOverflow);
  EXPECT_EQ(ListOf(smoothedFrames).size(), 4u);
  EXPECT_EQ(smoothedCount, 0);
  EXPECT_EQ(Settings.AnimationVelocityValue, 0.1);
}

TEST_F(SmoothTest, EmptyFrameListGivesNoSmoothedFrames) {
  SmoothFrames();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(smoothedFrames, nullptr);
  EXPECT_EQ(smoothedCount, 0);
}

TEST_F(SmoothTest, ReleasedFramesAreForgottenWhenTheListGoesAway) {
  SetFrames(std::vector<FrameNode>(200, View(1, 2, 0.5, 0)));
  SmoothFrames();
  ASSERT_FALSE(ErrorFlag);
  ASSERT_TRUE(FramesConsumed());
  // what the reader and the menu do before a new list is built
  EmptyFrames();
  EXPECT_FALSE(FramesConsumed());
  SetFrames(std::vector<FrameNode>(150, View(1, 2, 0.5, 0)));
  EXPECT_FALSE(FramesConsumed());
}

}  // namespace
}  // namespace zr
