// Colour strings ("colors=" values) and the rotation of their palette.
//
// Input: six bytes that choose the cycle range and the shift (each a signed
// 16-bit number, as the writer's rounded rotation is), then the colour
// string. A string that breaks the format is the orderly stop. A decoded
// palette holds only component values 0..63; encoding it and decoding the
// result gives it back; rotating by a shift and then by its negation gives
// back the palette; RotateColors writes exactly 768 alphabet characters and
// stays inside its destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "palette/palette.h"

namespace {

constexpr std::size_t kParameterBytes = 6;

std::int16_t Signed16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0]) |
                                   static_cast<std::uint16_t>(p[1] << 8));
}

bool SamePalette(const zr::Palette& a, const zr::Palette& b) {
  return std::memcmp(a.components, b.components, sizeof a.components) == 0;
}

void CheckPalette(const zr::Palette& palette) {
  using zr::fuzz::Check;
  Check(palette.colorCount >= 0 && palette.colorCount <= zr::kPaletteEntries,
        "the colour count is within the palette");
  for (unsigned char v : palette.components) {
    Check(v <= 63, "every component is 0..63");
  }
  for (int i = 3 * palette.colorCount; i < zr::kPaletteComponents; ++i) {
    Check(palette.components[i] == 0, "undefined entries are black");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using zr::fuzz::Check;
  if (size < kParameterBytes) return 0;
  const std::string_view colors(
      reinterpret_cast<const char*>(data + kParameterBytes),
      size - kParameterBytes);
  const zr::CycleRange range{Signed16(data), Signed16(data + 2)};
  const std::int16_t shift = Signed16(data + 4);

  // The decoder must not read past the string: give it a copy of exactly
  // its length on the heap, where the address checker sees every byte past.
  std::unique_ptr<char[]> exact(new char[colors.size() + 1]);
  std::memcpy(exact.get(), colors.data(), colors.size());
  const std::string_view view(exact.get(), colors.size());

  zr::Palette palette;
  if (!zr::RunUntilHalt([&] { zr::DecodeColors(view, palette); })) {
    return 0;
  }
  CheckPalette(palette);

  char encoded[zr::kEncodedColorsLength];
  zr::EncodeColors(palette, encoded, sizeof encoded);
  zr::Palette again;
  Check(zr::RunUntilHalt([&] {
          zr::DecodeColors(std::string_view(encoded, sizeof encoded), again);
        }),
        "an encoded palette decodes");
  Check(SamePalette(palette, again), "encoding then decoding is lossless");
  Check(again.colorCount == zr::kPaletteEntries,
        "an encoded palette defines every entry");

  zr::Palette rotated;
  zr::RotatePalette(palette, rotated, shift, range);
  CheckPalette(rotated);
  zr::Palette back;
  zr::RotatePalette(rotated, back, -static_cast<long long>(shift), range);
  Check(SamePalette(palette, back), "rotating back restores the palette");
  const int lo = range.low < 0 ? 0 : range.low;
  const int ring = zr::CycleRingLength(palette, range);
  for (int i = 0; i < zr::kPaletteEntries; ++i) {
    if (i >= lo && i < lo + ring) continue;
    Check(std::memcmp(&rotated.components[3 * i], &palette.components[3 * i],
                      3) == 0,
          "entries outside the cycle range keep their places");
  }

  // Into the caller's capacity of 781 and into one too small for the
  // whole string, each an exact heap block.
  const std::size_t capacities[] = {781, 1 + colors.size() % 768};
  for (std::size_t capacity : capacities) {
    std::unique_ptr<char[]> dest(new char[capacity]);
    Check(zr::RunUntilHalt([&] {
            zr::RotateColors(view, dest.get(), capacity, shift, range);
          }),
          "a string that decoded once rotates");
    const std::size_t written = capacity < zr::kEncodedColorsLength
                                    ? capacity
                                    : zr::kEncodedColorsLength;
    for (std::size_t i = 0; i < written; ++i) {
      Check(zr::kColorAlphabet.find(dest[i]) != std::string_view::npos,
            "the rotated string holds alphabet characters only");
    }
    if (capacity > zr::kEncodedColorsLength) {
      Check(dest[zr::kEncodedColorsLength] == '\0',
            "the rotated string ends after 768 characters");
    }
  }
  return 0;
}
