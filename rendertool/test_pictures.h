// Small indexed pictures for the tests of the video and the contact sheet:
// frame k is filled with colour index k, whose palette colour is told
// apart from every other frame's.
#ifndef ZOOMREEL_RENDERTOOL_TEST_PICTURES_H
#define ZOOMREEL_RENDERTOOL_TEST_PICTURES_H

#include <array>
#include <cstdint>
#include <string>

#include "picture/png_file.h"

namespace zr::rendertool {

// The 8-bit colour frame k shows.
inline std::array<std::uint8_t, 3> TestFrameColour(int k) {
  const unsigned char six[3] = {static_cast<unsigned char>((k * 7) % 64),
                                static_cast<unsigned char>((63 - k * 5 % 64)),
                                static_cast<unsigned char>((k * 13 + 20) % 64)};
  return {WidenComponent(six[0]), WidenComponent(six[1]),
          WidenComponent(six[2])};
}

// Writes frame k, width x height, to path; FALSE when it could not.
inline bool WriteTestFrame(const std::string& path, int k, int width,
                           int height) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.indices.assign(static_cast<std::size_t>(width) * height,
                         static_cast<std::uint8_t>(k));
  for (int i = 0; i < kPaletteEntries; ++i) {
    picture.palette.components[3 * i] =
        static_cast<unsigned char>((i * 7) % 64);
    picture.palette.components[3 * i + 1] =
        static_cast<unsigned char>(63 - i * 5 % 64);
    picture.palette.components[3 * i + 2] =
        static_cast<unsigned char>((i * 13 + 20) % 64);
  }
  picture.palette.colorCount = kPaletteEntries;
  std::string error;
  return WritePngFile(path, picture, {}, error);
}

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_TEST_PICTURES_H
