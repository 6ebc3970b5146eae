/*
 * Feeds the parser small PAR texts, mainly through fixture files, and compares what comes back
 * with entries, names or faults written out by hand. The successful cases go through ReadAll,
 * which reads a file to its end, and then ExpectSameEntry, which compares the result with a
 * default ParEntry changed only where the text sets something. That makes a field changed by
 * accident fail as surely as a field not read. Fault cases drive ParParser directly and check the
 * fault, its line, entry, subject and limit. Two tests compare the parser with corner values and
 * language texts kept in other files of the source tree.
 */
#include "par/par_parser.h"

#include "lang/language.h"
#include "par/par_text.h"
#include "testing/test_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zr {
namespace {

// Fixtures live in the test's working directory, named after the test so
// that tests running side by side never share a file.
std::string WriteFixture(const std::string& text, int number = 0) {
  // GoogleTest gives this pointer only while a test is running, so WriteFixture cannot be called
  // from the initialiser of a global table. The tables hold the text and the running test writes
  // it.
  const ::testing::TestInfo* info =
      ::testing::UnitTest::GetInstance()->current_test_info();
  // Case 2 of EntriesYieldTheirValues becomes
  // par_fixture_ParParserTest_EntriesYieldTheirValues_2.par. A test that needs several files at
  // once must pass different numbers, or the later file replaces the earlier one.
  const std::string path = std::string("par_fixture_") +
                           info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(number) + ".par";
  // Binary mode keeps CR LF, lone LF and the 0x1A end byte exactly as the case spells them; text
  // mode on Windows would put a CR in front of each LF. Truncation removes what an earlier run
  // left behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream is flushed and closed as the function returns, so the caller can open the path at
  // once.
  return path;
}

// Reads every entry; the bound keeps a parser that never ends from hanging
// the test. A fault fails the test.
std::vector<ParEntry> ReadAll(const std::string& path) {
  std::vector<ParEntry> entries;
  ParParser parser;
  // A failed Open is recorded but does not leave the function, because ASSERT macros need a
  // function that returns void. Read then gives kEnd, and the caller gets an empty vector that
  // fails its own count check.
  EXPECT_TRUE(parser.Open(path)) << path;
  ParEntry entry;
  ParStatus status = ParStatus::kEnd;
  // The size is tested before Read, so at 50 entries the loop stops with status still kEntry and
  // the check for kEnd below fails. No fixture read through here may therefore hold 50 entries or
  // more.
  while (entries.size() < 50 &&
         (status = parser.Read(entry)) == ParStatus::kEntry) {
    entries.push_back(entry);
  }
  EXPECT_EQ(status, ParStatus::kEnd)
      << "fault on line " << parser.Problem().line << " of " << path;
  return entries;
}

// Doubles are compared for exact equality, so expected values must be computed to the same last
// bit as the parser's. The third corner is compared even when hasThirdCorner is false, which is
// why the center-mag= cases fill it in. The kept item texts (centreMagItems, cornersItems) and the
// cornersGiven and paramsGiven flags are not compared here; a test about those has to look at them
// itself.
void ExpectSameEntry(const ParEntry& got, const ParEntry& want) {
  EXPECT_EQ(got.name.Str(), want.name.Str());
  EXPECT_EQ(got.type.Str(), want.type.Str());
  EXPECT_EQ(got.video.Str(), want.video.Str());
  EXPECT_EQ(got.hasThirdCorner, want.hasThirdCorner);
  EXPECT_EQ(got.xMin, want.xMin);
  EXPECT_EQ(got.yMin, want.yMin);
  EXPECT_EQ(got.xMax, want.xMax);
  EXPECT_EQ(got.yMax, want.yMax);
  EXPECT_EQ(got.x3rd, want.x3rd);
  EXPECT_EQ(got.y3rd, want.y3rd);
  EXPECT_EQ(got.maxIter, want.maxIter);
  EXPECT_EQ(got.bailout, want.bailout);
  EXPECT_EQ(got.colors.Str(), want.colors.Str());
  EXPECT_EQ(got.cycleLow, want.cycleLow);
  EXPECT_EQ(got.cycleHigh, want.cycleHigh);
  // The index in the message counts from 1, like the position of the value in params=.
  for (int i = 0; i < kMaxParams; ++i) {
    EXPECT_EQ(got.params[i], want.params[i]) << "params value " << i + 1;
  }
  EXPECT_EQ(got.otherKeys.Str(), want.otherKeys.Str());
  EXPECT_EQ(got.holdFrames, want.holdFrames);
  EXPECT_EQ(got.itemL.Str(), want.itemL.Str());
  EXPECT_EQ(got.colorRotation, want.colorRotation);
  EXPECT_EQ(got.velocity, want.velocity);
  EXPECT_EQ(got.itemA, want.itemA);
  EXPECT_EQ(got.smoothingFactor, want.smoothingFactor);
  EXPECT_EQ(got.smoothingEnvironment, want.smoothingEnvironment);
}

TEST(ParParserTest, ExampleEntryYieldsExactlyItsValues) {
  // One entry mixes the forms found in real files: CR LF ends, a plain comment on the brace's
  // line, a #ZR line with its items out of their usual order, a key word without a value and a
  // value continued by a backslash.
  const std::string path = WriteFixture(
      "Start              { ; first key frame\r\n"
      "                     ; #ZR S(10) V(20) R(0)\r\n"
      "  reset type=mandel corners=-2.5/1.5/-1.5/1.5\r\n"
      "  params=0/0 maxiter=150 float=y\r\n"
      "  colors=000<3>fff\\\r\n"
      "      123\r\n"
      "  }\r\n");
  const std::vector<ParEntry> entries = ReadAll(path);
  ASSERT_EQ(entries.size(), 1u);

  ParEntry want;
  want.name = "Start";
  want.type = "mandel";
  want.xMin = -2.5;
  want.xMax = 1.5;
  want.yMin = -1.5;
  want.yMax = 1.5;
  want.maxIter = 150;
  // Kept items stand in file order with one blank after each, the last one included. The
  // understood keys between reset and float=y leave no trace in the text.
  want.otherKeys = "reset float=y ";
  // The backslash, the line end and the six blanks that open the next line all drop out, so fff
  // and 123 join without a gap.
  want.colors = "000<3>fff123";
  want.holdFrames = 10;
  want.velocity = 20.0;
  want.colorRotation = 0.0;
  ExpectSameEntry(entries[0], want);
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// One entry per case; `expect` turns the defaults into what the entry must
// hold, so every field not named must keep its default.
struct EntryCase {
  const char* label;
  // Must hold exactly one entry. It is taken to be named a, and a case with another name sets it
  // in expect.
  std::string text;
  // A plain function pointer is enough because the lambdas in the tables capture nothing. It
  // receives an entry with default values and the name a.
  void (*expect)(ParEntry&);
};

const EntryCase kEntryCases[] = {
    {"key words in mixed case",
     "a { Corners=-1/1/-2/2 MAXITER=99 Type=Mandel }",
     [](ParEntry& e) {
       // Key words match in any case, while a value keeps its own spelling: Type=Mandel gives
       // Mandel, not mandel. The order of the list is both x values, then both y values.
       e.xMin = -1, e.xMax = 1, e.yMin = -2, e.yMax = 2;
       e.maxIter = 99;
       e.type = "Mandel";
     }},
    {"iteration limits past 16 bits, as FRACTINT keeps them",
     "a { maxiter=65536 maxiter=2147483647 }",
     [](ParEntry& e) { e.maxIter = 2147483647; }},
    {"key words in upper case", "a { CORNERS=-1/1/-2/2 VIDEO=SF7 }",
     [](ParEntry& e) {
       e.xMin = -1, e.xMax = 1, e.yMin = -2, e.yMax = 2;
       e.video = "SF7";
     }},
    {"centre and magnification", "a { center-mag=-0.5/0.25/2 }",
     [](ParEntry& e) {
       // Half height 1/2, half width that over 0.75.
       e.xMin = e.x3rd = -0.5 - 2.0 / 3.0, e.xMax = -0.5 + 2.0 / 3.0;
       // The half height 1/2 around 0.25 gives -0.25 and 0.75. The third corner is set to the
       // bottom left one although hasThirdCorner stays false, since an unturned view is a plain
       // rectangle.
       e.yMin = e.y3rd = -0.25, e.yMax = 0.75;
     }},
    {"Xmagfactor 0 counts as 1", "a { CENTER-MAG=0/0/1/0 }",
     [](ParEntry& e) {
       e.xMin = e.x3rd = -1.0 / 0.75, e.xMax = 1.0 / 0.75;
       e.yMin = e.y3rd = -1, e.yMax = 1;
     }},
    {"Xmagfactor widens the height", "a { center-mag=0/0/1/2 }",
     [](ParEntry& e) {
       // The factor divides the half width, 1 / (0.75 * 2) = 0.667 instead of 1.333, and the half
       // height stays 1.
       e.xMin = e.x3rd = -1.0 / 1.5, e.xMax = 1.0 / 1.5;
       e.yMin = e.y3rd = -1, e.yMax = 1;
     }},
    {"quarter turn", "a { center-mag=0/0/1/1/90 }",
     [](ParEntry& e) {
       // Top-left (-w, 1) is turned clockwise to (1, w), and so on; the
       // cosine of a quarter turn is not quite 0 in doubles.
       const double w = 1.0 / 0.75;
       const double c = std::cos(90 * 3.14159265358979323846 / 180);
       // The Min and Max fields name corners here, not an order: after the turn xMin is about 1
       // and xMax about -1, while yMax is about 1.333 and yMin about -1.333. The tiny cosine terms
       // stay in the expected values because the comparison allows no rounding slack.
       e.xMin = -w * c + 1, e.yMax = w + c;
       e.xMax = w * c - 1, e.yMin = -w - c;
       e.x3rd = -w * c - 1, e.y3rd = w - c;
       e.hasThirdCorner = true;
     }},
    {"skew alone", "a { center-mag=0/0/1/1/0/45 }",
     [](ParEntry& e) {
       const double w = 1.0 / 0.75;
       const double s = std::tan(45 * 3.14159265358979323846 / 180);
       // The skew moves the top edge right and the bottom edge left by tan 45, about 1, without
       // touching the heights. With w = 1.333 the top left x is about -0.333, the bottom right x
       // about 0.333 and the third corner's x about -2.333.
       e.xMin = -w + s, e.yMax = 1;
       e.xMax = w - s, e.yMin = -1;
       e.x3rd = -w - s, e.y3rd = -1;
       e.hasThirdCorner = true;
     }},
    {"bare center-mag changes nothing", "a { center-mag maxiter=9 }",
     [](ParEntry& e) { e.maxIter = 9; }},
    {"center-mag without values changes nothing",
     "a { center-mag=\n  maxiter=9 center-mag= }",
     [](ParEntry& e) { e.maxIter = 9; }},
    {"center-mag after corners counts",
     "a { corners=1/2/3/4/5/6 center-mag=0/0/1 }",
     [](ParEntry& e) {
       // The third corner from corners= must be replaced and hasThirdCorner must go back to its
       // default, otherwise the unturned view would still be drawn through the point 5/6.
       e.xMin = e.x3rd = -1.0 / 0.75, e.xMax = 1.0 / 0.75;
       e.yMin = e.y3rd = -1, e.yMax = 1;
     }},
    {"corners after center-mag count", "a { center-mag=0/0/1 corners=1/2/3/4 }",
     [](ParEntry& e) {
       // Four corners set only these four fields. The third corner keeps what center-mag= stored
       // before, so the expected values below still come from the first key.
       e.xMin = 1, e.xMax = 2, e.yMin = 3, e.yMax = 4;
       e.x3rd = -1.0 / 0.75, e.y3rd = -1;  // not used without a third corner
     }},
    {"text value takes a brace", "a { type=mandel} }",
     [](ParEntry& e) { e.type = "mandel}"; }},
    {"text value keeps its parentheses", "a { type=lambda(fn||fn) colors=a)b }",
     [](ParEntry& e) {
       // Inside an entry a text value runs to the next blank or line end, so parentheses and
       // braces belong to it. The blank before the closing brace is what lets the entry end.
       e.type = "lambda(fn||fn)";
       e.colors = "a)b";
     }},
    {"a #ZR item still ends at its parenthesis", "a {\n ; #ZR L(x) S(1)\n }",
     [](ParEntry& e) {
       // Within a #ZR item the closing parenthesis ends the text, unlike in type= or colors=. Were
       // the rule for ordinary values used here, the text would be "x)".
       e.itemL = "x";
       e.holdFrames = 1;
     }},
    {"tab inside a key word", "a { maxiter\t=200 }",
     [](ParEntry& e) { e.otherKeys = "maxiter\t=200 "; }},
    {"tab inside a text value", "a { video=F3\tx }",
     [](ParEntry& e) { e.video = "F3\tx"; }},
    {"semicolon joined to a word", "a {\n  ;word more\n  }",
     [](ParEntry& e) { e.otherKeys = ";word more "; }},
    {"directive line in lower case", "a {\n  ; #zr s(3) v(20)\n  }",
     [](ParEntry& e) {
       e.holdFrames = 3;
       e.velocity = 20.0;
     }},
    {"marker without items", "a {\n  ; #ZR\n  }", [](ParEntry&) {}},
    {"every directive item",
     "a {\n  ; #ZR S(5) L(take1) R(3.5) V(10) A(2) F(0.5) E(20)\n  }",
     [](ParEntry& e) {
       e.holdFrames = 5;
       e.itemL = "take1";
       e.colorRotation = 3.5;
       e.velocity = 10;
       e.itemA = 2;
       e.smoothingFactor = 0.5;
       e.smoothingEnvironment = 20;
     }},
    {"blanks after directive values", "a {\n  ;   #ZR S(4 )  V(2.5)   \n  }",
     [](ParEntry& e) {
       // A blank is accepted between a value and its closing parenthesis. One right after the
       // opening parenthesis is not: kFaultCases expects S( 1) to fail.
       e.holdFrames = 4;
       e.velocity = 2.5;
     }},
    {"item directly after the marker", "a {\n ; #ZRS(7)\n }",
     [](ParEntry& e) { e.holdFrames = 7; }},
    {"empty text in a directive", "a {\n ; #ZR L() S(1)\n }",
     [](ParEntry& e) { e.holdFrames = 1; }},
    {"ordinary comment is skipped",
     "a {\n  ; maxiter=5 is only a remark\n  maxiter=6 }",
     [](ParEntry& e) { e.maxIter = 6; }},
    {"wrong marker is an ordinary comment", "a {\n ; #ZX S(3)\n }",
     [](ParEntry&) {}},
    {"marker cut by the line end", "a {\n ; #Z\n maxiter=5 }",
     [](ParEntry& e) { e.maxIter = 5; }},
    {"semicolon ending its line, next line in column 1",
     "a {\n  ;\nmaxiter=7 }", [](ParEntry& e) { e.maxIter = 7; }},
    {"semicolon ending its line, next line indented", "a {\n  ;\n  maxiter=7 }",
     [](ParEntry& e) { e.maxIter = 7; }},
    {"semicolon and blank ending its line", "a {\n ; \nmaxiter=7 }",
     [](ParEntry& e) { e.maxIter = 7; }},
    {"semicolon with equals sign", "a {\n ;= maxiter=5\n }", [](ParEntry&) {}},
    {"comment lines with carriage returns",
     "a {\r\n  ; #ZR S(2)\r\n  ; remark\r\nmaxiter=9\r\n}\r\n",
     [](ParEntry& e) {
       // Both comments end at their CR LF, and the #ZR values stay in place while later lines fill
       // other fields.
       e.holdFrames = 2;
       e.maxIter = 9;
     }},
    {"key given twice",
     "a { params=1/2/3 maxiter=10 params=4 maxiter=20 type=x type=y }",
     [](ParEntry& e) {
       // A second params= writes only the values it has: 4 replaces 1, while 2 and 3 stay from the
       // first list. Single values such as maxiter= are simply replaced.
       e.params[0] = 4, e.params[1] = 2, e.params[2] = 3;
       e.maxIter = 20;
       e.type = "y";
     }},
    {"single params value", "a { params=0.25 }",
     [](ParEntry& e) { e.params[0] = 0.25; }},
    {"four params values", "a { params=1/-2/3e1/.5 }",
     [](ParEntry& e) {
       e.params[0] = 1, e.params[1] = -2, e.params[2] = 30, e.params[3] = 0.5;
     }},
    {"ten params values", "a { params=1/2/3/4/5/6/7/8/9/-1e-3 }",
     [](ParEntry& e) {
       for (int i = 0; i < 9; ++i) e.params[i] = i + 1;
       e.params[9] = -1e-3;
     }},
    {"six corners", "a { corners=-2/2/-1/1/-2.5/-1.5 }",
     [](ParEntry& e) {
       // The six values come as xMin, xMax, yMin, yMax and then the third corner's x and y. The
       // third corner is the bottom left one, which is why four values suffice for an unturned
       // view.
       e.xMin = -2, e.xMax = 2, e.yMin = -1, e.yMax = 1;
       e.x3rd = -2.5, e.y3rd = -1.5;
       e.hasThirdCorner = true;
     }},
    {"blank in front of a slash", "a { corners=1 /2 /3 /4 cyclerange=2 /9 }",
     [](ParEntry& e) {
       // A blank before a slash does not end a list as long as the slash is on the same line. With
       // the slash on the next line the list is over, as kLineEndCases shows.
       e.xMin = 1, e.xMax = 2, e.yMin = 3, e.yMax = 4;
       e.cycleLow = 2, e.cycleHigh = 9;
     }},
    {"cyclerange and bailout", "a { cyclerange=2/100 bailout=1e3 }",
     [](ParEntry& e) {
       e.cycleLow = 2, e.cycleHigh = 100;
       e.bailout = 1000;
     }},
    {"a line in column 1 starts an item of its own", "a { float=y\nreset }",
     [](ParEntry& e) { e.otherKeys = "float=y reset "; }},
    {"backslash after a backslash is kept", "a { colors=ab\\\n   \\cd }",
     [](ParEntry& e) { e.colors = "ab\\cd"; }},
    {"a backslash inside a line is a character",
     "a { colors=@maps\\blues.map video=F3\\x }",
     [](ParEntry& e) {
       e.colors = "@maps\\blues.map";
       e.video = "F3\\x";
     }},
    {"name directly before the brace", "Start{ }",
     [](ParEntry& e) { e.name = "Start"; }},
    {"values at their limits",
     "a { type=" + Repeat('t', 15) + " video=" + Repeat('v', 7) +
         " colors=" + Repeat('c', 770) + " ; #ZR L(" + Repeat('l', 31) +
         ") S(32767)\n bailout=1.0000000000000000000000 maxiter=" +
         "00000000000000000150 }",
     [](ParEntry& e) {
       // Every text here is exactly as long as its field allows: 15, 7, 770 and 31 characters.
       // S(32767) is the largest still count and maxiter= has 20 digits, the longest integer text.
       // kFaultCases holds the neighbours that are one too large, so a changed limit has to be
       // changed in both tables.
       e.type = std::string(15, 't');
       e.video = std::string(7, 'v');
       e.colors = std::string(770, 'c');
       e.itemL = std::string(31, 'l');
       e.holdFrames = 32767;
       e.bailout = 1.0;
     }},
    // FRACTINT's scan of names ends a name at its first blank, "(", ";" or
    // "[", and passes over the rest of its line up to the brace.
    {"a name with blanks is its first word", "Encroaching Arms { maxiter=7 }",
     [](ParEntry& e) {
       // The word Arms is passed over without a trace: it neither joins the name nor shows up in
       // otherKeys.
       e.name = "Encroaching";
       e.maxIter = 7;
     }},
    {"a name ends at a parenthesis", "Name(xaxis) ; note\n  { maxiter=8 }",
     [](ParEntry& e) {
       // Here the brace may wait until the next line, after a remark. That does not hold for every
       // header: "d e" with its brace on the next line is a kNoOpeningBrace fault in kFaultCases.
       e.name = "Name";
       e.maxIter = 8;
     }},
    {"a trailing slash ends a list",
     "a { corners=-2/1/-1.2/1.2/ params=0.3/0.5/ }",
     [](ParEntry& e) {
       // The slash after 1.2 does not open a fifth item. If it did, the list would be a
       // kCornersCount fault, as corners=1/2/3/4/5 is.
       e.xMin = -2, e.xMax = 1, e.yMin = -1.2, e.yMax = 1.2;
       e.cornersGiven = true;
       e.params[0] = 0.3, e.params[1] = 0.5;
       e.paramsGiven = true;
     }},
    {"and after six corners", "a { corners=1/2/3/4/5/6/\n}",
     [](ParEntry& e) {
       e.xMin = 1, e.xMax = 2, e.yMin = 3, e.yMax = 4, e.x3rd = 5, e.y3rd = 6;
       e.hasThirdCorner = e.cornersGiven = true;
     }},
    // FRACTINT reads a name of any length (and knows the entry by its first
    // 18 characters); the record keeps 31 of them.
    {"a name of 44 characters keeps its first 31",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh { maxiter=9 }",
     [](ParEntry& e) {
       // The 26 letters and the digits 0 to 4 make up the 31 characters kept. A long name is
       // shortened, never refused.
       e.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
       e.maxIter = 9;
     }},
    {"a long name ends where a short one does",
     Repeat('n', 40) + "(xaxis) more words { maxiter=10 }",
     [](ParEntry& e) {
       e.name = std::string(31, 'n');
       e.maxIter = 10;
     }},
    {"name and key word at their limits",
     Repeat('n', 31) + " { " + Repeat('k', 31) + "=1 }",
     [](ParEntry& e) {
       // Both are 31 characters long, but they behave differently one step further: a longer name
       // is cut, while a key word of 32 characters is a kKeyWordTooLong fault.
       e.name = std::string(31, 'n');
       e.otherKeys = std::string(31, 'k') + "=1 ";
     }},
};

// An entry's closing brace at the start of a line ends it whatever item
// stands before it, and the next entry may follow on the same line or the
// next: every entry is found, by the parser and by the entry texts, as
// FRACTINT's port finds each of them.
TEST(ParParserTest, EveryEntryIsFoundAfterABraceThatStartsALine) {
  struct Case {
    const char* label;
    std::string text;
    // The entries in file order. An iteration limit of 150 is the default of an entry that sets
    // none, as for the comment block below.
    std::vector<std::pair<std::string, unsigned>> nameAndMaxIter;
  };
  const Case cases[] = {
      {"the next entry on the brace's line, after a text value",
       "A {\n  maxiter=10\n  colors=000fff\n}Next {\n  maxiter=20\n}\n",
       {{"A", 10}, {"Next", 20}}},
      {"on the next line, everything in column 1",
       "A {\ntype=mandel\nmaxiter=10\ntype=mandel\n}\nNext {\nmaxiter=20\n}",
       {{"A", 10}, {"Next", 20}}},
      {"after other keys, CR LF",
       "A {\r\n  maxiter=10 float=y\r\n}Next {\r\n  maxiter=20 reset\r\n}"
       "\r\nThird {\r\n  maxiter=30\r\n}\r\n",
       {{"A", 10}, {"Next", 20}, {"Third", 30}}},
      {"after a number",
       "A {\n  maxiter=10\n}Next { maxiter=20 }",
       {{"A", 10}, {"Next", 20}}},
      {"after the header block of an animation file",
       "comment {\n  'fslk' means frames since last key(frame).\n}\n\n"
       "APR00000           { ; z=1.00, fslk=0\n  maxiter=10\n  }\n",
       {{"comment", 150}, {"APR00000", 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<ParEntry> parsed;
    ParProblem problem;
    // Each text goes through two readers, first ReadParText and then ReadParEntries, and both must
    // find the same pictures. The streamed message names the fault key and line when a text is
    // refused.
    EXPECT_TRUE(ReadParText(c.text, parsed, &problem))
        << ParFaultKey(problem.fault) << " on line " << problem.line;
    std::vector<std::pair<std::string, unsigned>> got;
    for (const ParEntry& e : parsed) got.emplace_back(e.name.Str(), e.maxIter);
    EXPECT_EQ(got, c.nameAndMaxIter);
    // The entry texts leave the header block out.
    std::vector<std::pair<std::string, unsigned>> pictures;
    // The expected list for the second reader is derived from the first one, so each case needs to
    // be written only once. With the animation header, two parsed entries become one picture,
    // APR00000.
    for (const auto& item : c.nameAndMaxIter) {
      if (item.first != "comment") pictures.push_back(item);
    }
    std::vector<ParTextEntry> entries;
    ParTextFailure failure;
    EXPECT_TRUE(ReadParEntries(c.text, entries, failure))
        << ParFaultKey(failure.fault) << " on line " << failure.line;
    got.clear();
    for (const ParTextEntry& e : entries) {
      got.emplace_back(e.entry.name.Str(), e.entry.maxIter);
    }
    EXPECT_EQ(got, pictures);
  }
}

// A deep centre broken over lines, each coordinate longer than a double's
// digits, is kept whole and read to the nearest double; a trailing "/"
// after the last item changes nothing.
TEST(ParParserTest, CentreMagKeepsEveryDigitAndPassesOverATrailingSlash) {
  const std::string x =
      "-0.743643887037158704752191506114774331217151066795680916140127443";
  const std::string y =
      "0.1318259042053116216130702454849706018432130466101987232178012345";
  // The coordinate must be longer than 64 characters, the limit an ordinary number such as
  // bailout= has. A shorter text would pass even if center-mag= used that limit too.
  ASSERT_GT(x.size(), 64u);
  // The line break falls inside the first number, after 40 characters, so the kept text must be
  // joined from two lines before it can equal x.
  const std::string deep = "a { center-mag=" + x.substr(0, 40) + "\\\n  " +
                           x.substr(40) + "/" + y + "/1.5e12/1/10.95/ }";
  const std::vector<ParEntry> read = ReadAll(WriteFixture(deep, 0));
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].centreMagItems.size(), 5u);
  EXPECT_EQ(read[0].centreMagItems[0], x);
  EXPECT_EQ(read[0].centreMagItems[1], y);
  EXPECT_EQ(read[0].centreMagItems[2], "1.5e12");
  EXPECT_EQ(read[0].centreMagItems[4], "10.95");
  // The same view with each coordinate as the shortest text of its nearest
  // double gives the same corners, to the last bit.
  const auto shortest = [](const std::string& text) {
    // to_chars writes the shortest digits that read back as the same double and no terminating
    // zero, so the string is built from the returned end pointer. The shortest form of a double
    // needs at most 24 characters, which fits the 32 here.
    char out[32];
    const double value = std::strtod(text.c_str(), nullptr);
    return std::string(out, std::to_chars(out, out + sizeof out, value).ptr);
  };
  const std::string plain =
      "a { center-mag=" + shortest(x) + "/" + shortest(y) + "/1.5e12/1/10.95 }";
  const std::vector<ParEntry> same = ReadAll(WriteFixture(plain, 1));
  ASSERT_EQ(same.size(), 1u);
  // Exact equality is the point: the long text must round to the very double that strtod finds, or
  // the corners computed from it would differ in their last bits.
  ExpectSameEntry(read[0], same[0]);
  // The fifth item, a turn of 10.95 degrees, is what makes the view need a third corner.
  EXPECT_TRUE(same[0].hasThirdCorner);
  EXPECT_EQ(same[0].centreMagItems[0], shortest(x));
}

// FRACTINT reads the magnification as a long double: a view deeper than a
// double reaches is read (its text kept for the deep renderer), one past a
// long double's range is no number.
TEST(ParParserTest, AMagnificationPastADoublesRangeIsRead) {
  std::vector<ParEntry> read;
  // A double ends near 1.8e308, so 1e400 can only be held by a wider type; the 80-bit long double
  // goes to about 1.2e4932, which 1e5000 exceeds.
  ASSERT_TRUE(ReadParText("a { center-mag=-0.74/0.13/1e400 }", read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].centreMagItems,
            (std::vector<std::string>{"-0.74", "0.13", "1e400"}));
  EXPECT_TRUE(read[0].cornersGiven);
  ParProblem problem;
  EXPECT_FALSE(
      ReadParText("a { center-mag=-0.74/0.13/1e5000 }", read, &problem));
  EXPECT_EQ(problem.fault, ParFault::kNotANumber);
  EXPECT_FALSE(ReadParText("a { center-mag=-0.74/1e400/1 }", read, &problem))
      << "a centre is a double";
  EXPECT_EQ(problem.fault, ParFault::kNotANumber);
}

// The last view of an entry is its view, and only its text is kept: a
// second center-mag= replaces the first, corners= drops it and keeps its
// own, a later center-mag= drops the corners' text.
TEST(ParParserTest, ALaterViewReplacesTheCentreMagText) {
  // Each entry covers one order of views: center-mag= twice, corners= last, and center-mag= last.
  // At most one of the two text lists may be filled afterwards, so that a reader of the entry
  // never finds two competing views.
  const std::vector<ParEntry> read =
      ReadAll(WriteFixture("a { center-mag=1/2/3 center-mag=-0.5/0/4/1/10 }\n"
                           "b { center-mag=1/2/3 corners=-2/2/-1.5/1.5 }\n"
                           "c { corners=-2/2/-1.5/1.5 center-mag=1/2/3 }",
                           0));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].centreMagItems,
            (std::vector<std::string>{"-0.5", "0", "4", "1", "10"}));
  EXPECT_TRUE(read[0].cornersItems.empty());
  EXPECT_TRUE(read[1].centreMagItems.empty());
  EXPECT_EQ(read[1].cornersItems,
            (std::vector<std::string>{"-2", "2", "-1.5", "1.5"}));
  EXPECT_TRUE(read[2].cornersItems.empty());
  EXPECT_EQ(read[2].centreMagItems, (std::vector<std::string>{"1", "2", "3"}));
}

// Deep corners as FRACTINT's arbitrary precision writes them, longer than
// a double's text and broken over lines inside a number, are kept whole.
TEST(ParParserTest, CornersKeepEveryDigit) {
  // x0 and x1 share their first 27 decimals. A double carries about 17, so the difference between
  // the two corners survives only in the kept texts.
  const std::string x0 =
      "-0.77467244693567380804611717666555787689983312345678901234567890123";
  const std::string x1 =
      "-0.77467244693567380804611717639889121023316712345678901234567890123";
  ASSERT_GT(x0.size(), 64u);
  const std::vector<ParEntry> read = ReadAll(WriteFixture(
      "a { corners=" + x0.substr(0, 40) + "\\\n  " + x0.substr(40) + "/" + x1 +
          "/0.1374292923409168905915434639978695/"
          "0.1374292923409168905915434641978695/" +
          x0 + "/0.1374292923409168905915434639978695 }",
      0));
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].cornersItems.size(), 6u);
  EXPECT_EQ(read[0].cornersItems[0], x0);
  EXPECT_EQ(read[0].cornersItems[1], x1);
  EXPECT_EQ(read[0].cornersItems[3], "0.1374292923409168905915434641978695");
  // This comparison allows four units in the last place, unlike ExpectSameEntry. The digits beyond
  // a double's reach are covered by the text checks above.
  EXPECT_DOUBLE_EQ(read[0].xMin, std::strtod(x0.c_str(), nullptr));
  EXPECT_TRUE(read[0].hasThirdCorner);
}

