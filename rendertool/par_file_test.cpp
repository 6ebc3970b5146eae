/*
 * Writes small PAR files, reads them back through ReadParFileEntries and checks the texts kept,
 * the values parsed from them and the message for each kind of unusable file. The lookup tests
 * need no files: they fill the names of a list by hand and ask FindEntry and ShortNameHint about
 * it.
 */
#include "rendertool/par_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

class ParFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also removes the pipe of an earlier run; mkfifo fails when its path exists already.
    fs::remove_all("pf");
    // The folder is named like a PAR file, to show that the kind of thing at the path counts and
    // not its name.
    fs::create_directories("pf/folder.par");
  }
};

TEST_F(ParFileTest, EntriesComeWithTheirTexts) {
  // The file has CRLF line ends, a comment block and a loose comment line. The texts expected
  // below have plain line feeds, run from the name to the closing brace and keep the comment
  // inside the entry.
  WriteFile("pf/TWO.PAR",
            "comment {\r\n  header\r\n}\r\n"
            "; comment\r\nFirst { ; key frame\r\n  type=mandel maxiter=99\r\n"
            "  }\r\n\r\nSecond {\r\n  type=julia params=0.3/0.5\r\n  }\r\n");
  std::vector<ParFileEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadParFileEntries("pf/TWO.PAR", entries, error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "First");
  ParEntry parsed;
  // Parsing the kept text again must give the values that were in the file, since nothing else of
  // the entry is stored.
  ASSERT_TRUE(ParseParFileEntry(entries[0], parsed, error)) << error;
  EXPECT_EQ(parsed.maxIter, 99);
  EXPECT_EQ(entries[0].text,
            "First { ; key frame\n  type=mandel maxiter=99\n  }");
  ASSERT_TRUE(ParseParFileEntry(entries[1], parsed, error)) << error;
  EXPECT_EQ(parsed.type.View(), "julia");
  EXPECT_EQ(entries[1].text, "Second {\n  type=julia params=0.3/0.5\n  }");
}

