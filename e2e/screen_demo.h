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

}  // namespace zr::e2e

#endif  // ZOOMREEL_E2E_SCREEN_DEMO_H
