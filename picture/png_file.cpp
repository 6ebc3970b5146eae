/*
 * Writes 8-bit indexed PNG files with text chunks and reads them back, either whole or as a short
 * summary. Writing builds the complete file in memory first and only then replaces the target. The
 * full reader decodes the pixels through libspng, while the summary reader walks the chunks itself
 * and checks their CRCs without decompressing any image data. Failures come back as false with a
 * message in the caller's error string.
 */
#include "picture/png_file.h"

#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "textio/replace_file.h"

namespace zr {
namespace {

std::string Reason(int errnoValue) { return std::strerror(errnoValue); }

// Frees the context on every return path, so the early returns below need no cleanup of their own.
struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Applies the PNG rules for a keyword: 1 to 79 Latin-1 bytes, with no leading, trailing or doubled
// space. "A  B" fails at index 2, where a space follows a space.
bool ValidKeyword(std::string_view keyword) {
  if (keyword.empty() || keyword.size() > 79) return false;
  if (keyword.front() == ' ' || keyword.back() == ' ') return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    // Plain char may be signed: byte 0xE9 would then be -23 and miss the range from 161 up, though
    // it is allowed.
    const auto c = static_cast<unsigned char>(keyword[i]);
    const bool printable = (c >= 32 && c <= 126) || c >= 161;
    if (!printable) return false;
    if (c == ' ' && i > 0 && keyword[i - 1] == ' ') return false;
  }
  return true;
}

// The encoded file in memory, or a message.
bool Encode(const IndexedPicture& picture,
            const std::vector<PngTextItem>& items, std::string& bytes,
            std::string& error) {
  if (picture.width <= 0 || picture.height <= 0) {
    error = "picture has no pixels";
    return false;
  }
  // Both factors are widened before multiplying, so a large picture cannot overflow int. The
  // encoder is later given one index byte for each pixel.
  const std::size_t pixels = static_cast<std::size_t>(picture.width) *
                             static_cast<std::size_t>(picture.height);
  if (picture.indices.size() != pixels) {
    error = "picture holds " + std::to_string(picture.indices.size()) +
            " indices for " + std::to_string(picture.width) + "x" +
            std::to_string(picture.height) + " pixels";
    return false;
  }
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  // The buffer fetched at the end exists only with this option. From here on each library call
  // runs only while status is 0, so the first failure is the one reported.
  int status = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);

  spng_ihdr ihdr = {};
  ihdr.width = static_cast<std::uint32_t>(picture.width);
  ihdr.height = static_cast<std::uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  if (status == 0) status = spng_set_ihdr(ctx.get(), &ihdr);

  spng_plte plte = {};
  plte.n_entries = kPaletteEntries;
  // Components lie as red, green, blue triples: entry 2 is taken from components 6, 7 and 8.
  for (int i = 0; i < kPaletteEntries; ++i) {
    plte.entries[i].red = WidenComponent(picture.palette.components[3 * i]);
    plte.entries[i].green =
        WidenComponent(picture.palette.components[3 * i + 1]);
    plte.entries[i].blue =
        WidenComponent(picture.palette.components[3 * i + 2]);
  }
  if (status == 0) status = spng_set_plte(ctx.get(), &plte);

