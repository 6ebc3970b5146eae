/*
 * Checks the colour conversions in two ways: tables fix what chosen indices and colours must give,
 * and a sweep through the RGB cube holds the palette matcher against a plain scan of entries
 * 16..255. The scan reads its colours from PaletteColourRgb, so the sweep leans on the table of
 * palette entries. Distances are compared instead of indices, because two entries may be equally
 * near.
 */
#include "screen/colour_match.h"

#include <gtest/gtest.h>

#include <string>

namespace zr {
namespace {

std::string Show(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," +
         std::to_string(c.b);
}

TEST(ColourMatchTest, TextColoursAreThePcPalette) {
  const struct {
    int colour;
    Rgb rgb;
  } cases[] = {
      {kBlack, {0, 0, 0}},
      {kBlue, {0, 0, 0xAA}},
      {kGreen, {0, 0xAA, 0}},
      {kCyan, {0, 0xAA, 0xAA}},
      {kRed, {0xAA, 0, 0}},
      {kBrown, {0xAA, 0x55, 0}},
      {kLightGrey, {0xAA, 0xAA, 0xAA}},
      {kDarkGrey, {0x55, 0x55, 0x55}},
      {kLightBlue, {0x55, 0x55, 0xFF}},
      {kYellow, {0xFF, 0xFF, 0x55}},
      {kWhite, {0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextColourRgb(c.colour), c.rgb) << "colour " << c.colour;
  }
}

TEST(ColourMatchTest, NearestTextColour) {
  // With 8 colours the bright half is out of reach. For 90,90,90 brown is 80*80 + 5*5 + 90*90 =
  // 14525 away, light grey 19200 and black 24300, so a grey input ends up brown.
  const struct {
    Rgb rgb;
    int count;
    int expected;
  } cases[] = {
      {{0, 0, 0}, 16, kBlack},          {{255, 255, 255}, 16, kWhite},
      {{255, 255, 255}, 8, kLightGrey},  // backgrounds have no white
      {{250, 250, 80}, 16, kYellow},    {{250, 250, 80}, 8, kLightGrey},
      {{170, 85, 0}, 16, kBrown},       {{160, 10, 20}, 16, kRed},
      {{0, 0, 200}, 16, kBlue},         {{60, 60, 250}, 16, kLightBlue},
      {{90, 90, 90}, 16, kDarkGrey},    {{50, 50, 50}, 8, kBlack},
      {{90, 90, 90}, 8, kBrown},  // brown is nearer than black
      {{0, 160, 170}, 8, kCyan},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestTextColour(c.rgb, c.count), c.expected)
        << Show(c.rgb) << " of " << c.count;
  }
  // Every text colour is its own nearest.
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(NearestTextColour(TextColourRgb(colour), 16), colour)
        << "colour " << colour;
  }
}

TEST(ColourMatchTest, PaletteEntries) {
  // Cube entries are 16 + 36r + 6g + b with levels 0..5: 67 is 16 + 36 + 12 + 3, levels 1, 2 and
  // 3. Greys are 8 + 10 * (index - 232), so 244 gives 128.
  const struct {
    int index;
    Rgb rgb;
  } cases[] = {
      {16, {0, 0, 0}},        {21, {0, 0, 255}},
      {196, {255, 0, 0}},     {231, {255, 255, 255}},
      {67, {95, 135, 175}},   {232, {8, 8, 8}},
      {255, {238, 238, 238}}, {244, {128, 128, 128}},
      {15, {0, 0, 0}},  // the terminal's own colours are not ours to know
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaletteColourRgb(c.index), c.rgb) << "index " << c.index;
  }
}

// The nearest palette entry, searched the slow way.
int NearestBySearch(Rgb rgb) {
  auto distance = [&](Rgb p) {
    int dr = rgb.r - p.r, dg = rgb.g - p.g, db = rgb.b - p.b;
    return dr * dr + dg * dg + db * db;
  };
  int best = 16;
  for (int i = 17; i < 256; ++i) {
    if (distance(PaletteColourRgb(i)) < distance(PaletteColourRgb(best))) {
      best = i;
    }
  }
  return best;
}

TEST(ColourMatchTest, NearestPaletteColourIsTheNearest) {
  // Ties may fall either way; the distance must be the least there is.
  auto distance = [](Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
  };
  // Steps of 7, 11 and 13 share no multiple below 1001, so black is the only exact grey the sweep
  // meets.
  for (int r = 0; r < 256; r += 7) {
    for (int g = 0; g < 256; g += 11) {
      for (int b = 0; b < 256; b += 13) {
        Rgb rgb{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                static_cast<unsigned char>(b)};
        int fast = NearestPaletteColour(rgb);
        // PaletteColourRgb gives black for an index outside 16..255, which could match the
        // distance of a dark colour, so the range is asserted first.
        ASSERT_GE(fast, 16) << Show(rgb);
        ASSERT_LE(fast, 255) << Show(rgb);
        ASSERT_EQ(distance(rgb, PaletteColourRgb(fast)),
                  distance(rgb, PaletteColourRgb(NearestBySearch(rgb))))
            << Show(rgb) << " gave " << fast;
      }
    }
  }
  // Greys between two cube levels go to the grey ramp.
  EXPECT_EQ(NearestPaletteColour({12, 13, 12}), 232);
  // Ramp entry 237 is 58,58,58, at distance 12; the nearest cube grey, 95, is 3675 away.
  EXPECT_EQ(NearestPaletteColour({60, 60, 60}), 237);
}

}  // namespace
}  // namespace zr
