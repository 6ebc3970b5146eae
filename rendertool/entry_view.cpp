#include "rendertool/entry_view.h"

#include "render/corners.h"

namespace zr::rendertool {

bool BuildEntryView(const ParFileEntry& entry, const ToolRequest& request,
                    const std::string& parFolder, render::View& view,
                    render::BuildReport* report, std::string& error,
                    const std::vector<render::FormulaDefinition>* parFormulas) {
  render::ViewSource source;
  source.parFolder = parFolder;
  source.parFormulas = parFormulas;
  ParEntry parsed;
  if (!ParseParFileEntry(entry, parsed, error)) return false;
  if (!render::BuildView(parsed, source, view, report, error)) {
    return false;
  }
  if (request.width > 0) {
    view.width = request.width;
    view.height = request.height;
    // A larger picture has finer pixel steps: the depth the builder checked
    // at the entry's own size is checked again at the size asked for.
    long double magnification = 0;
    if (render::BeyondDoublePrecision(render::CornersOf(view), view.width,
                                      view.height, magnification)) {
      error = render::TooDeepMessage(view.name, magnification);
      return false;
    }
  }
  return true;
}

std::string IgnoredKeysLine(std::string_view name,
                            const std::vector<std::string>& keys) {
  if (keys.empty()) return "";
  std::string line = std::string(name) + ": ignored keys:";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    line += (i == 0 ? " " : ", ") + keys[i];
  }
  return line;
}

}  // namespace zr::rendertool
