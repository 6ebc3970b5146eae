#include "preview/flight.h"

#include <gtest/gtest.h>

#include <vector>

namespace zr {
namespace {

// The first view's height the sizes are measured in.
constexpr double kFirstHeight = 3.0;

// A list of nodes made here: flags gives which are key frames.
class FlightTest : public ::testing::Test {
 protected:
  void Make(const std::vector<bool>& keys) {
    nodes_.assign(keys.size(), FrameNode{});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      nodes_[i].SetKeyFrame(keys[i]);
      nodes_[i].size = 1.0 / static_cast<double>(1u << i);
      nodes_[i].angle = 0.1 * static_cast<double>(i);
      if (i + 1 < keys.size()) nodes_[i].next = &nodes_[i + 1];
    }
  }

  std::vector<FrameNode> nodes_;
};

TEST_F(FlightTest, FramesAreNamedAndCountedAsTheSaveCountsThem) {
  Make({true, false, false, true, false});
  Flight flight;
  flight.Index(&nodes_[0], "APR", kFirstHeight);
  ASSERT_EQ(flight.Size(), 5u);
  const struct {
    const char* name;
    bool key;
    int sinceKey;
    double magnification;
  } expected[] = {
      {"APR00000", true, 0, 2.0 / 3.0},   {"APR00001", false, 1, 4.0 / 3.0},
      {"APR00002", false, 2, 8.0 / 3.0},  {"APR00003", true, 0, 16.0 / 3.0},
      {"APR00004", false, 1, 32.0 / 3.0},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(flight[i].name.View(), expected[i].name) << "frame " << i;
    EXPECT_EQ(flight[i].node, &nodes_[i]) << "frame " << i;
    EXPECT_EQ(flight[i].keyFrame, expected[i].key) << "frame " << i;
    EXPECT_EQ(flight[i].sinceKey, expected[i].sinceKey) << "frame " << i;
    EXPECT_DOUBLE_EQ(flight[i].magnification, expected[i].magnification)
        << "frame " << i;
    EXPECT_DOUBLE_EQ(flight[i].angle, 0.1 * static_cast<double>(i))
        << "frame " << i;
  }
}

TEST_F(FlightTest, NextKeyFrame) {
  Make({true, false, false, true, false, false});
  Flight flight;
  flight.Index(&nodes_[0], "APR", kFirstHeight);
  const struct {
    std::size_t from, to;
  } cases[] = {
      {0, 3}, {1, 3}, {2, 3}, {3, 5},  // no key frame after: the last frame
      {5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flight.NextKeyFrame(c.from), c.to) << "from " << c.from;
  }
}

TEST_F(FlightTest, AnEmptyListAndAViewWithoutHeight) {
  Flight flight;
  flight.Index(nullptr, "APR", kFirstHeight);
  EXPECT_TRUE(flight.Empty());
  EXPECT_EQ(flight.NextKeyFrame(0), 0u);
  Make({true});
  nodes_[0].size = 0.0;
  flight.Index(&nodes_[0], "APR", kFirstHeight);
  ASSERT_EQ(flight.Size(), 1u);
  EXPECT_EQ(flight[0].magnification, 0.0);
}

}  // namespace
}  // namespace zr
