#include "preview/playback.h"

#include <gtest/gtest.h>

#include <iterator>

namespace zr {
namespace {

TEST(PlaybackTest, TheClockDecidesTheFrame) {
  const struct {
    const char* name;
    Playback playback;
    long long nowMs;
    std::size_t due;
    long long msUntilNext;
  } cases[] = {
      {"at the start", {10, 1000, 25}, 1000, 10, 40},
      {"just before the next frame", {10, 1000, 25}, 1039, 10, 1},
      {"on the next frame", {10, 1000, 25}, 1040, 11, 40},
      {"a slow frame skips those due meanwhile", {10, 1000, 25}, 1130, 13, 30},
      {"a clock before the start", {3, 1000, 25}, 900, 3, 40},
      {"one frame a second", {0, 0, 1}, 2500, 2, 500},
      {"thirty frames a second round up", {0, 0, 30}, 0, 0, 34},
      {"thirty, second frame", {0, 0, 30}, 34, 1, 33},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DueFrame(c.playback, c.nowMs), c.due) << c.name;
    EXPECT_EQ(MsUntilNextFrame(c.playback, c.nowMs), c.msUntilNext) << c.name;
  }
}

TEST(PlaybackTest, RateStepsStayInTheTable) {
  const int last = static_cast<int>(std::size(kPlaybackRates)) - 1;
  EXPECT_EQ(kPlaybackRates[kDefaultRateIndex], 25);
  EXPECT_EQ(StepRate(kDefaultRateIndex, 1), kDefaultRateIndex + 1);
  EXPECT_EQ(StepRate(kDefaultRateIndex, -1), kDefaultRateIndex - 1);
  EXPECT_EQ(StepRate(0, -1), 0) << "slowest stays";
  EXPECT_EQ(StepRate(last, 1), last) << "fastest stays";
}

}  // namespace
}  // namespace zr