  // These records point into the strings of items instead of copying them, so items must stay
  // unchanged until the image is encoded.
  std::vector<spng_text> texts(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PngTextItem& item = items[i];
    if (!ValidKeyword(item.keyword)) {
      error = "text keyword \"" + item.keyword + "\" is not a PNG keyword";
      return false;
    }
    // A NUL separates keyword and text within a tEXt chunk, so the text itself may not hold one.
    if (item.text.find('\0') != std::string::npos) {
      error = "text \"" + item.keyword + "\" holds a NUL character";
      return false;
    }
    // The keyword field has 80 bytes. The check above limits the keyword to 79, which leaves room
    // for the terminating NUL copied with it.
    std::memcpy(texts[i].keyword, item.keyword.c_str(),
                item.keyword.size() + 1);
    texts[i].type = SPNG_TEXT;
    texts[i].length = item.text.size();
    texts[i].text = const_cast<char*>(item.text.c_str());
  }
  if (status == 0 && !texts.empty()) {
    status = spng_set_text(ctx.get(), texts.data(),
                           static_cast<std::uint32_t>(texts.size()));
  }
  if (status == 0) {
    // SPNG_FMT_PNG takes the indices as they are, in the header's own format. SPNG_ENCODE_FINALIZE
    // also writes the end chunk, without which the file would be incomplete.
    status = spng_encode_image(ctx.get(), picture.indices.data(),
                               picture.indices.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
  }
  if (status != 0) {
    error = std::string("cannot encode the picture: ") + spng_strerror(status);
    return false;
  }
  std::size_t length = 0;
  // The buffer now belongs to this function, which has to release it with free once the bytes are
  // copied.
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &status);
  if (buffer == nullptr) {
    error = std::string("cannot encode the picture: ") + spng_strerror(status);
    return false;
  }
  bytes.assign(static_cast<const char*>(buffer), length);
  std::free(buffer);
  return true;
}

}  // namespace

bool WritePngFile(std::string_view path, const IndexedPicture& picture,
                  const std::vector<PngTextItem>& texts, std::string& error) {
  const std::string target(path);
  std::string bytes;
  // A picture that cannot be encoded leaves a file already at the target untouched.
  if (!Encode(picture, texts, bytes, error)) {
    error = target + ": " + error;
    return false;
  }
  return ReplaceFile(target, bytes, error);
}

bool ReadPngFile(std::string_view path, PngContents& contents,
                 std::string& error) {
  const std::string name(path);
  // Results of an earlier read are dropped first. After a failure contents may be partly filled: a
  // file of another colour type, for instance, still leaves its size, depth and type there.
  contents = PngContents();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = name + ": " + Reason(errno);
    return false;
  }
  // Declared after file, so it is destroyed first and the stream stays open as long as the context
  // refers to it.
  Context ctx(spng_ctx_new(0));
  if (!ctx) {
    error = name + ": out of memory";
    return false;
  }
  int status = spng_set_png_file(ctx.get(), file.get());
  spng_ihdr ihdr = {};
  if (status == 0) status = spng_get_ihdr(ctx.get(), &ihdr);
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  // Memory for the pixels is given only to a file that can hold them: a
  // few bytes whose header claims 40000x40000 pixels are refused here, not
  // after 1.6 GB were set aside.
  struct stat info;
  // Each row is counted as one filter byte plus one byte per pixel. For 40000x40000 that is 40001
  // * 40000 = 1600040000 bytes, and the 64-bit type keeps the product from wrapping.
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(ihdr.width) + 1;
  if (fstat(fileno(file.get()), &info) != 0 ||
      rowBytes * ihdr.height >
          static_cast<std::uint64_t>(info.st_size) * kMaxDeflateRatio) {
    error = name + ": claims " + std::to_string(ihdr.width) + "x" +
            std::to_string(ihdr.height) + " pixels, more than its " +
            std::to_string(info.st_size) + " bytes can hold";
    return false;
  }
  contents.width = ihdr.width;
  contents.height = ihdr.height;
  contents.bitDepth = ihdr.bit_depth;
  contents.colorType = ihdr.color_type;
  if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED || ihdr.bit_depth != 8) {
    error = name + ": not an 8-bit indexed PNG";
    return false;
  }
  spng_plte plte = {};
  status = spng_get_plte(ctx.get(), &plte);
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
    contents.plte.push_back(plte.entries[i].red);
    contents.plte.push_back(plte.entries[i].green);
    contents.plte.push_back(plte.entries[i].blue);
  }
  std::size_t size = 0;
  status = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size);
  if (status == 0) {
    contents.indices.resize(size);
    status = spng_decode_image(ctx.get(), contents.indices.data(), size,
                               SPNG_FMT_PNG, 0);
  }
  if (status != 0) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  // Text chunks after the image data are known only once it is decoded.
  std::uint32_t textCount = 0;
  // With a null array the call only gives the number of texts; the second call fills an array of
  // that size.
  status = spng_get_text(ctx.get(), nullptr, &textCount);
  if (status == 0 && textCount > 0) {
    std::vector<spng_text> texts(textCount);
    status = spng_get_text(ctx.get(), texts.data(), &textCount);
    if (status == 0) {
      for (const spng_text& text : texts) {
        // The strings belong to the context, so they are copied here before it is freed on return.
        contents.texts.push_back(
            {text.keyword, std::string(text.text, text.length)});
      }
    }
  }
  // SPNG_ECHUNKAVAIL only means that the file has no text chunk, which is no failure.
  if (status != 0 && status != SPNG_ECHUNKAVAIL) {
    error = name + ": " + spng_strerror(status);
    return false;
  }
  return true;
}

