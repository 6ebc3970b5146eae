#include "rendertool/kept_pictures.h"

#include "picture/png_file.h"

namespace zr::rendertool {

std::string KeptPictureMismatch(const std::string& path, int width, int height,
                                std::string_view parText) {
  PngSummary summary;
  std::string error;
  if (!ReadPngSummary(path, summary, error)) {
    // The reason without the path it starts with.
    return error.substr(
        error.find(": ") == std::string::npos ? 0 : path.size() + 2);
  }
  if (summary.colorType != 3 || summary.bitDepth != 8)
    return "not an 8-bit indexed PNG";
  if (summary.width != static_cast<std::uint32_t>(width) ||
      summary.height != static_cast<std::uint32_t>(height)) {
    return std::to_string(summary.width) + "x" +
           std::to_string(summary.height) + ", not " + std::to_string(width) +
           "x" + std::to_string(height);
  }
  // The text chunk holds the entry's text without its NUL bytes, and is
  // left out for an empty text.
  std::string expected(parText);
  std::erase(expected, '\0');
  const std::string* carried = nullptr;
  for (const PngTextItem& item : summary.texts) {
    if (item.keyword == "FRACTINT PAR") carried = &item.text;
  }
  if (expected.empty() ? carried != nullptr
                       : carried == nullptr || *carried != expected) {
    return "drawn from another entry's PAR text";
  }
  return "";
}

}  // namespace zr::rendertool
