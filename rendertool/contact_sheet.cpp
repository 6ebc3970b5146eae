/*
 * Picks evenly spaced frames, shrinks each into a cell of a grid with its label below, and writes
 * the result as an RGB PNG. WriteContactSheet has BuildContactSheet fill an RgbImage, encodes it
 * in memory and passes the bytes to ReplaceFile, so nothing is written when reading or encoding
 * fails. All picked pictures are held in memory together, because the first one sets the cell
 * shape for the rest.
 */
#include "rendertool/contact_sheet.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "picture/png_file.h"
#include "textio/replace_file.h"

namespace zr::rendertool {
namespace {

constexpr int kGap = 4;
constexpr int kLabelHeight = kGlyphHeight + 4;
constexpr std::array<std::uint8_t, 3> kBackground = {24, 24, 24};
constexpr std::array<std::uint8_t, 3> kLabelColour = {230, 230, 230};

// Scales the picture into a w x h box by averaging the source pixels each
// target pixel covers, so thin structures stay visible as shades.
void DrawThumb(const PngContents& picture, RgbImage& sheet, int left, int top,
               int w, int h) {
  const std::uint64_t sw = picture.width, sh = picture.height;
  for (int ty = 0; ty < h; ++ty) {
    const std::uint64_t y0 = ty * sh / h;
    // The max gives each target row at least one source row when the picture is enlarged. For 40
    // rows drawn as 100, row 1 has y0 = 0 and an end of 80 / 100 = 0, which becomes 1. For 250
    // rows drawn as 100, row 1 averages source rows 2 to 4.
    const std::uint64_t y1 = std::max(y0 + 1, (ty + 1) * sh / h);
    for (int tx = 0; tx < w; ++tx) {
      const std::uint64_t x0 = tx * sw / w;
      const std::uint64_t x1 = std::max(x0 + 1, (tx + 1) * sw / w);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint64_t y = y0; y < y1; ++y) {
        for (std::uint64_t x = x0; x < x1; ++x) {
          const std::size_t index = picture.indices[y * sw + x];
          for (int c = 0; c < 3; ++c) {
            const std::size_t at = index * 3 + c;
            // An index past the end of the palette counts as black instead of reading beyond it.
            sum[c] += at < picture.plte.size() ? picture.plte[at] : 0;
          }
        }
      }
      // At least 1, as both ranges hold a pixel. Adding n / 2 below rounds to nearest: a sum of 5
      // over 2 pixels gives 3.
      const std::uint64_t n = (y1 - y0) * (x1 - x0);
      std::uint8_t* p =
          &sheet.pixels[(static_cast<std::size_t>(top + ty) * sheet.width +
                         left + tx) *
                        3];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

}  // namespace

std::vector<std::size_t> SheetPicks(std::size_t count, std::size_t most) {
  std::vector<std::size_t> picks;
  if (count == 0 || most == 0) return picks;
  // Division rounded up, so the picks never exceed most. For 194 frames and 48 it is 241 / 48 = 5,
  // which gives 39 picks; rounding down would give step 4 and 49 picks.
  const std::size_t step = (count + most - 1) / most;
  for (std::size_t i = 0; i < count; i += step) picks.push_back(i);
  return picks;
}

std::string SheetLabel(const std::string& name, std::size_t position,
                       std::size_t maxChars) {
  const std::string number = " #" + std::to_string(position);
  if (name.size() + number.size() <= maxChars) return name + number;
  // The number is never cut, only the name. With 12 characters and " #12345" taking 7, the name
  // keeps 5; when the number alone is too long, the label is the number and exceeds maxChars.
  const std::size_t room =
      maxChars > number.size() ? maxChars - number.size() : 0;
  return name.substr(0, room) + number;
}

bool BuildContactSheet(const std::vector<SheetFrame>& frames, RgbImage& sheet,
                       std::size_t& shown, std::string& error) {
  const std::vector<std::size_t> picks = SheetPicks(frames.size());
  shown = picks.size();
  if (picks.empty()) {
    error = "no frames for a contact sheet";
    return false;
  }
  std::vector<PngContents> pictures(picks.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    if (!ReadPngFile(frames[picks[i]].path, pictures[i], error)) return false;
  }
  // Every cell has the shape of the first frame; a frame of another shape
  // is fitted into it.
  const int thumbW = kThumbWidth;
  // Height for the fixed width, rounded to nearest: a 64x40 picture gives (6400 + 32) / 64 = 100.
  // The limits keep a very flat first frame visible and a very tall one from stretching every row
  // beyond twice the width.
  const int thumbH =
      std::clamp(static_cast<int>(
                     (static_cast<std::uint64_t>(pictures[0].height) * thumbW +
                      pictures[0].width / 2) /
                     pictures[0].width),
                 1, 2 * kThumbWidth);
  // Fewer frames than a full row make a narrower sheet.
  const int columns =
      std::min<int>(kSheetColumns, static_cast<int>(picks.size()));
  const int rows = static_cast<int>((picks.size() + columns - 1) / columns);
  const int cellW = thumbW + kGap;
  const int cellH = thumbH + kLabelHeight + kGap;
  // Each cell includes the gap after it, so one more gap closes the near edge.
  sheet.width = columns * cellW + kGap;
  sheet.height = rows * cellH + kGap;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3,
                      0);
  // The background also shows through in the gaps, in unused cells and beside frames that do not
  // fill their box.
  for (std::size_t i = 0; i < sheet.pixels.size(); i += 3) {
    std::copy(kBackground.begin(), kBackground.end(), sheet.pixels.begin() + i);
  }
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const int left = kGap + static_cast<int>(i % columns) * cellW;
    const int top = kGap + static_cast<int>(i / columns) * cellH;
    const PngContents& picture = pictures[i];
    int w = thumbW;
    int h = static_cast<int>(static_cast<std::uint64_t>(picture.height) * w /
                             picture.width);
    // The width is tried first, and the height decides when that is too tall. In a 160x100 box a
    // 100x300 picture would be 480 high, so it becomes 33x100 and is centred.
    if (h > thumbH) {
      h = thumbH;
      w = static_cast<int>(static_cast<std::uint64_t>(picture.width) * h /
                           picture.height);
    }
    // A very long or thin picture can round to 0, which DrawThumb would draw as nothing.
    w = std::max(w, 1);
    h = std::max(h, 1);
    DrawThumb(picture, sheet, left + (thumbW - w) / 2, top + (thumbH - h) / 2,
              w, h);
    const SheetFrame& frame = frames[picks[i]];
    DrawLabel(sheet, left + 1, top + thumbH + 2,
              SheetLabel(frame.name, frame.position, thumbW / kGlyphAdvance),
              kLabelColour);
  }
  return true;
}

bool WriteContactSheet(const std::vector<SheetFrame>& frames,
                       const std::string& path, std::size_t& shown,
                       std::string& error) {
  RgbImage sheet;
  if (!BuildContactSheet(frames, sheet, shown, error)) {
    error = path + ": " + error;
    return false;
  }
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(
      spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) {
    error = path + ": out of memory";
    return false;
  }
  // Has to be set before encoding, as the finished file is fetched from the encoder's own buffer
  // below.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(sheet.width);
  ihdr.height = static_cast<std::uint32_t>(sheet.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx.get(), &ihdr);
  int rc =
      spng_encode_image(ctx.get(), sheet.pixels.data(), sheet.pixels.size(),
                        SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (rc != 0) {
    error = path + ": " + spng_strerror(rc);
    return false;
  }
  std::size_t size = 0;
  // The buffer now belongs to this function and not to the context, so it is freed by hand, after
  // ReplaceFile has used it.
  void* png = spng_get_png_buffer(ctx.get(), &size, &rc);
  if (png == nullptr) {
    error = path + ": " + spng_strerror(rc);
    return false;
  }
  ReplaceOptions options;
  options.mode = 0644;
  const bool ok =
      ReplaceFile(path, std::string_view(static_cast<const char*>(png), size),
                  error, options);
  std::free(png);
  return ok;
}

}  // namespace zr::rendertool
