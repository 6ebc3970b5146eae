// The lane machine against the plain runner: the same formula over rows of
// random pixels, every outcome compared. In extended precision the lanes
// must give the runner's outcome bit for bit; in double precision they
// must agree on the counts of nearly every pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_lanes.h"
#include "formula/formula_run.h"

namespace zr::formula {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names of the entries of a formula file: the first word of each line
// that opens a brace.
std::vector<std::string> EntryNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ';' || line[0] == ' ' ||
        line.find('{') == std::string::npos) {
      continue;
    }
    names.push_back(line.substr(0, line.find_first_of(" ({")));
  }
  return names;
}

bool SameBits(long double a, long double b) {
  // The 80-bit value's ten bytes; the rest of the long double is padding.
  return std::memcmp(&a, &b, 10) == 0;
}

struct Comparison {
  std::size_t pixels = 0;
  std::size_t differing = 0;  // outcomes not bit for bit the runner's
  std::size_t countsDiffering = 0;
  std::size_t escaped = 0;
  std::string first;  // the first difference, described
};

// Runs rows of random pixels in the window through the lanes and through
// one runner (pixel after pixel, as the renderer's slow path does). The
// rows have lengths around the batch sizes, so that rows end with lanes
// idle and batches part-filled.
struct Window {
  double x0, x1, y0, y1;
};
constexpr Window kWholeSet{-2.2, 1.2, -1.4, 1.4};
// Just above the real axis where its orbits are chaotic: an error of one
// unit in the last place grows to the whole orbit's size within a hundred
// turns, and the tiny imaginary part lets the orbit escape only after
// hundreds, so double and 80-bit counts part ways on most pixels.
constexpr Window kChaotic{-1.99, -1.6, 1e-200, 2e-200};

Comparison Compare(const FormulaProgram& program, const FormulaSetup& setup,
                   LanePrecision precision, std::uint32_t seed,
                   const Window& window = kWholeSet) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(window.x0, window.x1);
  std::uniform_real_distribution<double> y(window.y0, window.y1);
  FormulaLanes lanes(program, setup, precision);
  FormulaRunner runner(program, setup);
  Comparison c;
  const std::size_t lengths[] = {1, 7, 8, 9, 16, 17, 40, 203};
  int row = 0;
  for (const std::size_t n : lengths) {
    std::vector<double> re(n);
    std::vector<double> im(n);
    for (std::size_t k = 0; k < n; ++k) {
      re[k] = x(random);
      im[k] = y(random);
    }
    std::vector<FormulaOutcome> got(n);
    const int colStart = 3 * row;
    EXPECT_TRUE(
        lanes.RunRow(re.data(), im.data(), colStart, row, n, got.data()));
    for (std::size_t k = 0; k < n; ++k) {
      const int col = colStart + static_cast<int>(k);
      const FormulaOutcome want = runner.RunPixel(re[k], im[k], col, row);
      ++c.pixels;
      c.escaped += want.escaped ? 1 : 0;
      const bool countSame =
          got[k].count == want.count && got[k].escaped == want.escaped;
      if (!countSame) ++c.countsDiffering;
      if (!countSame || !SameBits(got[k].z.x, want.z.x) ||
          !SameBits(got[k].z.y, want.z.y)) {
        if (c.differing++ == 0) {
          std::ostringstream s;
          s << "pixel (" << re[k] << ", " << im[k] << "): lanes "
            << got[k].count << (got[k].escaped ? " escaped" : " inside")
            << " z " << static_cast<double>(got[k].z.x) << ", "
            << static_cast<double>(got[k].z.y) << "; runner " << want.count
            << (want.escaped ? " escaped" : " inside") << " z "
            << static_cast<double>(want.z.x) << ", "
            << static_cast<double>(want.z.y);
          c.first = s.str();
        }
      }
    }
    ++row;
  }
  return c;
}

FormulaSetup LaneSetup(std::uint32_t maxit) {
  FormulaSetup setup;
  setup.maxIterations = maxit;
  setup.params = {0.3, -0.2, 1.5, 0.0, -0.7, 0.1, 2.0, 0.0, 0.0, 0.5};
  setup.width = 640;
  setup.height = 480;
  setup.functions = {Function::kSin, Function::kSqr, Function::kExp,
                     Function::kRecip};
  return setup;
}

