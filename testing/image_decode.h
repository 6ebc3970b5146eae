// Reading back what the program sends a terminal as images: the kitty
// graphics protocol's base64 PNG chunks and sixel, decoded with libspng and
// libsixel's own decoder. For tests.
#ifndef ZOOMREEL_TESTING_IMAGE_DECODE_H
#define ZOOMREEL_TESTING_IMAGE_DECODE_H

#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <spng.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace zr {

// One base64 digit's value; -1 for a byte that is none.
inline int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes of base64 text (a failure is reported for stray bytes).
inline std::string FromBase64(std::string_view text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) {
      ADD_FAILURE() << "not base64: " << static_cast<int>(c);
      return {};
    }
    value = value << 6 | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(value >> bits & 0xFF);
    }
  }
  return out;
}

// What a kitty terminal makes of the sequences: the control keys of the
// first chunk, and the payload of all chunks joined.
struct KittyTransfer {
  std::string keys;
  std::string payload;
  int chunks = 0;
  bool ended = false;  // the last chunk says m=0
};

inline KittyTransfer ReadKitty(std::string_view bytes) {
  KittyTransfer transfer;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.substr(at, 3) != "\033_G") {
      ADD_FAILURE() << "no kitty sequence at " << at;
      break;
    }
    const std::size_t end = bytes.find("\033\\", at);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "unterminated sequence";
      break;
    }
    const std::string_view body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    const std::string_view keys = body.substr(0, semicolon);
    if (transfer.chunks == 0) transfer.keys = std::string(keys);
    transfer.ended = keys.find("m=0") != std::string_view::npos;
    EXPECT_LE(body.size() - semicolon - 1, 4096u) << "chunk too long";
    transfer.payload += body.substr(semicolon + 1);
    ++transfer.chunks;
    at = end + 2;
  }
  return transfer;
}

// Decodes a PNG file to RGB pixels with libspng.
inline std::vector<Rgb> DecodePng(const std::string& png, int& width,
                                  int& height) {
  spng_ctx* ctx = spng_ctx_new(0);
  std::vector<Rgb> pixels;
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr;
  std::size_t size = 0;
  if (spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) == 0) {
    pixels.resize(size / 3);
    if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGB8, 0) != 0) {
      pixels.clear();
    }
    width = static_cast<int>(ihdr.width);
    height = static_cast<int>(ihdr.height);
  }
  spng_ctx_free(ctx);
  return pixels;
}

// Decodes a sixel sequence with libsixel's own decoder.
inline std::vector<Rgb> DecodeSixel(const std::string& sixel, int& width,
                                    int& height) {
  std::string copy = sixel;
  unsigned char* indices = nullptr;
  unsigned char* palette = nullptr;
  int colours = 0;
  std::vector<Rgb> pixels;
  if (SIXEL_SUCCEEDED(
          sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()),
                           static_cast<int>(copy.size()), &indices, &width,
                           &height, &palette, &colours, nullptr))) {
    for (int i = 0; i < width * height; ++i) {
      const unsigned char* c = palette + 3 * indices[i];
      pixels.push_back(Rgb{c[0], c[1], c[2]});
    }
  }
  std::free(indices);
  std::free(palette);
  return pixels;
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_IMAGE_DECODE_H