TEST_F(ParFileTest, FilesThatCannotBeUsedAreReportedAndGiveNoEntries) {
  WriteFile("pf/EMPTY.PAR", "  \r\n");
  // The good entry A comes first, so an empty result shows that entries already read are dropped
  // when a later one fails.
  WriteFile("pf/BROKEN.PAR", "A { maxiter=5 }\nB { corners=1/2/x }\n");
  WriteFile("pf/NOBRACE.PAR", "A type=mandel\n");
  WriteFile("pf/TRAILING.PAR", "A { }\nB { }\nC maxiter=3\n");
  WriteFile("pf/OPEN.PAR", "A { }\n\nB { maxiter=3\n  inside=0\n");
  WriteFile("pf/MAXITER.PAR", "A { }\nB {\n  maxiter=3000000000 }\n");
  WriteFile("pf/CORNERS.PAR", "A { corners=1/2/3/4/5 }\n");
  WriteFile("pf/EQUALS.PAR", "A { bailout 4 }\n");
  // A key of 40 characters, over the limit of 31 that the message names.
  WriteFile("pf/LONGKEY.PAR", "A { " + std::string(40, 'k') + "=1 }\n");
  WriteFile("pf/ZR.PAR", "A { ; #ZR Q(1)\n }\n");
  WriteFile("pf/HEADER.PAR", "comment { only remarks\n}\n");
  // A pipe without a writer: opening it to read would wait for ever.
  ASSERT_EQ(mkfifo("pf/PIPE.PAR", 0600), 0);
  struct Case {
    const char* path;
    const char* fragment;
  } cases[] = {
      {"pf/NONE.PAR", "pf/NONE.PAR: no such file"},
      {"pf/folder.par", "pf/folder.par: not a file"},
      {"pf/PIPE.PAR", "pf/PIPE.PAR: not a file"},
      {"pf/EMPTY.PAR", "pf/EMPTY.PAR: holds no entry"},
      {"pf/HEADER.PAR", "pf/HEADER.PAR: holds no entry"},
      // The reader's faults in the program's words.
      {"pf/BROKEN.PAR",
       "pf/BROKEN.PAR line 2, entry B: corners= needs a decimal number here"},
      {"pf/NOBRACE.PAR",
       "pf/NOBRACE.PAR line 1, entry A: the entry name must be followed by {"},
      {"pf/TRAILING.PAR",
       "pf/TRAILING.PAR line 3, entry C: the entry name must be followed by {"},
      {"pf/OPEN.PAR",
       "pf/OPEN.PAR line 3, entry B: the file ends before the entry's "
       "closing }"},
      {"pf/MAXITER.PAR",
       "pf/MAXITER.PAR line 3, entry B: maxiter= needs a whole number from 2 "
       "to 2147483647"},
      {"pf/CORNERS.PAR",
       "pf/CORNERS.PAR line 1, entry A: corners= needs 4 or 6 numbers"},
      {"pf/EQUALS.PAR",
       "pf/EQUALS.PAR line 1, entry A: bailout needs = right after it, then "
       "its value"},
      {"pf/LONGKEY.PAR",
       "pf/LONGKEY.PAR line 1, entry A: key word too long; the most "
       "characters: 31"},
      {"pf/ZR.PAR",
       "pf/ZR.PAR line 1, entry A: unknown #ZR item; known are S L R V A F E"},
  };
  for (const Case& c : cases) {
    // Starts with one element, so the check for emptiness also covers the refusals made before
    // anything is read.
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
  // This file also ends right at the closing brace, without a line break.
  ASSERT_TRUE(ReadParFileEntries("pf/GOOD.PAR", entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  ParEntry parsed;
  ASSERT_TRUE(ParseParFileEntry(entries[0], parsed, error)) << error;
  EXPECT_EQ(parsed.maxIter, 7);
}

// Each entry is known by its first 18 characters, and the first entry
// whose such name matches in any case is taken, as FRACTINT's @FILE/NAME
// finds it (checked with its Unix port: the first 18 find a 44-character
// entry, its whole name and its first 17 do not; of the entries "start"
// and "Start", in this order, Start renders "start", and so does "START").
TEST(FindEntryTest, FirstEntryWhoseNameMatchesInAnyCase) {
  // Only the names are filled in, as the lookup reads nothing else. Their order matters: start and
  // Deep come before their variants in other case, and must win.
  std::vector<ParFileEntry> entries(6);
  entries[0].name = "start";
  entries[1].name = "Start";
  entries[2].name = "Deep";
  entries[3].name = "DEEP";
  entries[4].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  // Its first 18 characters equal those of the entry before it but for case, so no name can reach
  // it: abcdefghijklmnopqr gives 4, and the full name gives -1.
  entries[5].name = "abcdefghijklmnopqrother";
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{"Start", 0},
               {"start", 0},
               {"START", 0},
               {"DEEP", 2},
               {"deep", 2},
               {"Dee", -1},
               {"", -1},
               {"Deeper", -1},
               {"ABCDEFGHIJKLMNOPQR", 4},
               {"abcdefghijklmnopqr", 4},
               {"AbcdefghijklmnopqR", 4},
               {"ABCDEFGHIJKLMNOPQ", -1},
               {"ABCDEFGHIJKLMNOPQRS", -1},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", -1},
               {"abcdefghijklmnopqrother", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindEntry(entries, c.name), c.expected) << c.name;
  }
}

// A whole long name finds nothing, as in FRACTINT; the message then names
// what does find the entry.
TEST(FindEntryTest, AWholeLongNameIsToldTheNameThatFindsIt) {
  std::vector<ParFileEntry> entries(2);
  entries[0].name = "Short";
  // The name has 31 characters; its first 18 are Mandelbrot_Spiral_ with the second underscore.
  entries[1].name = "Mandelbrot_Spiral_Deep_Zoom_Num";
  struct Case {
    const char* name;
    // Empty where no hint is due: Mandelbrot_Spiral (17) and Mandelbrot_Spiral_ (18) are not too
    // long, and Mandelbrot_Fractal_Deep_Zoom cut to 18 characters matches no entry. The lower case
    // name still gets the entry's own spelling.
    std::string hint;
  } cases[] = {
      {"Mandelbrot_Spiral_Deep_Zoom_Number_Five",
       "FRACTINT knows an entry by the first 18 characters of its name: ask "
       "for Mandelbrot_Spiral_"},
      {"mandelbrot_spiral_deep",
       "FRACTINT knows an entry by the first 18 characters of its name: ask "
       "for Mandelbrot_Spiral_"},
      {"Mandelbrot_Spiral", ""},
      {"Mandelbrot_Spiral_", ""},
      {"Mandelbrot_Fractal_Deep_Zoom", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortNameHint(entries, c.name), c.hint) << c.name;
  }
}

}  // namespace
}  // namespace zr::rendertool
