// The vector row kernels against the scalar loops, pixel by pixel, on every
// instruction set this machine runs.
#include "render/orbit_row.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/orbit.h"

namespace zr::render {
namespace {

// A family of rows: pixels spaced evenly across a window of the plane, rows
// placed at random inside it (and the window itself jittered), like the rows
// of a frame at some zoom.
struct RowFamily {
  const char* name;
  bool julia;
  double param1, param2;
  std::uint32_t maxIterations;
  double bailout;
  double centerRe, centerIm;
  double span;  // width of the window
  std::size_t pixelsPerRow;
  int rows;
};

const RowFamily kFamilies[] = {
    {"whole set", false, 0, 0, 150, 4, -0.5, 0.0, 3.5, 640, 6},
    {"seahorse valley", false, 0, 0, 256, 4, -0.7436, 0.1318, 0.01, 640, 6},
    // Deep enough that double and long double orbits part ways on the
    // boundary: the kernel must hand those pixels to the long double loop.
    {"deep seahorse", false, 0, 0, 3000, 4, -0.743643887037151,
     0.13182590420533, 2.7e-10, 160, 4},
    {"deep seahorse, closer", false, 0, 0, 6000, 4, -0.743643887037151,
     0.13182590420533, 3e-12, 64, 3},
    {"minibrot edge", false, 0, 0, 2000, 4, -1.7685736562, 0.0009639, 1e-7, 320,
     4},
    {"mandel with params", false, 0.3, -0.2, 200, 4, -0.6, 0.1, 3.0, 333, 5},
    {"bailout 16", false, 0, 0, 300, 16, -0.75, 0.1, 0.05, 257, 5},
    {"bailout 1000", false, 0, 0, 150, 1000, -0.5, 0.0, 3.0, 200, 4},
    {"fractional bailout", false, 0, 0, 100, 2.5, -0.5, 0.0, 3.0, 100, 4},
    // Every tested iterate reaches a bailout of 0: all counts are 1.
    {"bailout 0", false, 0, 0, 50, 0, -0.5, 0.0, 3.0, 40, 2},
    // Double orbits overflow to infinity and NaN before they reach it.
    {"bailout 1e300", true, -0.8, 0.156, 60, 1e300, 0.0, 0.0, 4.0, 64, 3},
    {"maxiter 1: nothing is tested", false, 0, 0, 1, 4, -0.5, 0.0, 3.0, 37, 2},
    {"maxiter 2: only z2 is tested", false, 0, 0, 2, 4, -0.5, 0.0, 5.0, 37, 3},
    {"maxiter 3", true, -0.4, 0.6, 3, 4, 0.0, 0.0, 4.0, 41, 3},
    {"julia dendrite", true, 0.0, 1.0, 500, 4, 0.0, 0.0, 3.0, 300, 5},
    {"julia rabbit, deep", true, -0.123, 0.745, 1500, 4, -0.0306, 0.0541, 1e-9,
     300, 4},
    {"julia with bailout 9", true, -0.8, 0.156, 400, 9, 0.1, -0.1, 2.0, 300, 4},
    {"short rows", false, 0, 0, 500, 4, -0.74, 0.13, 0.02, 3, 9},
    {"single pixel", true, 0.285, 0.01, 800, 4, 0.0, 0.0, 1.5, 1, 9},
};

struct Row {
  std::vector<double> re;
  std::vector<double> im;
};

std::vector<Row> RowsOf(const RowFamily& family, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  std::vector<Row> rows;
  for (int r = 0; r < family.rows; ++r) {
    const double left =
        family.centerRe - family.span / 2 + unit(random) * family.span / 4;
    const double im = family.centerIm + unit(random) * family.span * 0.75;
    const double step = family.span / static_cast<double>(family.pixelsPerRow);
    Row row;
    for (std::size_t i = 0; i < family.pixelsPerRow; ++i) {
      row.re.push_back(left + static_cast<double>(i) * step);
      row.im.push_back(im +
                       static_cast<double>(i) * step * 1e-3 * unit(random));
    }
    rows.push_back(row);
  }
  return rows;
}

OrbitSetup SetupOf(const RowFamily& family) {
  OrbitSetup setup;
  setup.julia = family.julia;
  setup.param1 = family.param1;
  setup.param2 = family.param2;
  setup.maxIterations = family.maxIterations;
  setup.bailout = family.bailout;
  return setup;
}

std::uint64_t StepsOf(const OrbitOutcome& outcome,
                      std::uint32_t maxIterations) {
  if (outcome.escaped) return outcome.count;
  return maxIterations > 0 ? maxIterations - 1 : 0;
}

// Restores the processor's own choice however the test ends.
class RowKernelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ForceRowKernelTarget(0);
    SetRowKernel(RowKernel::kVector);
  }
};

