// Where the program finds the files it ships with, and how it names the
// render tool in the commands it suggests, wherever the user starts it.
#ifndef ZOOMREEL_SHELL_PROGRAM_FILES_H
#define ZOOMREEL_SHELL_PROGRAM_FILES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

inline constexpr const char* kLanguageFileName = "zoomreel.lng";
inline constexpr const char* kRenderToolName = "zoomreel-render";

// The folder holding the running program (no trailing slash), from
// /proc/self/exe; empty when it cannot be told.
std::string ProgramFolder();

// The folders an install puts the language file and the demo in: first the
// one beside the program's own folder (PREFIX/share/zoomreel for a program
// in PREFIX/bin, so an install to any prefix finds its files), then the one
// the build was configured for. Empty programFolder: only the second.
std::vector<std::string> InstalledDataFolders(std::string_view programFolder);

// The places the language file is looked for, in order: the current
// folder, the program's folder, the installed data folders. An empty folder
// is left out, and so is a place already in the list.
std::vector<std::string> LanguageFilePlaces(
    std::string_view programFolder,
    const std::vector<std::string>& dataFolders);

// The first of places that is a regular file; none when no place holds one.
std::optional<std::string> FindFirstRegularFile(
    const std::vector<std::string>& places);

// The word that starts the render tool in a suggested command: its plain
// name when the render tool beside the program is the one a search of
// pathVariable finds (or when there is none beside the program), otherwise
// the tool's full path, quoted for a POSIX shell where needed.
std::string RenderToolWord(std::string_view programFolder,
                           std::string_view pathVariable);

}  // namespace zr

#endif  // ZOOMREEL_SHELL_PROGRAM_FILES_H
