#include "screen/terminal_image.h"

#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <spng.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zr {
namespace {

// A picture whose red and green tell each pixel's place, so that a pixel
// out of place or a row shifted shows, and whose blue takes `levels`
// values scattered like noise (which PNG cannot compress away).
std::vector<Rgb> Pattern(int width, int height, int levels) {
  std::vector<Rgb> pixels;
  unsigned noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int level = static_cast<int>(noise >> 16) % levels;
      pixels.push_back(Rgb{static_cast<unsigned char>(x * 255 / (width - 1)),
                           static_cast<unsigned char>(y * 255 / (height - 1)),
                           static_cast<unsigned char>(level * 255 / (levels - 1))});
    }
  }
  return pixels;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string FromBase64(std::string_view text) {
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

KittyTransfer ReadKitty(std::string_view bytes) {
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
std::vector<Rgb> DecodePng(const std::string& png, int& width, int& height) {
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
std::vector<Rgb> DecodeSixel(const std::string& sixel, int& width,
                             int& height) {
  std::string copy = sixel;
  unsigned char* indices = nullptr;
  unsigned char* palette = nullptr;
  int colours = 0;
  std::vector<Rgb> pixels;
  if (SIXEL_SUCCEEDED(sixel_decode_raw(
          reinterpret_cast<unsigned char*>(copy.data()),
          static_cast<int>(copy.size()), &indices, &width, &height, &palette,
          &colours, nullptr))) {
    for (int i = 0; i < width * height; ++i) {
      const unsigned char* c = palette + 3 * indices[i];
      pixels.push_back(Rgb{c[0], c[1], c[2]});
    }
  }
  std::free(indices);
  std::free(palette);
  return pixels;
}

int Difference(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g),
                   std::abs(a.b - b.b)});
}

