/*
 * Checks the reply reader and the image encoders by round trip: a generated picture is encoded,
 * the bytes go through the decoders of testing/image_decode.h, and the result is compared with the
 * source pixels. The PNG carried by kitty must come back exactly, while sixel gets a tolerance
 * because its colours are percentages from a limited palette. Replies are tested as a table of
 * byte strings, and scaling on six numbered pixels. Pictures whose pixel count contradicts their
 * size must give an empty result.
 */
#include "screen/terminal_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/image_decode.h"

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
      // The shift leaves at most 65535 of a 32-bit value, so the cast cannot turn negative and the
      // remainder stays in 0..levels - 1. It also drops the low bits, which repeat quickly in this
      // kind of generator.
      const int level = static_cast<int>(noise >> 16) % levels;
      // Width, height and levels must each be at least 2, or a divisor here is 0. The ends reach 0
      // and 255: 5 levels give the blues 0, 63, 127, 191 and 255.
      pixels.push_back(
          Rgb{static_cast<unsigned char>(x * 255 / (width - 1)),
              static_cast<unsigned char>(y * 255 / (height - 1)),
              static_cast<unsigned char>(level * 255 / (levels - 1))});
    }
  }
  return pixels;
}

// The largest distance in a single channel, not a sum, so a limit on it holds for red, green and
// blue separately.
int Difference(const Rgb& a, const Rgb& b) {
  return std::max(
      {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST(ImageRepliesTest, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    bool answered, kitty, sixel;
    int cellWidth, cellHeight;
    std::string other;
  };
  // A cell size report gives the height before the width: 6;20;10 must come out as width 10 and
  // height 20. Unfinished or foreign sequences must reappear unchanged in other, so that typed
  // keys are not lost.
  const Case cases[] = {
      {"kitty OK, then DA1", "\033_Gi=31;OK\033\\\033[?62;22c", true, true,
       false, 0, 0, ""},
      {"kitty error",
       "\033_Gi=31;EINVAL:Zero width/height not allowed\033\\\033[?62;c", true,
       false, false, 0, 0, ""},
      {"DA1 with 4 (xterm -ti vt340)", "\033[?63;1;2;4;6;9;15;16;22;28;29c",
       true, false, true, 0, 0, ""},
      {"DA1 of only 4", "\033[?4c", true, false, true, 0, 0, ""},
      {"DA1 without 4 (tmux)", "\033[?1;2c", true, false, false, 0, 0, ""},
      {"14 and 24 are not 4", "\033[?14;24;44c", true, false, false, 0, 0, ""},
      {"cell size and sixel", "\033[6;20;10t\033[?62;4c", true, false, true, 10,
       20, ""},
      {"kitty, cell size and sixel",
       "\033_Gi=31;OK\033\\\033[6;16;8t\033[?62;4;22c", true, true, true, 8, 16,
       ""},
      {"no reply at all", "", false, false, false, 0, 0, ""},
      {"kitty reply cut off: still waiting", "\033_Gi=31;O", false, false,
       false, 0, 0, "\033_Gi=31;O"},
      {"DA1 cut off", "\033[?62;4", false, false, false, 0, 0, "\033[?62;4"},
      {"keys typed before the reply", "ab\033[A\033[?1;2c", true, false, false,
       0, 0, "ab\033[A"},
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
  for (const char* key :
       {"a=T", "f=100", "i=7", "c=80", "r=24", "q=2", "C=1"}) {
    // The commas on both sides let the first and last key match too, and keep i=7 from being found
    // inside a longer value such as i=70.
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
  // PNG loses nothing, so no tolerance is needed here.
  EXPECT_TRUE(decoded == pixels);
}

TEST(KittyImageTest, RefusesPixelsOfAnotherSize) {
  const std::vector<Rgb> pixels = Pattern(4, 4, 7);
  EXPECT_EQ(EncodeKittyImage(1, 4, 5, pixels, 1, 1), "");
  // No pixels do match a size of 0 x 0, so comparing the counts is not enough to refuse this one.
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
    // The division gives 0..3, so red and green become 0, 85, 170 or 255. With the 5 blues that
    // makes at most 80 colours, few enough for the palette to hold them all.
    few.push_back(Rgb{static_cast<unsigned char>(p.r / 64 * 85),
                      static_cast<unsigned char>(p.g / 64 * 85), p.b});
  }
  const std::string bytes = EncodeSixelImage(width, height, few);
  // Stops here on an empty result, for which size() - 2 below would wrap around and make substr
  // throw.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(0, 2), "\033P");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\033\\");
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::vector<Rgb> decoded =
      DecodeSixel(bytes, decodedWidth, decodedHeight);
  // Fatal, because the loop below indexes decoded by the positions of few. The 47 rows make seven
  // full bands and one of five rows, whose unused sixth row must not count as height.
  ASSERT_EQ(decodedWidth, width);
  ASSERT_EQ(decodedHeight, height);
  int worst = 0;
  for (std::size_t i = 0; i < few.size(); ++i) {
    worst = std::max(worst, Difference(decoded[i], few[i]));
  }
  // 255/200 is about 1.3, and rounding back to a whole channel value can add a little more, hence
  // 2.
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
  // The limit is on the mean, so single pixels may lie further off as long as the picture as a
  // whole stays near.
  EXPECT_LT(total / static_cast<long long>(pixels.size()), 40);
}

TEST(SixelImageTest, RefusesPixelsOfAnotherSize) {
  // 6 pixels are given where 3 x 3 needs 9.
  EXPECT_EQ(EncodeSixelImage(3, 3, Pattern(3, 2, 3)), "");
}

TEST(ScaleToSizeTest, NearestPixels) {
  const std::vector<Rgb> pixels = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                   {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  // 3 x 2 to 6 x 1: each source column twice, from the row nearest the
  // middle.
  const std::vector<Rgb> wide = ScaleToSize(3, 2, pixels, 6, 1);
  ASSERT_EQ(wide.size(), 6u);
  // The column centres fall at 0.25, 0.75, 1.25 and so on, which gives columns 0, 0, 1, 1, 2, 2.
  // The one row's centre lies on the border between both source rows, and the lower one (4, 5, 6)
  // is expected.
  const int expected[] = {4, 4, 5, 5, 6, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wide[i].r, expected[i]) << i;
  EXPECT_TRUE(ScaleToSize(3, 2, pixels, 3, 2) == pixels);
  EXPECT_TRUE(ScaleToSize(3, 2, pixels, 0, 2).empty());
  EXPECT_TRUE(ScaleToSize(3, 3, pixels, 3, 3).empty());
}

}  // namespace
}  // namespace zr