TEST_F(RowKernelTest, EachInstructionSetIsTheOneThatRuns) {
  const std::vector<std::int64_t> targets = RowKernelTargets();
  ASSERT_FALSE(targets.empty());
  for (std::int64_t target : targets) {
    ForceRowKernelTarget(target);
    EXPECT_EQ(ActiveRowKernelTarget(), target) << RowKernelTargetName(target);
  }
  ForceRowKernelTarget(0);
  EXPECT_EQ(ActiveRowKernelTarget(), targets.front())
      << "the best one is the default";
}

// Every pixel of every family, on every instruction set: the fast kernel
// equals the double loop, the exact kernel the long double loop, with and
// without the escaped value; the counters add up.
TEST_F(RowKernelTest, VectorKernelsEqualTheScalarLoops) {
  const std::vector<std::int64_t> targets = RowKernelTargets();
  for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
    const RowFamily& family = kFamilies[f];
    const OrbitSetup setup = SetupOf(family);
    std::size_t partedWays = 0;  // pixels where double and long double disagree
    // What the exact kernel handed on without the escaped value (with it
    // every escaping pixel goes to long double), over all rows and the
    // instruction sets with a fused multiply-add (those without send every
    // such pixel to the long double loop).
    std::uint64_t exactExtended = 0;
    std::uint64_t exactPrecise = 0;
    for (const Row& row : RowsOf(family, 1000 + f)) {
      const std::size_t n = row.re.size();
      std::vector<OrbitOutcome> extended(n);
      std::vector<OrbitOutcome> plain(n);
      std::uint64_t steps = 0;
      std::uint64_t escaped = 0;
      std::size_t parted = 0;
      for (std::size_t i = 0; i < n; ++i) {
        extended[i] = IterateExtended(setup, row.re[i], row.im[i]);
        plain[i] = IterateDouble(setup, row.re[i], row.im[i]);
        steps += StepsOf(extended[i], setup.maxIterations);
        escaped += extended[i].escaped ? 1 : 0;
        if (extended[i].count != plain[i].count ||
            extended[i].escaped != plain[i].escaped) {
          ++parted;
        }
      }
      partedWays += parted;
      for (std::int64_t target : targets) {
        ForceRowKernelTarget(target);
        const std::string where =
            std::string(family.name) + " on " + RowKernelTargetName(target);
        for (bool want : {false, true}) {
          std::vector<OrbitOutcome> fast(n);
          std::vector<OrbitOutcome> exact(n);
          RowStats fastStats;
          RowStats exactStats;
          IterateRowWith(RowKernel::kVector, setup, Arithmetic::kDouble,
                         row.re.data(), row.im.data(), n, want, fast.data(),
                         &fastStats);
          IterateRowWith(RowKernel::kVector, setup, Arithmetic::kExtended,
                         row.re.data(), row.im.data(), n, want, exact.data(),
                         &exactStats);
          std::size_t wrong = 0;
          for (std::size_t i = 0; i < n && wrong < 3; ++i) {
            const std::string pixel = where + (want ? " with value" : "") +
                                      ", pixel " + std::to_string(i) + " re " +
                                      std::to_string(row.re[i]);
            const bool fastOk =
                fast[i].count == plain[i].count &&
                fast[i].escaped == plain[i].escaped &&
                (!want || !plain[i].escaped ||
                 (fast[i].x == plain[i].x && fast[i].y == plain[i].y));
            const bool exactOk =
                exact[i].count == extended[i].count &&
                exact[i].escaped == extended[i].escaped &&
                (!want || !extended[i].escaped ||
                 (exact[i].x == extended[i].x && exact[i].y == extended[i].y));
            EXPECT_TRUE(fastOk) << pixel << ": fast " << fast[i].count << "/"
                                << fast[i].escaped << ", double loop "
                                << plain[i].count << "/" << plain[i].escaped;
            EXPECT_TRUE(exactOk)
                << pixel << ": exact " << exact[i].count << "/"
                << exact[i].escaped << ", long double loop "
                << extended[i].count << "/" << extended[i].escaped;
            wrong += (fastOk && exactOk) ? 0 : 1;
          }
          EXPECT_EQ(fastStats.pixels, n) << where;
          EXPECT_EQ(exactStats.pixels, n) << where;
          EXPECT_EQ(fastStats.extendedPixels, 0u) << where;
          EXPECT_EQ(exactStats.iterations, steps) << where;
          EXPECT_LE(exactStats.extendedPixels, n) << where;
          EXPECT_LE(exactStats.precisePixels, n) << where;
          // A pixel whose double orbit ends differently can only be right
          // if the double disc handed it on, to the double-double orbit or
          // to the long double loop.
          EXPECT_GE(exactStats.extendedPixels + exactStats.precisePixels,
                    parted)
              << where;
          if (RowKernelHasPreciseOrbit() && !want) {
            exactExtended += exactStats.extendedPixels;
            exactPrecise += exactStats.precisePixels;
          } else if (!RowKernelHasPreciseOrbit()) {
            EXPECT_EQ(exactStats.precisePixels, 0u) << where;
          }
          if (want) {
            EXPECT_GE(exactStats.extendedPixels, escaped) << where;
          }
        }
      }
      ForceRowKernelTarget(0);
    }
    if (std::string(family.name).rfind("deep", 0) == 0) {
      EXPECT_GT(partedWays, 0u)
          << family.name << " no longer exercises the fallback";
      // The double-double orbit decides most of the pixels it is given.
      EXPECT_GT(exactPrecise, 0u) << family.name;
      EXPECT_LT(exactExtended * 4, exactPrecise) << family.name;
    }
  }
}

