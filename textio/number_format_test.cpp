/*
 * Checks the conversions between numbers and text by tables of cases, by a second calculation and
 * by guard bytes around the output. Three helpers format a double with the decimals, width and
 * capacity the program uses, and the FormatReal tables run through them. ExactForm does the same
 * rounding on decimal strings, so that thousands of generated doubles can be compared without
 * trusting floating-point steps. The parser tests put values on both sides of each range limit and
 * check that reading stops at the end of the view.
 */
#include "textio/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "textio/text.h"

namespace zr {
namespace {

// The forms as the program uses them.
std::string TwelveDecimalForm(double x, bool& ok) {
  // A capacity of 21 leaves room for seven integer digits: FormatReal needs k + 12 + 3 characters,
  // where k is the integer digits less one, so k may be 6 at most.
  Text<21> t;
  ok = FormatReal(x, 12, 18, t);
  StripLeadingBlanks(t);
  return t.Str();
}
std::string TwoDecimalForm(double x, bool& ok) {
  // With two decimals the need is k + 5, so the same 21 characters take up to seventeen integer
  // digits.
  Text<21> t;
  ok = FormatReal(x, 2, 12, t);
  StripLeadingBlanks(t);
  return t.Str();
}
std::string SettingForm(double x, bool& ok) {
  // Here k + 5 must stay within 8, which allows four integer digits. One position is kept for a
  // sign even when the number is positive.
  Text<8> t;
  ok = FormatReal(x, 2, 8, t);
  StripLeadingBlanks(t);
  return t.Str();
}

struct FormatCase {
  const char* name;
  double x;
  bool ok;
  const char* text;
};

TEST(FormatReal, TwelveDecimalForm) {
  // The sign comes from x < 0 before rounding: -1E-15 keeps its minus although all its digits
  // become zero, while -0.0 is not below zero and gets none. The half-unit case adds up to 5E-13 +
  // 5E-13 + 1E-14 = 1.01E-12, which truncates to one unit in the last place.
  const FormatCase cases[] = {
      {"negative centre", -0.743643887037, true, "-0.743643887037"},
      {"one and a half", 1.5, true, "1.500000000000"},
      {"zero", 0.0, true, "0.000000000000"},
      {"minus zero is not negative", -0.0, true, "0.000000000000"},
      {"negative rounding to zero keeps sign", -1E-15, true, "-0.000000000000"},
      {"half unit rounds up", 0.0000000000005, true, "0.000000000001"},
      {"seven integer digits fit", 9999999.4, true, "9999999.400000000373"},
      {"largest seven digits", -9999999.0, true, "-9999999.000000000000"},
      {"ten million does not fit", 1E7, false, ""},
      {"huge", 1E300, false, ""},
      {"smallest normal", DBL_MIN, true, "0.000000000000"},
      {"subnormal", DBL_MIN / 4, false, ""},
      {"negative subnormal", -std::numeric_limits<double>::denorm_min(), false,
       ""},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), false, ""},
      {"infinity", std::numeric_limits<double>::infinity(), false, ""},
      {"minus infinity", -std::numeric_limits<double>::infinity(), false, ""},
  };
  for (const FormatCase& c : cases) {
    // Starts as the opposite of the expected result, so a helper that left it unset would fail the
    // check below.
    bool ok = !c.ok;
    EXPECT_EQ(TwelveDecimalForm(c.x, ok), c.text) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

// The rounding of the forms done in exact decimal arithmetic: the exact
// expansion of |x| (printf prints it in full), plus half a unit of the last
// decimal plus 1E-14, truncated to `decimals` decimals.
std::string ExactForm(double x, int decimals) {
  // Large enough for any finite double: at most 309 integer digits, the point, 80 decimals and the
  // closing NUL make 391 characters.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.80f", std::fabs(x));
  std::string digits(buffer);
  const std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = digits.substr(point + 1);
  // 0.5 * 10^-decimals + 1E-14, as fraction digits of the same length.
  std::string addend(fraction.size(), '0');
  // Index 0 is the first decimal, so index `decimals` is the one just after the last kept: for 2
  // decimals the 5 stands for 0.005.
  addend[static_cast<std::size_t>(decimals)] = '5';
  // Index 13 is the fourteenth decimal, the 1E-14 part. It is added to the digit there rather than
  // stored over it, so a 5 already placed at that index would be kept.
  addend[13] = static_cast<char>(addend[13] + 1);
  std::string all = whole + fraction;
  std::string add = std::string(whole.size(), '0') + addend;
  int carry = 0;
  // Adds the two digit strings from the last place to the first, as on paper; both have the same
  // length, so one index serves both.
  for (std::size_t i = all.size(); i-- > 0;) {
    int sum = (all[i] - '0') + (add[i] - '0') + carry;
    all[i] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
  // A carry out of the first digit makes the number longer: 9.996 with two decimals gives 9.996 +
  // 0.005 = 10.001 and needs a new leading 1.
  if (carry) all.insert(all.begin(), '1');
  // Counted after a possible insertion, because the fraction keeps its length and only the integer
  // part can grow.
  const std::size_t wholeDigits = all.size() - fraction.size();
  std::string result = all.substr(0, wholeDigits);
  while (result.size() > 1 && result[0] == '0') result.erase(0, 1);
  if (decimals > 0) {
    result.append(".").append(all, wholeDigits,
                              static_cast<std::size_t>(decimals));
  }
  // The digits were made from the absolute value, so the sign is put back here by the same x < 0
  // rule that FormatReal uses.
  return (x < 0 ? "-" : "") + result;
}

TEST(FormatReal, MatchesExactDecimalRoundingBelowFiveHundred) {
  // Doubles spread over many binades below 500, from a fixed seed.
  std::mt19937_64 bits(20261222);
  for (int i = 0; i < 4000; ++i) {
    // The shift leaves 53 random bits, as many as a double's mantissa holds, so the product is
    // exact and lies in 0 up to but not including 1.
    const double unit = static_cast<double>(bits() >> 11) * 0x1p-53;
    // The exponent runs from -31 to 8, so x spreads from tiny values up to 128000; the larger ones
    // are passed over by the check for 500 below.
    const double scale = std::ldexp(1.0, static_cast<int>(bits() % 40) - 31);
    double x = unit * scale * 500.0;
    if (x >= 500.0) continue;
    if (bits() & 1) x = -x;
    bool ok = false;
    EXPECT_EQ(TwelveDecimalForm(x, ok), ExactForm(x, 12)) << std::hexfloat << x;
    EXPECT_EQ(TwoDecimalForm(x, ok), ExactForm(x, 2)) << std::hexfloat << x;
  }
}

TEST(FormatReal, TwelveDecimalFormFitsJustBelowTenMillion) {
  // Above 500 the repeated steps by ten round, so only the leading digits
  // are certain; the point is that seven integer digits still fit.
  bool ok = false;
  // The double just below ten million is 2 to the -29, about 1.86E-9, less than it. Adding half a
  // unit does not carry it to eight integer digits, so the need is 6 + 12 + 3 = 21, exactly the
  // capacity.
  std::string text = TwelveDecimalForm(std::nextafter(1E7, 0.0), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text.size(), 20u) << text;
  EXPECT_EQ(text.substr(0, 17), "9999999.999999998") << text;
}

TEST(FormatReal, TwoDecimalForm) {
  // 2.675 is stored slightly below its decimal value, by less than 1E-14, so the extra 1E-14 lifts
  // the sum over 2.68. 1.234999 becomes 1.239999 and is cut to 1.23, which shows that only one
  // rounding takes place. 1E17 needs 17 + 5 = 22 characters, one too many.
  const FormatCase cases[] = {
      {"zoom", 12.5, true, "12.50"},
      {"negative whole", -3.0, true, "-3.00"},
      {"small", 0.05, true, "0.05"},
      {"double just below 2.675 rounds up", 2.675, true, "2.68"},
      {"half a hundredth rounds up", 0.005, true, "0.01"},
      {"just below half a hundredth", 0.004999999, true, "0.00"},
      {"decimals are truncated after rounding", 1.234999, true, "1.23"},
      {"carry through every digit", 99.996, true, "100.00"},
      {"large but fits", 123456789012345.0, true, "123456789012345.00"},
      {"eighteen integer digits do not fit", 1E17, false, ""},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), false, ""},
  };
  for (const FormatCase& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(TwoDecimalForm(c.x, ok), c.text) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

TEST(FormatReal, SettingForm) {
  // 9999.99 fills the need of 3 + 5 = 8 exactly, although its text is only seven characters long.
  // Rounding 9999.995 carries into a fifth integer digit, so the fit has to be judged after
  // rounding.
  const FormatCase cases[] = {
      {"ten", 10.0, true, "10.00"},
      {"largest that fits", 9999.99, true, "9999.99"},
      {"rounds to ten thousand", 9999.995, false, ""},
      {"ten thousand", 10000.0, false, ""},
      {"negative three digits", -999.99, true, "-999.99"},
      {"zero", 0.0, true, "0.00"},
  };
  for (const FormatCase& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(SettingForm(c.x, ok), c.text) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

TEST(FormatReal, RightAlignsInWidthCutToCapacity) {
  struct Case {
    const char* name;
    double x;
    int decimals;
    unsigned width;
    const char* text;
  } cases[] = {
      {"padded to width", 1.5, 2, 8, "    1.50"},
      {"wider than capacity uses capacity", 1.5, 2, 30, "    1.50"},
      {"width below length", 123.25, 2, 3, "123.25"},
      {"no decimals, no point", 2.5, 0, 4, "   3"},
      {"no decimals, negative", -7.4, 0, 0, "-7"},
  };
  for (const Case& c : cases) {
    Text<8> t;
    EXPECT_TRUE(FormatReal(c.x, c.decimals, c.width, t)) << c.name;
    EXPECT_EQ(t.Str(), c.text) << c.name;
  }
}

TEST(FormatReal, ZeroDecimalsNeedsSignPositionAndDigits) {
  // Capacity 3: a sign position and two digits.
  Text<3> t;
  // 99 becomes 99.5 before truncation and still has two digits, so k + 2 = 3 fits; 100 would need
  // 4.
  EXPECT_TRUE(FormatReal(99.0, 0, 0, t));
  EXPECT_EQ(t.Str(), "99");
  EXPECT_FALSE(FormatReal(100.0, 0, 0, t));
  // The old "99" is gone, because FormatReal clears the output before it checks whether the number
  // fits.
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(FormatReal(1.0, -1, 0, t)) << "negative count of decimals";
}

TEST(FormatReal, NeverWritesPastCapacityAndFailsEmpty) {
  constexpr std::size_t kGuard = 16;
  // A byte that FormatReal never writes, neither a digit, sign, point, blank nor NUL, so both a
  // stray write and an output left uncleared show up.
  constexpr char kCanary = '\x5A';
  const double values[] = {-9999999.9, 9999999.4, 1E7,   -1E-15,
                           1E300,      0.0,       2.675, -123.456};
  const unsigned widths[] = {0, 18, 21, 40};
  // The capacities reach from 1, where no number fits because even one digit needs a sign
  // position, to the program's 21. A width of 40 exceeds them all and has to be cut.
  for (std::size_t capacity : {1u, 2u, 5u, 8u, 13u, 21u}) {
    for (double x : values) {
      for (unsigned width : widths) {
        for (int decimals : {0, 2, 12}) {
          char buffer[kGuard + 32 + kGuard];
          std::memset(buffer, kCanary, sizeof buffer);
          char* out = buffer + kGuard;
          bool ok = FormatReal(x, decimals, width, out, capacity);
          std::string tag = "x=" + std::to_string(x) +
                            " cap=" + std::to_string(capacity) +
                            " width=" + std::to_string(width) +
                            " dec=" + std::to_string(decimals);
          for (std::size_t i = 0; i < kGuard; ++i) {
            EXPECT_EQ(buffer[i], kCanary) << tag << " before, byte " << i;
          }
          // Starts right behind the capacity given to FormatReal, not behind the 32 bytes
          // reserved, so a write one byte too far is already seen.
          for (std::size_t i = kGuard + capacity; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], kCanary) << tag << " after, byte " << i;
          }
          if (!ok) {
            for (std::size_t i = 0; i < capacity; ++i) {
              EXPECT_EQ(out[i], '\0') << tag << " failed text not empty";
            }
          }
        }
      }
    }
  }
}

TEST(FormatReal, TwelveDecimalFormRoundTripsThroughParseReal) {
  const double values[] = {-0.743643887037, 0.131825904205,   1.5,
                           -2.25,           123.000000000001, 0.0};
  for (double x : values) {
    bool ok = false;
    std::string text = TwelveDecimalForm(x, ok);
    ASSERT_TRUE(ok) << x;
    double back = -1;
    ASSERT_TRUE(ParseReal(text, back)) << text;
    // Half a unit of the twelfth decimal, 5E-13, plus the 1E-14 is the most the form itself may
    // move a value; the tolerance leaves room for the rounding to a double.
    EXPECT_NEAR(back, x, 1E-12) << text;
  }
}

TEST(FormatUnsigned, CounterFormAndScreenNumber) {
  struct Case {
    const char* name;
    std::uint16_t n;
    const char* counter;  // leading blanks removed
    const char* screen;   // blanks kept
  } cases[] = {
      {"seven", 7, "7", "    7"},
      {"hundred twenty", 120, "120", "  120"},
      {"zero", 0, "0", "    0"},
      {"largest", 65535, "65535", "65535"},
      {"ten thousand", 10000, "10000", "10000"},
  };
  for (const Case& c : cases) {
    Text<21> counter;
    // Width 5 is the digit count of 65535, the largest value, so a screen number has the same
    // length for every n.
    FormatUnsigned(c.n, 5, counter);
    StripLeadingBlanks(counter);
    EXPECT_EQ(counter.Str(), c.counter) << c.name;
    Text<21> screen;
    FormatUnsigned(c.n, 5, screen);
    EXPECT_EQ(screen.Str(), c.screen) << c.name;
  }
}

TEST(FormatUnsigned, MoreDigitsThanWidthAreWrittenInFull) {
  Text<21> t;
  FormatUnsigned(12345, 2, t);
  EXPECT_EQ(t.Str(), "12345");
  // Writes into the text that still holds 12345; without the clearing inside FormatUnsigned the
  // result would read 42345.
  FormatUnsigned(42, 0, t);
  EXPECT_EQ(t.Str(), "42") << "the old value is replaced";
}

TEST(FormatUnsigned, WidthIsBoundedByCapacity) {
  constexpr char kCanary = '\x5A';
  char buffer[12];
  std::memset(buffer, kCanary, sizeof buffer);
  // The width of 30 is cut to the capacity of 6, which gives three blanks and three digits. They
  // fill the output with no NUL, so the text is compared by length.
  FormatUnsigned(987, 30, buffer + 2, 6);
  EXPECT_EQ(std::string(buffer + 2, 6), "   987");
  EXPECT_EQ(buffer[0], kCanary);
  EXPECT_EQ(buffer[1], kCanary);
  for (std::size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], kCanary);
}

TEST(ParseReal, AcceptsTheGrammar) {
  struct Case {
    const char* name;
    std::string text;
    double value;
  } cases[] = {
      {"whole", "12", 12},
      {"negative fraction", "-0.5", -0.5},
      {"plus and point first", "+.5", 0.5},
      {"point last", "5.", 5},
      {"exponent", "1.5E-3", 0.0015},
      {"lower-case exponent", "2e10", 2E10},
      {"leading blanks", "   12", 12},
      {"blank ends the number", "1.5 xyz", 1.5},
      {"control character ends the number", "7\t8", 7},
      {"line end ends the number", std::string("3.25") + kLineEnd + "x", 3.25},
      {"NUL ends the number", std::string("4\0x", 3), 4},
      {"point alone", ".", 0},
      {"exponent alone means mantissa one", "E3", 1000},
      {"signed exponent alone", "-e-2", -0.01},
      {"exponent plus sign", "1E+2", 100},
      {"leading zeros are not significant", "000000000000000000000000042", 42},
      {"largest magnitude allowed", "9E307", 9E307},
      {"smallest magnitude allowed", "1E-307", 1E-307},
      {"long fraction", "0." + std::string(350, '3'), 1.0 / 3.0},
      {"long fraction scaled up", "0." + std::string(300, '0') + "25E+10",
       2.5E-291},
      {"thousands of fraction digits",
       std::string("1").append(300, '0').append(".").append(5000, '7').append(
           "E-9"),
       1E291},
      {"long mantissa and one-digit exponent",
       std::string("1").append(300, '0').append("E-5"), 1E295},
  };
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_TRUE(ParseReal(c.text, value)) << c.name;
    // The tolerance is relative, less than four units in the last place of a double; where the
    // expected value is 0 it becomes 0 and the result must be exact.
    EXPECT_NEAR(value, c.value, std::fabs(c.value) * 4E-16) << c.name;
  }
}

// The grammar without a double's range, up to a long double's.
TEST(IsRealText, TakesTheGrammarToALongDoublesRange) {
  struct Case {
    const char* text;
    bool real;
  } cases[] = {
      {"1e400", true},   {"-2.5E-4000", true}, {"1e4900", true},
      {"1e5000", false}, {"1e-5000", false},   {"1e40x", false},
      {"1e", false},     {"--1", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRealText(c.text), c.real) << c.text;
  double value = 0;
  EXPECT_FALSE(ParseReal("1e400", value)) << "a double's range still holds";
}

TEST(ParseReal, MinusZeroIsZero) {
  double value = 1;
  ASSERT_TRUE(ParseReal("-0", value));
  // The parser returns a negative zero here, which compares equal to 0.0.
  EXPECT_EQ(value, 0.0);
}

TEST(ParseReal, RejectsOutsideGrammarOrRange) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"all blanks", "    "},
      {"minus alone", "-"},
      {"plus alone", "+"},
      {"blank after sign", "- 1"},
      {"second point", "1.2.3"},
      {"point after exponent", "1E2.5"},
      {"E without digits", "1E"},
      {"E and sign without digits", "1E+"},
      {"E alone", "E"},
      {"second E", "1E2E3"},
      {"letter after digits", "12a"},
      {"sign in the middle", "1-2"},
      {"sign after point", "1.-2"},
      {"byte above 0x7F", "1\xB0"},
      {"control character after leading blank", " \t1"},
      {"exponent too large", "1e309"},
      {"magnitude just too large", "1E308"},
      {"exponent too small", "1e-400"},
      {"magnitude just too small", "1E-308"},
      {"digits push magnitude over", "123E306"},
      {"zero mantissa counts one digit", "0E400"},
      {"endless exponent", std::string("1E").append(400, '9')},
      {"huge mantissa", std::string("1").append(400, '0')},
      {"huge mantissa, one-digit exponent", std::string(305, '9') + "E5"},
      {"thousands of digits", std::string(6000, '9')},
      {"negative huge mantissa",
       std::string("-").append(320, '8').append(".5")},
  };
  for (const Case& c : cases) {
    double value = 0;
    EXPECT_FALSE(ParseReal(c.text, value)) << c.name;
  }
}

