// Listing the files of a directory into the message window (F1 on the
// file-name lines).
#ifndef ZOOMREEL_SCREEN_DIRECTORY_LIST_H
#define ZOOMREEL_SCREEN_DIRECTORY_LIST_H

#include <string>
#include <string_view>
#include <vector>

namespace zr {

// What a folder holds for a listing: the folder as it was opened and the
// names of its ordinary files that match the DOS pattern, sorted by name
// without regard to case; or the language key of why there is none
// ("DRIVE_NOT_FOUND" for a drive prefix, "DIR_NOT_FOUND").
struct FolderListing {
  std::string directory;
  std::vector<std::string> names;
  const char* failureKey = nullptr;
};
FolderListing ReadFolderListing(std::string_view dirText,
                                std::string_view pattern);

// Lists the ordinary files of the directory named by dirText that match the
// DOS pattern ("*.PAR", "*.*"), case-insensitively, sorted by name. A drive
// prefix ("C:") gives "DRIVE_NOT_FOUND"; a missing directory
// "DIR_NOT_FOUND". The current directory is the same afterwards.
void ListDirectory(std::string_view dirText, std::string_view pattern);
// The name and blanks up to the next multiple of 13 columns, at least one
// blank after it, so that long names never run together.
void ListEntry(std::string_view name);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_DIRECTORY_LIST_H