// Formulas for every kind of instruction: each operator and comparison,
// the functions with and without a library call, overflow in the init and
// in the loop, lanes parting at if/elseif/else, a section without jumps
// after one with them, a test that ends orbits at the first turn.
const char* const kBodies[] = {
    "z = 0:\n z = z*z + pixel\n |z| <= 4",
    "z = pixel, c = p1:\n z = sqr(z) + c\n lastsqr <= 4",
    "z = pixel:\n z = fn1(z) * p1 + fn2(pixel) / (z - (0.5,0.25))\n "
    "cabs(z) < 8",
    "z = pixel, k = 0:\n if (real(z) > 0)\n z = sqr(z) + pixel\n elseif "
    "(imag(z) > 0)\n z = z*z*z + pixel\n else\n z = exp(z) - pixel\n "
    "endif\n k = k + 1\n |z| < 16 && real(k) < 200",
    "z = pixel:\n z = z^2.5 + pixel\n |z| <= 4",
    "z = pixel:\n z = z^(real(pixel)) - p2\n |z| <= 9",
    // A zero base and a negative real base, where the two powers part.
    "z = 0:\n z = z^2 + pixel\n |z| <= 4",
    "z = real(pixel) - 2:\n z = z^1.5 + pixel\n |z| <= 16",
    // Overflow: in the init of every pixel, in the first turn of every
    // pixel, in some lanes of a batch (where floor() gives 0).
    "z = pixel, w = 1/(pixel - pixel):\n z = z*z + w\n |z| <= 4",
    "z = pixel:\n z = z/(z - pixel) + pixel\n |z| <= 4",
    "z = pixel:\n z = z*z + pixel/floor(real(z) + 0.5)\n |z| <= 4",
    "z = pixel:\n z = fn3(z) + fn4(z) - pixel\n |z| < 100",
    "z = pixel:\n z = -z*z + conj(pixel) - flip(z)*(0.1,0)\n "
    "|z| < 4 || real(z) > -1",
    "z = pixel:\n z = abs(z)*abs(z) + pixel\n z != (1,0) && |z| >= 0.0001 "
    "&& |z| < 4",
    "z = pixel:\n z = z*z + pixel*whitesq + scrnpix*(0.0001,0)\n "
    "real(z) >= -3 && imag(z) > -3 && (z < 3) && (imag(z) <= 3)",
    "z = pixel:\n z = sin(z) + cos(z)*tan(pixel) + log(z) - sqrt(z)\n "
    "|z| < 50",
    "z = pixel:\n z = asin(z) + atanh(z) - atan(pixel) + cotan(z)\n "
    "|z| < 50",
    "z = pixel:\n z = floor(z*10)/10 + round(pixel) + trunc(z) + ceil(z*3)\n "
    "|z| < 20",
    "z = pixel:\n if (|z| < 1)\n z = z*z + pixel\n endif\n |z| < 4",
    "z = pixel:\n if (|z| < 1)\n z = z*z + pixel, |z| < 4\n else\n "
    "z = 1/z, |z| < 9\n endif",
    // The loop's value is what the endif leaves: the condition where it
    // was false.
    "z = pixel:\n z = z*z + pixel\n if (|z| < 4)\n k = 1\n endif",
    "z = pixel:\n |z| > 9",  // ends every orbit at the first turn
    // lastsqr read before the same statement's sqr changes it.
    "z = pixel, v = sqr(z):\n w = lastsqr + sqr(z)\n z = w*(0.5,0) + pixel\n "
    "lastsqr < 4",
    // sqr's value stored into lastsqr, over what sqr itself left there.
    "z = pixel, v = sqr(z):\n lastsqr = sqr(z)\n "
    "z = z*z + pixel + lastsqr*(0.01,0)\n |z| <= 4",
    "z = real(pixel):\n z = z*z + p1\n |z| <= 4",
    "z = pixel, one = (1,0):\n z3 = z*z*z\n z4 = z3*z\n "
    "z = (3*z4 + one) / (4*z3)\n 0.004 <= |z4 - one|",
};

// Tests on the edge of the rounding: x/10*10 against x, 3x - x - x - x
// against 0 are one way in doubles and the other in 80 bits for many
// pixels. Only the exact counts are held to them.
const char* const kRoundingEdges[] = {
    "z = pixel:\n z = z\n real(z*0.1*10) > real(z)",
    "z = pixel:\n z = z\n real(z*3 - z - z - z) > 0",
};

