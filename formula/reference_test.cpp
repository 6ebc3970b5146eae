// Formula pictures of FRACTINT's Unix port (its -O0 build, 64x48,
// passes=1 periodicity=0 inside=0, default outside): every pixel's colour
// index against the count the runner gives.
//
// testdata/reference.frm holds the formulas and testdata/reference.par the
// entries the pictures were made from; each NAME.txt holds the picture's
// colour indices, row by row from the top (the GIF's pixels). With maxit
// below 256 and inside=0 the index is the escape count, or 0 inside.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_run.h"

namespace zr::formula {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> index;
};

Picture ReadPicture(const std::string& path) {
  Picture p;
  std::ifstream in(path);
  in >> p.width >> p.height;
  int v;
  while (in >> v) p.index.push_back(v);
  return p;
}

struct ReferenceCase {
  const char* picture;
  const char* formula;
  double corners[4];  // xmin, xmax, ymin, ymax
  std::uint32_t maxit;
  std::array<double, 10> params;
  const char* functions;
};

TEST(FormulaReference, PicturesOfTheUnixPortPixelForPixel) {
  const std::string dir = std::string(ZR_SOURCE_DIR) + "/formula/testdata/";
  const std::string text = ReadFile(dir + "reference.frm");
  const ReferenceCase cases[] = {
      {"fmandel", "FMandel", {-2.5, 1.5, -1.5, 1.5}, 200, {}, ""},
      // z^2 of a negative real z is 1 in the port: row 24 is the real axis.
      {"fpowreal", "FPowReal", {-2.25, 1.25, -1.4375, 1.5}, 200, {}, ""},
      {"ffuncs", "FFuncs", {-2, 2, -1.5, 1.5}, 150, {0.75, 0.2}, "cosxx/recip"},
      {"fifchain", "FIfChain", {-2, 2, -1.5, 1.5}, 250, {}, ""},
      // -(2) reads as 0 and 1e-5 as 1e-5 minus 5.
      {"fquirks", "FQuirks", {-1, 3, -1.5, 1.5}, 100, {}, ""},
      // A variable read before it is written carries from pixel to pixel.
      {"fcarry", "FCarry", {-2.5, 1.5, -1.5, 1.5}, 120, {}, ""},
  };
  for (const ReferenceCase& c : cases) {
    const Picture want = ReadPicture(dir + c.picture + ".txt");
    ASSERT_EQ(want.index.size(),
              static_cast<std::size_t>(want.width * want.height))
        << c.picture;
    FormulaProgram program;
    FormulaError error;
    ASSERT_TRUE(CompileFormula(text, c.formula, program, error))
        << c.formula << ": " << DescribeFormulaError(error);
    FormulaSetup setup;
    setup.portPower = true;  // the port's own ^
    setup.maxIterations = c.maxit;
    setup.params = c.params;
    setup.width = want.width;
    setup.height = want.height;
    ReadFunctionKey(c.functions, setup.functions);
    FormulaRunner runner(program, setup);

    // The port's pixel grid of an unrotated view: the step in long double
    // from the double difference, each coordinate rounded to double.
    const double xmin = c.corners[0];
    const double xmax = c.corners[1];
    const double ymin = c.corners[2];
    const double ymax = c.corners[3];
    const long double dx =
        static_cast<long double>(xmax - xmin) / (want.width - 1);
    const long double dy =
        static_cast<long double>(ymax - ymin) / (want.height - 1);
    int mismatches = 0;
    std::string first;
    // FRACTINT's order with passes=1: rows from the top, left to right
    // (the runner carries variables from pixel to pixel, as FRACTINT does).
    for (int row = 0; row < want.height; ++row) {
      const auto y = static_cast<double>(ymax - row * dy);
      for (int col = 0; col < want.width; ++col) {
        const auto x = static_cast<double>(xmin + col * dx);
        const FormulaOutcome o = runner.RunPixel(x, y, col, row);
        const int got = o.escaped ? static_cast<int>(o.count) : 0;
        const int expected =
            want.index[static_cast<std::size_t>(row * want.width + col)];
        if (got != expected) {
          if (mismatches == 0) {
            first = "col " + std::to_string(col) + " row " +
                    std::to_string(row) + ": " + std::to_string(got) +
                    ", FRACTINT " + std::to_string(expected);
          }
          ++mismatches;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << c.picture << ", first at " << first;
  }
}

}  // namespace
}  // namespace zr::formula
