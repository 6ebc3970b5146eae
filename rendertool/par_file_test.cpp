#include "rendertool/par_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

TEST(EntryTextsTest, EachEntryFromItsNameToItsClosingBrace) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"one entry, CR LF", "A {\r\n  type=mandel\r\n  }\r\n\x1A",
       {"A {\n  type=mandel\n  }"}},
      {"two entries and comment lines",
       "; made by hand\nA { maxiter=10 }\n; between\n  B{x=1\n}\n; after\n",
       {"A { maxiter=10 }", "B{x=1\n}"}},
      {"brace inside a comment and a value",
       "A { ; not the end }\n type=mandel} maxiter=3\n }\nB { }",
       {"A { ; not the end }\n type=mandel} maxiter=3\n }", "B { }"}},
      {"semicolon that is a key, not a comment", "A { ;x } B { }",
       {"A { ;x }", "B { }"}},
      {"continued line", "A { colors=000\\\n   fff }", {"A { colors=000\\\n   fff }"}},
      {"lone CR line ends", "A {\rx=1\r}", {"A {\nx=1\n}"}},
      {"nothing but blanks", " \r\n \t", {}},
      {"no closing brace", "A { type=mandel", {}},
      {"no opening brace after the first entry", "A { } B C", {"A { }"}},
      {"text after the end byte", "A { }\x1A" "B { }", {"A { }"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryTexts(c.bytes), c.expected) << c.name;
  }
}

class ParFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all("pf");
    fs::create_directories("pf/folder.par");
  }
};

TEST_F(ParFileTest, EntriesComeWithTheirTexts) {
  WriteFile("pf/TWO.PAR",
            "; comment\r\nFirst { ; key frame\r\n  type=mandel maxiter=99\r\n"
            "  }\r\n\r\nSecond {\r\n  type=julia params=0.3/0.5\r\n  }\r\n");
  std::vector<ParFileEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadParFileEntries("pf/TWO.PAR", entries, error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].entry.name.View(), "First");
  EXPECT_EQ(entries[0].entry.maxIter, 99);
  EXPECT_EQ(entries[0].text,
            "First { ; key frame\n  type=mandel maxiter=99\n  }");
  EXPECT_EQ(entries[1].entry.type.View(), "julia");
  EXPECT_EQ(entries[1].text, "Second {\n  type=julia params=0.3/0.5\n  }");
}

TEST_F(ParFileTest, FilesThatCannotBeUsedAreReportedAndGiveNoEntries) {
  WriteFile("pf/EMPTY.PAR", "  \r\n");
  WriteFile("pf/BROKEN.PAR", "A { maxiter=5 }\nB { corners=1/2/x }\n");
  WriteFile("pf/NOBRACE.PAR", "A type=mandel\n");
  struct Case {
    const char* path;
    const char* fragment;
  } cases[] = {
      {"pf/NONE.PAR", "pf/NONE.PAR: no such file"},
      {"pf/folder.par", "pf/folder.par: not a file"},
      {"pf/EMPTY.PAR", "pf/EMPTY.PAR: holds no entry"},
      {"pf/BROKEN.PAR", "pf/BROKEN.PAR: not a PAR file this reader accepts "
                        "(entry 2 has a syntax error)"},
      {"pf/NOBRACE.PAR", "(entry 1 has a syntax error)"},
  };
  for (const Case& c : cases) {
    std::vector<ParFileEntry> entries(1);
    std::string error;
    EXPECT_FALSE(ReadParFileEntries(c.path, entries, error)) << c.path;
    EXPECT_TRUE(entries.empty()) << c.path;
    EXPECT_NE(error.find(c.fragment), std::string::npos)
        << c.path << " gave: " << error;
  }
  // The parser is usable again after a refused file.
  WriteFile("pf/GOOD.PAR", "G { maxiter=7 }");
  std::vector<ParFileEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadParFileEntries("pf/GOOD.PAR", entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].entry.maxIter, 7);
}

TEST(FindEntryTest, ExactNameFirstThenIgnoringCase) {
  std::vector<ParFileEntry> entries(4);
  entries[0].entry.name = "start";
  entries[1].entry.name = "Start";
  entries[2].entry.name = "Deep";
  entries[3].entry.name = "DEEP";
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{"Start", 1}, {"start", 0}, {"START", 0}, {"DEEP", 3},
               {"deep", 2},  {"Dee", -1},  {"", -1},     {"Deeper", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindEntry(entries, c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zr::rendertool