// Taking the array by reference lets N follow from the table, so cases can be added without
// keeping a count. The file number starts at 0 in each call, which is fine because the test's name
// is part of the path; two calls from one test would share files.
template <std::size_t N>
void ExpectEntryCases(const EntryCase (&cases)[N]) {
  int number = 0;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<ParEntry> entries =
        ReadAll(WriteFixture(c.text, number++));
    // A failed ASSERT leaves this function, so the remaining cases of the table are not run. It
    // also guards the access to entries[0] below.
    ASSERT_EQ(entries.size(), 1u);
    ParEntry want;
    want.name = "a";
    c.expect(want);
    ExpectSameEntry(entries[0], want);
  }
}

TEST(ParParserTest, EntriesYieldTheirValues) { ExpectEntryCases(kEntryCases); }

// FRACTINT reads an entry line by line, and a line end ends the item before
// it wherever the next line starts: users' files have items in column 1.
const EntryCase kLineEndCases[] = {
    {"every item in column 1",
     "a {\ntype=julia\ncenter-mag=0/0/1\nmaxiter=72000\ncolors=000fff\n"
     "video=F3\ncyclerange=2/9\nbailout=8\n}",
     [](ParEntry& e) {
       e.type = "julia";
       e.xMin = e.x3rd = -1.0 / 0.75, e.xMax = 1.0 / 0.75;
       e.yMin = e.y3rd = -1, e.yMax = 1;
       e.maxIter = 72000;
       e.colors = "000fff";
       e.video = "F3";
       e.cycleLow = 2, e.cycleHigh = 9;
       e.bailout = 8;
     }},
    {"an unknown key's value", "a {\n  float=y\nmaxiter=72000\n}",
     [](ParEntry& e) {
       // Had the value run on over the line end, it would be y joined with maxiter=72000 and the
       // iteration limit would stay at its default.
       e.otherKeys = "float=y ";
       e.maxIter = 72000;
     }},
    {"a key word without value", "a {\n  reset\nfloat=y\n}",
     [](ParEntry& e) { e.otherKeys = "reset float=y "; }},
    {"a number", "a {\n  maxiter=500\n2 }",
     [](ParEntry& e) {
       // The 2 must not become a further digit, which would give 5002. As an item without an
       // equals sign it is kept as it stands.
       e.maxIter = 500;
       e.otherKeys = "2 ";
     }},
    {"a list before a slash on the next line",
     "a {\n  corners=-2/2/-1/1\n/5/6 params=1\n  /2 }",
     [](ParEntry& e) {
       // A slash in front does not reconnect the next line to the list. The corners stay at four,
       // params= has only its first value, and /5/6 and /2 are kept as items of their own.
       e.xMin = -2, e.xMax = 2, e.yMin = -1, e.yMax = 1;
       e.params[0] = 1;
       e.otherKeys = "/5/6 /2 ";
     }},
    {"a bare center-mag before an equals sign on the next line",
     "a {\n  center-mag\n=0/0/1 maxiter=9 }",
     [](ParEntry& e) {
       // The bare center-mag has no effect and is not kept either, so otherKeys holds only what
       // stood on the next line.
       e.otherKeys = "=0/0/1 ";
       e.maxIter = 9;
     }},
};

