// Editing the settings lines in place.
//
// Every editor returns move-up: TRUE sends the focus one line up, FALSE one
// line down. Alt-X in any editor sets quitFlag.
#ifndef ZOOMREEL_SHELL_SETTINGS_EDITOR_H
#define ZOOMREEL_SHELL_SETTINGS_EDITOR_H

#include <optional>
#include <string>

#include "shell/settings_lines.h"

namespace zr {

// Runs the line's editor from column 36 of its row, then what its row says
// follows when the line is left (re-reading the source PAR file, checking
// a number).
bool EditSettingLine(int line);

// F1: help text or directory listing for the line being edited; on a file
// line a chooser of the folder's files, giving the name the user took
// (with the folder as the line names it), or none (Esc, nothing to choose,
// another kind of line).
std::optional<std::string> FieldHelp(int line);

}  // namespace zr

#endif  // ZOOMREEL_SHELL_SETTINGS_EDITOR_H
