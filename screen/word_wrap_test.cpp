/*
 * Runs one table of texts and widths through WrapAtBlanks and compares the whole list of lines, so
 * an extra empty line fails as well as a wrong break.
 */
#include "screen/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapAtBlanksTest, BreaksBetweenWords) {
  // 62 characters long: at width 60 the first line ends after 57, since "rows" would need all 62.
  // At width 20, "terminal to at least" fills its line exactly.
  const std::string request =
      "Please enlarge the terminal to at least 80 columns and 25 rows";
  struct Case {
    const char* name;
    std::string text;
    int width;
    Lines expected;
  } cases[] = {
      {"fits on one line", request, 80, {request}},
      {"no word is split at 60 columns",
       request,
       60,
       {"Please enlarge the terminal to at least 80 columns and 25", "rows"}},
      {"twenty columns",
       request,
       20,
       {"Please enlarge the", "terminal to at least", "80 columns and 25",
        "rows"}},
      {"a word exactly as wide as the line", "abcde fg", 5, {"abcde", "fg"}},
      {"blanks at a break are dropped", "ab   cd", 3, {"ab", "cd"}},
      {"leading and trailing blanks", "  ab cd  ", 10, {"ab cd"}},
      {"a word wider than the line is cut",
       "abcdefgh ij",
       3,
       {"abc", "def", "gh", "ij"}},
      {"after a cut word the next one joins its rest",
       "abcdefg h",
       3,
       {"abc", "def", "g h"}},
      {"empty text", "", 10, {}},
      {"only blanks", "   ", 10, {}},
      {"no room at all", request, 0, {}},
  };
  // The name tells which row failed, and the remaining rows still run.
  for (const Case& c : cases) {
    EXPECT_EQ(WrapAtBlanks(c.text, c.width), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zr