TEST(ParParserTest, ALineEndEndsTheItemItFollows) {
  ExpectEntryCases(kLineEndCases);
}

// A backslash that ends its line continues the item on the next line, past
// the blanks that open it; any other backslash is a character, and so is
// one with a blank after it (FRACTINT's port refuses maxiter=10\ with a
// blank, and reads maxiter=10\ followed by a line holding 0 as 100).
TEST(ParParserTest, ABackslashEndingItsLineContinuesTheItem) {
  struct Case {
    const char* label;
    std::string continued;
    std::string joined;  // the same entry as FRACTINT reads it
  };
  // Each pair must read alike. In the first one, -0.74364388 and 70371587 become
  // -0.7436438870371587. Of two backslashes only the one touching the line end is dropped. With a
  // blank after it, the backslash stays in the value, and 123 on the next line becomes an item of
  // its own.
  const Case cases[] = {
      {"a number broken inside, as FRACTINT breaks a long centre",
       "a {\n  center-mag=-0.74364388\\\n  70371587/0.1318259/2500\n"
       "  maxiter=72000\n}",
       "a { center-mag=-0.7436438870371587/0.1318259/2500 maxiter=72000 }"},
      {"a list broken after a slash, continued in column 1",
       "a {\n  corners=-2/2/\\\n-1.5/1.5 float=y\nmaxiter=72000\n}",
       "a { corners=-2/2/-1.5/1.5 float=y maxiter=72000 }"},
      {"colors= over three lines of CR LF",
       "a {\r\n  colors=000<3>fff\\\r\n  123\\\r\n  456\r\n  float=y\r\n"
       "  }\r\n",
       "a { colors=000<3>fff123456 float=y }"},
      {"a key word broken inside", "a {\n  max\\\n  iter=72000 }",
       "a { maxiter=72000 }"},
      {"the closing brace in column 1 after a continued value",
       "a {\n  colors=000\\\n  fff\n}", "a { colors=000fff }"},
      {"two backslashes ending a line: the first is a character",
       "a { colors=ab\\\\\n  cd }", "a { colors=ab\\cd }"},
      {"a blank after the backslash", "a {\n  colors=000fff\\ \n  123 }",
       "a { colors=000fff\\ 123 }"},
      {"an empty line after the backslash ends the item",
       "a {\n  colors=000fff\\\n\n  123 }", "a { colors=000fff 123 }"},
      {"so does a line of blanks", "a {\n  colors=000fff\\\n    \n123 }",
       "a { colors=000fff 123 }"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case writes two files, so the counter moves on twice.
    const std::vector<ParEntry> continued =
        ReadAll(WriteFixture(c.continued, number++));
    const std::vector<ParEntry> joined =
        ReadAll(WriteFixture(c.joined, number++));
    ASSERT_EQ(continued.size(), 1u);
    ASSERT_EQ(joined.size(), 1u);
    ExpectSameEntry(continued[0], joined[0]);
    // The kept text has to match as well, since a blank or backslash left inside a number would
    // spoil the digits for a deep view. ExpectSameEntry does not look at it.
    EXPECT_EQ(continued[0].centreMagItems, joined[0].centreMagItems);
  }
}

TEST(ParParserTest, OtherKeysAreCutAtTheirCapacity) {
  std::string items;
  std::string written;
  // Forty items of eight characters, blank included, make 320 characters, well past the 256 that
  // fit.
  for (int i = 10; i < 50; ++i) {
    const std::string item = "key" + std::to_string(i) + "=v";
    items += item + " ";
    written += item + " ";
  }
  const std::vector<ParEntry> entries =
      ReadAll(WriteFixture("a { " + items + "maxiter=12 }"));
  ASSERT_EQ(entries.size(), 1u);
  // 256 characters are exactly 32 of these items, key10 to key41, so the cut falls between two
  // items. The next test covers items that would be split.
  EXPECT_EQ(entries[0].otherKeys.Str(), written.substr(0, 256));
  EXPECT_EQ(entries[0].maxIter, 12);  // items after the cut are still read
}

// Kept keys go on into every frame of the animation, so a cut one must not
// become another key or value there: an item that does not fit is left out
// whole, with every one after it.
TEST(ParParserTest, AKeptItemThatDoesNotFitIsLeftOutWhole) {
  std::string fill;  // 248 characters of whole items
  // 31 items of eight characters leave room for eight more out of 256, which the cases below fill
  // exactly or overrun by a little.
  for (int i = 10; i < 41; ++i) fill += "key" + std::to_string(i) + "=v ";
  struct Case {
    const char* label;
    std::string items;
    std::string kept;
  };
  // "colorsP " takes the eight free characters exactly; "colorsPQ " needs nine and is dropped. The
  // k=v after it needs only four and would still fit, but once one item is dropped the later ones
  // are dropped too, so the kept text is always an unbroken start of the file's items.
  const Case cases[] = {
      {"an item that ends at the room", fill + "colorsP ", fill + "colorsP "},
      {"an item that would be cut to a key", fill + "colorsPQ k=v ", fill},
      {"an item cut inside its value", fill + "inside=25 k=v ", fill},
      {"one item longer than the room", "k=" + std::string(300, 'v') + " a=b ",
       ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::vector<ParEntry> entries =
        ReadAll(WriteFixture("a { " + c.items + "maxiter=12 }", number++));
    ASSERT_EQ(entries.size(), 1u) << c.label;
    EXPECT_EQ(entries[0].otherKeys.Str(), c.kept) << c.label;
    EXPECT_EQ(entries[0].maxIter, 12) << c.label << ": read after the cut";
  }
}

TEST(ParParserTest, ReadingStopsCleanlyAfterTheLastEntry) {
  const std::string path = WriteFixture(
      "first { maxiter=10\n ; #ZR S(2)\n }\r\n\r\n  second { }\n\t \n\x1a"
      "third { }");
  ParParser parser;
  ASSERT_TRUE(parser.Open(path));
  // The same variable takes both entries on purpose: values of the first one would show up in the
  // second if Read did not reset it.
  ParEntry entry;
  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  EXPECT_EQ(entry.name.Str(), "first");
  EXPECT_EQ(entry.maxIter, 10);
  EXPECT_EQ(entry.holdFrames, 2);

  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  ParEntry want;
  want.name = "second";
  ExpectSameEntry(entry, want);  // nothing carries over from the first

  // The end byte ends the file: the third entry is never read, and later
  // calls leave the entry alone.
  for (int call = 0; call < 3; ++call) {
    // A fresh entry with marked values is used in each round, so any write by Read at the end of
    // the file shows, even a reset to the defaults.
    ParEntry untouched;
    untouched.name = "sentinel";
    untouched.maxIter = 7;
    EXPECT_EQ(parser.Read(untouched), ParStatus::kEnd) << "call " << call;
    EXPECT_EQ(untouched.name.Str(), "sentinel");
    EXPECT_EQ(untouched.maxIter, 7);
  }
}

TEST(ParParserTest, FileWithoutEntriesGivesNone) {
  // The three ways to have no entry: nothing at all, only blanks and line ends, and an end byte in
  // front of text that would otherwise be a fault for lack of a name.
  const std::string cases[] = {"", "   \r\n\t \n\n", "\x1a{ not read }"};
  int number = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(number);
    ParParser parser;
    ASSERT_TRUE(parser.Open(WriteFixture(text, number++)));
    ParEntry entry;
    entry.name = "sentinel";
    EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
    EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
    EXPECT_EQ(entry.name.Str(), "sentinel");
  }
}

TEST(ParParserTest, NothingIsReadWithoutAnOpenFile) {
  // A parser that was never opened behaves like one at the end of its file: kEnd, not a fault.
  ParParser parser;
  ParEntry entry;
  entry.name = "sentinel";
  EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
  EXPECT_EQ(entry.name.Str(), "sentinel");

  ASSERT_TRUE(parser.Open(WriteFixture("a { } b { }")));
  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  EXPECT_EQ(entry.name.Str(), "a");
  parser.Close();
  // Close gives up the rest of the file, so b is not read even though it follows, and the entry
  // still holds a.
  EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
  EXPECT_EQ(entry.name.Str(), "a");

  const std::string missing = "par_fixture_no_such_file.par";
  // A file of this name left in the working directory would make Open succeed, so it is removed
  // first. The result of remove does not matter, since normally there is nothing to delete.
  std::remove(missing.c_str());
  EXPECT_FALSE(parser.Open(missing));
  // A failed Open is not a fault of a file, so Read still answers kEnd.
  EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
}

TEST(ParParserTest, OpeningAgainStartsFromTheTop) {
  const std::string path = WriteFixture("a { } b { }");
  ParParser parser;
  ASSERT_TRUE(parser.Open(path));
  ParEntry entry;
  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  // Open is called while the file is half read, without Close. The look-ahead and the position
  // must both start over, otherwise b would come next.
  ASSERT_TRUE(parser.Open(path));
  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  EXPECT_EQ(entry.name.Str(), "a");
  // Bytes held in memory read the same way.
  parser.OpenBytes("m { maxiter=3 }");
  ASSERT_EQ(parser.Read(entry), ParStatus::kEntry);
  EXPECT_EQ(entry.name.Str(), "m");
  EXPECT_EQ(entry.maxIter, 3);
}

TEST(ParParserTest, CommentLinesOutsideEntriesAreSkipped) {
  // The second text has a name and braces inside a comment, which must not become an entry x or
  // between. The last one has its comment right after a closing brace rather than at the start of
  // a line.
  const std::string cases[] = {
      "; written by hand\r\n  ; second remark\r\na { }\r\nb { }\r\n",
      "a { }\n; between { x }\n\n   ; indented\nb { }",
      "a { }\nb { }\n; after the last\n;\n",
      "a { } ; on the closing line\nb { }",
  };
  int number = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const std::vector<ParEntry> entries = ReadAll(WriteFixture(text, number++));
    std::vector<std::string> names;
    for (const ParEntry& entry : entries) names.push_back(entry.name.Str());
    const std::vector<std::string> want = {"a", "b"};
    EXPECT_EQ(names, want);
  }
  ParParser parser;
  // The counter goes on from the loop, so this file does not replace one of its fixtures.
  ASSERT_TRUE(parser.Open(WriteFixture("; only remarks\n;\n", number++)));
  ParEntry entry;
  EXPECT_EQ(parser.Read(entry), ParStatus::kEnd);
}