// `name { body }`, built by appending (g++ 12 at -O3 warns falsely about
// "literal" + std::string).
std::string EntryText(const std::string& name, const char* body) {
  std::string text = name;
  text.append(" {\n").append(body).append("\n}\n");
  return text;
}

FormulaProgram CompileBody(const std::string& name, const char* body) {
  FormulaProgram program;
  FormulaError error;
  EXPECT_TRUE(CompileFormula(EntryText(name, body), name, program, error))
      << body << ": " << DescribeFormulaError(error);
  EXPECT_TRUE(FormulaRunsInLanes(program)) << body;
  return program;
}

std::vector<FormulaProgram> LaneFormulas() {
  std::vector<FormulaProgram> programs;
  auto add = [&](const std::string& text, const std::string& name) {
    FormulaProgram program;
    FormulaError error;
    EXPECT_TRUE(CompileFormula(text, name, program, error))
        << name << ": " << DescribeFormulaError(error);
    const bool lanes = FormulaRunsInLanes(program);
    if (lanes) programs.push_back(program);
    return lanes;
  };
  int k = 0;
  for (const char* body : kBodies) {
    std::string name = "t";
    name.append(std::to_string(k++));
    EXPECT_TRUE(add(EntryText(name, body), name)) << body;
  }
  // Every formula of the reference pictures that runs in lanes.
  for (const std::string& file :
       {std::string(ZR_SOURCE_DIR) + "/formula/testdata/reference.frm",
        std::string(ZR_SOURCE_DIR) + "/render/testdata/formula/formulas.frm"}) {
    const std::string text = ReadFile(file);
    const std::vector<std::string> names = EntryNames(text);
    EXPECT_GE(names.size(), 6u) << file;
    for (const std::string& name : names) add(text, name);
  }
  return programs;
}

TEST(FormulaLanes, ExtendedLanesGiveTheRunnersOutcomesBitForBit) {
  for (const FormulaProgram& program : LaneFormulas()) {
    for (const std::uint32_t maxit : {2u, 3u, 150u}) {
      const Comparison c = Compare(program, LaneSetup(maxit),
                                   LanePrecision::kExtended, maxit + 1);
      EXPECT_EQ(c.differing, 0u)
          << program.name << " maxit " << maxit << ": " << c.first;
    }
  }
}

// The counts from bounded doubles (or from the runner, where the bound
// leaves a pixel open) are the runner's; also where double orbits part
// from 80-bit ones on most pixels.
TEST(FormulaLanes, ExactCountLanesGiveTheRunnersCounts) {
  std::vector<FormulaProgram> programs = LaneFormulas();
  for (const char* body : kRoundingEdges)
    programs.push_back(CompileBody("edge", body));
  for (const FormulaProgram& program : programs) {
    for (const std::uint32_t maxit : {2u, 150u, 1000u}) {
      for (const Window& window : {kWholeSet, kChaotic}) {
        const Comparison c =
            Compare(program, LaneSetup(maxit), LanePrecision::kExactCounts,
                    maxit, window);
        EXPECT_EQ(c.countsDiffering, 0u)
            << program.name << " maxit " << maxit << " window from "
            << window.x0 << ": " << c.first;
      }
    }
  }
}

TEST(FormulaLanes, DoubleLanesAgreeOnNearlyEveryCount) {
  std::size_t pixels = 0;
  std::size_t escaped = 0;
  for (const FormulaProgram& program : LaneFormulas()) {
    const Comparison c =
        Compare(program, LaneSetup(150), LanePrecision::kDouble, 7);
    pixels += c.pixels;
    escaped += c.escaped;
    // Near a band's edge a double orbit may escape a turn early or late.
    EXPECT_LE(c.countsDiffering * 20, c.pixels)
        << program.name << ": " << c.countsDiffering << " of " << c.pixels
        << " counts differ, the first " << c.first;
  }
  // Both kinds of outcome are there to compare.
  EXPECT_GT(escaped, pixels / 10);
  EXPECT_LT(escaped, pixels - pixels / 10);
}

