#include "core/records.h"

#include <gtest/gtest.h>

#include "core/real_helpers.h"

namespace zr {
namespace {

struct CornerCase {
  const char* label;
  double centreX, centreY, size, angle;
  double firstWidth, firstHeight;
  Corners want;
};

TEST(CornersOf, PlacesTheThreeCornersOfTheView) {
  const CornerCase cases[] = {
      {"rotated a quarter turn",
       0,
       0,
       1,
       kPi / 2,
       2,
       1,
       {-0.5, -1, 0.5, 1, 0.5, -1}},
      {"upright, half size, off centre",
       1,
       2,
       0.5,
       0,
       4,
       3,
       {0, 2.75, 2, 1.25, 0, 1.25}},
      {"upside down", 0, 0, 1, kPi, 4, 2, {2, -1, -2, 1, 2, 1}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.label);
    FrameNode node;
    node.centreX = c.centreX;
    node.centreY = c.centreY;
    node.size = c.size;
    node.angle = c.angle;
    const Corners got = CornersOf(node, c.firstWidth, c.firstHeight);
    constexpr double kTolerance = 1e-15;
    EXPECT_NEAR(got.xTL, c.want.xTL, kTolerance);
    EXPECT_NEAR(got.yTL, c.want.yTL, kTolerance);
    EXPECT_NEAR(got.xBR, c.want.xBR, kTolerance);
    EXPECT_NEAR(got.yBR, c.want.yBR, kTolerance);
    EXPECT_NEAR(got.xBL, c.want.xBL, kTolerance);
    EXPECT_NEAR(got.yBL, c.want.yBL, kTolerance);
  }
}

}  // namespace
}  // namespace zr