TEST(ParParserTest, SavedEntriesGiveFractintsOwnCorners) {
  const std::vector<ParEntry> entries =
      ReadAll(ZR_SOURCE_DIR "/par/testdata/SAVED.PAR");
  const std::map<std::string, std::vector<double>> corners = FractintCorners();
  const std::vector<std::string> order = {"Whole",  "Valley", "Tilted",
                                          "Skewed", "Dragon", "Spiral",
                                          "Icons",  "Lambda"};
  // Stops the test when the counts differ, because order[i] would otherwise be read past its end.
  ASSERT_EQ(entries.size(), order.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ParEntry& e = entries[i];
    SCOPED_TRACE(e.name.Str());
    EXPECT_EQ(e.name.Str(), order[i]);
    // Checked first because at() throws for a name the map does not have, and the exception would
    // hide which entry was missing.
    ASSERT_EQ(corners.count(e.name.Str()), 1u);
    const std::vector<double>& want = corners.at(e.name.Str());
    ASSERT_EQ(want.size(), 6u);
    // Without a third corner the view is an upright rectangle, whose bottom left point is
    // xMin/yMin. The reference has six values for every entry, so the missing two are filled in
    // that way.
    const double x3rd = e.hasThirdCorner ? e.x3rd : e.xMin;
    const double y3rd = e.hasThirdCorner ? e.y3rd : e.yMin;
    const double got[6] = {e.xMin, e.xMax, e.yMin, e.yMax, x3rd, y3rd};
    // The tolerance grows and shrinks with the view: a picture 4 wide may differ by 4e-15, a deep
    // one by far less. A fixed tolerance would be meaningless once the view itself is smaller than
    // it.
    const double size =
        std::max(std::abs(want[1] - want[0]), std::abs(want[3] - want[2]));
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(got[k], want[k], 1e-15 * size) << "corner value " << k + 1;
    }
  }
}

