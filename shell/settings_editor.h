// Editing the settings lines in place.
//
// Every editor returns move-up: TRUE sends the focus one line up, FALSE one
// line down. Alt-X in any editor sets quitFlag.
#ifndef ZOOMREEL_SHELL_SETTINGS_EDITOR_H
#define ZOOMREEL_SHELL_SETTINGS_EDITOR_H

#include "shell/settings_lines.h"

namespace zr {

// Runs the line's editor from column 36 of its row, then the line's
// after-actions (re-reading the source PAR file after line 0, converting
// and checking the numbers of lines 8 to 10).
bool EditSettingLine(int line);

// A value shown in its full capacity of cells; the first printable key
// replaces the whole value, Esc restores the value found on entry.
bool EditShortField(TextRef value);
// A long value seen through 40 cells that scroll with the cursor.
bool EditLongField(TextRef value);
// EditShortField until the text is a valid real number, stored in target.
bool EditRealField(TextRef value, double& target);

// F1: help text or directory listing for the line being edited.
void FieldHelp(int line);

}  // namespace zr

#endif  // ZOOMREEL_SHELL_SETTINGS_EDITOR_H
