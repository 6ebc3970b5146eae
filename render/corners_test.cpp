// Corner clean-up and the pixel grid.
#include "render/corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "par/par_text.h"

namespace zr::render {
namespace {

bool Same(const CornerSet& a, const CornerSet& b) {
  return a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin &&
         a.yMax == b.yMax && a.x3rd == b.x3rd && a.y3rd == b.y3rd;
}

struct KeptCase {
  const char* name;
  CornerSet corners;
};

// Views the clean-up must leave exactly as they are.
const KeptCase kKept[] = {
    {"exact 4:3", {-2.5, 1.5, -1.5, 1.5, -2.5, -1.5}},
    {"3 % too wide", {-2.62, 1.5, -1.5, 1.5, -2.62, -1.5}},
    {"square", {-2, 2, -2, 2, -2, -2}},
    {"rotated 30 degrees, not near 4:3", {-2.0, 1.0, -0.5, 0.5, -1.5, -1.2}},
};

TEST(CornersTest, ViewsAwayFromFourToThreeAreKept) {
  for (const KeptCase& c : kKept) {
    CornerSet clean{};
    std::string error;
    ASSERT_TRUE(CleanCorners(c.corners, clean, error)) << c.name;
    EXPECT_TRUE(Same(clean, c.corners)) << c.name;
  }
}

TEST(CornersTest, NearlyFourToThreeBecomesExactlyFourToThree) {
  const CornerSet cases[] = {
      {-2.52, 1.5, -1.5, 1.5, -2.52, -1.5},           // 1 % too wide
      {-0.76, -0.74, 0.0925, 0.1075, -0.76, 0.0925},  // 4:3 but for rounding
  };
  for (const CornerSet& given : cases) {
    CornerSet clean{};
    std::string error;
    ASSERT_TRUE(CleanCorners(given, clean, error));
    const double height = given.yMax - given.yMin;
    EXPECT_NEAR(clean.yMax - clean.yMin, height, 1e-15 * height) << given.xMin;
    EXPECT_NEAR(clean.xMax - clean.xMin, height / 0.75, 1e-14 * height)
        << given.xMin;
    EXPECT_NEAR((clean.xMax + clean.xMin) / 2, (given.xMax + given.xMin) / 2,
                1e-15)
        << given.xMin;
    EXPECT_EQ(clean.x3rd, clean.xMin) << given.xMin;
    EXPECT_EQ(clean.y3rd, clean.yMin) << given.xMin;
  }
  // The seahorse view really moves: its corners are not 4:3 in binary.
  CornerSet clean{};
  std::string error;
  ASSERT_TRUE(CleanCorners(cases[1], clean, error));
  EXPECT_FALSE(Same(clean, cases[1]));
}

TEST(CornersTest, ThirdCornerAHairOffTheEdgeIsPutOnIt) {
  const CornerSet given{-2, 1, -1, 1, -2 + 1e-9, -1};
  CornerSet clean{};
  std::string error;
  ASSERT_TRUE(CleanCorners(given, clean, error));
  EXPECT_EQ(clean.x3rd, -2);
  const CornerSet yHair{-2, 1, -1, 1, -2, -1 + 1e-9};
  ASSERT_TRUE(CleanCorners(yHair, clean, error));
  EXPECT_EQ(clean.y3rd, -1);
}

TEST(CornersTest, ZeroWidthIsOpenedAndFarViewsRefused) {
  CornerSet clean{};
  std::string error;
  ASSERT_TRUE(CleanCorners({0.5, 0.5, -1, 1, 0.5, -1}, clean, error));
  EXPECT_LT(clean.xMin, clean.xMax);
  EXPECT_EQ(clean.x3rd, clean.xMin);
  EXPECT_FALSE(CleanCorners({-2, 40000, -1, 1, -2, -1}, clean, error));
  EXPECT_NE(error.find("32767.99"), std::string::npos) << error;
}

TEST(CornersTest, CentreMagnificationRoundTrip) {
  const CentreMag views[] = {
      {-0.75, 0.1, 25.0L, 1.0, 40.0, 0.0},
      {-0.5, 0.0, 1.1L, 1.0, 0.0, 20.0},
      {0.3, -0.2, 3.0L, 1.25, -70.0, 10.0},
  };
  for (const CentreMag& v : views) {
    const CentreMag back = CentreMagOf(CornersFromCentreMag(v));
    EXPECT_NEAR(back.xCentre, v.xCentre, 1e-14) << v.rotation;
    EXPECT_NEAR(back.yCentre, v.yCentre, 1e-14) << v.rotation;
    EXPECT_NEAR(static_cast<double>(back.magnification),
                static_cast<double>(v.magnification),
                1e-12 * static_cast<double>(v.magnification))
        << v.rotation;
    EXPECT_NEAR(back.xMagFactor, v.xMagFactor, 1e-12) << v.rotation;
    EXPECT_NEAR(back.rotation, v.rotation, 1e-9) << v.rotation;
    EXPECT_NEAR(back.skew, v.skew, 1e-9) << v.rotation;
  }
}

TEST(CornersTest, GridPutsTheCornersOnTheCornerPixels) {
  const CornerSet rotated{-2.4856, 1.4856, -0.2392, 0.2392, -1.2856, -1.8392};
  for (int width : {320, 4000}) {  // with the arrays, and with one formula
    const int height = 240;
    const PixelGrid grid(rotated, width, height);
    EXPECT_EQ(grid.Re(0, 0), rotated.xMin) << width;
    EXPECT_EQ(grid.Im(0, 0), rotated.yMax) << width;
    EXPECT_NEAR(grid.Re(width - 1, height - 1), rotated.xMax, 1e-15) << width;
    EXPECT_NEAR(grid.Im(width - 1, height - 1), rotated.yMin, 1e-15) << width;
    EXPECT_NEAR(grid.Re(0, height - 1), rotated.x3rd, 1e-15) << width;
    EXPECT_NEAR(grid.Im(0, height - 1), rotated.y3rd, 1e-15) << width;
    EXPECT_FALSE(grid.Unrotated());
  }
}

// Views given by centre and magnification, read and cleaned, against the
// corners FRACTINT's own arithmetic gives (its order of operations carried
// out step by step in C with the same compiler and no fused operations):
// a rotated view, and a mirrored one (a negative width factor flips only x).
TEST(CornersTest, CentreMagViewsGiveFractintsCornersBitForBit) {
  struct Case {
    const char* centreMag;
    CornerSet read;   // as the entry gives them
    CornerSet clean;  // as the picture is computed from them
  };
  const Case cases[] = {
      {"+0.2540427803/-0.0004256723/7978/1/10.95/0",
       {0x1.03ff04c4cd718p-2, 0x1.0448900495b4ep-2, -0x1.3056d3fe89ebfp-11,
        -0x1.1c056b72080a6p-12, 0x1.03f2891c2ddp-2, -0x1.0f0d1254db4f7p-11},
       {0x1.03ff04c4cd718p-2, 0x1.0448900495b4ep-2, -0x1.3056d3fe89eb8p-11,
        -0x1.1c056b72080b4p-12, 0x1.03f2891c2ddp-2, -0x1.0f0d1254db4fep-11}},
      {"-2.00627/1.71859/0.6666667/-1",
       {-0x1.9aead271502p-8, -0x1.0066b9dddcbfep+2, 0x1.bfac273ad764p-3,
        0x1.9bfac1318e181p+1, -0x1.9aead271502p-8, 0x1.bfac273ad764p-3},
       {-0x1.9aead2715p-8, -0x1.0066b9dddcbfep+2, 0x1.bfac273ad764p-3,
        0x1.9bfac1318e181p+1, -0x1.9aead2715p-8, 0x1.bfac273ad764p-3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreMag);
    std::vector<ParEntry> entries;
    ASSERT_TRUE(ReadParText(std::string("a { center-mag=") + c.centreMag + " }",
                            entries));
    ASSERT_EQ(entries.size(), 1u);
    const ParEntry& e = entries[0];
    const CornerSet read = {e.xMin,
                            e.xMax,
                            e.yMin,
                            e.yMax,
                            e.hasThirdCorner ? e.x3rd : e.xMin,
                            e.hasThirdCorner ? e.y3rd : e.yMin};
    const double* got = &read.xMin;
    const double* want = &c.read.xMin;
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(got[k], want[k]) << "read, corner value " << k;
    CornerSet clean{};
    std::string error;
    ASSERT_TRUE(CleanCorners(read, clean, error)) << error;
    got = &clean.xMin;
    want = &c.clean.xMin;
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(got[k], want[k]) << "clean, corner value " << k;
  }
}

// The mirrored view on the pixels: x runs from right to left, y still
// from the top down, as FRACTINT draws it (x from -0.0062701 to -4.0062699,
// y from 3.2185899 at the top to 0.2185901).
TEST(CornersTest, MirroredViewFlipsOnlyX) {
  const CornerSet clean = {-0x1.9aead2715p-8,   -0x1.0066b9dddcbfep+2,
                           0x1.bfac273ad764p-3, 0x1.9bfac1318e181p+1,
                           -0x1.9aead2715p-8,   0x1.bfac273ad764p-3};
  const PixelGrid grid(clean, 320, 240);
  EXPECT_NEAR(grid.Re(0, 0), -0.0062701, 1e-7);
  EXPECT_NEAR(grid.Re(319, 0), -4.0062699, 1e-7);
  EXPECT_NEAR(grid.Im(0, 0), 3.2185899, 1e-7);
  EXPECT_NEAR(grid.Im(0, 239), 0.2185901, 1e-7);
}

}  // namespace
}  // namespace zr::render
