/*
 * Drives the message window, the status line and the progress bar against the in-memory grid and
 * checks the characters, attributes and cursor they leave there. The fixture loads a small
 * language file, blanks the screen and opens a window with frame corners (0, 15) and (79, 23), so
 * text has 78 columns and rows 16 to 22. Keys come from a script through ScriptedKey, which
 * records the screen at each request; the paging tests read those records after writing. The
 * script, its position and the records are globals that SetUp clears before each test.
 */
#include "screen/message_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "textio/text.h"

namespace zr {
namespace {

constexpr char kPauseText[] = "More - any key, Esc: no more pauses";

// Binary mode keeps the CRLF line ends as given on every platform. A failed ASSERT_NE leaves only
// this function, so SetUp would still go on to open the window.
void LoadTestTexts() {
  const char* name = "message_window_test.lng";
  std::FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "PRESS_KEY_ESC \"%s\"\r\nHELLO \"Hello\"\r\n", kPauseText);
  std::fclose(f);
  LoadLanguage(name, 10000);
}

// The key source stand-in: hands out a script of keys and notes, for each
// key asked for, what the window's top and bottom lines and the status line
// showed at that moment.
struct Pause {
  std::string top, bottom, status;
};
std::string script;
std::size_t scriptPos = 0;
std::vector<Pause> pauses;

// Row 0 is the window's first text row, grid row 16. Columns 0 and 79 hold the frame, hence the
// cut to the 78 between them.
std::string WindowLine(int row) { return RowText(16 + row).substr(1, 78); }

// An all-blank string becomes empty: find_last_not_of then gives npos, and npos + 1 wraps to 0, so
// everything is erased.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The record is made before the key is handed out, so pauses counts keys asked for, not stops: an
// extended key adds two entries. Past the end of the script comes 'x', a plain key that lets the
// writing go on and spares most tests a script.
char ScriptedKey() {
  pauses.push_back(
      {Trimmed(WindowLine(0)), Trimmed(WindowLine(6)), Trimmed(RowText(24))});
  if (scriptPos >= script.size()) return 'x';
  return script[scriptPos++];
}

class MessageWindowTest : public ::testing::Test {
 protected:
  // InitScreen has to come before OpenMessageWindow, which draws only the frame and leaves the
  // inside as it finds it.
  void SetUp() override {
    LoadTestTexts();
    InitScreen();
    ClearKeyQueue();
    script.clear();
    scriptPos = 0;
    pauses.clear();
    SetKeySource(ScriptedKey);
    ResetProgress();
    OpenMessageWindow(0, 15, 79, 23);
  }
  // The key source is global, so it is taken out again before code outside this fixture can ask it
  // for keys.
  void TearDown() override { SetKeySource(nullptr); }
};

// Each line is followed by a line end, so the writer finishes at the start of the row below the
// last text.
void WriteLines(int first, int last) {
  for (int i = first; i <= last; ++i) {
    WriteText(std::string("L").append(std::to_string(i)));
    WriteText(std::string(1, kLineEnd));
  }
}

// 0x76 is brown (6) on light grey (7 * 16). The inside still has 0x07 from InitScreen, which shows
// that opening the window does not fill it.
TEST_F(MessageWindowTest, FrameIsBrownOnLightGreyAroundAnUntouchedInside) {
  std::string top = std::string(1, '\xDA') + std::string(78, '\xC4') + '\xBF';
  std::string bottom =
      std::string(1, '\xC0') + std::string(78, '\xC4') + '\xD9';
  EXPECT_EQ(RowText(15), top);
  EXPECT_EQ(RowText(23), bottom);
  for (int row = 16; row <= 22; ++row) {
    EXPECT_EQ(RowText(row), '\xB3' + std::string(78, ' ') + '\xB3')
        << "row " << row;
    EXPECT_EQ(CellAt(0, row).attr, 0x76) << "row " << row;
    EXPECT_EQ(CellAt(79, row).attr, 0x76) << "row " << row;
    EXPECT_EQ(CellAt(1, row).attr, 0x07) << "row " << row;
  }
  EXPECT_EQ(CellAt(40, 15).attr, 0x76);
  EXPECT_EQ(CellAt(0, 23).attr, 0x76);
  EXPECT_EQ(CurrentAttribute(), 0x76);
}

TEST_F(MessageWindowTest, TextIsBlackOnLightGreyAndALineEndStartsANewLine) {
  WriteText(std::string("ab") + kLineEnd + "cd");
  EXPECT_EQ(Trimmed(WindowLine(0)), "ab");
  EXPECT_EQ(Trimmed(WindowLine(1)), "cd");
  EXPECT_EQ(CellAt(1, 16).attr, 0x70);
  EXPECT_EQ(CellAt(2, 17).attr, 0x70);
  int column = -1, row = -1;
  WhereXY(column, row);
  // "cd" takes columns 1 and 2 of the second text row, so the cursor waits in column 3.
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 17);
}

