// zoomreel-render: one entry of a PAR file to a PNG picture. The program's
// main only hands its arguments here, so that tests and the whole-file mode
// drive the same code.
#ifndef ZOOMREEL_RENDERTOOL_RENDER_TOOL_H
#define ZOOMREEL_RENDERTOOL_RENDER_TOOL_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "picture/png_file.h"
#include "render/render.h"
#include "rendertool/options.h"
#include "rendertool/par_file.h"

namespace zr::rendertool {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;  // the picture could not be written
inline constexpr int kExitBadInput = 2;

// Runs the program with the arguments after its name. Reports go to out
// (what was written) and err (one line per problem, each starting with the
// program's name). Returns the exit code; on any failure no picture file
// and no temporary file is left.
int RunRenderTool(const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);

// The view of one entry at the size the request asks for (the entry's own
// size when it asks for none). parFolder is where a colour map named by the
// entry is looked for first. FALSE with the renderer's one-line message.
bool BuildEntryView(const ParFileEntry& entry, const ToolRequest& request,
                    const std::string& parFolder, render::View& view,
                    render::BuildReport* report, std::string& error);

// The text chunks of a rendered picture's file: the entry's name
// ("Title"), the PAR text ("FRACTINT PAR", left out when empty, NUL bytes
// dropped) and the program and mode ("Software").
std::vector<PngTextItem> PictureTexts(std::string_view name,
                                      std::string_view parText,
                                      render::RenderMode mode);

// Where the picture of entry `name` goes: output as given, NAME.png inside
// it when it names a folder, NAME.png in the current folder when it is
// empty. A "/" in the name becomes "_".
std::string PicturePath(std::string_view output, std::string_view name);

// One line for the ignored keys of a view ("NAME: ignored keys: a, b"), or
// empty when there are none.
std::string IgnoredKeysLine(std::string_view name,
                            const std::vector<std::string>& keys);

// Makes SIGINT and SIGTERM remove the temporary picture files before the
// process ends by the signal.
void InstallStopHandlers();

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_RENDER_TOOL_H
