#include "screen/message_window.h"

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "textio/number_format.h"

namespace zr {
namespace {

constexpr int kStatusRow = 24;
constexpr int kProgressRow = 14;
constexpr int kProgressColumn = 14;
// A pause comes at the first scroll after more than this many line advances.
constexpr int kLinesPerPage = 5;

constexpr char kFrameTopLeft = static_cast<char>(0xDA);
constexpr char kFrameTop = static_cast<char>(0xC4);
constexpr char kFrameTopRight = static_cast<char>(0xBF);
constexpr char kFrameBottomLeft = static_cast<char>(0xC0);
constexpr char kFrameBottom = static_cast<char>(0xC4);
constexpr char kFrameBottomRight = static_cast<char>(0xD9);
constexpr char kFrameLeft = static_cast<char>(0xB3);
constexpr char kFrameRight = static_cast<char>(0xB3);

constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr char kHalfBlock = static_cast<char>(0xDD);

// The text area of the window, the writer's place in it and the progress
// bar's last percentage. All reports form one running text, so the place
// carries over from message to message. The start values are the window of
// the main screen, so that a report written before the window is opened
// still lands inside the screen.
MessageWindowState window;
// Set by ShowStatusUntilKey: the status line's text for one more call.
Text<32> heldStatusKey;
bool statusHeld = false;

void CountLineAdvance() {
  window.column = window.left;
  ++window.row;
  if (window.pagingOn) ++window.linesSincePause;
}

// Before the window scrolls text away unread, the user may want to read it.
void PauseForKey() {
  window.linesSincePause = 0;
  ShowStatus("PRESS_KEY_ESC");
  char key = ReadKey();
  if (key == kKeyEsc) {
    window.pagingCancelled = true;
  } else if (key == kKeyExtended) {
    ReadKey();  // the scan code belongs to the same key press
  }
}

void WriteRun(char c, int count) {
  for (int i = 0; i < count; ++i) WriteChar(c);
}

}  // namespace

void ShowStatus(std::string_view key) {
  Text<32> held;
  if (statusHeld) {
    statusHeld = false;
    held = heldStatusKey;
    key = held.View();
  }
  unsigned char saved = CurrentAttribute();
  TextColor(kBlack);
  TextBackground(kGreen);
  ClearRect(0, kStatusRow, kScreenColumns - 1, kStatusRow);
  GotoXY(1, kStatusRow);
  WriteLangText(key, WriteChar);
  SetAttribute(saved);
}

void ShowStatusUntilKey(std::string_view key) {
  statusHeld = false;
  ShowStatus(key);
  heldStatusKey = key;
  statusHeld = true;
}

void DrawFrame(int x1, int y1, int x2, int y2) {
  TextBackground(kLightGrey);
  TextColor(kBrown);
  int inner = x2 - x1 - 1;
  GotoXY(x1, y1);
  WriteChar(kFrameTopLeft);
  WriteRun(kFrameTop, inner);
  WriteChar(kFrameTopRight);
  for (int row = y1 + 1; row < y2; ++row) {
    GotoXY(x1, row);
    WriteChar(kFrameLeft);
    GotoXY(x2, row);
    WriteChar(kFrameRight);
  }
  GotoXY(x1, y2);
  WriteChar(kFrameBottomLeft);
  WriteRun(kFrameBottom, inner);
  WriteChar(kFrameBottomRight);
}

void OpenMessageWindow(int x1, int y1, int x2, int y2) {
  DrawFrame(x1, y1, x2, y2);
  window.left = x1 + 1;
  window.top = y1 + 1;
  window.right = x2 - 1;
  window.bottom = y2 - 1;
  window.column = window.left;
  window.row = window.top;
  SetPaging(false);
}

namespace {

// Set when the last line ended at the right edge rather than at a line
// break: a blank that would open the next line is then left out.
bool wrappedAtEdge = false;

void ScrollIfBelow() {
  if (window.row > window.bottom) {
    if (window.pagingOn && window.linesSincePause > kLinesPerPage &&
        !window.pagingCancelled) {
      PauseForKey();
    }
    ScrollUp(window.left, window.top, window.right, window.bottom, 1);
    window.row = window.bottom;
  }
}

bool IsWordChar(char c) { return c != ' ' && c != kLineEnd && c != '\0'; }

// Texts are written word by word: a word that does not fit in what is left
// of the line starts the next one, so that no word is broken at the edge
// unless it is longer than a whole line.
void WriteWrapped(std::string_view text) {
  const int lineWidth = window.right - window.left + 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (IsWordChar(c) && (i == 0 || !IsWordChar(text[i - 1]))) {
      std::size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const int length = static_cast<int>(end - i);
      if (window.column > window.left && length <= lineWidth &&
          window.column + length - 1 > window.right) {
        CountLineAdvance();
        ScrollIfBelow();
        wrappedAtEdge = true;
      }
    }
    WindowWriteChar(c);
  }
}

}  // namespace

// The writer never waits on a full line: a line that reaches the right edge
// wraps at once, and a line break on the bottom row scrolls at once.
void WindowWriteChar(char c) {
  if (c == ' ' && wrappedAtEdge && window.column == window.left) {
    wrappedAtEdge = false;
    return;
  }
  wrappedAtEdge = false;
  GotoXY(window.column, window.row);
  if (c == kLineEnd) {
    CountLineAdvance();
  } else {
    WriteChar(c);
    ++window.column;
  }
  if (window.column > window.right) {
    CountLineAdvance();
    wrappedAtEdge = true;
  }
  ScrollIfBelow();
  GotoXY(window.column, window.row);
}

void WriteText(std::string_view text) {
  TextColor(kBlack);
  TextBackground(kLightGrey);
  WriteWrapped(text);
}

void WriteTextKey(std::string_view key) {
  TextColor(kBlack);
  TextBackground(kLightGrey);
  WriteWrapped(LangText(key));
}

void WriteNumber(std::uint16_t n) {
  Text<6> digits;
  FormatUnsigned(n, 5, digits);
  WriteText(digits);
}

void SetPaging(bool on) {
  window.pagingOn = on;
  if (on) {
    window.linesSincePause = 0;
    window.pagingCancelled = false;
  }
}

// The bar has 50 cells: a full block per 2 percent, a half block for an odd
// percentage, blanks for the rest. A step that gives the percentage already
// on the bar draws nothing, except 0, which always draws the empty bar.
void ShowProgress(std::uint16_t done, std::uint16_t total) {
  int percentage;
  if (total == 0) {
    percentage = done > 0 ? 100 : 0;
  } else {
    double ratio = 100.0 * done / total + 0.5;
    percentage = ratio > 100.0 ? 100 : static_cast<int>(ratio);
  }
  if (percentage == window.lastDrawnPercentage && percentage != 0) return;
  window.lastDrawnPercentage = percentage;

  GotoXY(kProgressColumn, kProgressRow);
  TextBackground(kBlue);
  TextColor(kYellow);
  WriteRun(kFullBlock, percentage / 2);
  if (percentage % 2 == 1) WriteChar(kHalfBlock);
  for (int w = percentage; w < 99; w += 2) WriteChar(' ');
  GotoXY(kScreenColumns, kStatusRow);
  PresentScreen();
}

void ResetProgress() { window.lastDrawnPercentage = 0; }

MessageWindowState SaveMessageWindow() { return window; }

void RestoreMessageWindow(const MessageWindowState& state) { window = state; }

}  // namespace zr
