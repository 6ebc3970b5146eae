// Deep views from PAR text.
#include "deep/deep_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zr::deep {
namespace {

TEST(DeepView, CentreMagKeepsEveryDigit) {
  const std::string x(400, '3');
  const std::string value =
      "-0." + x + "/0.1318259042053119704931320563851394/1.5e1000/1.2/30/5";
  DeepView view;
  std::string error;
  ASSERT_TRUE(SetCentreMag(value, view, error)) << error;
  EXPECT_EQ(view.centreX, "-0." + x);
  EXPECT_EQ(view.centreY, "0.1318259042053119704931320563851394");
  EXPECT_EQ(view.magnification, "1.5e1000");
  EXPECT_DOUBLE_EQ(view.xMagFactor, 1.2);
  EXPECT_DOUBLE_EQ(view.rotation, 30.0);
  EXPECT_DOUBLE_EQ(view.skew, 5.0);
  double log10 = 0.0;
  ASSERT_TRUE(MagnificationLog10(view, log10, error)) << error;
  EXPECT_NEAR(log10, 1000.176, 0.001);
}

TEST(DeepView, CornersBecomeCentreAndMagnification) {
  struct Case {
    const char* corners;
    const char* centreX;  // leading digits
    const char* centreY;
    double log10Magnification;
    double xMag;
    double rotation;
  };
  const Case cases[] = {
      // 4:3 box of height 2e-34 around a centre of 48 digits.
      {"-0.74364388703715870475219150611477433333333333333/"
       "-0.74364388703715870475219150611477406666666666666/"
       "0.13182590420531197049313205638513829/0.13182590420531197049313205638513849",
       "-7.43643887037158704752191506114774199",
       "1.318259042053119704931320563851383", 34.0, 1.0, 0.0},
      // Height 2, width 2: the width factor 4/3 is kept, no snap.
      {"-1/1/-1/1", "0", "0", 0.0, 4.0 / 3.0, 0.0},
      // Within 2 % of 4:3: snapped to exactly 1.
      {"-1.34/1.34/-1/1", "0", "0", 0.0, 1.0, 0.0},
      // A box turned by 90 degrees: top-left (-1, -2), bottom-right (1, 2),
      // bottom-left (1, -2) (the third corner): bottom edge 4, side 2.
      {"-1/1/2/-2/1/-2", "0", "0", 0.0, 2.0 / 3.0, 90.0},
  };
  for (const Case& c : cases) {
    DeepView view;
    std::string error;
    ASSERT_TRUE(SetCorners(c.corners, view, error))
        << c.corners << ": " << error;
    EXPECT_EQ(view.centreX.substr(0, std::string(c.centreX).size()), c.centreX)
        << c.corners;
    EXPECT_EQ(view.centreY.substr(0, std::string(c.centreY).size()), c.centreY)
        << c.corners;
    double log10 = 0.0;
    ASSERT_TRUE(MagnificationLog10(view, log10, error)) << error;
    EXPECT_NEAR(log10, c.log10Magnification, 1e-6) << c.corners;
    EXPECT_NEAR(view.xMagFactor, c.xMag, 1e-9) << c.corners;
    EXPECT_NEAR(std::fabs(view.rotation), c.rotation, 1e-9) << c.corners;
  }
}

TEST(DeepView, PixelOffsetsSpanTheView) {
  DeepView view;
  view.settings.width = 5;
  view.settings.height = 3;
  double re = 0.0;
  double im = 0.0;
  PixelUnitOffset(view, 0, 0, re, im);
  EXPECT_DOUBLE_EQ(re, -4.0 / 3.0);
  EXPECT_DOUBLE_EQ(im, 1.0);
  PixelUnitOffset(view, 4, 2, re, im);
  EXPECT_DOUBLE_EQ(re, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(im, -1.0);
  PixelUnitOffset(view, 2, 1, re, im);
  EXPECT_NEAR(re, 0.0, 1e-15);
  EXPECT_NEAR(im, 0.0, 1e-15);
  // A turned box read from its corners puts its corner pixels back on
  // them (the half height is 1 here).
  std::string error;
  ASSERT_TRUE(SetCorners("-1/1/2/-2/1/-2", view, error)) << error;
  struct Corner {
    int col, row;
    double re, im;
  };
  for (const Corner c : {Corner{0, 0, -1.0, -2.0}, Corner{4, 2, 1.0, 2.0},
                         Corner{0, 2, 1.0, -2.0}}) {
    PixelUnitOffset(view, c.col, c.row, re, im);
    EXPECT_NEAR(re, c.re, 1e-12) << c.col << "," << c.row;
    EXPECT_NEAR(im, c.im, 1e-12) << c.col << "," << c.row;
  }
}

TEST(DeepView, RefusesWhatIsNotAView) {
  struct Case {
    bool corners;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {false, "1/2", "needs 3 to 6 values"},
      {false, "0.1/0.2/0", "not positive"},
      {false, "0.1/0.2x/5", "'0.2x' is not a number"},
      {false, "0.1/0.2/5/nan", "'nan' is not a number"},
      {true, "1/2/3", "needs 4 or 6 values"},
      {true, "-1/1/-1/1e", "'1e' is not a number"},
      {true, "1/1/-1/1", "enclose no area"},
      {true, "-1/1/1/-1", "top below their bottom"},
  };
  for (const Case& c : cases) {
    DeepView view;
    const DeepView before = view;
    std::string error;
    const bool ok = c.corners ? SetCorners(c.value, view, error)
                              : SetCentreMag(c.value, view, error);
    EXPECT_FALSE(ok) << c.value;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.value << ": " << error;
    EXPECT_EQ(view.centreX, before.centreX) << c.value;
    EXPECT_EQ(view.magnification, before.magnification) << c.value;
  }
}

}  // namespace
}  // namespace zr::deep
