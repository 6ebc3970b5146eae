// A picture of palette indices: what the renderer draws, the preview shows
// and a PNG file holds.
#ifndef ZOOMREEL_PALETTE_INDEXED_PICTURE_H
#define ZOOMREEL_PALETTE_INDEXED_PICTURE_H

#include <cstdint>
#include <vector>

#include "palette/palette.h"

namespace zr {

// width * height colour indices, row by row from the top-left pixel, and
// the 6-bit palette they index (all 256 entries count).
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  Palette palette;
};

}  // namespace zr

#endif  // ZOOMREEL_PALETTE_INDEXED_PICTURE_H
