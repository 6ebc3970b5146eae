// zoomreel-render: renders an entry of a FRACTINT PAR file to a PNG picture.
#include <iostream>
#include <string>
#include <vector>

#include "rendertool/render_tool.h"

int main(int argc, char** argv) {
  zr::rendertool::InstallStopHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zr::rendertool::RunRenderTool(args, std::cout, std::cerr);
}
