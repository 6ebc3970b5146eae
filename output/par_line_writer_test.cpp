/*
 * Checks the PAR text writer by feeding it text and numbers and comparing what it collected, byte
 * for byte, with the expected lines. Most tests are tables of cases run in a loop, with a new
 * writer for each case so that column and last character start afresh. Others compare two routes
 * to the same text: cached against freshly broken, or written against read back through ParParser
 * and ParseReal. The expected strings spell out backslash, line end and continuation blanks, so a
 * change to the breaking rule shows up here first.
 */
#include "output/par_line_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/records.h"
#include "par/par_parser.h"
#include "textio/number_format.h"

namespace zr {
namespace {

const std::string kLE(1, kLineEnd);

TEST(ParLineWriterTest, BreaksLinesAtColumn76) {
  struct Case {
    const char* label;
    std::function<void(ParLineWriter&)> write;
    std::string expected;
  };
  // Leaves the writer in column 75, the last one that fits, so the next character of a case fills
  // the line and the one after it meets the break. A continuation line opens with two blanks and
  // so has room for 73 more characters, which is why 76 z split into 1, 73 and 2.
  const std::string x74(74, 'x');
  const Case cases[] = {
      {"75 characters fit on a line",
       [&](ParLineWriter& w) { w.WriteParText(x74 + "y"); }, x74 + "y"},
      {"a word is broken with a backslash",
       [&](ParLineWriter& w) { w.WriteParText(x74 + "abc"); },
       x74 + "a\\" + kLE + "  bc"},
      {"a blank after the limit starts the next line",
       [&](ParLineWriter& w) { w.WriteParText(x74 + "a b"); },
       x74 + "a" + kLE + "  b"},
      {"a blank before the limit: no backslash",
       [&](ParLineWriter& w) { w.WriteParText(x74 + " b"); },
       x74 + " " + kLE + "  b"},
      {"a line end at the limit needs no break",
       [&](ParLineWriter& w) {
         // The "a" fills column 75, so the line end arrives in column 76. It is put there directly
         // and sets the column back to 1, hence "b" follows without continuation blanks.
         w.WriteParText(x74 + "a");
         w.WriteLineEnd();
         w.WriteParText("b");
       },
       x74 + "a" + kLE + "b"},
      {"the continuation counts from its two blanks",
       [&](ParLineWriter& w) { w.WriteParText(x74 + std::string(76, 'z')); },
       x74 + "z\\" + kLE + "  " + std::string(73, 'z') + "\\" + kLE + "  zz"},
      {"numbers in their forms without leading blanks",
       [](ParLineWriter& w) {
         w.WriteParNumber(-2.5);
         w.WriteParText("/");
         w.WriteParZoom(4.0);
         w.WriteParText("/");
         w.WriteParCount(7);
         w.WriteParText("/");
         w.WriteParNumberRepeating(4.0);
         // Equal to the value before it, so this one comes from the kept text; 16.0 differs and is
         // formatted anew.
         w.WriteParNumberRepeating(4.0);
         w.WriteParNumberRepeating(16.0);
       },
       "-2.500000000000/4.00/7/4.0000000000004.00000000000016.000000000000"},
      {"counts past 16 bits keep every digit",
       [](ParLineWriter& w) {
         // The last count that goes through the 16-bit counter form; 65536 is the first to take
         // the other branch.
         w.WriteParCount(65535);
         w.WriteParText("/");
         w.WriteParCount(65536);
         w.WriteParText("/");
         w.WriteParCount(2147483647);
       },
       "65535/65536/2147483647"},
  };
  for (const Case& c : cases) {
    ParLineWriter w;
    c.write(w);
    EXPECT_EQ(w.Written(), c.expected) << c.label;
    EXPECT_TRUE(w.Ok()) << c.label;
  }
}

// The text goes to a file in blocks; a line goes on across a block.
TEST(ParLineWriterTest, ClearingTheTextKeepsTheLine) {
  ParLineWriter w;
  w.WriteParText(std::string(74, 'x'));
  // Only the buffer is emptied. The column stays at 75, so "a" still fits and "b" starts the
  // continuation line.
  w.ClearText();
  w.WriteParText("abc");
  EXPECT_EQ(w.Written(), "a\\" + kLE + "  bc");
}

// A cached broken text must only be copied where it breaks the same way.
TEST(ParLineWriterTest, RecurringTextBreaksLikeFreshText) {
  const std::string colours(200, 'c');
  BrokenText cache;
  // The first 10 fills the cache and the second copies from it. Column 1 replaces the cached
  // state, so the third 10 must be broken again, as must 40; the cache holds one starting state at
  // a time.
  const int startColumns[] = {10, 10, 1, 10, 40};
  for (int column : startColumns) {
    const std::string lead(static_cast<std::size_t>(column - 1), 'l');
    // Both writers are new for each column while the cache outlives them, so a text broken by one
    // writer is copied into another.
    ParLineWriter cached;
    ParLineWriter fresh;
    cached.WriteParText(lead);
    fresh.WriteParText(lead);
    cached.WriteRecurringText(colours, cache);
    fresh.WriteParText(colours);
    cached.WriteParText("end");
    fresh.WriteParText("end");
    EXPECT_EQ(cached.Written(), fresh.Written()) << "column " << column;
  }
}

// Whatever a value holds, the entry the writer broke over lines reads back
// with the same value: a continuation line starts with the value's next
// byte, and the reader must keep it, control byte or not.
TEST(ParLineWriterTest, BrokenValueReadsBackWhole) {
  struct Case {
    const char* label;
    std::string value;
  };
  // After the 6 characters of "a { x=" these 66 reach column 72. Three more bytes of the value
  // fit, and the fourth opens the continuation line: in the last case "abc" ends the line and the
  // backslash starts the next.
  const std::string v(66, 'v');
  const Case cases[] = {
      {"control bytes where the line breaks",
       v + std::string(12, '\x15') + "w"},
      {"a continuation line of nothing but control bytes",
       std::string(1, 'v') + std::string(160, '\x15') + std::string(40, 't')},
      {"tabs where the line breaks", v + std::string(12, '\t') + "w"},
      {"bytes above 0x7f where the line breaks",
       v + std::string(12, '\x8d') + "w"},
      {"a backslash opens the continuation line", v + "abc\\d"},
  };
  for (const Case& c : cases) {
    ParLineWriter w;
    w.WriteParText("a { x=");
    w.WriteParText(c.value);
    w.WriteParText(" }");
    // Guards the case itself: without a break inside the value, reading it back would prove
    // nothing about continuation lines.
    EXPECT_NE(w.Written().find("\\" + kLE), std::string::npos)
        << c.label << ": the value is broken inside";
    ParParser parser;
    parser.OpenBytes(w.Written());
    ParEntry entry;
    if (parser.Read(entry) != ParStatus::kEntry) {
      ADD_FAILURE() << c.label << ": refused with "
                    << ParFaultKey(parser.Problem().fault);
      continue;
    }
    // The blank written before "}" stays part of the text read back.
    EXPECT_EQ(entry.otherKeys.Str(), "x=" + c.value + " ") << c.label;
    EXPECT_EQ(parser.Read(entry), ParStatus::kEnd) << c.label;
  }
}

// A value too large for its fixed form is written as the shortest text that
// reads back to the same double; a value the form holds keeps the form.
TEST(ParLineWriterTest, NumberBeyondItsFixedFormReadsBackToTheSameDouble) {
  struct Case {
    const char* label;
    bool zoom;
    double value;
    const char* expected;
  };
  // RealText replaces a subnormal by DBL_MIN with the same sign, which is why the negated value is
  // expected as a zero with a minus.
  const double subnormal = std::numeric_limits<double>::denorm_min();
  // Past the fixed form the shorter notation wins: 1e7 becomes "1e+07", while 112112112 stays
  // plain because its exponent form is longer. 4294967296 would also be shorter in plain digits,
  // but it exceeds 2147483647 and has neither point nor exponent, so it is written again in
  // scientific notation.
  const Case cases[] = {
      {"the form holds seven digits before the point", false, 9999999.5,
       "9999999.500000000001"},
      {"a small value keeps the form", false, 1e-20, "0.000000000000"},
      {"a subnormal value is written as the small ones are", false, -subnormal,
       "-0.000000000000"},
      {"ten million", false, 1e7, "1e+07"},
      {"an ant's step count", false, 112112112.0, "112112112"},
      {"a fraction past the form", false, -12345678.25, "-12345678.25"},
      {"every digit a double needs", false, 0.1 + 12345678.0, "12345678.1"},
      {"digits only past a 32-bit long take an exponent", false, 4294967296.0,
       "4.294967296e+09"},
      {"and past a 64-bit long", false, 12345678901234567e3,
       "1.2345678901234567e+19"},
      {"a zoom its form holds", true, 1e16, "10000000000000000.00"},
      {"a zoom deeper than its form", true, 1e20, "1e+20"},
      {"far past the form", false, -1.25e300, "-1.25e+300"},
  };
  for (const Case& c : cases) {
    ParLineWriter w;
    if (c.zoom) {
      w.WriteParZoom(c.value);
    } else {
      w.WriteParNumber(c.value);
    }
    EXPECT_TRUE(w.Ok()) << c.label;
    EXPECT_EQ(w.Written(), c.expected) << c.label;
    double back = 0.0;
    ASSERT_TRUE(ParseReal(w.Written(), back)) << c.label;
    // Smaller values are rounded to 12 decimals, so 1e-20 reads back as 0 and cannot be compared
    // exactly.
    if (std::fabs(c.value) >= 1e7 && !c.zoom) {
      EXPECT_EQ(back, c.value) << c.label;
    }
    // The repeating form writes the same text, and again from its cache.
    ParLineWriter r;
    if (!c.zoom) {
      r.WriteParNumberRepeating(c.value);
      r.WriteParNumberRepeating(c.value);
      // The longest expected text has 22 characters, so two in a row stay on one line and no break
      // enters the comparison.
      EXPECT_EQ(r.Written(), std::string(c.expected) + c.expected) << c.label;
    }
  }
}

TEST(ParLineWriterTest, NumberBeyondItsFormWritesNothingAndIsReported) {
  struct Case {
    const char* label;
    std::function<void(ParLineWriter&)> write;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"number not a number",
       [](ParLineWriter& w) { w.WriteParNumber(std::nan("")); }},
      {"infinite repeating value",
       [&](ParLineWriter& w) { w.WriteParNumberRepeating(inf); }},
      {"zoom of an empty view", [&](ParLineWriter& w) { w.WriteParZoom(inf); }},
      {"repeating value after a good one",
       [&](ParLineWriter& w) {
         // Leaves a kept text behind, which the infinite value after it must not write again.
         // Clearing in between lets this case expect empty output like the others.
         w.WriteParNumberRepeating(4.0);
         w.ClearText();
         w.WriteParNumberRepeating(-inf);
       }},
  };
  for (const Case& c : cases) {
    ParLineWriter w;
    c.write(w);
    EXPECT_FALSE(w.Ok()) << c.label;
    EXPECT_EQ(w.Written(), "") << c.label;
    // Text is still accepted after a failure, but nothing sets Ok() back, so a caller may check it
    // once after writing everything.
    w.WriteParText("a");
    EXPECT_FALSE(w.Ok()) << c.label << ": the failure stays";
  }
}

}  // namespace
}  // namespace zr
