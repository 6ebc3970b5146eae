#include "bigreal/big_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zr {
namespace {

BigReal Read(const char* text, long bits) {
  BigReal v;
  EXPECT_TRUE(BigReal::Parse(text, bits, v)) << text;
  return v;
}

TEST(BigReal, KeepsDigitsADoubleLoses) {
  // Two centres 1e-40 apart are one double, but stay apart here.
  const long bits = PrecisionBitsFor(40.0);
  const BigReal a = Read("-0.7436438870371587047521911", bits);
  const BigReal b = Read("-0.7436438870371587047521912", bits);
  EXPECT_EQ(a.ToDouble(), b.ToDouble());
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(b < a);
  const BigReal d = a - b;
  EXPECT_NEAR(d.ToDouble(), 1e-25, 1e-35);
  EXPECT_EQ((b + d).FixedText(25), "-0.7436438870371587047521911");
}

TEST(BigReal, RangeBeyondDoubleAndLongDouble) {
  const BigReal tiny = Read("2e-1000", 64);
  EXPECT_EQ(tiny.ToDouble(), 0.0);
  EXPECT_NEAR(tiny.Log10Abs(), std::log10(2.0) - 1000.0, 1e-12);
  EXPECT_EQ(tiny.ScientificText(4), "2.000e-1000");
  const BigReal huge = Read("3e6000", 64);
  EXPECT_NEAR(huge.Log10Abs(), 6000.0 + std::log10(3.0), 1e-9);
  // The ratio of two such numbers is an ordinary long double.
  const long double r = Ratio(Read("3e-6000", 64), Read("1.5e-6000", 64));
  EXPECT_EQ(r, 2.0L);
  EXPECT_EQ(tiny.Times(0.5L).ScientificText(3), "1.00e-1000");
}

TEST(BigReal, PrecisionFollowsDepth) {
  struct Case {
    double log10Mag;
    long atLeast;
  };
  // 20 digits beyond the depth: 1e1000 needs 1020 digits, about 3389 bits.
  for (const Case c : {Case{0.0, 64}, Case{100.0, 399}, Case{1000.0, 3389}}) {
    const long bits = PrecisionBitsFor(c.log10Mag);
    EXPECT_GE(bits, c.atLeast) << c.log10Mag;
    EXPECT_LE(bits, c.atLeast + 20) << c.log10Mag;
  }
  // A result keeps the larger precision of the two.
  const BigReal a(1.0, 64);
  const BigReal b(1.0, 4000);
  EXPECT_EQ((a + b).Bits(), 4000);
  EXPECT_EQ((b * a).Bits(), 4000);
}

TEST(BigReal, RefusesWhatIsNoPlainDecimal) {
  BigReal v(5.0, 64);
  for (const char* text : {"", "inf", "nan", "0x10", " 1", "1.5x", "-", "1e"}) {
    EXPECT_FALSE(BigReal::Parse(text, 64, v)) << text;
    EXPECT_EQ(v.ToDouble(), 5.0) << text;
  }
}

TEST(BigReal, FixedTextRoundsToNearest) {
  EXPECT_EQ(Read("0.125", 64).FixedText(2), "0.12");  // ties to even
  EXPECT_EQ(Read("-0.126", 64).FixedText(2), "-0.13");
  EXPECT_EQ(Read("12", 64).FixedText(0), "12");
  EXPECT_EQ(BigReal(1.0 / 3.0, 64).ScientificText(17),
            "3.3333333333333331e-01");
}

}  // namespace
}  // namespace zr
