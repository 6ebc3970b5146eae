/*
 * Checks both layout functions against tables of widths and expected results, including empty
 * input and text too long for its room.
 */
#include "preview/status_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr {
namespace {

// The full row takes 57 characters. Without "12 ms" it is exactly 50, which still fits a width of
// 50; at 42 "Iter 400" goes too, leaving 40. At 20 only rank 0 is left, and fields go from the
// end.
TEST(FitStatusTest, LeavesOutWholeFieldsTheHighestRankFirst) {
  const std::vector<StatusField> fields = {{"APR00012", 0}, {"Frame 13/194", 0},
                                           {"Mag 42.9", 0}, {"Iter 400", 2},
                                           {"25 fps", 1},   {"12 ms", 2}};
  const struct {
    std::size_t width;
    const char* row;
  } cases[] = {
      {80, "APR00012  Frame 13/194  Mag 42.9  Iter 400  25 fps  12 ms"},
      // Of two fields of the same rank the later one goes first.
      {50, "APR00012  Frame 13/194  Mag 42.9  Iter 400  25 fps"},
      {42, "APR00012  Frame 13/194  Mag 42.9  25 fps"},
      {34, "APR00012  Frame 13/194  Mag 42.9"},
      {20, "APR00012"},
      // A single field longer than the row is cut at it.
      {5, "APR00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitStatus(fields, c.width), c.row) << c.width;
  }
  EXPECT_EQ(FitStatus({{"", 0}, {"a", 1}, {"", 0}, {"b", 1}}, 10), "a  b")
      << "empty fields take no room";
}

// "is not drawn" fills its 12 columns exactly. The rest of a broken word shares its line with the
// next: "ij" leaves room for "k". Empty text gives no lines, not one empty line.
TEST(WrapWordsTest, BreaksAtBlanksAndInsideWordsTooLongForALine) {
  const struct {
    const char* text;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"frame 3: type=lambda is not drawn",
       12,
       {"frame 3:", "type=lambda", "is not drawn"}},
      {"  two   blanks  ", 20, {"two blanks"}},
      {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"", 5, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text;
  }
}

}  // namespace
}  // namespace zr
