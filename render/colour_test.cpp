// Colour rules: the index wrap, the outside options and their clamp, and
// the log map tables, against values worked out by hand.
#include "render/colour.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zr::render {
namespace {

TEST(ColourTest, LargeValuesCycleThroughOneTo255) {
  const struct {
    long long value;
    int index;
  } cases[] = {{0, 0},     {1, 1},   {255, 255}, {256, 1},
               {510, 255}, {511, 1}, {1000, 235}};
  for (const auto& c : cases) EXPECT_EQ(WrapIndex(c.value), c.index) << c.value;
}

OrbitOutcome Escaped(std::uint32_t count, long double x, long double y) {
  OrbitOutcome o;
  o.count = count;
  o.escaped = true;
  o.x = x;
  o.y = y;
  return o;
}

struct OutsideCase {
  const char* name;
  OutsideRule rule;
  int release;
  OrbitOutcome outcome;
  int index;
};

const OutsideCase kOutsideCases[] = {
    {"iter", OutsideRule::kIter, 2004, Escaped(300, 1, 1), 45},
    {"real", OutsideRule::kReal, 2004, Escaped(10, 2.9L, -5), 19},
    {"real below 1 clamps to 1", OutsideRule::kReal, 2004, Escaped(1, -9.5L, 0),
     1},
    {"real clamps to 0 before 1961", OutsideRule::kReal, 1960,
     Escaped(1, -9.5L, 0), 0},
    {"imag", OutsideRule::kImag, 2004, Escaped(10, 0, -2.5L), 15},
    {"mult", OutsideRule::kMult, 2004, Escaped(10, 3, 2), 15},
    {"mult with y zero", OutsideRule::kMult, 2004, Escaped(10, 3, 0), 10},
    {"mult above maxit clamps to 1", OutsideRule::kMult, 2004,
     Escaped(100, 3, 1), 1},
    {"summ", OutsideRule::kSumm, 2004, Escaped(10, 2.5L, 1.75L), 14},
    // atan2(1, 1) = pi/4: 256/4 = 64 after release 2002, 180/4 = 45 before.
    {"atan", OutsideRule::kAtan, 2004, Escaped(10, 1, 1), 64},
    {"atan before 2003", OutsideRule::kAtan, 2002, Escaped(10, 1, 1), 45},
};

TEST(ColourTest, OutsideOptions) {
  for (const OutsideCase& c : kOutsideCases) {
    View view;
    view.maxIterations = 150;
    view.outside = c.rule;
    view.release = c.release;
    const Colouring colouring(view, 0);
    EXPECT_EQ(colouring.Index(c.outcome), c.index) << c.name;
  }
}

TEST(ColourTest, InsideRules) {
  OrbitOutcome inside;
  inside.count = 1000;
  View view;
  view.maxIterations = 1000;
  view.inside = InsideRule::kMaxIter;
  EXPECT_EQ(Colouring(view, 0).Index(inside), 235);
  view.inside = InsideRule::kNumber;
  view.insideColor = 0;
  EXPECT_EQ(Colouring(view, 0).Index(inside), 0);
  // A fixed inside colour is not log mapped; maxiter is, and its table
  // entry trunc((255 / ln 1000) ln 1000) + 1 = 256 is stored in a byte as 0.
  view.insideColor = 7;
  EXPECT_EQ(Colouring(view, 1).Index(inside), 7);
  view.inside = InsideRule::kMaxIter;
  EXPECT_EQ(Colouring(view, 1).Index(inside), 0);
}

// The general loop's exact cycles give the inside value of the loop run to
// the end. zmag needs the last iterate, so the limits take both phases of
// the 2-cycle 0, -1 (c = -1: zmag is 1 or maxit / 2 + 1); bof60 and bof61
// keep the first closest approach; mandel and julia; a pixel that escapes
// and one that only nears its cycle are unchanged.
TEST(ColourTest, GeneralLoopCyclesKeepTheInsideValue) {
  const struct {
    FractalType type;
    double p1, p2, re, im;
  } pixels[] = {
      {FractalType::kMandel, 0, 0, -1.0, 0.0},   // 2-cycle 0, -1
      {FractalType::kMandel, 0, 0, 0.0, 1.0},    // pre-periodic: -1+i, -i, ...
      {FractalType::kMandel, 0, 0, -0.1, 0.1},   // attracting fixed point
      {FractalType::kMandel, 0, 0, -1.3, 0.02},  // attracting 2-cycle, rounded
      {FractalType::kMandel, 0.1, 0.05, -0.2, 0.3},  // with params
      {FractalType::kMandel, 0, 0, 0.2501, 0.0},     // slow escape
      {FractalType::kMandel, 0, 0, -0.75, 0.01},     // near-parabolic, inside
      {FractalType::kJulia, -1, 0, 0.0, 0.0},        // julia 2-cycle 0, -1
      {FractalType::kJulia, -0.12, 0.75, 0.1,
       0.1},  // rabbit's attracting 3-cycle
  };
  const InsideRule rules[] = {InsideRule::kZmag, InsideRule::kBof60,
                              InsideRule::kBof61};
  std::uint64_t skipped = 0;
  for (const InsideRule rule : rules) {
    for (const std::uint32_t maxIterations : {3000u, 3001u, 150u}) {
      for (const auto& p : pixels) {
        View view;
        view.type = p.type;
        view.params[0] = p.p1;
        view.params[1] = p.p2;
        view.inside = rule;
        view.maxIterations = maxIterations;
        const GeneralOutcome plain = IterateGeneral(view, p.re, p.im, false);
        const GeneralOutcome early = IterateGeneral(view, p.re, p.im, true);
        const std::string where =
            "rule " + std::to_string(static_cast<int>(rule)) + ", maxit " +
            std::to_string(maxIterations) + ", c " + std::to_string(p.re) +
            " " + std::to_string(p.im);
        EXPECT_EQ(early.orbit.escaped, plain.orbit.escaped) << where;
        EXPECT_EQ(early.orbit.count, plain.orbit.count) << where;
        EXPECT_EQ(early.insideValue, plain.insideValue) << where;
        EXPECT_EQ(early.iterations + early.skipped, plain.iterations) << where;
        EXPECT_EQ(plain.skipped, 0u) << where;
        skipped += early.skipped;
      }
    }
  }
  EXPECT_GT(skipped, 0u) << "no cycle was caught: the test tests nothing";
  // The phase matters: c = -1 ends on 0 or -1 after an odd or even limit.
  View view;
  view.inside = InsideRule::kZmag;
  std::set<long long> values;
  for (const std::uint32_t maxIterations : {3000u, 3001u}) {
    view.maxIterations = maxIterations;
    values.insert(IterateGeneral(view, -1.0, 0.0, true).insideValue);
  }
  EXPECT_EQ(values.size(), 2u);
}

// logmap=yes with maxit 1000: mlf = 255 / ln 1000 = 36.915; counts up to
// 1 give 1, counts whose n / ln n stays within mlf keep their value
// (180 / ln 180 = 34.7), the rest trunc(mlf ln n) + 1.
TEST(ColourTest, LogMapYes) {
  View view;
  view.maxIterations = 1000;
  const Colouring colouring(view, 1);
  const struct {
    std::uint32_t count;
    int index;
  } cases[] = {{1, 1}, {2, 2}, {100, 100}, {180, 180}, {500, 230}, {999, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(colouring.Index(Escaped(c.count, 0, 0)), c.index) << c.count;
  }
}

TEST(ColourTest, LogMapWithStartValueAndOld) {
  View view;
  view.maxIterations = 500;
  // logmap=20: counts up to 21 share colour 1, then count - 20 while it
  // fits; mlf = 254 / ln 480 = 41.14.
  const Colouring start(view, 20);
  EXPECT_EQ(start.Index(Escaped(21, 0, 0)), 1);
  EXPECT_EQ(start.Index(Escaped(22, 0, 0)), 2);
  EXPECT_EQ(start.Index(Escaped(120, 0, 0)), 100);
  EXPECT_EQ(start.Index(Escaped(499, 0, 0)), 254);
  // logmap=old: trunc((255 / ln 500) ln n) + 1.
  const Colouring old(view, -1);
  EXPECT_EQ(old.Index(Escaped(1, 0, 0)), 1);
  EXPECT_EQ(old.Index(Escaped(10, 0, 0)), 95);
  EXPECT_EQ(old.Index(Escaped(499, 0, 0)), 255);
}

// FRACTINT's largest limit: no table of two gigabytes, the same map.
// mlf = 255 / ln 2147483647 = 11.867; 45 / ln 45 = 11.82 keeps its value,
// 46 / ln 46 = 12.02 does not: trunc(11.867 ln 46) + 1 = 46.
TEST(ColourTest, LogMapAtTheLargestIterationLimit) {
  View view;
  view.maxIterations = 2147483647;
  const Colouring colouring(view, 1);
  const struct {
    std::uint32_t count;
    int index;
  } cases[] = {{1, 1}, {45, 45}, {46, 46}, {1000000, 164}, {100000000, 219}};
  for (const auto& c : cases) {
    EXPECT_EQ(colouring.Index(Escaped(c.count, 0, 0)), c.index) << c.count;
  }
}

TEST(ColourTest, AutomaticLogMapTakesTheBorderMinimum) {
  EXPECT_TRUE(IsAutoLogMap(2));
  EXPECT_TRUE(IsAutoLogMap(-2));
  EXPECT_FALSE(IsAutoLogMap(1));
  EXPECT_FALSE(IsAutoLogMap(3));
  EXPECT_EQ(AutoLogMapValue(2, 17), 17);
  EXPECT_EQ(AutoLogMapValue(-2, 17), -17);
}

}  // namespace
}  // namespace zr::render