// The wrap comes with the 78th character and does not wait for a 79th: the cursor is already in
// column 1 of the next row.
TEST_F(MessageWindowTest, AFullLineWrapsAtOnce) {
  WriteText(std::string(78, 'a'));
  EXPECT_EQ(WindowLine(0), std::string(78, 'a'));
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 17);
}

TEST_F(MessageWindowTest, WordsAreNotBrokenAtTheRightEdge) {
  const std::string word70(70, 'w');
  // The lengths are chosen around the 78 columns. 70 letters and " a whole" make exactly 78, so
  // "number" moves down; 70 and " abcdefg" make 78 as well and stay. After "ab " there is room for
  // 75 of the 80 x, which leaves 5 for the next line.
  const struct {
    const char* what;
    std::string text;
    std::string line0, line1;
  } cases[] = {
      {"a word that does not fit starts the next line",
       word70 + " a whole number", word70 + " a whole", "number"},
      {"a word that just fits stays", word70 + " abcdefg", word70 + " abcdefg",
       ""},
      {"a word longer than a line is cut at the edge",
       "ab " + std::string(80, 'x'), "ab " + std::string(75, 'x'), "xxxxx"},
      {"the blank at a full line's end opens no line",
       std::string(78, 'f') + " next", std::string(78, 'f'), "next"},
      {"blanks the text begins a line with are kept",
       std::string("ab") + kLineEnd + "  cd", "ab", "  cd"},
  };
  for (const auto& c : cases) {
    // The grid is blanked for each case because reopening the window would keep the text of the
    // case before.
    InitScreen();
    OpenMessageWindow(0, 15, 79, 23);
    WriteText(c.text);
    EXPECT_EQ(Trimmed(WindowLine(0)), c.line0) << c.what;
    EXPECT_EQ(Trimmed(WindowLine(1)), c.line1) << c.what;
  }
}

// 75 letters and a blank leave 2 columns, too few for the 5 letters of "Hello". The word comes
// from a separate call, so wrapping has to work across calls.
TEST_F(MessageWindowTest, LanguageTextsWrapByWordsToo) {
  WriteText(std::string(75, 'z') + " ");
  WriteTextKey("HELLO");
  EXPECT_EQ(Trimmed(WindowLine(0)), std::string(75, 'z'));
  EXPECT_EQ(Trimmed(WindowLine(1)), "Hello");
}

TEST_F(MessageWindowTest, AFullLineOnTheBottomRowScrollsAtOnce) {
  // L0 to L5 fill the first six of the seven text rows.
  WriteLines(0, 5);  // the writer now stands on the bottom row
  WriteText(std::string(78, 'b'));
  // The 78th b wraps off the bottom row and scrolls by one: L0 is gone, the b line moves up to row
  // 5 and row 6 is blank.
  EXPECT_EQ(Trimmed(WindowLine(0)), "L1");
  EXPECT_EQ(WindowLine(5), std::string(78, 'b'));
  EXPECT_EQ(WindowLine(6), std::string(78, ' '));
  EXPECT_EQ(CellAt(1, 22).attr, 0x70);  // the new line in the text colours
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 22);
  // The frame is not part of the scroll.
  EXPECT_EQ(RowText(15)[0], '\xDA');
  EXPECT_EQ(RowText(22)[0], '\xB3');
}

TEST_F(MessageWindowTest, PagingOffNeverWaits) {
  WriteLines(0, 99);
  EXPECT_TRUE(pauses.empty());
  // The line end after L99 leaves the bottom row blank, so the seven rows show L94 to L99 and an
  // empty line.
  EXPECT_EQ(Trimmed(WindowLine(0)), "L94");
  EXPECT_EQ(Trimmed(WindowLine(5)), "L99");
  EXPECT_EQ(Trimmed(WindowLine(6)), "");
}

TEST_F(MessageWindowTest, PagingPausesAfterMoreThanFiveLineAdvances) {
  SetPaging(true);
  WriteLines(0, 19);
  // Each pause comes when the next line break would scroll a line away that
  // arrived after the previous pause; the window then shows a full page.
  ASSERT_EQ(pauses.size(), 3u);
  // L0 to L6 fill the window, and the line end after L6 would scroll, so the first pause falls
  // there. Each later pause comes six lines on, which keeps the old bottom line as the new top
  // line. L18 is the last such line before L19, hence three pauses.
  const char* tops[] = {"L0", "L6", "L12"};
  const char* bottoms[] = {"L6", "L12", "L18"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pauses[i].top, tops[i]) << "pause " << i;
    EXPECT_EQ(pauses[i].bottom, bottoms[i]) << "pause " << i;
    EXPECT_EQ(pauses[i].status, std::string(" ") + kPauseText) << "pause " << i;
  }
  // The status line's colours do not leak into the window.
  EXPECT_EQ(CellAt(1, 22).attr, 0x70);
  EXPECT_EQ(CellAt(1, 24).attr, 0x20);
}

