/*
 * Drives the text screen through its public functions and checks the grid that results, from
 * single characters up to pictures, images and saved copies. The grid, cursor and attribute are
 * shared state inside the screen module, so the fixture starts its tests from InitScreen, and
 * several case loops call it again between cases. A typical test draws something known, runs one
 * operation, then reads back through RowText, CellAt and WhereXY. Coordinates are column first and
 * count from 0. The tests that set an image cell size or a present hook clear it again before they
 * end.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "textio/halt.h"
#include "textio/text.h"

namespace zr {
namespace {

// Resets the grid before each test, because cells, cursor and attribute would otherwise carry over
// from the test that ran before in the same process.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { InitScreen(); }
};

// Fills the whole grid with a pattern that differs from cell to cell in
// character and attribute, so that any misplaced cell shows.
void DrawPattern() {
  for (int row = 0; row < kScreenRows; ++row) {
    GotoXY(0, row);
    for (int column = 0; column < kScreenColumns; ++column) {
      // The largest value is 24 * 7 + 79 = 247, so the attribute fits its byte without wrapping.
      SetAttribute(static_cast<unsigned char>(row * 7 + column));
      // Gives codes 33 to 122 and so never a blank. The ClearRect test relies on this: a blank
      // cell there can only come from clearing.
      WriteChar(static_cast<char>('!' + (row * 3 + column) % 90));
    }
  }
}

TEST_F(ScreenTest, StartsBlankInLightGreyAtTheGivenCursor) {
  InitScreen(12, 7);
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 12);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  for (int r = 0; r < kScreenRows; ++r) {
    EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(CellAt(79, r).attr, 0x07) << "row " << r;
  }
}

TEST_F(ScreenTest, WriteCharPutsTheCellAndAdvancesTheCursor) {
  struct Case {
    int column, row;
    int nextColumn, nextRow;
  } cases[] = {
      {0, 0, 1, 0},    {40, 12, 41, 12}, {78, 5, 79, 5}, {79, 5, 0, 6},
      {79, 23, 0, 24}, {79, 24, 0, 0},  // the last cell continues at the first
  };
  // A write in column 79 continues at column 0 of the next row, and from (79, 24) at (0, 0).
  // InitScreen in the loop removes the cell and attribute of the case before.
  for (const Case& c : cases) {
    InitScreen();
    SetAttribute(0x4E);
    GotoXY(c.column, c.row);
    // Where char is signed this value is negative. The check against 0xDB below holds only if the
    // cell keeps the byte as unsigned.
    WriteChar(static_cast<char>(0xDB));
    int column = -1, row = -1;
    WhereXY(column, row);
    std::string tag = std::to_string(c.column) + "," + std::to_string(c.row);
    EXPECT_EQ(column, c.nextColumn) << tag;
    EXPECT_EQ(row, c.nextRow) << tag;
    EXPECT_EQ(CellAt(c.column, c.row).ch, 0xDB) << tag;
    EXPECT_EQ(CellAt(c.column, c.row).attr, 0x4E) << tag;
  }
}

// If the write to (79, 24) scrolled, "top line" would leave row 0 and the b's would turn up in row
// 23, so those two rows are checked along with the last.
TEST_F(ScreenTest, TheLastCellDoesNotScroll) {
  WriteStringAt(0, 0, "top line");
  WriteStringAt(0, 24, std::string(79, 'b'));
  GotoXY(79, 24);
  WriteChar('z');
  EXPECT_EQ(RowText(0).substr(0, 8), "top line");
  EXPECT_EQ(RowText(24), std::string(79, 'b') + "z");
  EXPECT_EQ(RowText(23), std::string(80, ' '));
}

// Control codes such as 7, 10 and 13 must land in cells like other bytes instead of acting on the
// cursor. Each loop writes exactly 80 bytes, one full row: 0 to 79 in row 3 and 176 to 255 in row
// 4. WriteChar also stores byte 0, which ends the text in WriteString.
TEST_F(ScreenTest, EveryByteIsStoredAsItIs) {
  GotoXY(0, 3);
  for (int b = 0; b < 80; ++b) WriteChar(static_cast<char>(b));
  GotoXY(0, 4);
  for (int b = 176; b < 256; ++b) WriteChar(static_cast<char>(b));
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(CellAt(i, 3).ch, i) << "byte " << i;
    EXPECT_EQ(CellAt(i, 4).ch, 176 + i) << "byte " << 176 + i;
  }
}

TEST_F(ScreenTest, WriteStringStopsAtNulOrAtTheEndOfAFullText) {
  Text<5> full("ABCDE");  // no room for a NUL
  Text<8> shortText("AB");
  // The views carry explicit lengths, so they reach past the NUL: 8 bytes for "AB" and 5 for
  // "xy\0zz". The end must be found by WriteString itself, not by the view.
  struct Case {
    const char* name;
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"full text", full.View(), "ABCDE"},
      {"short text", std::string_view(shortText.data, 8), "AB"},
      {"NUL inside", std::string_view("xy\0zz", 5), "xy"},
  };
  for (const Case& c : cases) {
    InitScreen(0, 2);
    WriteString(c.text);
    // Both sides are cut to 8 characters and the expected text is padded with blanks, so a
    // character written past the end shows. "xy" must read as "xy" and six blanks, without the
    // "zz".
    EXPECT_EQ(RowText(2).substr(0, 8), (c.expected + "        ").substr(0, 8))
        << c.name;
    int column = -1, row = -1;
    WhereXY(column, row);
    EXPECT_EQ(column, static_cast<int>(c.expected.size())) << c.name;
  }
  InitScreen(0, 1);
  WriteString(full);  // the template overload
  EXPECT_EQ(RowText(1).substr(0, 6), "ABCDE ");
}

// The foreground sits in the low four bits and the background above it: light grey 7 and red 4
// give 0x74. Setting one half must keep the other, so blue behind it gives 0x14, and white on that
// gives 0x1F.
TEST_F(ScreenTest, ColourArithmetic) {
  TextBackground(kLightGrey);
  TextColor(kRed);
  EXPECT_EQ(CurrentAttribute(), 0x74);
  TextBackground(kBlue);
  EXPECT_EQ(CurrentAttribute(), 0x14);
  TextColor(kWhite);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  TextColor(kBlack);
  TextBackground(kBlack);
  EXPECT_EQ(CurrentAttribute(), 0x00);
}

TEST_F(ScreenTest, ClearRectPaintsBlanksInTheCurrentAttribute) {
  DrawPattern();
  // The cursor is parked outside the rectangle, so the checks at the end show that ClearRect does
  // not move it.
  GotoXY(33, 3);
  TextBackground(kGreen);
  TextColor(kYellow);
  // Both corners belong to the rectangle: columns 10 to 20 and rows 5 to 8, 44 cells. The
  // neighbour checks below look one cell beyond each of the four edges.
  ClearRect(10, 5, 20, 8);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      bool inside = column >= 10 && column <= 20 && row >= 5 && row <= 8;
      if (!inside) continue;
      EXPECT_EQ(CellAt(column, row).ch, ' ') << column << "," << row;
      EXPECT_EQ(CellAt(column, row).attr, 0x2E) << column << "," << row;
    }
  }
  // Neighbours untouched.
  EXPECT_NE(CellAt(9, 5).ch, ' ');
  EXPECT_NE(CellAt(21, 8).ch, ' ');
  EXPECT_NE(CellAt(10, 4).ch, ' ');
  EXPECT_NE(CellAt(20, 9).ch, ' ');
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 33);
  EXPECT_EQ(row, 3);
}

TEST_F(ScreenTest, ScrollUpMovesTheRectangleAndFillsTheFreedRows) {
  // A shift of 1 to 4 keeps 5 - n rows. A shift of 0 does not mean "leave alone": it blanks the
  // whole rectangle, as do shifts of 5 and more.
  struct Case {
    int n;
    int keptRows;  // rows of the 5-row rectangle that still carry text
  } cases[] = {{1, 4}, {2, 3}, {4, 1}, {0, 0}, {5, 0}, {9, 0}};
  for (const Case& c : cases) {
    InitScreen();
    for (int row = 0; row < kScreenRows; ++row) {
      // Each row gets its own letter, row 0 'A' to row 24 'Y', so a moved row tells where it came
      // from.
      WriteStringAt(0, row, std::string(80, static_cast<char>('A' + row)));
    }
    GotoXY(50, 1);
    TextBackground(kBlue);
    TextColor(kWhite);
    ScrollUp(5, 10, 30, 14, c.n);
    std::string tag = "n=" + std::to_string(c.n);
    for (int row = 10; row <= 14; ++row) {
      // The expected row has three parts: 5 untouched columns, 26 in the rectangle (5 to 30) and
      // 49 untouched, 80 in all. With n = 2, row 10 shows 'K' outside and 'M' from row 12 inside,
      // while rows 13 and 14 are blank inside.
      std::string expected = std::string(5, static_cast<char>('A' + row));
      if (row - 10 < c.keptRows) {
        expected += std::string(26, static_cast<char>('A' + row + c.n));
      } else {
        expected += std::string(26, ' ');
      }
      expected += std::string(49, static_cast<char>('A' + row));
      EXPECT_EQ(RowText(row), expected) << tag << " row " << row;
      unsigned char attr = CellAt(5, row).attr;
      // Moved rows bring their old attribute 0x07 along; only the freed rows take the current one,
      // white on blue.
      EXPECT_EQ(attr, row - 10 < c.keptRows ? 0x07 : 0x1F)
          << tag << " row " << row;
    }
    // Rows 9 and 15 border the rectangle above and below and must keep their own letters.
    EXPECT_EQ(RowText(9), std::string(80, 'J')) << tag;
    EXPECT_EQ(RowText(15), std::string(80, 'P')) << tag;
    int column = -1, row = -1;
    WhereXY(column, row);
    EXPECT_EQ(column, 50) << tag;
    EXPECT_EQ(row, 1) << tag;
  }
}

TEST_F(ScreenTest, WriteStringAtPutsTheCursorBack) {
  GotoXY(7, 9);
  WriteStringAt(70, 3, "abc");
  // The fourth character, column 73, must still be blank: nothing is written after the text.
  EXPECT_EQ(RowText(3).substr(70, 4), "abc ");
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(row, 9);
}

TEST_F(ScreenTest, ReadCellGivesTheCellUnderTheCursor) {
  SetAttribute(0x3C);
  WriteStringAt(4, 4, "Q");
  // WriteStringAt has put the cursor back where it was, so it has to be moved onto the Q before
  // ReadCell, which takes no position.
  GotoXY(4, 4);
  char ch = 0;
  unsigned char attr = 0;
  ReadCell(ch, attr);
  EXPECT_EQ(ch, 'Q');
  EXPECT_EQ(attr, 0x3C);
}

// Column 80 is one past the last column. The terminal backend hides its cursor for such a
// position, so WhereXY must return it as set and not clamp it to 79.
TEST_F(ScreenTest, TheHiddenCursorPositionIsKept) {
  GotoXY(80, 24);
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 24);
}

TEST_F(ScreenTest, RestoreScreenGivesBackEveryCellAndTheCursor) {
  DrawPattern();
  GotoXY(17, 21);
  // The expected state is copied out before SaveScreen. RowText gives characters only, so the
  // attributes are gathered cell by cell.
  std::string rows[kScreenRows];
  unsigned char attrs[kScreenRows][kScreenColumns];
  for (int row = 0; row < kScreenRows; ++row) {
    rows[row] = RowText(row);
    for (int column = 0; column < kScreenColumns; ++column) {
      attrs[row][column] = CellAt(column, row).attr;
    }
  }
  SaveScreen();
  // Characters, attributes and cursor are all changed after the save, so none of the later checks
  // can pass merely because nothing moved.
  SetAttribute(0x1F);
  ClearRect(0, 0, 79, 24);
  WriteStringAt(0, 0, "scribbled");
  GotoXY(80, 24);
  RestoreScreen();
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(RowText(row), rows[row]) << "row " << row;
    for (int column = 0; column < kScreenColumns; ++column) {
      EXPECT_EQ(CellAt(column, row).attr, attrs[row][column])
          << column << "," << row;
    }
  }
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 17);
  EXPECT_EQ(row, 21);
}

// Registered before SaveScreen, so it runs after the restore (newest first).
void ReportTopRowAtEnd() {
  // Goes to standard error because that is the stream a death test matches. Six characters are
  // enough to tell "before" from "during".
  std::fprintf(stderr, "top row at end: [%s]\n",
               RowText(0).substr(0, 6).c_str());
}

// Uses no fixture, since the statement sets up its own screen in the child process. The suite name
// ends in DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
TEST(ScreenDeathTest, TheEndOfTheProgramRestoresTheScreen) {
  // The threadsafe style starts the test binary again for the child, instead of continuing from a
  // fork of the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must exit with code 0 and print "before". If the report ran ahead of the restore, it
  // would print "during" and the match would fail.
  EXPECT_EXIT(
      {
        InitScreen();
        AddEndAction(ReportTopRowAtEnd);
        WriteStringAt(0, 0, "before");
        SaveScreen();
        WriteStringAt(0, 0, "during");
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "top row at end: \\[before\\]");
}

// Pixels that differ from each other in every channel: pixel i of a
// picture is (i, 2i, 3i) modulo 256.
std::vector<Rgb> NumberedPixels(int count) {
  std::vector<Rgb> pixels;
  for (int i = 0; i < count; ++i) {
    // The casts do the wrapping: pixel 100 is (100, 200, 44), because 300 - 256 = 44. Red alone
    // tells pixels apart as long as there are at most 256.
    pixels.push_back(Rgb{static_cast<unsigned char>(i),
                         static_cast<unsigned char>(2 * i),
                         static_cast<unsigned char>(3 * i)});
  }
  return pixels;
}

TEST_F(ScreenTest, DrawPictureShowsTwoPixelsPerCell) {
  // 3 x 2 cells show 3 x 4 pixels: cell (x, y) has pixel (x, 2y) above and
  // (x, 2y + 1) below.
  std::vector<Rgb> pixels = NumberedPixels(12);
  // An attribute and a cursor position unrelated to the block, so that the last checks can show
  // DrawPicture changes neither.
  SetAttribute(0x1E);
  GotoXY(5, 6);
  ASSERT_TRUE(DrawPicture(10, 3, 3, 2, pixels));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      Cell cell = CellAt(10 + x, 3 + y);
      std::string tag = std::to_string(x) + "," + std::to_string(y);
      EXPECT_EQ(cell.ch, kUpperHalfBlock) << tag;
      EXPECT_TRUE(cell.direct) << tag;
      // A pixel row is 3 wide and a cell row takes two of them. Cell (2, 1) has pixel 2 * 1 * 3 +
      // 2 = 8 above and 3 * 3 + 2 = 11 below, the last of the 12.
      EXPECT_EQ(cell.fg, pixels[static_cast<std::size_t>(2 * y * 3 + x)])
          << tag;
      EXPECT_EQ(cell.bg, pixels[static_cast<std::size_t>((2 * y + 1) * 3 + x)])
          << tag;
    }
  }
  // Around the block nothing changed, and neither did cursor or attribute.
  EXPECT_FALSE(CellAt(9, 3).direct);
  EXPECT_FALSE(CellAt(13, 4).direct);
  EXPECT_FALSE(CellAt(10, 5).direct);
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 6);
}

TEST_F(ScreenTest, PictureCellsCarryTheirNearestTextColours) {
  // The upper pixel gives the foreground, with 16 colours to choose from, and the lower one the
  // background, with only 8. White below therefore becomes light grey, 0x70, while white above
  // stays white, 0x0F.
  const struct {
    Rgb upper, lower;
    unsigned char attr;
  } cases[] = {
      {{255, 255, 255}, {0, 0, 0}, 0x0F},
      {{0, 0, 0}, {255, 255, 255}, 0x70},  // no white background
      {{250, 250, 90}, {0, 0, 170}, 0x1E},
      {{170, 85, 0}, {0, 170, 0}, 0x26},
  };
  for (const auto& c : cases) {
    std::vector<Rgb> pixels = {c.upper, c.lower};
    ASSERT_TRUE(DrawPicture(0, 0, 1, 1, pixels));
    // The cast makes the message show a number; an unsigned char would be printed as a character.
    EXPECT_EQ(CellAt(0, 0).attr, c.attr) << static_cast<int>(c.attr);
  }
}

TEST_F(ScreenTest, DrawPictureClipsAndRefusesTooFewPixels) {
  std::vector<Rgb> pixels = NumberedPixels(2 * 4 * 3);
  // A block hanging over the right and bottom edges keeps what fits.
  ASSERT_TRUE(DrawPicture(78, 23, 4, 3, pixels));
  // Pixel rows are 4 wide, counted from the block's own corner and not from the visible part. Cell
  // (79, 24) is block cell (1, 1), whose lower pixel is 3 * 4 + 1 = 13.
  EXPECT_EQ(CellAt(78, 23).fg, pixels[0]);
  EXPECT_EQ(CellAt(79, 23).fg, pixels[1]);
  EXPECT_EQ(CellAt(78, 24).fg, pixels[8]);
  EXPECT_EQ(CellAt(79, 24).bg, pixels[13]);
  EXPECT_EQ(CellAt(0, 0).direct, false) << "nothing wrapped round";
  // And over the left and top edges.
  InitScreen();
  ASSERT_TRUE(DrawPicture(-1, -1, 4, 3, pixels));
  // With the corner at (-1, -1), grid cell (0, 0) is block cell (1, 1), upper pixel 2 * 4 + 1 = 9.
  // Grid cell (2, 1) is block cell (3, 2), lower pixel 5 * 4 + 3 = 23. Column 3 lies just outside
  // the block.
  EXPECT_EQ(CellAt(0, 0).fg, pixels[8 + 1]);
  EXPECT_EQ(CellAt(2, 1).bg, pixels[16 + 4 + 3]);
  EXPECT_FALSE(CellAt(3, 0).direct);

  // A block needs 2 * width * height pixels, 24 for 4 x 3. Negative sizes are refused, but an
  // empty block is accepted and draws nothing.
  const struct {
    const char* name;
    int width, height;
    std::size_t pixels;
    bool accepted;
  } sizes[] = {
      {"exactly enough", 4, 3, 24, true},
      {"one pixel short", 4, 3, 23, false},
      {"negative width", -1, 3, 24, false},
      {"negative height", 4, -3, 24, false},
      {"empty block", 0, 3, 0, true},
  };
  for (const auto& c : sizes) {
    // Without a fresh grid, the picture of an accepted case would still stand in cell (0, 0) when
    // a refused case looks there.
    InitScreen();
    EXPECT_EQ(DrawPicture(0, 0, c.width, c.height,
                          std::span<const Rgb>(pixels.data(), c.pixels)),
              c.accepted)
        << c.name;
    EXPECT_EQ(CellAt(0, 0).direct, c.accepted && c.width > 0) << c.name;
  }
}

TEST_F(ScreenTest, OrdinaryWritesOverPictureCellsMakeOrdinaryCells) {
  std::vector<Rgb> pixels = NumberedPixels(2 * 80 * 2);
  ASSERT_TRUE(DrawPicture(0, 0, 80, 2, pixels));
  SetAttribute(0x07);
  WriteStringAt(0, 0, "ab");
  ClearRect(0, 1, 0, 1);
  const Cell written = CellAt(0, 0);
  // The expected cell sets only character and attribute and leaves the rest at its defaults, so
  // the picture mark must be gone too.
  EXPECT_EQ(written, (Cell{'a', 0x07})) << "text over a picture";
  EXPECT_EQ(CellAt(0, 1), (Cell{' ', 0x07})) << "cleared";
  EXPECT_TRUE(CellAt(2, 0).direct) << "the rest of the picture stays";
  // Scrolling carries picture cells along as they are.
  Cell before = CellAt(5, 1);
  // Row 1 moves up to row 0 and is then freed, which is why its cell was copied first.
  ScrollUp(0, 0, 79, 1, 1);
  EXPECT_EQ(CellAt(5, 0), before);
}

TEST_F(ScreenTest, DrawImagePutsItsMeanColoursIntoTheGrid) {
  // 4 x 2 cells hold 4 x 4 half-block pixels; the image of 8 x 8 pixels
  // gives each of them the mean of a 2 x 2 block.
  std::vector<Rgb> pixels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Red follows x, with 0 or 1 added by the row to test rounding; green follows y; blue is set
      // only in the first column. A mix-up of axes or channels thus shows in the means.
      pixels.push_back(Rgb{static_cast<unsigned char>(x * 10 + (y % 2)),
                           static_cast<unsigned char>(y * 20),
                           static_cast<unsigned char>(x == 0 ? 255 : 0)});
    }
  }
  ASSERT_TRUE(DrawImage(3, 5, 4, 2, 8, 8, pixels));
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 4; ++column) {
      const Cell cell = CellAt(3 + column, 5 + row);
      EXPECT_TRUE(cell.direct);
      EXPECT_EQ(cell.ch, kUpperHalfBlock);
      // Red: x*10 for x = 2c, 2c+1 and 0/1 from the rows, mean rounded.
      EXPECT_EQ(cell.fg.r, column * 20 + 6) << column;
      // The upper half of cell row r averages image rows 4r and 4r + 1, the lower half rows 4r + 2
      // and 4r + 3. For r = 1 the greens are 90 and 130.
      EXPECT_EQ(cell.fg.g, (4 * row) * 20 + 10) << row;
      EXPECT_EQ(cell.bg.g, (4 * row + 2) * 20 + 10) << row;
      // In the first cell column the mean of 255 and 0 is 127.5, rounded up to 128.
      EXPECT_EQ(cell.fg.b, column == 0 ? 128 : 0) << column;
    }
  }
  // Beside the averaged cells the screen keeps the image itself, at its full 8 x 8 pixels, for a
  // backend that can show it.
  const ScreenImage* image = IntactImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->column, 3);
  EXPECT_EQ(image->rows, 2);
  EXPECT_EQ(image->width, 8);
  EXPECT_TRUE(image->pixels == pixels);
  EXPECT_EQ(CellAt(2, 5), Cell{});
  EXPECT_EQ(CellAt(7, 5), Cell{});
}

TEST_F(ScreenTest, AnImageIsIntactWhileEveryCellOfItStands) {
  const std::vector<Rgb> pixels(16 * 8, Rgb{10, 200, 30});
  ASSERT_TRUE(DrawImage(10, 10, 8, 4, 16, 8, pixels));
  // The serial is copied as a number because the image itself is about to be drawn over.
  const unsigned first = IntactImage()->serial;
  GridCopy withImage;
  CopyGrid(withImage);
  // Writing beside the image leaves it; one cell of it drawn over ends it.
  WriteStringAt(10, 9, "above");
  WriteStringAt(18, 10, "right");
  EXPECT_NE(IntactImage(), nullptr);
  WriteStringAt(17, 13, "x");
  EXPECT_EQ(IntactImage(), nullptr);
  // The grid put back holds it again.
  PutGrid(withImage);
  ASSERT_NE(IntactImage(), nullptr);
  // The backend compares serials to decide whether an image must be sent again, so a restored
  // image has to keep its own.
  EXPECT_EQ(IntactImage()->serial, first);
  // The same picture drawn again is a new image.
  ASSERT_TRUE(DrawImage(10, 10, 8, 4, 16, 8, pixels));
  EXPECT_NE(IntactImage()->serial, first);
  InitScreen();
  EXPECT_EQ(IntactImage(), nullptr);
}

// Unlike DrawPicture, DrawImage does not clip: the block must lie wholly on the grid, and the
// pixel count must be exactly width * height, here 8 * 4 = 32.
TEST_F(ScreenTest, DrawImageRefusesWhatDoesNotFit) {
  const std::vector<Rgb> pixels(8 * 4, Rgb{1, 2, 3});
  struct Case {
    int column, row, columns, rows, width, height;
  };
  const Case cases[] = {
      {0, 0, 4, 2, 8, 5},   // too few pixels
      {0, 0, 4, 2, 8, 3},   // too many
      {77, 0, 4, 2, 8, 4},  // off the grid at the right
      {0, 24, 4, 2, 8, 4},  // and at the bottom
      {-1, 0, 4, 2, 8, 4}, {0, 0, 0, 2, 8, 4}, {0, 0, 4, 2, 0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DrawImage(c.column, c.row, c.columns, c.rows, c.width,
                           c.height, pixels))
        << c.column << "," << c.row << " " << c.width << "x" << c.height;
    // A refusal must leave the grid as it was, which is also why the loop needs no InitScreen
    // between cases.
    EXPECT_EQ(IntactImage(), nullptr);
    EXPECT_EQ(CellAt(0, 0), Cell{});
  }
}

// The area is cells times cell size: 80 * 9 = 720 and 24 * 18 = 432. Until a size is set, or when
// one side of it is 0, the call returns false.
TEST_F(ScreenTest, ImageAreaPixelsFollowTheCellSizeTheBackendSets) {
  int width = -1;
  int height = -1;
  EXPECT_FALSE(ImageAreaPixels(80, 24, width, height));
  SetImageCellSize(9, 18);
  ASSERT_TRUE(ImageAreaPixels(80, 24, width, height));
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 432);
  SetImageCellSize(9, 0);
  EXPECT_FALSE(ImageAreaPixels(80, 24, width, height));
  // Also leaves the size unset for whatever runs next, as the check at the top of this test
  // expects.
  SetImageCellSize(0, 0);
  EXPECT_FALSE(ImageAreaPixels(80, 24, width, height));
}

TEST_F(ScreenTest, PutGridGivesBackCellsCursorAndAttribute) {
  DrawPattern();
  std::vector<Rgb> pixels = NumberedPixels(2 * 5 * 2);
  ASSERT_TRUE(DrawPicture(30, 10, 5, 2, pixels));
  SetAttribute(0x4E);
  GotoXY(80, 24);
  GridCopy copy;
  CopyGrid(copy);
  std::vector<std::string> rows;
  for (int row = 0; row < kScreenRows; ++row) rows.push_back(RowText(row));
  // The picture covers columns 30 to 34 and rows 10 and 11, so this cell lies inside it. Its
  // colours do not show in RowText and are compared separately.
  const Cell picture = CellAt(32, 11);

  SetAttribute(0x07);
  ClearRect(0, 0, 79, 24);
  GotoXY(3, 4);
  PutGrid(copy);
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(RowText(row), rows[static_cast<std::size_t>(row)])
        << "row " << row;
    // Column 7 lies outside the picture, so its attribute is still the one from DrawPattern, row *
    // 7 + 7.
    EXPECT_EQ(CellAt(7, row).attr, static_cast<unsigned char>(row * 7 + 7))
        << "row " << row;
  }
  EXPECT_EQ(CellAt(32, 11), picture);
  EXPECT_TRUE(CellAt(32, 11).direct);
  EXPECT_EQ(CurrentAttribute(), 0x4E);
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 24);
}

int presentCalls = 0;
void CountPresent() { ++presentCalls; }

TEST_F(ScreenTest, PresentScreenCallsTheInstalledHookOnly) {
  presentCalls = 0;
  PresentScreen();  // none installed: nothing happens
  SetPresentHook(CountPresent);
  PresentScreen();
  PresentScreen();
  // The hook outlives the test, so it is taken out here. The call after it must not count, which
  // leaves the two made while it was installed.
  SetPresentHook(nullptr);
  PresentScreen();
  EXPECT_EQ(presentCalls, 2);
}

}  // namespace
}  // namespace zr