// Away from the boundary of deep views the disc decides nearly every pixel in
// doubles; only pixels whose escape test falls within rounding distance of
// the bailout go to the long double loop.
TEST_F(RowKernelTest, DiscDecidesShallowViewsInDoubles) {
  const RowFamily shallow[] = {kFamilies[0], kFamilies[1], kFamilies[12]};
  for (const RowFamily& family : shallow) {
    const OrbitSetup setup = SetupOf(family);
    RowStats stats;
    for (const Row& row : RowsOf(family, 7)) {
      std::vector<OrbitOutcome> out(row.re.size());
      IterateRowWith(RowKernel::kVector, setup, Arithmetic::kExtended,
                     row.re.data(), row.im.data(), row.re.size(), false,
                     out.data(), &stats);
    }
    EXPECT_LT(stats.extendedPixels * 100, stats.pixels) << family.name;
  }
}

TEST_F(RowKernelTest, ChosenKernelIsTheOneIterateRowUses) {
  const RowFamily& family = kFamilies[0];
  const OrbitSetup setup = SetupOf(family);
  const Row row = RowsOf(family, 3).front();
  const std::size_t n = row.re.size();
  const struct {
    RowKernel kernel;
    std::uint64_t extendedPixels;
  } cases[] = {{RowKernel::kScalar, n}, {RowKernel::kVector, 0}};
  for (const auto& c : cases) {
    SetRowKernel(c.kernel);
    EXPECT_EQ(CurrentRowKernel(), c.kernel);
    std::vector<OrbitOutcome> out(n);
    RowStats stats;
    IterateRow(setup, Arithmetic::kExtended, row.re.data(), row.im.data(), n,
               false, out.data(), &stats);
    // The whole-set row has no pixel within rounding of the bailout, so only
    // the per-pixel loop computes pixels in long double.
    EXPECT_EQ(stats.extendedPixels, c.extendedPixels)
        << (c.kernel == RowKernel::kScalar ? "scalar" : "vector");
    for (std::size_t i = 0; i < n; ++i) {
      const OrbitOutcome expected =
          IterateExtended(setup, row.re[i], row.im[i]);
      ASSERT_EQ(out[i].count, expected.count) << "pixel " << i;
    }
  }
}

