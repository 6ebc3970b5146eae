// The frame renderer; see render.h.
#include "render/render.h"

namespace zr::render {

bool BuildView(const ParEntry& entry, const ViewSource& /*source*/, View& /*view*/,
               BuildReport* /*report*/, std::string& error) {
  error = std::string(entry.name.View()) + ": building a view is not available yet";
  return false;
}

bool RenderPicture(const View& view, const RenderOptions& /*options*/, Picture& picture,
                   RenderStats* /*stats*/, std::string& error) {
  picture = Picture{};
  error = view.name + ": rendering is not available yet";
  return false;
}

}  // namespace zr::render