TEST(ParseReal, NeverReadsPastTheView) {
  // The characters after the view would make these numbers longer or bad;
  // the end of the view must act as the end of the text.
  const char storage[] = "12a";
  double value = 0;
  EXPECT_TRUE(ParseReal(std::string_view(storage, 2), value));
  EXPECT_EQ(value, 12);
  const char exponent[] = "1E5";
  // Only "1E" lies inside the view, and an exponent mark without digits is no number; reading one
  // byte further would have made it 1E5.
  EXPECT_FALSE(ParseReal(std::string_view(exponent, 2), value));
  // An empty view has no character to read, so the scan ends in its start state and refuses.
  EXPECT_FALSE(ParseReal(std::string_view(), value));
}

TEST(ParseReal, ReadsFullText) {
  Text<4> full("2.75");  // no NUL: the value ends at the capacity
  double value = 0;
  ASSERT_TRUE(ParseReal(full.View(), value));
  EXPECT_EQ(value, 2.75);
}

TEST(ParseInteger, GrammarAndRange) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::int16_t value;
  } cases[] = {
      {"plain", "12", true, 12},
      {"blank then minus", " -12", true, -12},
      {"minus then blank", "- 12", true, -12},
      {"blanks everywhere before digits", "  +  7", true, 7},
      {"largest", "32767", true, 32767},
      {"smallest", "-32768", true, -32768},
      {"leading zeros", "0000032767", true, 32767},
      {"minus zero", "-0", true, 0},
      {"NUL ends the text", std::string("5\0z", 3), true, 5},
      {"trailing blank", "12 ", false, 0},
      {"one too large", "32768", false, 0},
      {"one too small", "-32769", false, 0},
      {"far too large", "99999999999999999999", false, 0},
      {"empty", "", false, 0},
      {"blanks only", "   ", false, 0},
      {"sign only", "-", false, 0},
      {"sign and blanks only", "+  ", false, 0},
      {"two signs", "--1", false, 0},
      {"point", "1.0", false, 0},
      {"letter", "1a", false, 0},
      {"blank inside", "1 2", false, 0},
  };
  for (const Case& c : cases) {
    std::int16_t value = 99;
    EXPECT_EQ(ParseInteger(c.text, value), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
}

TEST(ParseUnsigned, GrammarAndRange) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::uint16_t value;
  } cases[] = {
      {"plain", "120", true, 120},   {"largest", "65535", true, 65535},
      {"minus zero", "-0", true, 0}, {"minus blank zero", " - 0", true, 0},
      {"plus", "+5", true, 5},       {"one too large", "65536", false, 0},
      {"negative", "-1", false, 0},  {"trailing blank", "7 ", false, 0},
      {"empty", "", false, 0},       {"sign only", "+", false, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t value = 99;
    EXPECT_EQ(ParseUnsigned(c.text, value), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
}

TEST(ParseInteger, DigitsRunToTheCapacityOfAFullText) {
  // The three characters fill the text and leave no NUL, so the size of the view alone has to end
  // the digits.
  Text<3> full("-12");
  std::int16_t value = 0;
  ASSERT_TRUE(ParseInteger(full.View(), value));
  EXPECT_EQ(value, -12);
}

}  // namespace
}  // namespace zr
