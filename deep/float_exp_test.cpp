// The extended-range number type.
#include "deep/float_exp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zr::deep {
namespace {

TEST(FloatExp, ArithmeticAcrossTheDoubleRange) {
  // 2^-2000 and 2^2000 lie beyond doubles; their products come back.
  const FloatExp tiny(0.75, -2000);
  const FloatExp huge(0.5, 2001);
  struct Case {
    const char* what;
    FloatExp got;
    double mantissa;
    std::int64_t exponent;
  };
  const Case cases[] = {
      {"tiny * huge", tiny * huge, 0.75, 0},
      {"tiny * tiny", tiny * tiny, 0.5625, -4000},
      {"tiny + tiny", tiny + tiny, 0.75, -1999},
      {"tiny - tiny", tiny - tiny, 0.0, 0},
      {"tiny + huge keeps huge", tiny + huge, 0.5, 2001},
      {"3 + -1", FloatExp(3.0) + FloatExp(-1.0), 0.5, 2},
      {"1 + 2^-60", FloatExp(1.0) + FloatExp(1.0, -60),
       0.5 + std::ldexp(1.0, -61), 1},
      {"tiny / huge", tiny / huge, 0.75, -4000},
      {"twice", tiny.Twice(), 0.75, -1999},
      {"sqrt odd exponent", Sqrt(FloatExp(0.5, -2001)), 0.5, -1000},
      {"sqrt even exponent", Sqrt(FloatExp(0.5, -2000)), std::sqrt(0.5), -1000},
      {"times double", tiny * 4.0, 0.75, -1998},
      {"negative", -tiny, -0.75, -2000},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.got.Mantissa(), c.mantissa) << c.what;
    EXPECT_EQ(c.got.Exponent(), c.exponent) << c.what;
  }
}

TEST(FloatExp, OrderAndConversion) {
  struct Case {
    FloatExp a;
    FloatExp b;
  };
  // Each a is below its b.
  const Case below[] = {
      {FloatExp(0.5, -3000), FloatExp(0.5, -2999)},
      {FloatExp(0.5, -3000), FloatExp(0.75, -3000)},
      {FloatExp(-0.5, 10), FloatExp(0.5, -10)},
      {FloatExp(-0.75, 10), FloatExp(-0.5, 10)},
      {FloatExp(-0.5, 10), FloatExp()},
      {FloatExp(), FloatExp(0.5, -5000)},
  };
  for (const Case& c : below) {
    EXPECT_TRUE(c.a < c.b) << c.a.ToString() << " < " << c.b.ToString();
    EXPECT_FALSE(c.b < c.a) << c.b.ToString() << " < " << c.a.ToString();
    EXPECT_TRUE(c.a <= c.b);
  }
  EXPECT_EQ(FloatExp(1.5).ToDouble(), 1.5);
  EXPECT_EQ(FloatExp(0.5, -1074).ToDouble(), std::ldexp(1.0, -1075));
  EXPECT_EQ(FloatExp(0.5, -3000).ToDouble(), 0.0);
  EXPECT_TRUE(std::isinf(FloatExp(0.5, 3000).ToDouble()));
  // 0.75 * 2^-3322 = 7.13e-1001
  const std::string text = FloatExp(0.75, -3322).ToString();
  EXPECT_EQ(text.substr(0, 4), "7.13") << text;
  EXPECT_EQ(text.substr(text.find('e')), "e-1001") << text;
}

}  // namespace
}  // namespace zr::deep