// Orbits built to settle: z = z/2 + pixel reaches its fixed point 2 pixel
// exactly in doubles within about 60 turns, and so do its bounds (and in
// 80 bits within about 70). The lanes and the runner may then end it as
// inside, but only where the whole state of the loop repeats: a counter k,
// or lastsqr changed by a bare sqr(), that still moves must keep the orbit
// going to the turn where it escapes.
TEST(FormulaLanes, ShortcutsEndOnlyOrbitsWhoseWholeStateRepeats) {
  struct Case {
    const char* body;
    LanePrecision precision;
    double tolerance;  // periodicity checking in doubles; 0: none
    bool ends;         // some pixel's orbit is ended early
  };
  const char* const settles = "z = pixel:\n z = z*(0.5,0) + pixel\n |z| <= 100";
  const char* const counter =
      "z = pixel, k = (0,0):\n z = z*(0.5,0) + pixel\n k = k + (1,0)\n "
      "real(k) < 120";
  // lastsqr creeps through the bottleneck of L -> (L/2 + 0.502)^2 and
  // passes 1e10 after about a hundred turns.
  const char* const lastsqr =
      "z = pixel, v = sqr(pixel*0):\n z = z*(0.5,0) + pixel\n "
      "sqr(lastsqr*(0.5,0) + (0.502,0))\n real(lastsqr) < 1e10";
  const Case cases[] = {
      {settles, LanePrecision::kExactCounts, 0.0, true},
      {counter, LanePrecision::kExactCounts, 0.0, false},
      {lastsqr, LanePrecision::kExactCounts, 0.0, false},
      {settles, LanePrecision::kDouble, 1e-3, true},
      {counter, LanePrecision::kDouble, 1e-3, false},
      {lastsqr, LanePrecision::kDouble, 1e-3, false},
      {settles, LanePrecision::kDouble, 0.0, false},
  };
  for (const Case& c : cases) {
    const FormulaProgram program = CompileBody("t", c.body);
    FormulaSetup setup = LaneSetup(150);
    LaneShortcuts shortcuts;
    shortcuts.periodTolerance = c.tolerance;
    FormulaLanes lanes(program, setup, c.precision, shortcuts);
    FormulaRunner runner(program, setup);
    // The runner's own cycle detection, on the loop's whole state.
    FormulaRunner cycling(program, setup);
    const std::vector<std::size_t> state =
        WrittenVariables(program, program.loopStart);
    bool runnerEnded = false;
    // Pixels off the axes and on them (whose bounds the lanes treat apart).
    const std::vector<double> re = {0.3, -1.1, 0.0, 2.0, -0.25, 1.5, 0.75};
    const std::vector<double> im = {0.2, 0.0, -1.7, 1.25, 0.0, -2.5, 0.01};
    std::vector<FormulaOutcome> got(re.size());
    ASSERT_TRUE(
        lanes.RunRow(re.data(), im.data(), 0, 0, re.size(), got.data()));
    bool ended = false;
    for (std::size_t k = 0; k < re.size(); ++k) {
      const FormulaOutcome want =
          runner.RunPixel(re[k], im[k], static_cast<int>(k), 0);
      EXPECT_EQ(got[k].count, want.count) << c.body << " pixel " << k;
      EXPECT_EQ(got[k].escaped, want.escaped) << c.body << " pixel " << k;
      if (got[k].skipped > 0) {
        ended = true;
        EXPECT_FALSE(got[k].escaped) << c.body << " pixel " << k;
        EXPECT_EQ(got[k].count, setup.maxIterations);
      }
      const FormulaOutcome cycled =
          cycling.RunPixel(re[k], im[k], static_cast<int>(k), 0, &state);
      EXPECT_EQ(cycled.count, want.count) << c.body << " pixel " << k;
      EXPECT_EQ(cycled.escaped, want.escaped) << c.body << " pixel " << k;
      runnerEnded = runnerEnded || cycled.skipped > 0;
    }
    EXPECT_EQ(ended, c.ends) << c.body << " tolerance " << c.tolerance;
    // The 80-bit orbits settle as the doubles do.
    if (c.precision == LanePrecision::kExactCounts) {
      EXPECT_EQ(runnerEnded, c.ends) << c.body;
    }
  }
}