// Goes through the chunks in file order until the end chunk or the first fault. Memory use does
// not grow with the image data, as those pass through one fixed block.
bool ReadPngSummary(std::string_view path, PngSummary& summary,
                    std::string& error) {
  const std::string name(path);
  summary = PngSummary();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = name + ": " + Reason(errno);
    return false;
  }
  const auto fail = [&](const std::string& reason) {
    error = name + ": " + reason;
    return false;
  };
  static const unsigned char kSignature[8] = {0x89, 'P',  'N',  'G',
                                              '\r', '\n', 0x1A, '\n'};
  unsigned char head[8];
  if (std::fread(head, 1, 8, file.get()) != 8 ||
      std::memcmp(head, kSignature, 8) != 0) {
    return fail("not a PNG file");
  }
  const auto be32 = [](const unsigned char* p) {
    // Each byte is widened before its shift, as a first byte of 0x80 or more would not fit a
    // signed int. The bytes 0, 0, 1, 0 give 256.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  };
  std::vector<unsigned char> data;
  bool first = true;
  for (;;) {
    unsigned char chunkHead[8];
    if (std::fread(chunkHead, 1, 8, file.get()) != 8)
      return fail("ends before its end chunk");
    const std::uint32_t length = be32(chunkHead);
    if (length > 0x7FFFFFFFu) return fail("a chunk claims more than 2 GB");
    const std::string type(reinterpret_cast<const char*>(chunkHead + 4), 4);
    // The CRC covers the type and the data; IDAT data are only summed,
    // the others kept for a look.
    uLong crc = crc32(0L, chunkHead + 4, 4);
    const bool keep = type == "IHDR" || type == "tEXt";
    data.clear();
    unsigned char block[65536];
    // Kept data grow by what was really read, so a false length in a short file does not claim
    // memory up front.
    for (std::uint32_t left = length; left > 0;) {
      const std::size_t n = std::fread(
          block, 1, std::min<std::size_t>(left, sizeof block), file.get());
      if (n == 0) return fail("ends in the middle of a chunk");
      crc = crc32(crc, block, static_cast<uInt>(n));
      if (keep) data.insert(data.end(), block, block + n);
      left -= static_cast<std::uint32_t>(n);
    }
    unsigned char stored[4];
    if (std::fread(stored, 1, 4, file.get()) != 4)
      return fail("ends in the middle of a chunk");
    if (be32(stored) != static_cast<std::uint32_t>(crc))
      return fail("a " + type + " chunk is damaged");
    // Catches two cases at once: a first chunk that is not IHDR, and a second IHDR later on.
    if (first != (type == "IHDR"))
      return fail("its header is not its first chunk");
    first = false;
    if (type == "IHDR") {
      // The fixed length makes the reads up to data[9] below stay inside the data.
      if (length != 13) return fail("its header is damaged");
      summary.width = be32(data.data());
      summary.height = be32(data.data() + 4);
      summary.bitDepth = data[8];
      summary.colorType = data[9];
    } else if (type == "tEXt") {
      // The first NUL ends the keyword and the rest is the text. A NUL as the last byte gives an
      // empty text.
      const auto nul = std::find(data.begin(), data.end(), '\0');
      if (nul == data.end()) return fail("a text chunk is damaged");
      summary.texts.push_back(
          {std::string(data.begin(), nul), std::string(nul + 1, data.end())});
    } else if (type == "IEND") {
      if (std::fgetc(file.get()) != EOF)
        return fail("holds more after its end chunk");
      return true;
    }
  }
}

}  // namespace zr