// Seven full lines hold no line end, yet the seventh wrap would scroll just as the line end after
// L6 does, and so it pauses once.
TEST_F(MessageWindowTest, AWrappedLineCountsAsALineAdvance) {
  SetPaging(true);
  for (int i = 0; i < 7; ++i) WriteText(std::string(78, 'w'));
  ASSERT_EQ(pauses.size(), 1u);
}

TEST_F(MessageWindowTest, EscEndsThePausesUntilPagingIsSwitchedOnAgain) {
  SetPaging(true);
  script = "\x1b";
  WriteLines(0, 40);
  EXPECT_EQ(pauses.size(), 1u);
  // Switching paging on again cancels the effect of Esc. The script is used up by now, so the
  // second pause is answered with 'x'.
  SetPaging(true);
  WriteLines(41, 48);
  EXPECT_EQ(pauses.size(), 2u);
}

TEST_F(MessageWindowTest, AnExtendedKeyAtAPauseIsConsumedWhole) {
  SetPaging(true);
  // The length 3 is needed: built from the literal alone, the string would end at its leading zero
  // byte.
  script = std::string("\0\x50\x1b", 3);  // Down arrow, then Esc
  WriteLines(0, 40);
  // The scan code is read at the first pause; the second pause sees Esc.
  ASSERT_EQ(pauses.size(), 3u);
  // Both bytes of the arrow key are read with the window unchanged, so the first two records show
  // the same top line. Esc answers the next real pause and ends them, which leaves three records
  // for 41 lines.
  EXPECT_EQ(pauses[0].top, "L0");
  EXPECT_EQ(pauses[1].top, "L0");
  EXPECT_EQ(pauses[2].top, "L6");
  EXPECT_EQ(scriptPos, 3u);
}

TEST_F(MessageWindowTest, SwitchingPagingOffStopsThePauses) {
  SetPaging(true);
  WriteLines(0, 3);
  SetPaging(false);
  WriteLines(4, 40);
  EXPECT_TRUE(pauses.empty());
}

// The calls add no separator of their own, and an unknown key writes "Text not found" in its
// place.
TEST_F(MessageWindowTest, ReportsFormOneRunningText) {
  WriteText("abc");
  WriteTextKey("HELLO");
  WriteTextKey("NO_SUCH_KEY");
  EXPECT_EQ(Trimmed(WindowLine(0)), "abcHelloText not found");
}

TEST_F(MessageWindowTest, WriteNumberIsRightAlignedInFiveColumns) {
  struct Case {
    std::uint16_t n;
    const char* expected;
  } cases[] = {{7, "    7"}, {65535, "65535"}, {0, "    0"}, {1234, " 1234"}};
  for (const Case& c : cases) {
    OpenMessageWindow(0, 15, 79, 23);
    // Reopening moves the writer back to the top but leaves the old number standing, so the inside
    // is cleared by hand. The bar written after the number shows that no blank follows it.
    ClearRect(1, 16, 78, 22);
    WriteNumber(c.n);
    WriteText("|");
    EXPECT_EQ(WindowLine(0).substr(0, 6), std::string(c.expected) + "|") << c.n;
    EXPECT_EQ(CellAt(1, 16).attr, 0x70) << c.n;
  }
}

// The text starts after one blank, so "Hello" ends in column 5 and the cursor stays in column 6 of
// row 24. The caller's attribute 0x1E is put back, while the cursor is not.
TEST_F(MessageWindowTest, ShowStatusFillsRowTwentyFourInBlackOnGreen) {
  SetAttribute(0x1E);
  ShowStatus("HELLO");
  EXPECT_EQ(RowText(24), " Hello" + std::string(74, ' '));
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(CellAt(column, 24).attr, 0x20) << "column " << column;
  }
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  int column = -1, row = -1;
  WhereXY(column, row);
  EXPECT_EQ(column, 6);
  EXPECT_EQ(row, 24);
  ShowStatus("NO_SUCH_KEY");
  EXPECT_EQ(Trimmed(RowText(24)), " Text not found");
}

// The bar of row 14 as counts of full blocks, half blocks and blanks, in
// that order and nothing else.
struct Bar {
  int full = 0, half = 0, blank = 0;
  bool wellFormed = true;
};

