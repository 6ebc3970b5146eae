// zoomreel-render: one entry of a PAR file to a PNG picture. The program's
// main only hands its arguments here, so that tests and the whole-file mode
// drive the same code.
#ifndef ZOOMREEL_RENDERTOOL_RENDER_TOOL_H
#define ZOOMREEL_RENDERTOOL_RENDER_TOOL_H

#include <ostream>
#include <string>
#include <vector>

#include "rendertool/exit_codes.h"

namespace zr::rendertool {

// Runs the program with the arguments after its name. Reports go to out
// (what was written) and err (one line per problem, each starting with the
// program's name). Returns the exit code; on any failure no picture file
// and no temporary file is left.
int RunRenderTool(const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);

// Makes SIGINT and SIGTERM remove the temporary picture files before the
// process ends by the signal.
void InstallStopHandlers();

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_RENDER_TOOL_H
