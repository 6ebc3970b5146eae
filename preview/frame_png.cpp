#include "preview/frame_png.h"

#include <filesystem>
#include <vector>

#include "picture/png_file.h"
#include "preview/frame_view.h"

namespace zr {

bool RenderFramePng(const FrameNode* head, std::size_t index,
                    const EntrySettings& entries, std::string_view name,
                    std::string_view folder, std::string& path, int& width,
                    int& height, std::string& error) {
  render::ViewSource source;
  source.parFolder = std::string(folder);
  deep::EntryView view;
  std::string entryText;
  if (!BuildFrameView(head, index, entries, source, 0, 0, view, &entryText,
                      nullptr, error)) {
    return false;
  }
  render::RenderOptions options;
  options.mode = render::RenderMode::kExact;
  IndexedPicture picture;
  if (!deep::RenderEntryView(view, options, picture, error)) {
    return false;
  }
  std::string file(name);
  file += ".png";
  const std::filesystem::path target =
      folder.empty() ? std::filesystem::path(file)
                     : std::filesystem::path(std::string(folder)) / file;
  // The same text items as a picture of the render tool, so that the file
  // says which entry it shows.
  const std::vector<PngTextItem> texts = {
      {"Title", std::string(name)},
      {"FRACTINT PAR", entryText},
      {"Software", "zoomreel preview (exact mode)"},
  };
  if (!WritePngFile(target.string(), picture, texts, error)) return false;
  path = target.string();
  width = picture.width;
  height = picture.height;
  return true;
}

}  // namespace zr
