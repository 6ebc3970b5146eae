// What the screen demo's picture shows, for the tests that read it back.
#ifndef ZOOMREEL_E2E_SCREEN_DEMO_H
#define ZOOMREEL_E2E_SCREEN_DEMO_H

#include "screen/screen.h"

namespace zr::e2e {

inline constexpr int kDemoPictureRow = 16;
inline constexpr int kDemoPictureRows = 4;

// Pixel (x, y) of the picture, x 0..79, y 0..7: every cell differs from its
// neighbours, and the first columns hold colours below 8 in value, which
// terminals would take for their own palette.
inline Rgb DemoPixel(int x, int y) {
  return Rgb{static_cast<unsigned char>(x * 3),
             static_cast<unsigned char>(y * 36),
             static_cast<unsigned char>(x < 2 ? 0 : 255 - x * 3)};
}

// The image the demo draws with DrawImage over the picture's cells, at the
// pixel size of those cells where the terminal shows images (else
// kDemoImageWidth x kDemoImageHeight): pixel (x, y) of width x height.
// Eight bands of red across, four of green down and a checkerboard of
// 8-pixel squares in blue: 64 colours, so that sixel keeps them all, and
// any shift or flip shows.
inline constexpr int kDemoImageWidth = 160;
inline constexpr int kDemoImageHeight = 32;
inline Rgb DemoImagePixel(int x, int y, int width, int height) {
  return Rgb{static_cast<unsigned char>(x * 8 / width * 32 + 16),
             static_cast<unsigned char>(y * 4 / height * 64 + 32),
             static_cast<unsigned char>((x / 8 + y / 8) % 2 * 200 + 20)};
}

}  // namespace zr::e2e

#endif  // ZOOMREEL_E2E_SCREEN_DEMO_H
