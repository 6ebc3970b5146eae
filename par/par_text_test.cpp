/*
 * Checks the readers of PAR text held in memory, both on their own and against the parser.
 * ReadParText is compared field by field with a parser that opened the same bytes as a file;
 * EntryTexts is checked for where it cuts and where it stops; ReadParEntries is checked for what
 * it reads, leaves out and reports. One sample with definitions then goes through the parser and
 * through ReadParEntries and is held against a single table, so the two paths must agree. Apart
 * from that constant sample the tests share no data.
 */
#include "par/par_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "par/par_parser.h"
#include "testing/test_support.h"

namespace zr {
namespace {

TEST(ParTextTest, ATextReadsAsTheSameFileDoes) {
  // The third text holds no entry, so for it the loop over fields compares nothing: what counts is
  // that ReadParText succeeds and both lists are empty.
  const std::string texts[] = {
      "A {\r\n  type=julia corners=-2/2/-1.5/1.5 params=0.3/0.6\r\n"
      "  maxiter=99 inside=0 }\r\n\r\nB { ; #ZR S(3)\r\n }\r\n\x1A",
      "; comment line\nC { colors=000\\\n   fff bailout=8 }",
      "  \r\n",
  };
  for (const std::string& text : texts) {
    // Each round writes the same file name again, so the write must come before the parser opens
    // it.
    WriteFile("PARTEXT.PAR", text);
    std::vector<ParEntry> fromFile;
    ParParser parser;
    ASSERT_TRUE(parser.Open("PARTEXT.PAR"));
    ParEntry entry;
    while (parser.Read(entry) == ParStatus::kEntry) fromFile.push_back(entry);

    std::vector<ParEntry> fromText;
    ASSERT_TRUE(ReadParText(text, fromText)) << text;
    // Must be an ASSERT: the loop below indexes fromFile by fromText's size.
    ASSERT_EQ(fromText.size(), fromFile.size()) << text;
    for (std::size_t i = 0; i < fromText.size(); ++i) {
      const ParEntry& a = fromText[i];
      const ParEntry& b = fromFile[i];
      EXPECT_EQ(a.name.View(), b.name.View()) << text;
      EXPECT_EQ(a.type.View(), b.type.View()) << text;
      EXPECT_EQ(a.xMin, b.xMin) << text;
      EXPECT_EQ(a.yMax, b.yMax) << text;
      EXPECT_EQ(a.params[1], b.params[1]) << text;
      EXPECT_EQ(a.maxIter, b.maxIter) << text;
      EXPECT_EQ(a.bailout, b.bailout) << text;
      EXPECT_EQ(a.colors.View(), b.colors.View()) << text;
      EXPECT_EQ(a.otherKeys.View(), b.otherKeys.View()) << text;
      EXPECT_EQ(a.holdFrames, b.holdFrames) << text;
    }
  }
}

TEST(ParTextTest, ARefusedTextKeepsTheEntriesBeforeIt) {
  struct Case {
    const char* text;
    // Also the 0-based position of the refused entry: in "A { } B { } C" the first two are read,
    // and C, which has no brace, is entry 2.
    std::size_t readBefore;
  } cases[] = {
      {"A { maxiter=x }", 0},
      {"A { } B { corners=1/2 }", 1},
      {"A { } B { } C", 2},
      {"A { type=mandel", 0},
  };
  for (const Case& c : cases) {
    std::vector<ParEntry> entries;
    EXPECT_FALSE(ReadParText(c.text, entries)) << c.text;
    EXPECT_EQ(entries.size(), c.readBefore) << c.text;
  }
  // A refused text leaves nothing behind for the next one.
  std::vector<ParEntry> entries;
  ASSERT_TRUE(ReadParText("G { maxiter=7 }", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].maxIter, 7);
}

TEST(EntryTextsTest, EachEntryFromItsNameToItsClosingBrace) {
  // Stands in the table for the size of the row's own bytes, which the comparison below puts in
  // its place.
  constexpr std::size_t npos = std::string::npos;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
    std::size_t unreadFrom;  // npos: all of it was read
  } cases[] = {
      {"one entry, CR LF",
       "A {\r\n  type=mandel\r\n  }\r\n\x1A",
       {"A {\n  type=mandel\n  }"},
       npos},
      {"two entries and comment lines",
       "; made by hand\nA { maxiter=10 }\n; between\n  B{x=1\n}\n; after\n",
       {"A { maxiter=10 }", "B{x=1\n}"},
       npos},
      {"brace inside a comment and a value",
       "A { ; not the end }\n type=mandel} maxiter=3\n }\nB { }",
       {"A { ; not the end }\n type=mandel} maxiter=3\n }", "B { }"},
       npos},
      {"semicolon that is a key, not a comment",
       "A { ;x } B { }",
       {"A { ;x }", "B { }"},
       npos},
      {"continued line",
       "A { colors=000\\\n   fff }",
       {"A { colors=000\\\n   fff }"},
       npos},
      {"lone CR line ends", "A {\rx=1\r}", {"A {\nx=1\n}"}, npos},
      {"nothing but blanks", " \r\n \t", {}, npos},
      {"no closing brace", "A { type=mandel", {}, 0},
      {"no opening brace after the first entry", "A { } B C", {"A { }"}, 6},
      {"text after the end byte",
       "A { }\x1A"
       "B { }",
       {"A { }"},
       npos},
  };
  for (const Case& c : cases) {
    // Starting at 0 makes the rows that expect the full size fail if EntryTexts never writes the
    // value.
    std::size_t unread = 0;
    EXPECT_EQ(EntryTexts(c.bytes, &unread), c.expected) << c.name;
    // In "A { } B C" the unread text starts at 6, the B itself, not at the blank after the brace.
    // What follows a 0x1A byte does not count as unread, so that row expects the full size
    // although "B { }" stands there.
    EXPECT_EQ(unread, c.unreadFrom == npos ? c.bytes.size() : c.unreadFrom)
        << c.name;
  }
}

TEST(ReadParEntriesTest, EachEntryReadOnItsOwn) {
  // The animation file's header: a block of remarks whose brace stands at
  // the start of a line right after a word.
  const std::string bytes =
      "comment {\r\n  'fslk' means frames since last key(frame).\r\n}\r\n\r\n"
      "APR00000 { ; z=1.00\r\n  type=mandel maxiter=256\r\n}\r\n"
      "Next { maxiter=9 corners=-1/1/-1/1\n}\n\x1A";
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  ASSERT_TRUE(ReadParEntries(bytes, entries, failure));
  // Three blocks stand in the bytes, but the "comment" one is left out of the entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].entry.name.View(), "APR00000");
  EXPECT_EQ(entries[0].entry.maxIter, 256);
  // The kept text has its CR LF pairs turned into single line feeds and ends at the brace, without
  // the line end after it.
  EXPECT_EQ(entries[0].text,
            "APR00000 { ; z=1.00\n  type=mandel maxiter=256\n}");
  EXPECT_EQ(entries[1].entry.name.View(), "Next");
  EXPECT_EQ(entries[1].entry.maxIter, 9);
  EXPECT_EQ(entries[1].entry.xMax, 1.0);
}

TEST(ReadParEntriesTest, ARefusedEntrySaysWhichOne) {
  struct Case {
    const char* bytes;
    // Counts "comment" blocks too, unlike readBefore: with a remark block ahead of a refused A,
    // position is 1 while no entry has been read.
    std::size_t position;
    const char* name;
    unsigned line;
    const char* subject;
    std::size_t readBefore;
  } cases[] = {
      {"A { }\nB { maxiter=x }\n", 1, "B", 2, "maxiter", 1},
      {"comment { x }\nA { corners=1/2 }", 1, "A", 2, "corners", 0},
      {"A { }\nB { }\nC maxiter=3", 2, "C", 3, "", 2},
      {"Open { type=mandel", 0, "Open", 1, "", 0},
      // Lines count from the file's start, whatever ends them.
      {"; x\r\nA { }\r\n\r\nB {\r\n  type=mandel\r\n  bailout=y\r\n }", 1, "B",
       6, "bailout", 1},
      {"A {\r}\rB {\r\r maxiter=}\r }", 1, "B", 5, "maxiter", 1},
  };
  // In the last row each lone CR ends a line: "A {" is 1, "}" is 2, "B {" is 3, the empty line is
  // 4 and "maxiter=" is on 5.
  for (const Case& c : cases) {
    std::vector<ParTextEntry> entries;
    ParTextFailure failure;
    EXPECT_FALSE(ReadParEntries(c.bytes, entries, failure)) << c.bytes;
    EXPECT_EQ(failure.position, c.position) << c.bytes;
    EXPECT_EQ(failure.name, c.name) << c.bytes;
    EXPECT_EQ(failure.line, c.line) << c.bytes;
    // A prefix test: rfind from position 0 finds the expected word only at the very start. An
    // empty expected subject matches whatever was given, so those rows do not check it.
    EXPECT_EQ(failure.subject.rfind(c.subject, 0), 0u)
        << c.bytes << " gave " << failure.subject;
    EXPECT_EQ(entries.size(), c.readBefore) << c.bytes;
  }
}

// Definition entries as users keep them beside their pictures: bodies that
// are no key=value items (a key word longer than any key, a "}" that ends
// the body in mid-line, a brace inside a comment), between picture entries.
const char kWithDefinitions[] =
    "frm:MandelbrotMixVeryLongNameOfAFormula4 {\r\n"
    "  ; a { and a } in a comment do not count\r\n"
    "  a=real(p1), b=imag(p1), d=real(p2), f=imag(p2)\r\n"
    "  z=pixel: z = a*(z^b) + d*(z^f) + pixel, |z|<=4}\r\n"
    "First { type=mandel maxiter=20 }\r\n"
    "ifs:fern {\r\n  0 0 0 .16 0 0 .01\r\n}\r\n"
    "LSYS:Koch { Axiom F\r\n F=F-F++F-F\r\n }\r\n"
    "par:Set { type=julia }\r\n"
    "Second { type=julia maxiter=30 }\r\n";

TEST(DefinitionEntriesTest, PassedOverByBothReadersAndKeptAsText) {
  // Names keep their prefix and case as written, so "LSYS:Koch" must still be recognised as
  // kLsystem. Lines count from the start of the sample: the formula takes 1 to 4, First is 5, and
  // ifs:fern starts on 6.
  const struct {
    DefinitionKind kind;
    const char* name;
    const char* lastLine;  // the text's end, up to its closing brace
    unsigned line;
  } want[] = {
      {DefinitionKind::kFormula, "frm:MandelbrotMixVeryLongNameOfAFormula4",
       "|z|<=4}", 1},
      {DefinitionKind::kIfs, "ifs:fern", "\n}", 6},
      {DefinitionKind::kLsystem, "LSYS:Koch", "F=F-F++F-F\n }", 9},
      {DefinitionKind::kParameters, "par:Set", "par:Set { type=julia }", 12},
  };
  // An ASSERT that fails in here leaves only this lambda, not the test, so the second reader is
  // still checked after the first one fails.
  auto check = [&](const std::vector<ParDefinition>& got) {
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE(want[k].name);
      EXPECT_EQ(got[k].kind, want[k].kind);
      EXPECT_EQ(got[k].name, want[k].name);
      EXPECT_EQ(got[k].line, want[k].line);
      const std::string end = want[k].lastLine;
      // Without this, a text shorter than the expected end would make the subtraction below wrap
      // round and substr throw.
      ASSERT_GE(got[k].text.size(), end.size());
      EXPECT_EQ(got[k].text.substr(got[k].text.size() - end.size()), end);
      EXPECT_EQ(got[k].text.rfind(want[k].name, 0), 0u) << got[k].text;
    }
  };
  {
    SCOPED_TRACE("the key-frame reader");
    ParParser parser;
    parser.OpenBytes(kWithDefinitions);
    ParEntry entry;
    std::vector<std::string> names;
    // Declared outside the loop because a fault ends the loop just as the end of the text does;
    // the check after it tells the two apart.
    ParStatus status;
    while ((status = parser.Read(entry)) == ParStatus::kEntry) {
      names.push_back(entry.name.Str());
    }
    EXPECT_EQ(status, ParStatus::kEnd);
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
    // Asked for after the loop, since the last definition stands between First and Second and is
    // met only on the way to Second.
    check(parser.Definitions());
  }
  {
    SCOPED_TRACE("the entry-by-entry reader");
    std::vector<ParTextEntry> entries;
    std::vector<ParDefinition> definitions;
    ParTextFailure failure;
    ASSERT_TRUE(
        ReadParEntries(kWithDefinitions, entries, failure, &definitions))
        << failure.name << " line " << failure.line;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].entry.maxIter, 20u);
    EXPECT_EQ(entries[1].entry.type.Str(), "julia");
    check(definitions);
  }
}

// An open definition is refused where it starts, as an open picture is.
TEST(DefinitionEntriesTest, ADefinitionWithoutItsBraceIsNotClosed) {
  ParParser parser;
  // The only "}" after frm:Open stands behind a ";" and so belongs to a comment, which leaves the
  // definition open to the end of the text.
  parser.OpenBytes("ok { }\r\nfrm:Open {\r\n  z=pixel: z=z*z+c ; }\r\n");
  ParEntry entry;
  EXPECT_EQ(parser.Read(entry), ParStatus::kEntry);
  EXPECT_EQ(parser.Read(entry), ParStatus::kFault);
  EXPECT_EQ(parser.Problem().fault, ParFault::kNotClosed);
  EXPECT_EQ(parser.Problem().line, 2u);
  EXPECT_EQ(parser.Problem().entryName.Str(), "frm:Open");
}

}  // namespace
}  // namespace zr
