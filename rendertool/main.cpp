// zoomreel-render: renders an entry of a FRACTINT PAR file to a PNG picture.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "rendertool/exit_codes.h"
#include "rendertool/render_tool.h"
#include "textio/replace_file.h"

int main(int argc, char** argv) {
  zr::rendertool::InstallStopHandlers();
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zr::rendertool::RunRenderTool(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Wherever memory ran out outside a frame (reading the file, building
    // the views), the run ends with a message and without a temporary.
    zr::RemoveLiveTemporaries();
    std::cerr << "zoomreel-render: out of memory\n";
    return zr::rendertool::kExitWriteFailed;
  }
}
