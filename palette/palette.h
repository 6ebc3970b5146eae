// FRACTINT palettes: the colour strings of "colors=", colour map (MAP) files
// and the rotation of a palette within its cycle range.
//
// A colour string is a sequence of items: a colour (three alphabet
// characters, red, green, blue) or a run "<n>" followed by a colour, which
// stands for n entries stepping evenly from the previous colour to the given
// one, then the given colour itself. Components are 0..63, one alphabet
// character each.
#ifndef ZOOMREEL_PALETTE_PALETTE_H
#define ZOOMREEL_PALETTE_PALETTE_H

#include <array>
#include <cstddef>
#include <string_view>

#include "textio/text.h"

namespace zr {

// Character v of the alphabet stands for the component value v.
inline constexpr std::string_view kColorAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_`abcdefghijklmnopqrstuvwxyz";

inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteComponents = 3 * kPaletteEntries;
// Length of every colour string this module writes: no runs, 256 colours.
inline constexpr std::size_t kEncodedColorsLength = kPaletteComponents;

// First and last palette entry that rotation may move: the source file's
// cyclerange, 1..255 unless it says otherwise.
struct CycleRange {
  int low = 1;
  int high = 255;
};

// Red, green, blue of one entry, each 0..63 (FRACTINT's 6-bit DAC values).
using PaletteColor = std::array<unsigned char, 3>;

// 256 entries of red, green, blue (entry i at 3i, 3i+1, 3i+2), each 0..63;
// colorCount is the number of entries the decoded string defined (a
// renderer's palette sets all 256). The one palette of the program: colour
// strings decode into it, views and pictures carry it, PNG files store it.
struct Palette {
  unsigned char components[kPaletteComponents] = {};
  int colorCount = 0;

  // Entry i (0..255).
  PaletteColor Color(int i) const {
    return {components[3 * i], components[3 * i + 1], components[3 * i + 2]};
  }
  friend bool operator==(const Palette&, const Palette&) = default;
};

// Decodes a colour string (up to its first NUL or the end of the view) into
// palette: undefined entries are 0, items are read while they start within
// the first 768 characters, entries past 256 are dropped, a run at the very
// start steps from black. A character outside the format (also a run
// without ">" or without digits, or a colour cut off by the end of the
// string) makes the orderly stop. Never reads past the string.
void DecodeColors(std::string_view colors, Palette& palette);
// The same decoding for callers that report a bad string themselves: FALSE
// instead of the orderly stop (palette then unspecified).
bool TryDecodeColors(std::string_view colors, Palette& palette);
// The same, and on FALSE breakAt is the place (0-based) of the character
// that breaks the format, or the string's length when it ends too soon.
bool TryDecodeColors(std::string_view colors, Palette& palette,
                     std::size_t& breakAt);

// Writes the alphabet character of each of the 768 components into dest,
// cut at capacity; a NUL follows when there is room.
void EncodeColors(const Palette& palette, char* dest, std::size_t capacity);

// Length of the ring that rotation moves: the cycle range cut to the
// palette's defined entries; 0 when that range is empty.
int CycleRingLength(const Palette& palette, CycleRange range);

// Rotates the entries range.low..range.high of a decoded palette by shift
// places towards the end of the range (negative: towards its start). The
// range is cut to the defined entries first; an empty range moves nothing.
// Any shift works: only its remainder modulo the range length matters.
void RotatePalette(const Palette& source, Palette& dest, long long shift,
                   CycleRange range);

// Decodes source, rotates it and stores the 768-character string in dest
// (cut at capacity, NUL-ended when there is room). A source that breaks the
// format makes the orderly stop.
void RotateColors(std::string_view source, char* dest, std::size_t capacity,
                  long long shift, CycleRange range);
template <std::size_t N>
void RotateColors(std::string_view source, Text<N>& dest, long long shift,
                  CycleRange range) {
  RotateColors(source, dest.data, N, shift, range);
}

// Reads a MAP file (three decimal numbers 0..255 per line, anything after
// the third ignored) into a NUL-ended colour string of three characters per
// colour, each value divided by 4. Keeps at most 256 colours and never
// writes past capacity. FALSE when the file cannot be opened, when a number
// must start and something else stands there (a tab, text, the end), or when
// a value exceeds 255; dest is then not to be used.
bool ReadColorMap(std::string_view fileName, char* dest, std::size_t capacity);
template <std::size_t N>
bool ReadColorMap(std::string_view fileName, Text<N>& dest) {
  return ReadColorMap(fileName, dest.data, N);
}

}  // namespace zr

#endif  // ZOOMREEL_PALETTE_PALETTE_H