// The invariant the exact kernel rests on, checked itself rather than
// through outcomes: along the orbits of random pixels of random views the
// long double iterate stays inside the disc the kernel draws around its
// double iterate, on every instruction set. Most of these orbits part from
// their double twins by some units, so the discs are tested where they
// matter.
TEST_F(RowKernelTest, ExtendedOrbitStaysInsideTheDisc) {
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kViews = 150;
  constexpr int kPixelsPerView = 6;
  constexpr std::size_t kSteps = 1500;
  struct Pixel {
    OrbitSetup setup;
    double re, im;
  };
  std::vector<Pixel> pixels;
  for (int v = 0; v < kViews; ++v) {
    OrbitSetup setup;
    setup.julia = unit(random) < 0.5;
    double centerRe = 0;
    double centerIm = 0;
    if (setup.julia) {
      const double angle = 6.283185307179586 * unit(random);
      const double radius = 0.4 + 0.6 * unit(random);
      setup.param1 = radius * std::cos(angle);
      setup.param2 = radius * std::sin(angle);
      centerRe = 3.0 * unit(random) - 1.5;
      centerIm = 3.0 * unit(random) - 1.5;
    } else {
      if (unit(random) < 0.3) {
        setup.param1 = unit(random) - 0.5;
        setup.param2 = unit(random) - 0.5;
      }
      centerRe = 2.6 * unit(random) - 2.0;
      centerIm = 2.4 * unit(random) - 1.2;
    }
    setup.bailout = unit(random) < 0.8 ? 4.0 : 4.0 + 60.0 * unit(random);
    const double span = std::pow(10.0, -13.0 + 13.5 * unit(random));
    for (int p = 0; p < kPixelsPerView; ++p) {
      pixels.push_back({setup, centerRe + span * (unit(random) - 0.5),
                        centerIm + span * (unit(random) - 0.5)});
    }
  }
  std::vector<long double> x(kSteps);
  std::vector<long double> y(kSteps);
  // The double disc, and the double-double one the kernel falls back on;
  // the second is some 2^11 times narrower, so it is tested where the long
  // double loop's own roundings matter.
  const struct {
    const char* name;
    std::vector<OrbitDisc> (*discsOf)(const OrbitSetup&, double, double,
                                      std::size_t);
  } kernels[] = {{"double disc", ExactKernelDiscs},
                 {"double-double disc", PreciseKernelDiscs}};
  // Taken before any is forced: forcing one narrows the list to it.
  const std::vector<std::int64_t> targets = RowKernelTargets();
  for (const auto& kernel : kernels) {
    for (std::int64_t target : targets) {
      ForceRowKernelTarget(target);
      const std::string where =
          std::string(kernel.name) + " on " + RowKernelTargetName(target);
      std::size_t checked = 0;
      std::size_t apart = 0;  // iterates where the two orbits differ
      std::size_t orbits = 0;
      for (std::size_t p = 0; p < pixels.size(); ++p) {
        const Pixel& pixel = pixels[p];
        const std::vector<OrbitDisc> discs =
            kernel.discsOf(pixel.setup, pixel.re, pixel.im, kSteps);
        if (discs.empty()) continue;  // no such kernel on this target
        ++orbits;
        ASSERT_EQ(discs.size(), kSteps) << where;
        ExtendedOrbit(pixel.setup, pixel.re, pixel.im, kSteps, x.data(),
                      y.data());
        for (std::size_t k = 0; k < kSteps; ++k) {
          const OrbitDisc& disc = discs[k];
          // Past an overflow the kernel hands the pixel to the long double
          // loop; the disc promises nothing there.
          if (!std::isfinite(disc.radius) ||
              !(disc.x * disc.x + disc.y * disc.y < 1e200))
            break;
          // x[k] - disc.x is exact where the two are close; the low part's
          // rounding is far below any radius.
          const long double dx = (x[k] - static_cast<long double>(disc.x)) -
                                 static_cast<long double>(disc.xLow);
          const long double dy = (y[k] - static_cast<long double>(disc.y)) -
                                 static_cast<long double>(disc.yLow);
          const long double distance = std::sqrt(dx * dx + dy * dy);
          ++checked;
          apart += distance > 0 ? 1 : 0;
          ASSERT_LE(distance, static_cast<long double>(disc.radius))
              << where << ", pixel " << p << " ("
              << (pixel.setup.julia ? "julia" : "mandel") << " re " << pixel.re
              << " im " << pixel.im << "), iterate z" << (k + 1);
        }
      }
      if (orbits == 0) {
        EXPECT_FALSE(RowKernelHasPreciseOrbit()) << where;
        continue;
      }
      EXPECT_GT(checked, pixels.size() * 20) << where;
      EXPECT_GT(apart * 4, checked)
          << where << ": too few orbits part for the test to mean much";
    }
  }
}

