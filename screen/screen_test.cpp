#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textio/halt.h"
#include "textio/text.h"

namespace zr {
namespace {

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
      SetAttribute(static_cast<unsigned char>(row * 7 + column));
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
      {0, 0, 1, 0},
      {40, 12, 41, 12},
      {78, 5, 79, 5},
      {79, 5, 0, 6},
      {79, 23, 0, 24},
      {79, 24, 0, 0},  // the last cell continues at the first
  };
  for (const Case& c : cases) {
    InitScreen();
    SetAttribute(0x4E);
    GotoXY(c.column, c.row);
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

TEST_F(ScreenTest, TheLastCellDoesNotScroll) {
  WriteStringAt(0, 0, "top line");
  WriteStringAt(0, 24, std::string(79, 'b'));
  GotoXY(79, 24);
  WriteChar('z');
  EXPECT_EQ(RowText(0).substr(0, 8), "top line");
  EXPECT_EQ(RowText(24), std::string(79, 'b') + "z");
  EXPECT_EQ(RowText(23), std::string(80, ' '));
}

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
  GotoXY(33, 3);
  TextBackground(kGreen);
  TextColor(kYellow);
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
  struct Case {
    int n;
    int keptRows;  // rows of the 5-row rectangle that still carry text
  } cases[] = {{1, 4}, {2, 3}, {4, 1}, {0, 0}, {5, 0}, {9, 0}};
  for (const Case& c : cases) {
    InitScreen();
    for (int row = 0; row < kScreenRows; ++row) {
      WriteStringAt(0, row, std::string(80, static_cast<char>('A' + row)));
    }
    GotoXY(50, 1);
    TextBackground(kBlue);
    TextColor(kWhite);
    ScrollUp(5, 10, 30, 14, c.n);
    std::string tag = "n=" + std::to_string(c.n);
    for (int row = 10; row <= 14; ++row) {
      std::string expected = std::string(5, static_cast<char>('A' + row));
      if (row - 10 < c.keptRows) {
        expected += std::string(26, static_cast<char>('A' + row + c.n));
      } else {
        expected += std::string(26, ' ');
      }
      expected += std::string(49, static_cast<char>('A' + row));
      EXPECT_EQ(RowText(row), expected) << tag << " row " << row;
      unsigned char attr = CellAt(5, row).attr;
      EXPECT_EQ(attr, row - 10 < c.keptRows ? 0x07 : 0x1F)
          << tag << " row " << row;
    }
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
  EXPECT_EQ(RowText(3).substr(70, 4), "abc ");
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(row, 9);
}

TEST_F(ScreenTest, ReadCellGivesTheCellUnderTheCursor) {
  SetAttribute(0x3C);
  WriteStringAt(4, 4, "Q");
  GotoXY(4, 4);
  char ch = 0;
  unsigned char attr = 0;
  ReadCell(ch, attr);
  EXPECT_EQ(ch, 'Q');
  EXPECT_EQ(attr, 0x3C);
}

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
  std::string rows[kScreenRows];
  unsigned char attrs[kScreenRows][kScreenColumns];
  for (int row = 0; row < kScreenRows; ++row) {
    rows[row] = RowText(row);
    for (int column = 0; column < kScreenColumns; ++column) {
      attrs[row][column] = CellAt(column, row).attr;
    }
  }
  SaveScreen();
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
  std::fprintf(stderr, "top row at end: [%s]\n", RowText(0).substr(0, 6).c_str());
}

TEST(ScreenDeathTest, TheEndOfTheProgramRestoresTheScreen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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

int presentCalls = 0;
void CountPresent() { ++presentCalls; }

TEST_F(ScreenTest, PresentScreenCallsTheInstalledHookOnly) {
  presentCalls = 0;
  PresentScreen();  // none installed: nothing happens
  SetPresentHook(CountPresent);
  PresentScreen();
  PresentScreen();
  SetPresentHook(nullptr);
  PresentScreen();
  EXPECT_EQ(presentCalls, 2);
}

}  // namespace
}  // namespace zr
