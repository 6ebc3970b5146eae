// Reader of FRACTINT parameter (PAR) files, one entry at a time.
//
// An entry is a name followed by a block in braces of key=value items and
// comments. The eight keys the program understands fill their fields of
// ParEntry, every other key is kept verbatim in otherKeys, and a comment
// starting with #ZR carries the key-frame items of this program. The parser
// does not recover: every syntax error, and every value beyond the room its
// field has, is an orderly stop (Halt).
#ifndef ZOOMREEL_PAR_PAR_PARSER_H
#define ZOOMREEL_PAR_PAR_PARSER_H

#include <string_view>

#include "par/records.h"

namespace zr {

// Opens the named file and moves to its first character that is neither
// blank nor control. Halts when the file cannot be opened. A file still open
// from an earlier call is closed first.
void OpenParFile(std::string_view name);

// The same for the bytes of a PAR text held in memory, read by the rules of
// a file (a frame's entry made in memory reads as the saved file does).
void OpenParBytes(std::string_view bytes);

// FALSE, with `entry` untouched, when no file is open. Otherwise resets
// `entry` to the defaults, reads the next entry into it and returns TRUE;
// when nothing but blanks and line ends follows the entry, the file is
// closed so that the next call returns FALSE. A file that holds no entry at
// all (empty or only blanks) is closed and gives FALSE at once.
bool ReadParEntry(ParEntry& entry);

// Back to the start-up state: closes an open file, nothing open.
void ResetParser();

}  // namespace zr

#endif  // ZOOMREEL_PAR_PAR_PARSER_H