// A fault case: the file, then what the parser must say about it.
struct FaultCase {
  const char* label;
  // May start with sound entries, as the ones about a later line do. The reading loop allows up to
  // ten calls to reach the fault.
  std::string text;
  ParFault fault;
  unsigned line;
  const char* entryName;
  // Spelled as the parser reports it: the bare key when its equals sign is missing, the key with
  // "=" for a fault in its value, and "#ZR S()" for an item. The file's own letter case is kept,
  // as in MaxIter=.
  const char* subject;
  // Left out for faults that have no length limit; the parser must then report 0.
  unsigned limit = 0;
};

const FaultCase kFaultCases[] = {
    {"blank before the equals sign", "a { type = mandel }", ParFault::kNoEquals,
     1, "a", "type"},
    {"understood key without a value", "a {\n maxiter }", ParFault::kNoEquals,
     2, "a", "maxiter"},
    {"name not followed by a brace", "first { }\n\nb c { }\nd e\n{ }",
     ParFault::kNoOpeningBrace, 4, "d", ""},
    {"five corners", "a { corners=1/2/3/4/5 }", ParFault::kCornersCount, 1, "a",
     "corners="},
    {"seven corners after a slash", "a { corners=1/2/3/4/5/6/7 }",
     ParFault::kCornersCount, 1, "a", "corners="},
    // FRACTINT reads an empty item before another value as a huge number
    // (its marker of an arbitrary-precision value), not as the default.
    {"an empty list item", "a { params=0.3//0.5 }", ParFault::kNotANumber, 1,
     "a", "params="},
    {"an empty first item", "a {\n center-mag=/0/1 }", ParFault::kNotANumber, 2,
     "a", "center-mag="},
    {"three corners", "a {\r\n  corners=1/2/3 }", ParFault::kCornersCount, 2,
     "a", "corners="},
    {"seven corners", "a { corners=1/2/3/4/5/6/7 }", ParFault::kCornersCount, 1,
     "a", "corners="},
    {"cyclerange with one value", "a { cyclerange=1 }",
     ParFault::kCycleRangeCount, 1, "a", "cyclerange="},
    {"real that is no number", "a { bailout=x }", ParFault::kNotANumber, 1, "a",
     "bailout="},
    {"real with two points", "a { params=1.2.3 }", ParFault::kNotANumber, 1,
     "a", "params="},
    {"real beyond the double range", "a { corners=1e999/1/2/3 }",
     ParFault::kNotANumber, 1, "a", "corners="},
    {"unsigned out of range", "a { cyclerange=1/70000 }", ParFault::kNotACount,
     1, "a", "cyclerange="},
    {"iteration limit beyond FRACTINT's long", "a { maxiter=2147483648 }",
     ParFault::kIterationLimit, 1, "a", "maxiter="},
    {"iteration limit of many digits", "a { maxiter=99999999999999999999 }",
     ParFault::kIterationLimit, 1, "a", "maxiter="},
    {"iteration limit with a sign", "a { MaxIter=-5 }",
     ParFault::kIterationLimit, 1, "a", "MaxIter="},
    {"unknown directive letter", "a {\n ; #ZR S(1) Q(1)\n }",
     ParFault::kDirectiveLetter, 2, "a", "#ZR Q()"},
    {"blank between letter and parenthesis", "a {\n ; #ZR S (1)\n }",
     ParFault::kDirectiveForm, 2, "a", "#ZR S()"},
    {"blank after the opening parenthesis", "a {\n ; #ZR S( 1)\n }",
     ParFault::kHoldFrames, 2, "a", "#ZR S()"},
    {"directive without closing parenthesis", "a {\n ; #ZR V(1\n }",
     ParFault::kDirectiveForm, 2, "a", "#ZR V()"},
    {"directive value that is no number", "a {\n ; #ZR R(x)\n }",
     ParFault::kNotANumber, 2, "a", "#ZR R()"},
    {"negative still frames", "a {\n ; #ZR S(-1)\n }", ParFault::kHoldFrames, 2,
     "a", "#ZR S()"},
    {"still frames out of range", "a {\n ; #ZR S(32768)\n }",
     ParFault::kHoldFrames, 2, "a", "#ZR S()"},
    {"file ends after a backslash", "a { colors=12\\\n   ",
     ParFault::kContinuationAtEnd, 1, "a", "colors="},
    {"file ends after a backslash with a blank, which continues nothing",
     "a { colors=12\\  \n   ", ParFault::kNotClosed, 1, "a", ""},
    {"equals sign on the next line", "a {\n  maxiter\n=5 }",
     ParFault::kNoEquals, 2, "a", "maxiter"},
    {"cyclerange's slash on the next line", "a {\n  cyclerange=2\n/9 }",
     ParFault::kCycleRangeCount, 2, "a", "cyclerange="},
    {"file ends after a backslash between entries", "a { }\n\\\n",
     ParFault::kContinuationAtEnd, 2, "", ""},
    {"file ends inside an entry", "a { }\n\nb {\n maxiter=5 ",
     ParFault::kNotClosed, 3, "b", ""},
    {"file ends in a comment", "a { ; remark", ParFault::kNotClosed, 1, "a",
     ""},
    {"closing brace taken by a text value", "a { type=mandel}\n",
     ParFault::kNotClosed, 1, "a", ""},
    {"name alone", "a", ParFault::kNoOpeningBrace, 1, "a", ""},
    {"brace alone", "a {", ParFault::kNotClosed, 1, "a", ""},
    {"key word of 32 characters", "a { " + Repeat('k', 32) + "=1 }",
     ParFault::kKeyWordTooLong, 1, "a", "", 31},
    {"type of 16 characters", "a { type=" + Repeat('t', 16) + " }",
     ParFault::kValueTooLong, 1, "a", "type=", 15},
    {"video of 8 characters", "a { video=" + Repeat('v', 8) + " }",
     ParFault::kValueTooLong, 1, "a", "video=", 7},
    {"colors of 771 characters", "a { colors=" + Repeat('c', 771) + " }",
     ParFault::kValueTooLong, 1, "a", "colors=", 770},
    {"directive text of 32 characters",
     "a {\n ; #ZR L(" + Repeat('l', 32) + ")\n }", ParFault::kValueTooLong, 2,
     "a", "#ZR L()", 31},
    {"real of 65 characters", "a { bailout=1." + Repeat('0', 63) + " }",
     ParFault::kNumberTooLong, 1, "a", "bailout=", 64},
    {"integer of 21 characters", "a { maxiter=000000000000000000150 }",
     ParFault::kNumberTooLong, 1, "a", "maxiter=", 20},
    {"eleventh params value", "a { params=1/2/3/4/5/6/7/8/9/10/11 }",
     ParFault::kParamsCount, 1, "a", "params="},
    {"center-mag with two values", "a { center-mag=1/2 }",
     ParFault::kCenterMagCount, 1, "a", "center-mag="},
    {"center-mag with seven values", "a { center-mag=0/0/1/1/0/0/0 }",
     ParFault::kCenterMagCount, 1, "a", "center-mag="},
    {"center-mag with magnification 0", "a { center-mag=0/0/0 }",
     ParFault::kMagnificationZero, 1, "a", "center-mag="},
    {"center-mag value that is no number", "a { center-mag=0/x/1 }",
     ParFault::kNotANumber, 1, "a", "center-mag="},
    {"fault in a value continued on the next line",
     "; remark\r\nok { }\r\nValley {\r\n  corners=1/2/\\\r\n  3 }",
     ParFault::kCornersCount, 4, "Valley", "corners="},
};

