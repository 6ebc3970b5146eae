/*
 * Checks the polar conversion on the axes, at the origin and on two diagonals, and the small
 * helpers around zero.
 */
#include "core/real_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zr {
namespace {

TEST(ToPolar, GivesLengthAndDirectionInZeroToTwoPi) {
  struct Case {
    double x, y, r, phi;
  } cases[] = {
      {1, 0, 1, 0},
      {0, 2, 2, kPi / 2},
      {-1, 0, 1, kPi},
      {0, -1, 1, 3 * kPi / 2},
      {1, -1, std::sqrt(2.0), 7 * kPi / 4},
      {0, 0, 0, 0},
      {-1, -1, std::sqrt(2.0), 5 * kPi / 4},
  };
  for (const Case& c : cases) {
    // Neither result can be -1, so an output left unset fails.
    double r = -1, phi = -1;
    ToPolar(c.x, c.y, r, phi);
    EXPECT_NEAR(r, c.r, 1e-15) << "(" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(phi, c.phi, 1e-15) << "(" << c.x << ", " << c.y << ")";
    EXPECT_GE(phi, 0.0);
    EXPECT_LT(phi, kTwoPi);
  }
}

TEST(RealHelpers, SignAbsSqr) {
  EXPECT_EQ(Sign(-0.5), -1.0);
  EXPECT_EQ(Sign(0.0), 0.0);
  // -0.0 compares equal to 0.0, so it takes the zero branch.
  EXPECT_EQ(Sign(-0.0), 0.0);
  EXPECT_EQ(Sign(3.0), 1.0);
  EXPECT_EQ(Abs(-2.0), 2.0);
  EXPECT_EQ(Abs(2.0), 2.0);
  EXPECT_EQ(Sqr(-3.0), 9.0);
}

}  // namespace
}  // namespace zr
