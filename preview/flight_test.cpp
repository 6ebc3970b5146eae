#include "preview/flight.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"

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

// The status row's magnification: printf's form where a double holds it,
// the same form from the deep size past that (where the double size is 0
// and its magnification would read 0 or inf).
TEST_F(FlightTest, DeepFramesShowTheirRealMagnification) {
  struct Case {
    const char* width;  // of the view, the first one 4 x 3
    const char* shown;
  };
  const Case cases[] = {
      {"4", "0.667"},           {"4e-10", "6.67e+09"},
      {"4e-400", "6.67e+399"},  {"1.2e-1000", "2.22e+1000"},
      {"2.6666e-1057", "1e+1057"},  // 9.99975e1056 rounds up to 1e+1057
  };
  Make({true, false, false, false, true});
  for (std::size_t i = 0; i < 5; ++i) {
    BigReal width;
    ASSERT_TRUE(BigReal::Parse(cases[i].width, 4000, width));
    SetDeepPosition(nodes_[i], {BigReal(-0.5, 4000), BigReal(0.0, 4000),
                                width.Times(0.25L)});
  }
  Flight flight;
  flight.Index(&nodes_[0], "APR", kFirstHeight);
  ASSERT_EQ(flight.Size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(MagnificationText(flight[i].magnification,
                                flight[i].magnificationLog10),
              cases[i].shown)
        << cases[i].width;
  }
  EXPECT_EQ(MagnificationText(0.0, std::numeric_limits<double>::infinity()),
            "0")
      << "a view without height";
  // The key frames named beside each frame: the entry's own figure while a
  // double holds it, the key frame's deep size past that (where the
  // entry's double magnification is inf).
  KeyFrames keys;
  ASSERT_TRUE(keys.frames.Append(nodes_[0]));
  ASSERT_TRUE(keys.frames.Append(nodes_[4]));
  keys.entries.resize(2);
  keys.entries[0].name = "Whole";
  keys.entries[0].magnification = 0.7;
  keys.entries[1].name = "Deep";
  keys.entries[1].magnification = std::numeric_limits<double>::infinity();
  flight.Index(&nodes_[0], "APR", kFirstHeight, &keys);
  ASSERT_EQ(flight.Keys().size(), 2u);
  EXPECT_EQ(MagnificationText(flight.Keys()[0].magnification,
                              flight.Keys()[0].magnificationLog10),
            "0.7");
  EXPECT_EQ(MagnificationText(flight.Keys()[1].magnification,
                              flight.Keys()[1].magnificationLog10),
            "1e+1057");
}

}  // namespace
}  // namespace zr
