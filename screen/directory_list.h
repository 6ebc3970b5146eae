// Listing the files of a directory into the message window (F1 on the
// file-name lines).
#ifndef ZOOMREEL_SCREEN_DIRECTORY_LIST_H
#define ZOOMREEL_SCREEN_DIRECTORY_LIST_H

#include <string_view>

namespace zr {

// Lists the ordinary files of the directory named by dirText that match the
// DOS pattern ("*.PAR", "*.*"), case-insensitively, sorted by name. A drive
// prefix ("C:") gives "DRIVE_NOT_FOUND"; a missing directory
// "DIR_NOT_FOUND". The current directory is the same afterwards.
void ListDirectory(std::string_view dirText, std::string_view pattern);
// The name padded with blanks to 13 columns.
void ListEntry(std::string_view name);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_DIRECTORY_LIST_H