TEST(ImageRepliesTest, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    bool answered, kitty, sixel;
    int cellWidth, cellHeight;
    std::string other;
  };
  const Case cases[] = {
      {"kitty OK, then DA1", "\033_Gi=31;OK\033\\\033[?62;22c", true, true,
       false, 0, 0, ""},
      {"kitty error", "\033_Gi=31;EINVAL:Zero width/height not allowed\033\\\033[?62;c",
       true, false, false, 0, 0, ""},
      {"DA1 with 4 (xterm -ti vt340)", "\033[?63;1;2;4;6;9;15;16;22;28;29c", true,
       false, true, 0, 0, ""},
      {"DA1 of only 4", "\033[?4c", true, false, true, 0, 0, ""},
      {"DA1 without 4 (tmux)", "\033[?1;2c", true, false, false, 0, 0, ""},
      {"14 and 24 are not 4", "\033[?14;24;44c", true, false, false, 0, 0, ""},
      {"cell size and sixel", "\033[6;20;10t\033[?62;4c", true, false, true, 10,
       20, ""},
      {"kitty, cell size and sixel", "\033_Gi=31;OK\033\\\033[6;16;8t\033[?62;4;22c",
       true, true, true, 8, 16, ""},
      {"no reply at all", "", false, false, false, 0, 0, ""},
      {"kitty reply cut off: still waiting", "\033_Gi=31;O", false, false, false,
       0, 0, "\033_Gi=31;O"},
      {"DA1 cut off", "\033[?62;4", false, false, false, 0, 0, "\033[?62;4"},
      {"keys typed before the reply", "ab\033[A\033[?1;2c", true, false, false, 0,
       0, "ab\033[A"},
      {"garbage", "\x01zz\033[?x\033]junk", false, false, false, 0, 0,
       "\x01zz\033[?x\033]junk"},
      {"other window report", "\033[8;25;80t\033[?1c", true, false, false, 0, 0,
       "\033[8;25;80t"},
  };
  for (const Case& c : cases) {
    const ImageSupport s = ParseImageReplies(c.bytes);
    EXPECT_EQ(s.answered, c.answered) << c.name;
    EXPECT_EQ(s.kitty, c.kitty) << c.name;
    EXPECT_EQ(s.sixel, c.sixel) << c.name;
    EXPECT_EQ(s.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(s.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(s.other, c.other) << c.name;
  }
}

TEST(ImageRepliesTest, QueryEndsWithDeviceAttributes) {
  // The wait for answers ends at the device attributes, so they are asked
  // last.
  const std::string_view query = ImageQuery();
  EXPECT_EQ(query.substr(query.size() - 3), "\033[c");
  EXPECT_NE(query.find("a=q"), std::string_view::npos);
}

TEST(KittyImageTest, PayloadDecodesToThePicture) {
  // Large enough for several chunks.
  const int width = 97;
  const int height = 61;
  const std::vector<Rgb> pixels = Pattern(width, height, 251);
  const std::string bytes = EncodeKittyImage(7, width, height, pixels, 80, 24);
  const KittyTransfer transfer = ReadKitty(bytes);
  EXPECT_GT(transfer.chunks, 1);
  EXPECT_TRUE(transfer.ended);
  for (const char* key : {"a=T", "f=100", "i=7", "c=80", "r=24", "q=2", "C=1"}) {
    EXPECT_NE(("," + transfer.keys + ",").find(std::string(",") + key + ","),
              std::string::npos)
        << key << " in " << transfer.keys;
  }
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::vector<Rgb> decoded =
      DecodePng(FromBase64(transfer.payload), decodedWidth, decodedHeight);
  EXPECT_EQ(decodedWidth, width);
  EXPECT_EQ(decodedHeight, height);
  EXPECT_TRUE(decoded == pixels);
}

TEST(KittyImageTest, RefusesPixelsOfAnotherSize) {
  const std::vector<Rgb> pixels = Pattern(4, 4, 7);
  EXPECT_EQ(EncodeKittyImage(1, 4, 5, pixels, 1, 1), "");
  EXPECT_EQ(EncodeKittyImage(1, 0, 0, {}, 1, 1), "");
}

TEST(KittyImageTest, DeleteNamesTheImage) {
  EXPECT_EQ(KittyDeleteImage(3), "\033_Ga=d,d=I,q=2,i=3\033\\");
}

TEST(SixelImageTest, FewColoursComeBackToThePercent) {
  // A picture as the renderer makes them: at most 256 colours. Sixel gives
  // colours in percent, so each channel may move by up to 255/200.
  const int width = 83;
  const int height = 47;  // not a multiple of the six rows of a band
  const std::vector<Rgb> pixels = Pattern(width, height, 5);
  // 4 x 4 x 5 colours.
  std::vector<Rgb> few;
  for (const Rgb& p : pixels) {
    few.push_back(Rgb{static_cast<unsigned char>(p.r / 64 * 85),
                      static_cast<unsigned char>(p.g / 64 * 85), p.b});
  }
  const std::string bytes = EncodeSixelImage(width, height, few);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(0, 2), "\033P");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\033\\");
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::vector<Rgb> decoded = DecodeSixel(bytes, decodedWidth, decodedHeight);
  ASSERT_EQ(decodedWidth, width);
  ASSERT_EQ(decodedHeight, height);
  int worst = 0;
  for (std::size_t i = 0; i < few.size(); ++i) {
    worst = std::max(worst, Difference(decoded[i], few[i]));
  }
  EXPECT_LE(worst, 2);
}

TEST(SixelImageTest, ManyColoursAreBroughtDown) {
  // More than 256 colours: quantised, so near, not equal.
  const int width = 64;
  const int height = 64;
  const std::vector<Rgb> pixels = Pattern(width, height, 256);
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::vector<Rgb> decoded = DecodeSixel(
      EncodeSixelImage(width, height, pixels), decodedWidth, decodedHeight);
  ASSERT_EQ(decodedWidth, width);
  ASSERT_EQ(decodedHeight, height);
  long long total = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    total += Difference(decoded[i], pixels[i]);
  }
  EXPECT_LT(total / static_cast<long long>(pixels.size()), 40);
}

TEST(SixelImageTest, RefusesPixelsOfAnotherSize) {
  EXPECT_EQ(EncodeSixelImage(3, 3, Pattern(3, 2, 3)), "");
}

TEST(ScaleToSizeTest, NearestPixels) {
  const std::vector<Rgb> pixels = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                   {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  // 3 x 2 to 6 x 1: each source column twice, from the row nearest the
  // middle.
  const std::vector<Rgb> wide = ScaleToSize(3, 2, pixels, 6, 1);
  ASSERT_EQ(wide.size(), 6u);
  const int expected[] = {4, 4, 5, 5, 6, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wide[i].r, expected[i]) << i;
  EXPECT_TRUE(ScaleToSize(3, 2, pixels, 3, 2) == pixels);
  EXPECT_TRUE(ScaleToSize(3, 2, pixels, 0, 2).empty());
  EXPECT_TRUE(ScaleToSize(3, 3, pixels, 3, 3).empty());
}

}  // namespace
}  // namespace zr
