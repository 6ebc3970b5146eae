#include "screen/directory_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "screen/message_window.h"
#include "textio/text.h"

namespace zr {
namespace {

constexpr std::size_t kEntryColumns = 13;

char Fold(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// DOS wildcards without regard to case: "*" any run of characters, "?" any
// one character. Classic backtracking over the last "*".
bool GlobMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As under DOS, "NAME.*" also finds a name that has no extension at all, so
// "*.*" lists every file.
bool PatternMatches(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  bool anyExtension =
      pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
  return anyExtension && name.find('.') == std::string_view::npos &&
         GlobMatch(pattern.substr(0, pattern.size() - 2), name);
}

bool NameBefore(const std::string& a, const std::string& b) {
  bool folded = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return Fold(x) < Fold(y); });
  if (folded) return true;
  bool foldedAfter = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(),
      [](char x, char y) { return Fold(x) < Fold(y); });
  // Names equal but for case keep a fixed order.
  return !foldedAfter && a < b;
}

// The ordinary files of the directory that match the pattern, sorted by name
// without regard to case. Dot files count as hidden. FALSE when the directory
// cannot be opened (missing, not a directory, no permission).
bool MatchingFiles(const std::string& directory, std::string_view pattern,
                   std::vector<std::string>& names) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!PatternMatches(pattern, name)) continue;
    std::string path = directory + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), NameBefore);
  return true;
}

}  // namespace

// The directory is opened by its path, so the current directory is never
// changed and nothing needs putting back. This file system has no drive
// letters: a drive prefix names no drive that exists.
FolderListing ReadFolderListing(std::string_view dirText,
                                std::string_view pattern) {
  std::string_view text = dirText;
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t first = text.find_first_not_of(' ');
  text =
      first == std::string_view::npos ? std::string_view() : text.substr(first);

  FolderListing listing;
  if (text.size() >= 2 && text[1] == ':') {
    listing.failureKey = "DRIVE_NOT_FOUND";
    return listing;
  }
  listing.directory = text.empty() ? std::string(".") : std::string(text);
  if (!MatchingFiles(listing.directory, pattern, listing.names)) {
    listing.failureKey = "DIR_NOT_FOUND";
  }
  return listing;
}

void ListDirectory(std::string_view dirText, std::string_view pattern) {
  const FolderListing listing = ReadFolderListing(dirText, pattern);
  if (listing.failureKey) {
    WriteTextKey(listing.failureKey);
  } else {
    WriteTextKey("DIRECTORY");
    WriteText(listing.directory);
    WindowWriteChar(kLineEnd);
    for (const std::string& name : listing.names) ListEntry(name);
  }
  WindowWriteChar(kLineEnd);
}

void ListEntry(std::string_view name) {
  WriteText(name);
  std::size_t used = name.size();
  do {
    WindowWriteChar(' ');
    ++used;
  } while (used % kEntryColumns != 0);
}

}  // namespace zr