TEST(ParParserTest, FaultsSayWhatIsWrongWhereAndStopTheFile) {
  int number = 0;
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.label);
    ParParser parser;
    ASSERT_TRUE(parser.Open(WriteFixture(c.text, number++)));
    ParEntry entry;
    ParStatus status = ParStatus::kEntry;
    // The bound keeps a parser that never reports the fault from looping for ever; status is then
    // still kEntry and the ASSERT below fails.
    for (int i = 0; i < 10 && status == ParStatus::kEntry; ++i) {
      status = parser.Read(entry);
    }
    ASSERT_EQ(status, ParStatus::kFault);
    // This is a reference into the parser, not a copy, so every comparison with the case has to
    // come before OpenBytes clears the problem.
    const ParProblem& problem = parser.Problem();
    EXPECT_EQ(problem.fault, c.fault);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.entryName.Str(), c.entryName);
    EXPECT_EQ(problem.subject.Str(), c.subject);
    EXPECT_EQ(problem.limit, c.limit);
    // The fault stays until the parser is opened again.
    EXPECT_EQ(parser.Read(entry), ParStatus::kFault);
    // Opening anything new must clear both the stored fault and the state that makes Read repeat
    // it. Bytes in memory do as well as a file here.
    parser.OpenBytes("b { }");
    EXPECT_EQ(parser.Read(entry), ParStatus::kEntry);
    EXPECT_EQ(parser.Problem().fault, ParFault::kNone);
  }
}

