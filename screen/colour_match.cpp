#include "screen/colour_match.h"

namespace zr {
namespace {

constexpr unsigned char kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCube = 16;
constexpr int kFirstGrey = 232;
constexpr int kGreyCount = 24;

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The cube level nearest to a channel value: the levels are 40 apart
// except the first step of 95, so the halfway points are 48, 115, 155, ..
int NearestCubeLevel(int value) {
  if (value < 48) return 0;
  if (value < 115) return 1;
  return (value - 35) / 40;
}

}  // namespace

Rgb TextColourRgb(int colour) {
  // Blue, green and red bits in that order; brown is the one exception,
  // whose green is halved.
  colour &= 0x0F;
  auto channel = [&](int bit) {
    int value = (colour & bit) ? 0xAA : 0;
    if (colour & 8) value += 0x55;
    return static_cast<unsigned char>(value);
  };
  Rgb rgb{channel(4), channel(2), channel(1)};
  if (colour == kBrown) rgb.g = 0x55;
  return rgb;
}

int NearestTextColour(Rgb rgb, int count) {
  if (count < 1) count = 1;
  if (count > 16) count = 16;
  int best = 0;
  int bestDistance = Distance(rgb, TextColourRgb(0));
  for (int colour = 1; colour < count; ++colour) {
    int d = Distance(rgb, TextColourRgb(colour));
    if (d < bestDistance) {
      bestDistance = d;
      best = colour;
    }
  }
  return best;
}

int NearestPaletteColour(Rgb rgb) {
  // The distance is a sum over channels, so the nearest cube colour is
  // the nearest level in each channel, and the nearest grey the one
  // nearest the channels' mean.
  const int r = NearestCubeLevel(rgb.r);
  const int g = NearestCubeLevel(rgb.g);
  const int b = NearestCubeLevel(rgb.b);
  const int cube = kFirstCube + 36 * r + 6 * g + b;
  // Grey k is 8 + 10k; the step nearest to sum/3 is round((sum - 24) / 30).
  const int sum = rgb.r + rgb.g + rgb.b;
  int step = sum < 9 ? 0 : (sum - 9) / 30;
  if (step >= kGreyCount) step = kGreyCount - 1;
  const int grey = kFirstGrey + step;
  return Distance(rgb, PaletteColourRgb(grey)) <
                 Distance(rgb, PaletteColourRgb(cube))
             ? grey
             : cube;
}

Rgb PaletteColourRgb(int index) {
  if (index >= kFirstGrey && index <= 255) {
    auto level = static_cast<unsigned char>(8 + 10 * (index - kFirstGrey));
    return Rgb{level, level, level};
  }
  if (index >= kFirstCube && index < kFirstGrey) {
    const int n = index - kFirstCube;
    return Rgb{kCubeLevels[n / 36], kCubeLevels[(n / 6) % 6],
               kCubeLevels[n % 6]};
  }
  return Rgb{};
}

}  // namespace zr
