/*
 * Builds the escape sequences that show RGB pictures in a terminal and reads the terminal's
 * answers about what it can show. The bytes of ImageQuery go to the terminal, and what comes back
 * goes to ParseImageReplies, which separates the answers from other input. A picture then becomes
 * either PNG in base64 inside Kitty sequences or a sixel stream from libsixel; ScaleToSize can
 * bring it to another size first. The functions share no state and return strings or pixels
 * instead of writing to the terminal. An empty result from an encoder means bad dimensions or a
 * library failure.
 */
#include "screen/terminal_image.h"

#include <sixel/sixel.h>
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace zr {
namespace {

constexpr char kEsc = '\033';
// Kitty takes at most 4096 bytes of base64 in one escape sequence.
constexpr std::size_t kKittyChunk = 4096;

// The signs are tested before the casts, since a negative int would turn into a huge size_t. A 3
// by 2 picture must come with exactly 6 pixels.
bool SizeMatches(int width, int height, std::span<const Rgb> pixels) {
  return width > 0 && height > 0 &&
         pixels.size() ==
             static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The position just after the string terminator (ESC \) that ends the
// sequence starting at `from`; npos when it has not arrived yet.
std::size_t AfterTerminator(std::string_view bytes, std::size_t from) {
  const std::size_t end = bytes.find("\033\\", from);
  return end == std::string_view::npos ? end : end + 2;
}

// The numeric parameters of a control sequence body such as "1;2;4".
std::vector<int> Parameters(std::string_view body) {
  // Expects only digits and semicolons, which ControlSequence guarantees for its body. "6;20;10"
  // gives 6, 20, 10; an empty body gives a single 0.
  std::vector<int> values;
  int value = 0;
  for (char c : body) {
    if (c == ';') {
      values.push_back(value);
      // Further digits are dropped once the value reaches 100000, so it stays below 1000000 and
      // cannot overflow an int.
      value = 0;
    } else if (value < 100000) {
      value = value * 10 + (c - '0');
    }
  }
  values.push_back(value);
  return values;
}

// A control sequence from `start` (ESC [) of numeric parameters: its
// length, with the parameters (after an optional '?') and final byte;
// npos when its final byte has not arrived yet.
std::size_t ControlSequence(std::string_view bytes, std::size_t start,
                            bool& query, std::string_view& body, char& final) {
  // For ESC [ 6;20;10 t the body is "6;20;10", the final byte 't' and the length 10. The body is a
  // view into `bytes` and lives no longer than they do.
  std::size_t i = start + 2;
  query = i < bytes.size() && bytes[i] == '?';
  if (query) ++i;
  const std::size_t first = i;
  while (i < bytes.size() &&
         ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    ++i;
  }
  if (i >= bytes.size()) return std::string_view::npos;
  body = bytes.substr(first, i - first);
  final = bytes[i];
  return i + 1 - start;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits. Missing bytes at the end
// count as zero and their digits become '=': the single byte 0x4D gives "TQ==".
std::string Base64(const unsigned char* data, std::size_t size) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const unsigned value = static_cast<unsigned>(data[i]) << 16 |
                           (i + 1 < size ? data[i + 1] << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
    out += kDigits[value >> 18 & 63];
    out += kDigits[value >> 12 & 63];
    out += i + 1 < size ? kDigits[value >> 6 & 63] : '=';
    out += i + 2 < size ? kDigits[value & 63] : '=';
  }
  return out;
}

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The picture as a PNG file in memory; empty on failure.
std::string EncodePng(int width, int height, std::span<const Rgb> pixels) {
  std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return {};
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Fast compression: the file lives for one frame of the preview.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  // Zeroing leaves the compression, filter and interlace methods at 0, the standard non-interlaced
  // form.
  spng_ihdr ihdr = {};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return {};
  static_assert(sizeof(Rgb) == 3, "pixels are packed RGB bytes");
  if (spng_encode_image(ctx.get(), pixels.data(), pixels.size() * sizeof(Rgb),
                        SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return {};
  }
  std::size_t size = 0;
  int error = 0;
  // The finished buffer now belongs to the caller, not to the context, so it is copied and freed
  // here on both paths; free accepts null.
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
  if (buffer == nullptr || error != 0) {
    std::free(buffer);
    return {};
  }
  std::string png(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return png;
}

// The write callback of libsixel: `priv` is the string that EncodeSixelImage handed to
// sixel_output_new, and it grows with each piece of output.
int AppendSixel(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

struct SixelOutputDeleter {
  void operator()(sixel_output_t* output) const { sixel_output_unref(output); }
};
struct SixelDitherDeleter {
  void operator()(sixel_dither_t* dither) const { sixel_dither_unref(dither); }
};

}  // namespace

// Asks three things: a trial Kitty image of one pixel, the cell size in pixels, and the device
// attributes. The attributes come last because terminals commonly answer that request even when
// they ignore the others, so its reply marks the end of the wait.
std::string_view ImageQuery() {
  return "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"
         "\033[16t"
         "\033[c";
}

// Whatever is not a recognised reply goes to `other` in its original order, so keys typed during
// the query are not lost. An unfinished sequence stops the loop and is kept there whole, from its
// ESC on.
ImageSupport ParseImageReplies(std::string_view bytes) {
  ImageSupport support;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kEsc || i + 1 >= bytes.size()) {
      support.other += bytes[i++];
      continue;
    }
    if (bytes[i + 1] == '_' && i + 2 < bytes.size() && bytes[i + 2] == 'G') {
      const std::size_t end = AfterTerminator(bytes, i);
      if (end == std::string_view::npos) break;
      // "ESC _ G i=31;OK ESC \": anything but OK is an error of the query.
      const std::string_view reply = bytes.substr(i + 3, end - 2 - (i + 3));
      const std::size_t semicolon = reply.find(';');
      if (semicolon != std::string_view::npos &&
          reply.substr(semicolon + 1) == "OK") {
        support.kitty = true;
      }
      i = end;
      continue;
    }
    if (bytes[i + 1] == '[') {
      bool query = false;
      std::string_view body;
      char final = 0;
      const std::size_t length = ControlSequence(bytes, i, query, body, final);
      // Cut off at the end: perhaps a reply still on its way.
      if (length == std::string_view::npos) break;
      // Attribute 4 announces sixel graphics, as in ESC [ ? 62;4 c. `answered` is set even without
      // it, since the reply itself has arrived.
      if (query && final == 'c') {
        for (int value : Parameters(body)) {
          if (value == 4) support.sixel = true;
        }
        support.answered = true;
        i += length;
        continue;
      }
      // The cell size arrives as 6;height;width, height first. A 't' sequence of another shape
      // falls through to `other`.
      if (!query && final == 't') {
        const std::vector<int> values = Parameters(body);
        if (values.size() == 3 && values[0] == 6) {
          support.cellHeight = values[1];
          support.cellWidth = values[2];
          i += length;
          continue;
        }
      }
    }
    // Only one byte is passed on; the rest of an unrecognised sequence, such as the "[A" of an
    // arrow key, follows in the next rounds.
    support.other += bytes[i++];
  }
  support.other += bytes.substr(i);
  return support;
}

std::string EncodeKittyImage(int id, int width, int height,
                             std::span<const Rgb> pixels, int columns,
                             int rows) {
  if (!SizeMatches(width, height, pixels) || columns <= 0 || rows <= 0) {
    return {};
  }
  const std::string png = EncodePng(width, height, pixels);
  if (png.empty()) return {};
  const std::string payload =
      Base64(reinterpret_cast<const unsigned char*>(png.data()), png.size());
  std::string out;
  // Each chunk adds 9 bytes of framing, so 12 per chunk and 80 for the first header avoid most
  // regrowth.
  out.reserve(payload.size() + payload.size() / kKittyChunk * 12 + 80);
  for (std::size_t at = 0; at < payload.size(); at += kKittyChunk) {
    const bool last = at + kKittyChunk >= payload.size();
    out += "\033_G";
    if (at == 0) {
      // a=T: transmit and show; q=2: no answers; C=1: the cursor stays.
      out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
             ",";
    }
    // m=1 announces more chunks and m=0 ends the image. With 10000 base64 characters the chunks
    // hold 4096, 4096 and 1808; as 4096 is a multiple of 4, no base64 group is split.
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kKittyChunk);
    out += "\033\\";
  }
  return out;
}

std::string KittyDeleteImage(int id) {
  return "\033_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\033\\";
}

std::string EncodeSixelImage(int width, int height,
                             std::span<const Rgb> pixels) {
  if (!SizeMatches(width, height, pixels)) return {};
  // The picture's own colours, where it has few enough of them; runs of
  // one colour are common, so the last one is kept at hand.
  std::unordered_map<int, int> indexOf;
  std::vector<unsigned char> palette;
  std::vector<unsigned char> indices;
  indices.reserve(pixels.size());
  // No real key is negative, so the first pixel always goes through the lookup.
  int lastKey = -1;
  int lastIndex = 0;
  for (const Rgb& p : pixels) {
    const int key = p.r << 16 | p.g << 8 | p.b;
    if (key != lastKey) {
      // The map's size before insertion is the new index, so the first colour gets 0 and the
      // indices match the order of `palette`.
      auto [it, added] =
          indexOf.try_emplace(key, static_cast<int>(indexOf.size()));
      if (added) {
        // The 257th colour ends the scan. `indices` and `palette` are then incomplete, but the
        // size of 257 makes `ownPalette` false and neither is used.
        if (indexOf.size() > 256) break;
        palette.insert(palette.end(), {p.r, p.g, p.b});
      }
      lastKey = key;
      lastIndex = it->second;
    }
    indices.push_back(static_cast<unsigned char>(lastIndex));
  }
  const bool ownPalette = indexOf.size() <= 256;

  // Declared before `output`, which holds its address, so that the string outlives it.
  std::string out;
  sixel_output_t* rawOutput = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&rawOutput, AppendSixel, &out, nullptr))) {
    return {};
  }
  std::unique_ptr<sixel_output_t, SixelOutputDeleter> output(rawOutput);
  sixel_dither_t* rawDither = nullptr;
  const int colours = ownPalette ? static_cast<int>(indexOf.size()) : 256;
  if (SIXEL_FAILED(sixel_dither_new(&rawDither, colours, nullptr))) return {};
  std::unique_ptr<sixel_dither_t, SixelDitherDeleter> dither(rawDither);
  SIXELSTATUS status;
  if (ownPalette) {
    sixel_dither_set_palette(dither.get(), palette.data());
    sixel_dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);
    status = sixel_encode(indices.data(), width, height, 8, dither.get(),
                          output.get());
  } else {
    std::vector<unsigned char> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      rgb[3 * i] = pixels[i].r;
      rgb[3 * i + 1] = pixels[i].g;
      rgb[3 * i + 2] = pixels[i].b;
    }
    // Too many colours for an exact palette: libsixel picks up to 256 from the picture itself.
    status = sixel_dither_initialize(dither.get(), rgb.data(), width, height,
                                     SIXEL_PIXELFORMAT_RGB888, SIXEL_LARGE_NORM,
                                     SIXEL_REP_CENTER_BOX, SIXEL_QUALITY_HIGH);
    if (SIXEL_SUCCEEDED(status)) {
      // Without diffusion each pixel is matched to the palette on its own, and no error spreads to
      // its neighbours.
      sixel_dither_set_diffusion_type(dither.get(), SIXEL_DIFFUSE_NONE);
      status = sixel_encode(rgb.data(), width, height, 24, dither.get(),
                            output.get());
    }
  }
  if (SIXEL_FAILED(status)) return {};
  return out;
}

// Nearest-pixel scaling: each new pixel copies the old one under its centre, with no blending.
std::vector<Rgb> ScaleToSize(int width, int height, std::span<const Rgb> pixels,
                             int newWidth, int newHeight) {
  if (!SizeMatches(width, height, pixels) || newWidth <= 0 || newHeight <= 0) {
    return {};
  }
  std::vector<Rgb> out;
  out.reserve(static_cast<std::size_t>(newWidth) *
              static_cast<std::size_t>(newHeight));
  for (int y = 0; y < newHeight; ++y) {
    // The centre (y + 0.5) * height / newHeight in whole numbers, with both sides doubled. From 4
    // rows to 2 it picks rows 1 and 3; from 2 to 4 it picks 0, 0, 1, 1. The result stays below
    // `height`, and long long keeps the product from overflowing.
    const long long sy = (2LL * y + 1) * height / (2LL * newHeight);
    for (int x = 0; x < newWidth; ++x) {
      const long long sx = (2LL * x + 1) * width / (2LL * newWidth);
      out.push_back(pixels[static_cast<std::size_t>(sy * width + sx)]);
    }
  }
  return out;
}

}  // namespace zr