TEST(ParParserTest, EveryFaultHasAKeyOfItsOwn) {
  std::vector<std::string> keys;
  for (const ParFaultRow& row : kParFaults) {
    EXPECT_EQ(ParFaultKey(row.fault), row.key);
    keys.emplace_back(row.key);
  }
  // Sorting puts equal keys side by side, where adjacent_find sees them; it returns the end when
  // there are none.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_TRUE(ParFaultKey(ParFault::kNone).empty());
  // Goes through the enumerators rather than the rows, so a fault without a row is found too. It
  // relies on their values running without gaps from kNone = 0 and on kContinuationAtEnd being the
  // last; a fault added after that one needs the bound moved.
  for (int f = 1; f <= static_cast<int>(ParFault::kContinuationAtEnd); ++f) {
    EXPECT_FALSE(ParFaultKey(static_cast<ParFault>(f)).empty())
        << "fault " << f;
  }
}

// The render tool words the faults as the program does: each row's English
// is the shipped language file's text, and the message is put together
// around it in the same way.
TEST(ParParserTest, EnglishTextsAreTheShippedLanguageFilesTexts) {
  // Has to come before the first LangText call, since the loop below compares each row with the
  // text loaded here.
  LoadLanguage(ZR_SOURCE_DIR "/demo/zoomreel.lng", kLanguageStoreSize);
  for (const ParFaultRow& row : kParFaults) {
    EXPECT_EQ(std::string(row.english), std::string(LangText(row.key)))
        << row.key;
  }
  // The subject goes in front only for rows that ask for it: corners= is passed for kCornersCount
  // but not repeated, because that text already names the key. An empty subject leaves no blank in
  // front, a limit of 0 adds nothing at the end, and kNone gives no text even with a subject.
  const struct {
    ParFault fault;
    const char* subject;
    unsigned limit;
    std::string want;
  } cases[] = {
      {ParFault::kNotANumber, "bailout=", 0,
       "bailout= needs a decimal number here"},
      {ParFault::kNotANumber, "", 0, "needs a decimal number here"},
      {ParFault::kCornersCount, "corners=", 0, "corners= needs 4 or 6 numbers"},
      {ParFault::kValueTooLong, "type=", 15,
       "type= value too long; the most characters: 15"},
      {ParFault::kKeyWordTooLong, "", 31,
       "key word too long; the most characters: 31"},
      {ParFault::kNone, "maxiter=", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnglishParFault(c.fault, c.subject, c.limit), c.want) << c.want;
  }
}

}  // namespace
}  // namespace zr
