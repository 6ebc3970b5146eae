// A small bitmap font of our own for the labels of the contact sheet:
// 5x7 pixel glyphs on a 6-pixel advance for the printable ASCII characters,
// small letters drawn as capitals. Other characters are drawn as '?'.
#ifndef ZOOMREEL_RENDERTOOL_LABEL_FONT_H
#define ZOOMREEL_RENDERTOOL_LABEL_FONT_H

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zr::rendertool {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Bit 4 of row r is the glyph's leftmost pixel of that row.
const std::array<std::uint8_t, kGlyphHeight>& GlyphOf(char c);

// An RGB picture, 3 bytes per pixel, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Draws text with its top-left corner at (x, y) in the colour given;
// pixels outside the image are left out.
void DrawLabel(RgbImage& image, int x, int y, std::string_view text,
               std::array<std::uint8_t, 3> colour);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_LABEL_FONT_H