// The growth's 2|z| on every instruction set, over magnitudes from 2^-700
// to 2^1000: never below 2 sqrt(m) by more than the few units the bound's
// slack covers (on AVX-512 it rests on the reciprocal square root
// estimate's error staying below 2^-14), and within 2^-11 above it. The
// radius is a power of two some 2^-60 of sqrt(m), so growth / r is the
// kernel's 2|z| + r with r below the units looked at.
TEST_F(RowKernelTest, GrowthBoundsTwiceTheModulus) {
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> exponent(-700.0, 1000.0);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::vector<double> magnitudes;
  for (int e = -700; e <= 1000; e += 17) {
    // Around powers of two, where an estimate's error changes most.
    magnitudes.push_back(std::ldexp(1.0, e));
    magnitudes.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
    magnitudes.push_back(std::ldexp(1.0, e) * 1.5);
  }
  for (int i = 0; i < 20000; ++i)
    magnitudes.push_back(mantissa(random) *
                         std::exp2(std::floor(exponent(random))));
  const std::vector<std::int64_t> targets = RowKernelTargets();
  for (std::int64_t target : targets) {
    ForceRowKernelTarget(target);
    for (double m : magnitudes) {
      const double radius =
          std::ldexp(1.0, std::ilogb(m) / 2 - 60);  // 2^-60 of sqrt(m)
      const long double twice =
          static_cast<long double>(RowKernelGrowth(m, radius)) /
          static_cast<long double>(radius);
      const long double root = 2.0L * std::sqrt(static_cast<long double>(m));
      ASSERT_GE(twice, root * (1.0L - 0x1p-50L))
          << RowKernelTargetName(target) << ", m " << m;
      ASSERT_LE(twice, root * (1.0L + 0x1p-11L))
          << RowKernelTargetName(target) << ", m " << m;
    }
  }
}

