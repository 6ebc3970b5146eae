/*
 * Finds the file a name stands for by trying it in a list of folders and taking the first regular
 * file. SearchFolders builds the list, and EnvironmentSearchFolders can supply part of it.
 * FindNamedFile walks it, trying each folder and then the subfolder KindFolder gives. SearchPlaces
 * and SearchedPlaces follow the same order without touching the disk, so a change to the order has
 * to be made in all three.
 */
#include "textio/search_path.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zr {
namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path) {
  // A missing file or a folder that cannot be read counts as not found instead of throwing.
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// The names to try: the name itself and, for a map without an extension,
// the name with ".map" (FRACTINT's own default).
std::vector<fs::path> Candidates(std::string_view name, NamedFileKind kind) {
  // The name as given stays first: FindNamedFile tests names[0] for being absolute, and an exact
  // match wins over one with ".map" added.
  std::vector<fs::path> names = {fs::path(std::string(name))};
  if (kind == NamedFileKind::kMap && !names[0].has_extension()) {
    names.push_back(fs::path(std::string(name) + ".map"));
  }
  return names;
}

}  // namespace

std::string_view KindFolder(NamedFileKind kind) {
  switch (kind) {
    case NamedFileKind::kMap: return "maps";
    case NamedFileKind::kFormula: return "formulas";
    case NamedFileKind::kIfs: return "ifs";
    case NamedFileKind::kLsystem: return "lsystem";
  }
  return "";
}

std::vector<std::string> SplitSearchPath(std::string_view list) {
  std::vector<std::string> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view item = list.substr(0, colon);
    if (!item.empty()) folders.emplace_back(item);
    // Must come before the prefix is removed: npos + 1 wraps to 0, nothing would be taken off and
    // the loop would not end.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

std::vector<std::string> EnvironmentSearchFolders() {
  const char* list = std::getenv("ZOOMREEL_PATH");
  // getenv gives null for an unset variable, and a string_view must not be made from null.
  return list == nullptr ? std::vector<std::string>{} : SplitSearchPath(list);
}

std::vector<std::string> SearchFolders(const std::string& parFolder,
                                       const std::vector<std::string>& more) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    // Compares spellings only, so "/q" and "/q/" count as two folders.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  };
  if (!parFolder.empty()) add(parFolder);
  add(".");
  for (const std::string& folder : more) add(folder);
  return folders;
}

bool FindNamedFile(std::string_view name, NamedFileKind kind,
                   const std::vector<std::string>& folders, std::string& path) {
  if (name.empty()) return false;
  const std::vector<fs::path> names = Candidates(name, kind);
  // The folders play no part here, but the added extension does: "/m/chroma" can still find
  // "/m/chroma.map".
  if (names[0].is_absolute()) {
    for (const fs::path& candidate : names) {
      if (IsRegularFile(candidate)) {
        path = candidate.string();
        return true;
      }
    }
    return false;
  }
  const fs::path sub(std::string(KindFolder(kind)));
  for (const std::string& folder : folders) {
    const fs::path places[] = {fs::path(folder), fs::path(folder) / sub};
    for (const fs::path& place : places) {
      // For the map "chroma" the order within one folder is chroma, chroma.map, maps/chroma,
      // maps/chroma.map.
      for (const fs::path& candidate : names) {
        // In the current folder itself the bare name is kept, "c.map" and not "./c.map". The
        // address test singles out the first place, so place must stay a reference into the array.
        const fs::path full = folder == "." && &place == &places[0]
                                  ? candidate
                                  : place / candidate;
        if (IsRegularFile(full)) {
          path = full.string();
          return true;
        }
      }
    }
  }
  return false;
}

std::vector<std::string> SearchPlaces(NamedFileKind kind,
                                      const std::vector<std::string>& folders) {
  std::vector<std::string> places;
  for (const std::string& folder : folders) {
    places.push_back(folder);
    places.push_back(
        (fs::path(folder) / std::string(KindFolder(kind))).string());
  }
  return places;
}

std::string SearchedPlaces(std::string_view name, NamedFileKind kind,
                           const std::vector<std::string>& folders,
                           std::string_view currentFolder) {
  if (fs::path(std::string(name)).is_absolute()) return std::string(name);
  std::string text;
  for (const std::string& folder : folders) {
    if (!text.empty()) text += ", ";
    // Only the folder itself takes the caller's wording; its subfolder still reads "./maps".
    text += folder == "." ? std::string(currentFolder) : folder;
    text += ", " + (fs::path(folder) / std::string(KindFolder(kind))).string();
  }
  return text;
}

}  // namespace zr
