// The harness's reading of tmux's coloured captures; every colour check of
// the end-to-end tests rests on it.
#include "e2e/tmux_harness.h"

#include <gtest/gtest.h>

namespace zr::e2e {
namespace {

// Each capture goes through ParseColouredCapture and then ToPcColour, so a failing colour may come
// from either step; the text check concerns the parser alone.
TEST(TmuxHarnessTest, ParsesColouredCapture) {
  struct CaptureCase {
    const char* name;
    std::string capture;
    // Zero-based and counted in cells, not bytes: after two glyphs of three bytes each, z is at
    // column 2.
    int row, column;
    std::string text;
    // PC numbering swaps ANSI's red and blue bits: SGR 93 is ANSI 11 and becomes 14, SGR 44 is
    // ANSI 4 and becomes 1.
    int fg, bg;  // PC colours expected
  };
  const CaptureCase cases[] = {
      {"plain cell has default colours", "ab\n", 0, 1, "b", 7, 0},
      {"sixteen-colour bright yellow on blue", "\x1B[93m\x1B[44mA\n", 0, 0, "A",
       14, 1},
      {"combined parameters", "\x1B[31;47mB\n", 0, 0, "B", 4, 7},
      {"bold with a base colour is bright", "\x1B[1;37m\x1B[41mD\n", 0, 0, "D",
       15, 4},
      {"256-colour form of a basic colour", "\x1B[38;5;2m\x1B[48;5;6mx\n", 0, 0,
       "x", 2, 3},
      {"state carries over to the next line", "\x1B[36m\x1B[45ma\nb\n", 1, 0,
       "b", 3, 5},
      {"reset", "\x1B[32mx\x1B[0my\n", 0, 1, "y", 7, 0},
      {"empty reset", "\x1B[32mx\x1B[my\n", 0, 1, "y", 7, 0},
      {"default foreground", "\x1B[32;44mx\x1B[39my\n", 0, 1, "y", 7, 1},
      {"multi-byte glyph is one cell", "\xE2\x95\x94\xE2\x95\x90z\n", 0, 2, "z",
       7, 0},
      {"line-drawing shift", "\x0Eqx\x0Fq\n", 0, 1, "│", 7, 0},
      {"line-drawing shift ends", "\x0Eqx\x0Fq\n", 0, 2, "q", 7, 0},
      {"line-drawing designation", "\x1B(0l\x1B(Bl\n", 0, 0, "┌", 7, 0},
      {"reverse video", "\x1B[7mr\n", 0, 0, "r", 0, 7},
  };
  for (const CaptureCase& c : cases) {
    auto rows = ParseColouredCapture(c.capture);
    // ASSERT leaves the test before a short result is indexed out of range; the cases after it are
    // then not run.
    ASSERT_GT(rows.size(), static_cast<std::size_t>(c.row)) << c.name;
    const auto& row = rows[static_cast<std::size_t>(c.row)];
    ASSERT_GT(row.size(), static_cast<std::size_t>(c.column)) << c.name;
    const CapturedCell& cell = row[static_cast<std::size_t>(c.column)];
    EXPECT_EQ(cell.text, c.text) << c.name;
    PcColour colour = ToPcColour(cell);
    EXPECT_EQ(colour.fg, c.fg) << c.name;
    EXPECT_EQ(colour.bg, c.bg) << c.name;
  }
}

// Compares the raw fields, because ToPcColour gives -1 for colours outside the 16 and would hide
// which one was parsed. Adding kDirectColour keeps direct colours apart from palette indices:
// 1;2;3 becomes 0x1010203.
TEST(TmuxHarnessTest, ParsesDirectAndPaletteColours) {
  const struct {
    const char* name;
    std::string capture;
    int fg, bg;  // as captured
  } cases[] = {
      {"direct colour", "\x1B[38;2;1;2;3m\x1B[48;2;250;128;0mx\n",
       kDirectColour + 0x010203, kDirectColour + 0xFA8000},
      {"palette entries", "\x1B[38;5;196;48;5;232mx\n", 196, 232},
      {"direct then reset", "\x1B[38;2;9;9;9m\x1B[0mx\n", -1, -1},
  };
  for (const auto& c : cases) {
    auto rows = ParseColouredCapture(c.capture);
    // The final newline ends the only row and must not open an empty second one.
    ASSERT_EQ(rows.size(), 1u) << c.name;
    ASSERT_EQ(rows[0].size(), 1u) << c.name;
    EXPECT_EQ(rows[0][0].fg, c.fg) << c.name;
    EXPECT_EQ(rows[0][0].bg, c.bg) << c.name;
  }
}

TEST(TmuxHarnessTest, RowLengthCountsCells) {
  // The second newline directly follows the first, so it ends a row without cells.
  auto rows = ParseColouredCapture("\x1B[44m\xE2\x96\x88\x1B[0m \x0Eq\x0F\n\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 3u) << "glyph, blank, line: escapes take no cell";
  // Rows are not padded to the pane's width, so a column needs a bounds check before use.
  EXPECT_TRUE(rows[1].empty());
}

}  // namespace
}  // namespace zr::e2e
