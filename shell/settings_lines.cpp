/*
 * Draws a settings line's value and hint from the settings table, and defines the state shared
 * with the main loop.
 */
#include "shell/settings_lines.h"

#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace zr {

bool quitFlag = false;
char lastKey = 0;

void ShowSettingValue(int line) {
  TextSpan value = LineValue(line);
  std::size_t length = value.Length();
  TextColor(kBlack);
  TextBackground(kLightGrey);
  GotoXY(kValueColumn, kFirstSettingsRow + line);
  const std::size_t n = static_cast<std::size_t>(LineInfo(line).cells);
  for (std::size_t i = 0; i < n; ++i) {
    WriteChar(i < length ? value.data[i] : kFillerChar);
  }
  if (length > static_cast<std::size_t>(kVisibleCells)) {
    TextColor(kRed);
    WriteChar(kMoreRightChar);
    TextColor(kBlack);
  } else {
    // Wipes a marker left by an earlier, longer value.
    WriteChar(' ');
  }
}

void ShowLineHint(int line) {
  ShowStatus(line >= kMenuLine ? kMenuHintKey : LineInfo(line).hintKey);
}

}  // namespace zr
