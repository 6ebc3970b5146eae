#include "rendertool/picture_paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace zr::rendertool {
namespace {

constexpr std::string_view kProgram = "zoomreel-render";

}  // namespace

std::vector<PngTextItem> PictureTexts(std::string_view name,
                                      std::string_view parText,
                                      render::RenderMode mode) {
  std::vector<PngTextItem> texts;
  texts.push_back({"Title", std::string(name)});
  if (!parText.empty()) {
    // A text chunk cannot hold a NUL, and a picture that was drawn is not
    // to be lost over one stray byte of its entry's text: the chunk holds
    // the text without its NUL bytes.
    std::string text(parText);
    std::erase(text, '\0');
    texts.push_back({"FRACTINT PAR", std::move(text)});
  }
  texts.push_back(
      {"Software", std::string(kProgram) + (mode == render::RenderMode::kFast
                                                ? " (fast mode)"
                                                : " (exact mode)")});
  return texts;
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
