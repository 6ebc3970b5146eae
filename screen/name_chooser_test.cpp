/*
 * Checks the two pure functions of the chooser, LayoutNames and MoveChoice, from tables of cases.
 * Neither needs a screen, a window or a key source, so there is no fixture and the cases do not
 * depend on each other.
 */
#include "screen/name_chooser.h"

#include <gtest/gtest.h>

#include "screen/keyboard.h"

namespace zr {
namespace {

TEST(NameChooserTest, ColumnsAreAsWideAsTheLongestNameAndABlank) {
  // All cases use an area of 78 by 6. A longest name of 25 gives columns of 26, so 3 fit and a
  // page holds 18.
  const struct {
    const char* what;
    std::vector<std::string> names;
    int columnWidth, columns, perPage;
  } cases[] = {
      {"short names", {"A.PAR", "BB.PAR"}, 7, 11, 66},
      {"a long name sets the width", {"A", std::string(25, 'n')}, 26, 3, 18},
      {"a name wider than the window", {std::string(100, 'w')}, 78, 1, 6},
      {"no names", {}, 2, 39, 234},
  };
  for (const auto& c : cases) {
    const ChooserLayout layout = LayoutNames(c.names, 78, 6);
    EXPECT_EQ(layout.columnWidth, c.columnWidth) << c.what;
    EXPECT_EQ(layout.columns, c.columns) << c.what;
    EXPECT_EQ(layout.perPage, c.perPage) << c.what;
  }
}

TEST(NameChooserTest, KeysMoveTheChoiceAndKeepItInsideTheList) {
  // Ten names in rows of four: 0 to 3, 4 to 7, then 8 and 9. Down from 7 would be 11 and stays,
  // while PgDn from 2 would be 10 and stops at 9.
  ChooserLayout layout;
  layout.columns = 4;
  layout.perPage = 8;
  const std::size_t count = 10;
  const struct {
    std::size_t from;
    char scan;
    std::size_t to;
  } cases[] = {
      {0, kScanLeft, 0}, {0, kScanRight, 1}, {9, kScanRight, 9},
      {1, kScanDown, 5}, {5, kScanUp, 1},    {1, kScanUp, 1},
      {7, kScanDown, 7},  // no name below: stays
      {5, kScanDown, 9}, {2, kScanPgDn, 9},  {9, kScanPgUp, 1},
      {3, kScanPgUp, 0}, {6, kScanHome, 0},  {2, kScanEnd, 9},
      {4, kScanF1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoveChoice(c.from, count, layout, c.scan), c.to)
        << "from " << c.from << " scan " << int(c.scan);
  }
  EXPECT_EQ(MoveChoice(0, 0, layout, kScanRight), 0u) << "an empty list";
}

}  // namespace
}  // namespace zr
