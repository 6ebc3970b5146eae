// Status line, the framed message window and the progress bar.
#ifndef ZOOMREEL_SCREEN_MESSAGE_WINDOW_H
#define ZOOMREEL_SCREEN_MESSAGE_WINDOW_H

#include <cstdint>
#include <string_view>

#include "textio/text.h"

namespace zr {

// The key's text in row 24 from column 1, black on green; the attribute
// stays as it was, the cursor after the text.
void ShowStatus(std::string_view key);

// A failure the status line keeps until the user's next key: the key's text
// is shown now and stays through the next ShowStatus call, the hint that
// the screen puts there just before it waits for a key.
void ShowStatusUntilKey(std::string_view key);

// Single-line box, brown on light grey (which stays current).
void DrawFrame(int x1, int y1, int x2, int y2);
// Frames the rectangle and makes its inside the message window; paging off.
void OpenMessageWindow(int x1, int y1, int x2, int y2);

// One character into the window: kLineEnd starts a new line; the window
// wraps and scrolls, and with paging on pauses with "PRESS_KEY_ESC".
void WindowWriteChar(char c);
// Black on light grey, then every character of the text.
void WriteText(std::string_view text);
template <std::size_t N>
void WriteText(const Text<N>& text) {
  WriteText(text.View());
}
void WriteTextKey(std::string_view key);
// The number right-aligned in 5 columns.
void WriteNumber(std::uint16_t n);
void SetPaging(bool on);

// What the window and the progress bar carry from one report to the next:
// the text area, the writer's place, the paging state and the last drawn
// percentage. Saved and put back, with the grid, around reports that are
// written where nobody sees them.
struct MessageWindowState {
  int left = 1;
  int top = 16;
  int right = 78;
  int bottom = 22;
  int column = 1;
  int row = 16;
  int linesSincePause = 0;
  bool pagingOn = false;
  bool pagingCancelled = false;
  int lastDrawnPercentage = 0;
};
MessageWindowState SaveMessageWindow();
void RestoreMessageWindow(const MessageWindowState& state);

// The 50-cell bar of row 14 at done/total percent (total 0: full).
void ShowProgress(std::uint16_t done, std::uint16_t total);
// Back to the start-up value (last drawn percentage 0).
void ResetProgress();

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_MESSAGE_WINDOW_H
