#include "palette/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr {

namespace {

// Items are only started within this many characters of a colour string.
constexpr std::size_t kItemStartLimit = 768;

// A run longer than this steps by less than one unit per stored entry (at
// most 63 units over at most 256 entries), exactly like any longer run, so
// the count saturates here instead of overflowing.
constexpr long long kRunLengthCap = 1'000'000;

constexpr int kMapMaxValue = 255;
constexpr int kMapMaxColors = kPaletteEntries;

// Alphabet character to component value; -1 for every other byte.
constexpr std::array<signed char, 256> MakeValueTable() {
  std::array<signed char, 256> table{};
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < kColorAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kColorAlphabet[i])] =
        static_cast<signed char>(i);
  }
  return table;
}
constexpr std::array<signed char, 256> kValueOf = MakeValueTable();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks one colour string and reports the first break of its format.
class ColorDecoder {
 public:
  ColorDecoder(std::string_view colors, Palette& palette)
      : colors_(colors), palette_(palette) {}

  // FALSE at the first break of the format; palette_ then holds what was
  // decoded before it.
  bool Run() {
    palette_ = Palette{};
    while (pos_ < colors_.size() && pos_ < kItemStartLimit) {
      if (colors_[pos_] == '<') {
        if (!ReadRun()) return false;
      } else {
        int colour[3];
        if (!ReadColour(colour)) return false;
        Store(colour);
        std::memcpy(previous_, colour, sizeof previous_);
      }
    }
    palette_.colorCount = stored_;
    return true;
  }

 private:
  bool ReadColour(int (&colour)[3]) {
    for (int& component : colour) {
      if (pos_ >= colors_.size()) return false;
      int value = kValueOf[static_cast<unsigned char>(colors_[pos_])];
      if (value < 0) return false;
      component = value;
      ++pos_;
    }
    return true;
  }

  // "<n>" and a colour: n entries from the previous colour towards the
  // given one (per component, truncated toward zero), then the colour.
  bool ReadRun() {
    ++pos_;  // the "<"
    long long n = 0;
    std::size_t digits = 0;
    while (pos_ < colors_.size() && IsDigit(colors_[pos_])) {
      n = std::min(n * 10 + (colors_[pos_] - '0'), kRunLengthCap);
      ++pos_;
      ++digits;
    }
    if (digits == 0 || pos_ >= colors_.size() || colors_[pos_] != '>')
      return false;
    ++pos_;
    int target[3];
    if (!ReadColour(target)) return false;
    const long long steps = n + 1;
    for (long long k = 1; k <= n && stored_ < kPaletteEntries; ++k) {
      int colour[3];
      for (int c = 0; c < 3; ++c) {
        colour[c] =
            previous_[c] +
            static_cast<int>(
                (static_cast<long long>(target[c] - previous_[c]) * k) / steps);
      }
      Store(colour);
    }
    Store(target);
    std::memcpy(previous_, target, sizeof previous_);
    return true;
  }

  // Entries past the last palette entry are dropped.
  void Store(const int (&colour)[3]) {
    if (stored_ >= kPaletteEntries) return;
    for (int c = 0; c < 3; ++c) {
      palette_.components[3 * stored_ + c] =
          static_cast<unsigned char>(colour[c]);
    }
    ++stored_;
  }

 public:
  // The place Run stopped at: after FALSE, the character that broke it.
  std::size_t Position() const { return pos_; }

 private:
  std::string_view colors_;
  Palette& palette_;
  std::size_t pos_ = 0;
  int stored_ = 0;
  int previous_[3] = {0, 0, 0};  // a leading run steps from black
};

}  // namespace

void DecodeColors(std::string_view colors, Palette& palette) {
  std::size_t nul = colors.find('\0');
  if (nul != std::string_view::npos) colors = colors.substr(0, nul);
  if (!ColorDecoder(colors, palette).Run()) Halt();
}

bool TryDecodeColors(std::string_view colors, Palette& palette) {
  std::size_t breakAt = 0;
  return TryDecodeColors(colors, palette, breakAt);
}

bool TryDecodeColors(std::string_view colors, Palette& palette,
                     std::size_t& breakAt) {
  std::size_t nul = colors.find('\0');
  if (nul != std::string_view::npos) colors = colors.substr(0, nul);
  ColorDecoder decoder(colors, palette);
  if (decoder.Run()) return true;
  breakAt = decoder.Position();
  return false;
}

void EncodeColors(const Palette& palette, char* dest, std::size_t capacity) {
  std::size_t n = std::min<std::size_t>(kEncodedColorsLength, capacity);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned value = std::min<unsigned>(palette.components[i], 63);
    dest[i] = kColorAlphabet[value];
  }
  if (n < capacity) dest[n] = '\0';
}

// Destination entry i of the ring lo..hi takes source entry i - shift,
// wrapped into the ring; entries outside the ring keep their places.
int CycleRingLength(const Palette& palette, CycleRange range) {
  const int lo = std::max(range.low, 0);
  const int hi = std::min(range.high, palette.colorCount - 1);
  return hi < lo ? 0 : hi - lo + 1;
}

void RotatePalette(const Palette& source, Palette& dest, long long shift,
                   CycleRange range) {
  const Palette from = source;  // source and dest may be the same palette
  dest = from;
  const long long length = CycleRingLength(from, range);
  if (length == 0) return;
  const int lo = std::max(range.low, 0);
  const int hi = lo + static_cast<int>(length) - 1;
  long long offset = shift % length;
  if (offset < 0) offset += length;
  for (int i = lo; i <= hi; ++i) {
    long long j = i - offset;
    if (j < lo) j += length;
    std::memcpy(&dest.components[3 * i], &from.components[3 * j], 3);
  }
}

void RotateColors(std::string_view source, char* dest, std::size_t capacity,
                  long long shift, CycleRange range) {
  Palette palette;
  DecodeColors(source, palette);
  RotatePalette(palette, palette, shift, range);
  EncodeColors(palette, dest, capacity);
}

bool ReadColorMap(std::string_view fileName, char* dest, std::size_t capacity) {
  if (capacity == 0) return false;
  dest[0] = '\0';
  TextReader reader;
  if (!reader.Open(fileName)) return false;
  // Colours that fit beside the closing NUL.
  const std::size_t room =
      std::min<std::size_t>(kMapMaxColors, (capacity - 1) / 3);
  std::size_t written = 0;
  // One character of look-ahead: the character that ends a number is looked
  // at again as the place where the next one must start.
  char c = reader.ReadChar();
  auto skipBlanksAndLineEnds = [&] {
    while (!reader.AtEnd() && (c == ' ' || c == kLineEnd))
      c = reader.ReadChar();
  };
  for (std::size_t colour = 0; colour < room; ++colour) {
    for (int component = 0; component < 3; ++component) {
      skipBlanksAndLineEnds();
      if (reader.AtEnd() || !IsDigit(c)) return false;
      int value = 0;
      while (!reader.AtEnd() && IsDigit(c)) {
        value = std::min(value * 10 + (c - '0'), kMapMaxValue + 1);
        c = reader.ReadChar();
      }
      if (value > kMapMaxValue) return false;
      dest[written++] = kColorAlphabet[static_cast<std::size_t>(value / 4)];
    }
    while (!reader.AtEnd() && c != kLineEnd) c = reader.ReadChar();
    skipBlanksAndLineEnds();
    if (reader.AtEnd()) break;
  }
  // Colours beyond the first 256 (or beyond dest) are not read.
  dest[written] = '\0';
  return true;
}

}  // namespace zr
