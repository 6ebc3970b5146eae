/*
 * Works out where the program's own files lie and by which word a shell can start the render tool.
 * The folder of the running executable is the starting point; an empty string means it is unknown,
 * and the functions that take it then leave it out. Candidate paths are built first and looked up
 * on disk in a separate step.
 */
#include "shell/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "textio/shell_word.h"

// Set by the build: the configured data folder, and the same folder
// relative to the configured program folder.
#ifndef ZR_DATA_DIR
#define ZR_DATA_DIR ""
#endif
#ifndef ZR_DATA_DIR_FROM_BIN
#define ZR_DATA_DIR_FROM_BIN ""
#endif

namespace zr {
namespace {

// Adds a slash just where one is missing: "/" gives "/name", "/usr" gives "/usr/name", and an
// empty folder gives the bare name.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool StatRegular(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The regular-file test matters because a folder can also pass X_OK.
bool IsExecutableFile(const std::string& path, struct stat& info) {
  return StatRegular(path, info) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ProgramFolder() {
  std::string buffer(4096, '\0');
  const ssize_t length =
      ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and is treated as a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
    return {};
  buffer.resize(static_cast<std::size_t>(length));
  const std::size_t slash = buffer.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

std::vector<std::string> InstalledDataFolders(std::string_view programFolder) {
  std::vector<std::string> folders;
  const std::string_view fromBin = ZR_DATA_DIR_FROM_BIN;
  // The folder relative to the program goes first, so an installation moved as a whole finds its
  // own data before the configured folder.
  if (!programFolder.empty() && !fromBin.empty()) {
    folders.push_back(JoinPath(programFolder, fromBin));
  }
  const std::string_view configured = ZR_DATA_DIR;
  if (!configured.empty()) folders.emplace_back(configured);
  return folders;
}

std::vector<std::string> LanguageFilePlaces(
    std::string_view programFolder,
    const std::vector<std::string>& dataFolders) {
  std::vector<std::string> places = {kLanguageFileName};
  std::vector<std::string_view> folders = {programFolder};
  folders.insert(folders.end(), dataFolders.begin(), dataFolders.end());
  for (std::string_view folder : folders) {
    if (folder.empty()) continue;
    std::string place = JoinPath(folder, kLanguageFileName);
    // Duplicates are found by spelling alone: two different paths to the same folder both stay in
    // the list.
    if (std::find(places.begin(), places.end(), place) == places.end()) {
      places.push_back(std::move(place));
    }
  }
  return places;
}

std::optional<std::string> FindFirstRegularFile(
    const std::vector<std::string>& places) {
  struct stat info {};
  for (const std::string& place : places) {
    if (StatRegular(place, info)) return place;
  }
  return std::nullopt;
}

// Gives the bare tool name when there is no executable tool beside the program or when PATH leads
// to that same file, and otherwise its full path as a shell word.
std::string RenderToolWord(std::string_view programFolder,
                           std::string_view pathVariable) {
  struct stat beside {};
  const std::string besidePath = JoinPath(programFolder, kRenderToolName);
  if (programFolder.empty() || !IsExecutableFile(besidePath, beside)) {
    return kRenderToolName;
  }
  // The shell runs the first match of PATH; an empty entry means the
  // current folder.
  std::size_t start = 0;
  // The <= lets a trailing colon count as an empty entry: "a:" yields "a", then "" at position 2.
  // An empty PATH yields one empty entry.
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string_view::npos) end = pathVariable.size();
    std::string_view folder = pathVariable.substr(start, end - start);
    struct stat found {};
    if (IsExecutableFile(
            JoinPath(folder.empty() ? "." : folder, kRenderToolName), found)) {
      // Device and inode together identify the file, even when PATH reaches it through a link.
      if (found.st_dev == beside.st_dev && found.st_ino == beside.st_ino) {
        return kRenderToolName;
      }
      // Another file of that name comes first in PATH and the bare name would start it, so the
      // full path is needed.
      break;
    }
    start = end + 1;
  }
  return ShellWord(besidePath);
}

}  // namespace zr