// The bound counts two roundings for a multiply and an add; a compiler
// that fused them in the kernels would break it. 1 + 2^-29 + 2^-60 is the
// exact product of the first two, so two roundings give 0 and a fused
// multiply-add gives 2^-60.
TEST_F(RowKernelTest, KernelsRoundMultiplyAndAddApart) {
  const double a = 1.0 + 0x1p-30;
  const double c = -(1.0 + 0x1p-29);
  for (std::int64_t target : RowKernelTargets()) {
    ForceRowKernelTarget(target);
    EXPECT_EQ(RowKernelMulAdd(a, a, c), 0.0) << RowKernelTargetName(target);
  }
}

// The fast kernel with a period tolerance, on every instruction set: a
// tolerance only ever turns a pixel into an inside one, so every pixel it
// gives as escaped has the double loop's outcome; on these views nearly
// every pixel keeps it (a guess, not a proof); and settled orbits in the
// period 1, 2 and 3 components end within a few hundred steps of a huge
// maxiter instead of running to it.
TEST_F(RowKernelTest, ToleranceEndsSettledOrbitsAndLeavesEscapesAlone) {
  const std::vector<std::int64_t> targets = RowKernelTargets();
  for (std::int64_t target : targets) {
    ForceRowKernelTarget(target);
    const std::string where = RowKernelTargetName(target);
    for (const RowFamily& family : kFamilies) {
      if (family.maxIterations < 100) continue;
      OrbitSetup setup = SetupOf(family);
      // Half a pixel of a 640-pixel row across the family's window (the
      // short rows' own spacing would be a coarse picture's).
      setup.periodTolerance = 0.5 * family.span / 640.0;
      std::size_t pixels = 0;
      std::size_t same = 0;
      for (const Row& row : RowsOf(family, 7)) {
        const std::size_t n = row.re.size();
        std::vector<OrbitOutcome> out(n);
        RowStats stats;
        IterateRowWith(RowKernel::kVector, setup, Arithmetic::kDouble,
                       row.re.data(), row.im.data(), n, false, out.data(),
                       &stats);
        std::uint64_t skipped = 0;
        for (std::size_t i = 0; i < n; ++i) {
          skipped += out[i].skipped;
          const OrbitOutcome plain = IterateDouble(setup, row.re[i], row.im[i]);
          ++pixels;
          if (out[i].escaped) {
            ASSERT_TRUE(plain.escaped) << family.name << " " << where;
            ASSERT_EQ(out[i].count, plain.count) << family.name << " " << where;
          } else {
            EXPECT_EQ(out[i].count, setup.maxIterations) << family.name;
          }
          same += out[i].escaped == plain.escaped ? 1 : 0;
        }
        EXPECT_EQ(stats.skippedIterations, skipped) << family.name;
      }
      EXPECT_GE(static_cast<double>(same), 0.99 * static_cast<double>(pixels))
          << family.name << " " << where;
    }
    OrbitSetup deep;
    deep.maxIterations = 1000000;
    deep.periodTolerance = 1e-9;
    const std::vector<double> re = {-0.1, -1.0, -0.12, 0.2, -0.1, -1.05};
    const std::vector<double> im = {0.1, 0.05, 0.74, 0.3, -0.2, 0.0};
    std::vector<OrbitOutcome> out(re.size());
    IterateRowWith(RowKernel::kVector, deep, Arithmetic::kDouble, re.data(),
                   im.data(), re.size(), false, out.data(), nullptr);
    for (std::size_t i = 0; i < re.size(); ++i) {
      EXPECT_FALSE(out[i].escaped) << i << " " << where;
      EXPECT_EQ(out[i].count, deep.maxIterations) << i << " " << where;
      EXPECT_GT(out[i].skipped, deep.maxIterations - 2000) << i << " " << where;
    }
  }
}