// Reads the 50 cells from column 14 to 63. A full block after a half block or a blank, a second
// half block, or a foreign character clears wellFormed, so matching counts alone cannot hide a
// wrong order.
Bar ReadBar() {
  Bar bar;
  std::string cells = RowText(14).substr(14, 50);
  for (char c : cells) {
    if (c == '\xDB' && bar.half == 0 && bar.blank == 0) {
      ++bar.full;
    } else if (c == '\xDD' && bar.half == 0 && bar.blank == 0) {
      ++bar.half;
    } else if (c == ' ') {
      ++bar.blank;
    } else {
      bar.wellFormed = false;
    }
  }
  return bar;
}

int presentCalls = 0;
void CountPresent() { ++presentCalls; }

TEST_F(MessageWindowTest, ProgressBarShowsThePercentageInFiftyCells) {
  // A full block stands for 2 percent and a half block for 1, with the percentage rounded to the
  // nearest: 2 of 3 is 67, so 33 full and one half; 197 of 200 is 98.5, which gives 99, so 49 and
  // one half. More done than the total counts as 100, and so does 1 of 0, while 0 of 0 is 0.
  struct Case {
    std::uint16_t done, total;
    int full, half, blank;
  } cases[] = {
      {0, 3, 0, 0, 50},     {1, 3, 16, 1, 33},        {2, 3, 33, 1, 16},
      {3, 3, 50, 0, 0},     {5, 4, 50, 0, 0},         {1, 0, 50, 0, 0},
      {0, 0, 0, 0, 50},     {1, 200, 0, 1, 49},       {197, 200, 49, 1, 0},
      {199, 200, 50, 0, 0}, {65535, 65535, 50, 0, 0},
  };
  for (const Case& c : cases) {
    // Several cases in a row come to 100 percent, and a repeated percentage would draw nothing
    // over the '#' row.
    ResetProgress();
    SetAttribute(0x07);
    WriteStringAt(0, 14, std::string(80, '#'));
    ShowProgress(c.done, c.total);
    std::string tag = std::to_string(c.done) + "/" + std::to_string(c.total);
    Bar bar = ReadBar();
    EXPECT_TRUE(bar.wellFormed) << tag;
    EXPECT_EQ(bar.full, c.full) << tag;
    EXPECT_EQ(bar.half, c.half) << tag;
    EXPECT_EQ(bar.blank, c.blank) << tag;
    // The marks in columns 13 and 64 must survive, as the bar owns only the cells between them.
    EXPECT_EQ(RowText(14)[13], '#') << tag;
    EXPECT_EQ(RowText(14)[64], '#') << tag;
    EXPECT_EQ(CellAt(14, 14).attr, 0x1E) << tag;
    EXPECT_EQ(CellAt(63, 14).attr, 0x1E) << tag;
    int column = -1, row = -1;
    WhereXY(column, row);
    // Column 80 of row 24 is the hidden cursor position.
    EXPECT_EQ(column, 80) << tag;
    EXPECT_EQ(row, 24) << tag;
  }
}

TEST_F(MessageWindowTest, ARepeatedPercentageDrawsNothingExceptZero) {
  SetPresentHook(CountPresent);
  presentCalls = 0;
  ShowProgress(4, 4);
  EXPECT_EQ(presentCalls, 1);
  SetAttribute(0x07);
  ClearRect(0, 14, 79, 14);
  ShowProgress(3, 3);  // 100 again: the cleared row stays
  EXPECT_EQ(RowText(14), std::string(80, ' '));
  EXPECT_EQ(CellAt(14, 14).attr, 0x07);
  EXPECT_EQ(presentCalls, 1);
  ShowProgress(1, 3);
  EXPECT_EQ(ReadBar().full, 16);

  ShowProgress(0, 3);
  ClearRect(0, 14, 79, 14);
  ShowProgress(0, 5);  // 0 after 0 still draws the empty bar
  EXPECT_EQ(CellAt(14, 14).attr, 0x1E);
  // Of the five calls only the repeated 100 was not presented: 4/4, 1/3, 0/3 and 0/5 make four.
  EXPECT_EQ(presentCalls, 4);
  // TearDown does not touch the present hook, so it is removed here.
  SetPresentHook(nullptr);
}

// Without the reset the second 100 would be taken as a repeat, and the cleared row would stay
// blank.
TEST_F(MessageWindowTest, ResetProgressForgetsTheLastPercentage) {
  ShowProgress(1, 1);
  ResetProgress();
  SetAttribute(0x07);
  ClearRect(0, 14, 79, 14);
  ShowProgress(1, 1);
  EXPECT_EQ(ReadBar().full, 50);
}

}  // namespace
}  // namespace zr
