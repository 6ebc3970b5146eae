// Where the files an entry names are looked for: a colour map of
// colors=@NAME now, formula, ifs and lsystem files as the renderer learns
// their types.
//
// The folders are searched in order: the PAR file's folder, the current
// folder, the folders given on the command line, then those of the
// ZOOMREEL_PATH environment variable. In each the file is looked for
// itself and in FRACTINT's own subfolder for its kind (maps/, formulas/,
// ifs/, lsystem/), so that FRACTINT's distribution folder can be named as
// it is.
#ifndef ZOOMREEL_TEXTIO_SEARCH_PATH_H
#define ZOOMREEL_TEXTIO_SEARCH_PATH_H

#include <string>
#include <string_view>
#include <vector>

namespace zr {

// The kinds of files an entry names, each with FRACTINT's subfolder.
enum class NamedFileKind { kMap, kFormula, kIfs, kLsystem };

// The subfolder FRACTINT keeps files of this kind in ("maps", ...).
std::string_view KindFolder(NamedFileKind kind);

// The folders of a colon-separated list such as ZOOMREEL_PATH, in order,
// empty items left out.
std::vector<std::string> SplitSearchPath(std::string_view list);

// The folders of the ZOOMREEL_PATH environment variable (none when it is
// not set).
std::vector<std::string> EnvironmentSearchFolders();

// The folders to search, in order: parFolder (left out when empty), the
// current folder ("."), then each of more. A folder named twice is kept
// the first time only.
std::vector<std::string> SearchFolders(const std::string& parFolder,
                                       const std::vector<std::string>& more);

// Looks for the file name of this kind: an absolute name only as itself,
// any other name in each folder and then in that folder's subfolder for
// the kind, and a map name without an extension with ".map" added, as
// FRACTINT adds it. TRUE with the first regular file found in path.
bool FindNamedFile(std::string_view name, NamedFileKind kind,
                   const std::vector<std::string>& folders, std::string& path);

// The places FindNamedFile looks in for a relative name of this kind, in
// its order: each folder, then its subfolder for the kind ("." and
// "./maps").
std::vector<std::string> SearchPlaces(NamedFileKind kind,
                                      const std::vector<std::string>& folders);

// The places FindNamedFile looked in, for a message: each folder and its
// subfolder, separated by commas, the current folder as currentFolder
// ("the current folder, ./maps, /usr/share/fractint, /usr/share/fractint/maps").
std::string SearchedPlaces(std::string_view name, NamedFileKind kind,
                           const std::vector<std::string>& folders,
                           std::string_view currentFolder);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_SEARCH_PATH_H