// Both lane machines run z = z*z + c, |z| OP k as one superinstruction; a
// copy through w leaves the same arithmetic to the plain steps. Every
// outcome must be the same, bit for bit.
TEST(FormulaLanes, TheSquareAddTestSuperinstructionGivesTheStepsOutcomes) {
  struct Case {
    const char* fused;
    const char* plain;
  };
  const Case cases[] = {
      {"z = 0:\n z = z*z + pixel\n |z| <= 4",
       "z = 0:\n z = z*z + pixel\n w = z\n |w| <= 4"},
      {"z = pixel:\n z = z*z + p1\n |z| < 4",
       "z = pixel:\n z = z*z + p1\n w = z\n |w| < 4"},
      // Tests that end most orbits at once, or keep the small ones going.
      {"z = pixel:\n z = z*z + pixel\n |z| > 0.25",
       "z = pixel:\n z = z*z + pixel\n w = z\n |w| > 0.25"},
      {"z = pixel:\n z = z*z + z\n |z| >= 0.5",
       "z = pixel:\n z = z*z + z\n w = z\n |w| >= 0.5"},
  };
  for (const auto& [c, precision] :
       {std::pair{cases[0], LanePrecision::kDouble},
        std::pair{cases[1], LanePrecision::kDouble},
        std::pair{cases[2], LanePrecision::kDouble},
        std::pair{cases[3], LanePrecision::kDouble},
        std::pair{cases[0], LanePrecision::kExactCounts},
        std::pair{cases[1], LanePrecision::kExactCounts},
        std::pair{cases[2], LanePrecision::kExactCounts},
        std::pair{cases[3], LanePrecision::kExactCounts}}) {
    const FormulaProgram fused = CompileBody("f", c.fused);
    const FormulaProgram plain = CompileBody("p", c.plain);
    const FormulaSetup setup = LaneSetup(300);
    FormulaLanes fusedLanes(fused, setup, precision);
    FormulaLanes plainLanes(plain, setup, precision);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(kWholeSet.x0, kWholeSet.x1);
    std::uniform_real_distribution<double> y(kWholeSet.y0, kWholeSet.y1);
    // Some pixels on the real axis, where z*z takes Multiply's real branch,
    // and two whose first |z| is the bailout itself.
    const std::size_t n = 203;
    std::vector<double> re(n);
    std::vector<double> im(n);
    for (std::size_t k = 0; k < n; ++k) {
      re[k] = x(random);
      im[k] = k % 5 == 0 ? 0.0 : y(random);
    }
    re[1] = 2.0;
    im[1] = 0.0;
    re[2] = 0.0;
    im[2] = -2.0;
    std::vector<FormulaOutcome> a(n);
    std::vector<FormulaOutcome> b(n);
    ASSERT_TRUE(fusedLanes.RunRow(re.data(), im.data(), 0, 0, n, a.data()));
    ASSERT_TRUE(plainLanes.RunRow(re.data(), im.data(), 0, 0, n, b.data()));
    std::size_t escaped = 0;
    for (std::size_t k = 0; k < n; ++k) {
      escaped += a[k].escaped ? 1 : 0;
      EXPECT_EQ(a[k].count, b[k].count) << c.fused << " pixel " << k;
      EXPECT_EQ(a[k].escaped, b[k].escaped) << c.fused << " pixel " << k;
      EXPECT_TRUE(SameBits(a[k].z.x, b[k].z.x) && SameBits(a[k].z.y, b[k].z.y))
          << c.fused << " pixel " << k;
    }
    EXPECT_GT(escaped, 0u) << c.fused;
    EXPECT_LT(escaped, n) << c.fused;
  }
}

TEST(FormulaLanes, RunOnlyFormulasWhosePixelsStandAlone) {
  struct Case {
    const char* body;
    bool lanes;
  };
  const Case cases[] = {
      {"z = 0:\n z = z*z + pixel\n |z| <= 4", true},
      {"z = z*z + pixel\n |z| <= 4", false},  // no init: z carries
      {"w = w + 1, z = pixel:\n z = z*z\n |z| < 4", false},
      {"z = pixel:\n z = z + rand\n |z| < 4", false},
      {"z = pixel:\n z = z*z + srand(pixel)\n |z| < 4", false},
      {"z = pixel:\n if (|z| < 1)\n z = z*z\n else\n z = z + 1\n endif\n "
       "|z| < 4",
       true},
  };
  for (const Case& c : cases) {
    FormulaProgram program;
    FormulaError error;
    ASSERT_TRUE(CompileFormula(std::string("t {\n") + c.body + "\n}", "t",
                               program, error))
        << c.body << ": " << DescribeFormulaError(error);
    EXPECT_EQ(FormulaRunsInLanes(program), c.lanes) << c.body;
  }
}

}  // namespace
}  // namespace zr::formula
