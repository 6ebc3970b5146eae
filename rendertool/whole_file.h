// The whole animation file to pictures, and on to a video, a contact sheet,
// or the scripts that spread the rendering over many processes.
#ifndef ZOOMREEL_RENDERTOOL_WHOLE_FILE_H
#define ZOOMREEL_RENDERTOOL_WHOLE_FILE_H

#include <ostream>
#include <string>
#include <vector>

#include "rendertool/options.h"
#include "rendertool/par_file.h"

namespace zr::rendertool {

// Exit codes of a stopped run: 128 + the signal, as shells report it.
inline constexpr int kExitStoppedBase = 128;

// Runs a request for which request.WholeFile() holds, with the file's
// entries as read. Pictures go to request.output/NAME.png; what was made is
// reported on out, progress and problems on err. Returns the exit code:
// 0 when everything asked for was made; 1 when a file could not be written
// (its name and the system's reason on err, nothing partial left); 2 on
// bad input, found before any picture is rendered; 128 + signal when
// SIGINT or SIGTERM stopped it (every picture left is complete).
// parFormulas (may be null) are the frm: entries of the file.
int RunWholeFile(
    const ToolRequest& request, const std::vector<ParFileEntry>& entries,
    std::ostream& out, std::ostream& err,
    const std::vector<render::FormulaDefinition>* parFormulas = nullptr);

// The absolute path of the running program, for the command lines it
// writes; "zoomreel-render" when the system does not say.
std::string ProgramPath();

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_WHOLE_FILE_H
