// The twelve settings lines on the main screen: where they stand, how their
// values and hints are shown. What each line is comes from the settings
// table.
#ifndef ZOOMREEL_SHELL_SETTINGS_LINES_H
#define ZOOMREEL_SHELL_SETTINGS_LINES_H

#include "settings/settings_table.h"

namespace zr {

inline constexpr int kMenuLine = 12;
inline constexpr int kFirstSettingsRow = 2;
inline constexpr int kPromptColumn = 2;
inline constexpr int kValueColumn = 36;
inline constexpr int kVisibleCells = 40;
inline constexpr char kFillerChar = static_cast<char>(0xF9);
inline constexpr char kMoreRightChar = 0x10;
inline constexpr char kMoreLeftChar = 0x11;

// Line 0..11 (the rows of the settings table); the menu line's hint is
// kMenuHintKey.
inline const SettingRow& LineInfo(int line) { return SettingLine(line); }
inline constexpr const char* kMenuHintKey = "COMM_12";

// The setting behind a line (a field of Settings).
inline TextSpan LineValue(int line) { return SettingText(line); }

// Redraws the value cells of a line, black on light grey, filler dots after
// the value and a red marker when the value is longer than 40 characters.
void ShowSettingValue(int line);

// The line's hint (0..12) in the status line.
void ShowLineHint(int line);

// Shared by the editors and the main loop.
extern bool quitFlag;
extern char lastKey;

}  // namespace zr

#endif  // ZOOMREEL_SHELL_SETTINGS_LINES_H