// A stop ends a row early: a row of inside pixels at a huge maxiter, which
// would take far longer than the test's time limit, returns at once when
// the token is set (a kernel that ignored it fails by that limit).
TEST_F(RowKernelTest, AStopEndsARowEarly) {
  OrbitSetup setup;
  setup.maxIterations = 2000000000u;
  const std::vector<double> re(64, -0.1);
  const std::vector<double> im(64, 0.05);
  std::atomic<bool> stop{true};
  for (Arithmetic arithmetic : {Arithmetic::kDouble, Arithmetic::kExtended}) {
    for (RowKernel kernel : {RowKernel::kVector, RowKernel::kScalar}) {
      std::vector<OrbitOutcome> out(re.size());
      IterateRowWith(kernel, setup, arithmetic, re.data(), im.data(), re.size(),
                     false, out.data(), nullptr, StopToken(&stop));
    }
  }
}

// An orbit that ran to a lower limit, taken on from its last iterate,
// ends as the orbit computed from the start under the higher limit does:
// count, escape and escaping iterate, for both kernels, mandel and julia.
TEST(OrbitRowTest, AnOrbitTakenOnEndsAsTheWholeOrbit) {
  struct Case {
    const char* name;
    RowKernel kernel;
    bool julia;
    double centerRe, centerIm, span;
  };
  const Case cases[] = {
      {"seahorse, vector", RowKernel::kVector, false, -0.7436, 0.1318, 0.01},
      {"seahorse, scalar", RowKernel::kScalar, false, -0.7436, 0.1318, 0.01},
      {"julia past the cusp, vector", RowKernel::kVector, true, 0.0, 0.0, 2.0},
  };
  constexpr std::size_t kPixels = 400;
  for (const Case& c : cases) {
    OrbitSetup low;
    low.julia = c.julia;
    low.param1 = c.julia ? 0.2501 : 0.0;
    low.param2 = 0.0;
    low.maxIterations = 150;
    OrbitSetup high = low;
    high.maxIterations = 900;
    std::vector<double> re(kPixels);
    std::vector<double> im(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
      re[i] = c.centerRe + c.span * (static_cast<double>(i % 20) / 19.0 - 0.5);
      im[i] = c.centerIm + c.span * (static_cast<double>(i / 20) / 19.0 - 0.5);
    }
    std::vector<OrbitOutcome> first(kPixels);
    std::vector<OrbitOutcome> whole(kPixels);
    IterateRowWith(c.kernel, low, Arithmetic::kDouble, re.data(), im.data(),
                   kPixels, true, first.data(), nullptr);
    IterateRowWith(c.kernel, high, Arithmetic::kDouble, re.data(), im.data(),
                   kPixels, true, whole.data(), nullptr);
    std::vector<double> cx, cy, x, y;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < kPixels; ++i) {
      if (first[i].escaped) continue;
      which.push_back(i);
      cx.push_back(c.julia ? low.param1 : re[i]);
      cy.push_back(c.julia ? low.param2 : im[i]);
      x.push_back(static_cast<double>(first[i].x));
      y.push_back(static_cast<double>(first[i].y));
    }
    ASSERT_GT(which.size(), 20u) << c.name;
    std::vector<OrbitOutcome> on(which.size());
    SetRowKernel(c.kernel);
    ContinueRow(high, low.maxIterations, cx.data(), cy.data(), x.data(),
                y.data(), which.size(), on.data(), nullptr);
    SetRowKernel(RowKernel::kVector);
    std::size_t escapedLater = 0;
    for (std::size_t k = 0; k < which.size(); ++k) {
      const OrbitOutcome& w = whole[which[k]];
      EXPECT_EQ(on[k].count, w.count) << c.name << ", pixel " << which[k];
      EXPECT_EQ(on[k].escaped, w.escaped) << c.name << ", pixel " << which[k];
      if (w.escaped) {
        ++escapedLater;
        EXPECT_EQ(on[k].x, w.x) << c.name << ", pixel " << which[k];
        EXPECT_EQ(on[k].y, w.y) << c.name << ", pixel " << which[k];
      }
    }
    EXPECT_GT(escapedLater, 0u) << c.name << ": no orbit escaped later";
  }
}

}  // namespace
}  // namespace zr::render
