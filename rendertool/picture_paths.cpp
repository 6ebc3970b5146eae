#include "rendertool/picture_paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace zr::rendertool {
namespace {

constexpr std::string_view kProgram = "zoomreel-render";

}  // namespace

IndexedPicture PictureFileOf(const render::Picture& picture,
                             std::string_view name, std::string_view parText,
                             render::RenderMode mode) {
  IndexedPicture file;
  file.width = static_cast<std::uint32_t>(picture.width);
  file.height = static_cast<std::uint32_t>(picture.height);
  file.indices = picture.indices;
  for (int i = 0; i < kPaletteEntries; ++i) {
    for (int c = 0; c < 3; ++c) {
      file.palette.components[3 * i + c] = picture.palette[i][c];
    }
  }
  file.palette.colorCount = kPaletteEntries;
  file.texts.push_back({"Title", std::string(name)});
  if (!parText.empty()) {
    // A text chunk cannot hold a NUL, and a picture that was drawn is not
    // to be lost over one stray byte of its entry's text: the chunk holds
    // the text without its NUL bytes.
    std::string text(parText);
    std::erase(text, '\0');
    file.texts.push_back({"FRACTINT PAR", std::move(text)});
  }
  file.texts.push_back(
      {"Software", std::string(kProgram) +
                       (mode == render::RenderMode::kFast ? " (fast mode)"
                                                          : " (exact mode)")});
  return file;
}

std::string PicturePath(std::string_view output, std::string_view name) {
  std::string file(name);
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  file += ".png";
  if (output.empty()) return file;
  std::error_code ignored;
  if (std::filesystem::is_directory(std::string(output), ignored)) {
    return (std::filesystem::path(std::string(output)) / file).string();
  }
  return std::string(output);
}

}  // namespace zr::rendertool
