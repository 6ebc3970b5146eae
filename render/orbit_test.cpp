// The scalar orbit loops against orbits worked out by hand.
#include "render/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zr::render {
namespace {

struct OrbitCase {
  const char* name;
  bool julia;
  double p1, p2;
  std::uint32_t maxIterations;
  double bailout;
  double re, im;
  std::uint32_t count;
  bool escaped;
};

// Mandel: z1 = c + p, z2 = z1^2 + c, ...; the first escaping z_k gives k - 1.
// Julia: z0 = pixel, z1 = z0^2 + p is never tested.
const OrbitCase kCases[] = {
    {"mandel origin stays", false, 0, 0, 150, 4, 0.0, 0.0, 150, false},
    // z1 = 1, z2 = 2: |z2|^2 = 4 reaches the bailout exactly.
    {"mandel c=1 escapes on equality", false, 0, 0, 150, 4, 1.0, 0.0, 1, true},
    // z1 = 0.5, z2 = 0.75, z3 = 1.0625, z4 = 1.62890625, z5 = 3.15...
    {"mandel c=0.5", false, 0, 0, 150, 4, 0.5, 0.0, 4, true},
    // The same orbit, but z5 is z_maxit + 1 and never tested.
    {"mandel c=0.5 limit 4", false, 0, 0, 4, 4, 0.5, 0.0, 4, false},
    {"mandel c=0.5 limit 5", false, 0, 0, 5, 4, 0.5, 0.0, 4, true},
    // With bailout 16: z5^2 = 9.94 stays, z6 = 10.44 escapes.
    {"mandel c=0.5 bailout 16", false, 0, 0, 150, 16, 0.5, 0.0, 5, true},
    // z1 = c + p = 1, z2 = 1.5, z3 = 2.75: the offset moves the first
    // iterate only (as z0 it would give z1 = 0.75 and count 4).
    {"mandel params shift z1", false, 0.5, 0, 150, 4, 0.5, 0.0, 2, true},
    // c = -2: z1 = -2 is not tested, z2 = 2 reaches 4.
    {"mandel c=-2", false, 0, 0, 150, 4, -2.0, 0.0, 1, true},
    {"mandel c=i", false, 0, 0, 150, 4, 0.0, 1.0, 150, false},
    // z0 = 1.1: z1 = 1.21 (untested), z2 = 1.4641, z3 = 2.14358881.
    {"julia c=0 z0=1.1", true, 0, 0, 150, 4, 1.1, 0.0, 2, true},
    {"julia c=0 z0=1 stays", true, 0, 0, 150, 4, 1.0, 0.0, 150, false},
    // z0 = 1.5: z1 = 2.25 would escape but is not tested; z2 escapes.
    {"julia c=0 z0=1.5", true, 0, 0, 150, 4, 1.5, 0.0, 1, true},
    // z0 = i, c = -1: z1 = -2, z2 = 3.
    {"julia c=-1 z0=i", true, -1, 0, 150, 4, 0.0, 1.0, 1, true},
};

TEST(OrbitTest, CountsMatchHandWorkedOrbits) {
  for (const OrbitCase& c : kCases) {
    OrbitSetup setup;
    setup.julia = c.julia;
    setup.param1 = c.p1;
    setup.param2 = c.p2;
    setup.maxIterations = c.maxIterations;
    setup.bailout = c.bailout;
    const OrbitOutcome extended = IterateExtended(setup, c.re, c.im);
    const OrbitOutcome plain = IterateDouble(setup, c.re, c.im);
    EXPECT_EQ(extended.count, c.count) << c.name;
    EXPECT_EQ(extended.escaped, c.escaped) << c.name;
    EXPECT_EQ(plain.count, c.count) << c.name;
    EXPECT_EQ(plain.escaped, c.escaped) << c.name;
  }
}

TEST(OrbitTest, EscapedIterateIsTheFirstOutsideTheBailout) {
  OrbitSetup setup;
  const OrbitOutcome outcome = IterateExtended(setup, 0.5, 0.0);
  ASSERT_TRUE(outcome.escaped);
  // z5 = z4^2 + 0.5 with z4 = 1.62890625, exact in both formats.
  EXPECT_EQ(outcome.x, 1.62890625L * 1.62890625L + 0.5L);
  EXPECT_EQ(outcome.y, 0.0L);
}

// The step 0.1 is not exact in binary, so the orbit of c = 0.1 + 0.6i is
// rounded at every step: the extended loop must carry 64 mantissa bits, not
// 53. Its iterate after a few steps differs from the double loop's.
TEST(OrbitTest, ExtendedLoopKeepsMoreBitsThanDouble) {
  OrbitSetup setup;
  setup.maxIterations = 3;
  setup.bailout = 0.0;  // escapes at z2: the escaped iterate is returned
  const OrbitOutcome extended = IterateExtended(setup, 0.1, 0.6);
  const OrbitOutcome plain = IterateDouble(setup, 0.1, 0.6);
  ASSERT_TRUE(extended.escaped);
  ASSERT_TRUE(plain.escaped);
  const long double cx = 0.1;
  const long double cy = 0.6;
  const long double x1 = cx;
  const long double y1 = cy;
  EXPECT_EQ(extended.x, (x1 * x1 - y1 * y1) + cx);
  EXPECT_EQ(extended.y, 2.0L * (x1 * y1) + cy);
  const double dx = 0.1;
  const double dy = 0.6;
  EXPECT_EQ(plain.x, static_cast<long double>((dx * dx - dy * dy) + dx));
  EXPECT_NE(extended.y, plain.y);
}

// Exact cycles end an inside orbit early with the outcome of the loop run
// to the end: constructed orbits that repeat exactly (a fixed point, a
// 2-cycle, a cycle entered after some steps), and ones that do not (an
// escape, a slow escape just outside the cardioid's cusp that comes back
// close to its earlier values for many steps, an attracting orbit that has
// not reached its exact cycle by the limit).
TEST(OrbitTest, ExactCyclesEndInsideOrbitsWithTheSameOutcome) {
  const struct {
    const char* name;
    bool julia;
    double p1, p2, re, im;
    std::uint32_t maxIterations;
    bool skips;  // whether the shortcut must end the orbit early
  } cases[] = {
      {"mandel c=0: z1 = z2 = 0", false, 0, 0, 0.0, 0.0, 1000, true},
      {"mandel c=-1: 0, -1, 0, ...", false, 0, 0, -1.0, 0.0, 1000, true},
      {"mandel c=i: -1+i, -i, -1+i, ... after z1", false, 0, 0, 0.0, 1.0, 1000,
       true},
      {"mandel c=-2: -2, 2 escapes", false, 0, 0, -2.0, 0.0, 1000, false},
      {"julia c=0, z0=1: 1, 1, ...", true, 0, 0, 1.0, 0.0, 500, true},
      {"mandel c=0.2501: slow escape past the cusp", false, 0, 0, 0.2501, 0.0,
       5000, false},
      {"mandel c=0.25: converging too slowly to repeat", false, 0, 0, 0.25, 0.0,
       3000, false},
      {"mandel c=-0.75+0.01i: near-parabolic, inside", false, 0, 0, -0.75, 0.01,
       4000, false},
      {"mandel c=-0.1+0.1i: attracting fixed point", false, 0, 0, -0.1, 0.1,
       4000, true},
  };
  for (const auto& c : cases) {
    OrbitSetup setup;
    setup.julia = c.julia;
    setup.param1 = c.p1;
    setup.param2 = c.p2;
    setup.maxIterations = c.maxIterations;
    OrbitSetup cycles = setup;
    cycles.shortcuts = Shortcuts::kProven;
    for (const bool extended : {true, false}) {
      const OrbitOutcome plain = extended ? IterateExtended(setup, c.re, c.im)
                                          : IterateDouble(setup, c.re, c.im);
      const OrbitOutcome early = extended ? IterateExtended(cycles, c.re, c.im)
                                          : IterateDouble(cycles, c.re, c.im);
      const std::string where =
          std::string(c.name) + (extended ? ", long double" : ", double");
      EXPECT_EQ(early.count, plain.count) << where;
      EXPECT_EQ(early.escaped, plain.escaped) << where;
      EXPECT_EQ(plain.skipped, 0u) << where;
      EXPECT_EQ(early.skipped > 0, c.skips)
          << where << ": skipped " << early.skipped;
      EXPECT_LT(early.skipped, c.maxIterations) << where;
    }
  }
}

}  // namespace
}  // namespace zr::render
