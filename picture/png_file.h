// Pictures of palette indices as 8-bit indexed PNG files, through libspng.
//
// A picture carries FRACTINT's 256-entry palette of 6-bit components; the
// file holds them widened to 8 bits the way FRACTINT's GIF writer widens
// them, (v << 2) | (v >> 4), so that 63 becomes 255 and 0 stays 0. Text
// items go into tEXt chunks, so that a picture can say how it was made.
#ifndef ZOOMREEL_PICTURE_PNG_FILE_H
#define ZOOMREEL_PICTURE_PNG_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palette/indexed_picture.h"
#include "palette/palette.h"

namespace zr {

// One tEXt chunk. The keyword is 1 to 79 printable Latin-1 characters
// without leading, trailing or doubled blanks; the text holds no NUL.
struct PngTextItem {
  std::string keyword;
  std::string text;
};

// The 8-bit value a 6-bit palette component is written as.
constexpr std::uint8_t WidenComponent(unsigned char sixBit) {
  const unsigned v = sixBit & 0x3Fu;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// Writes the picture (all 256 palette entries) and the text items, in their
// order, to path: the file is encoded in memory, written to a
// temporary file beside path and renamed over it only when it is complete
// and on the disk, so path is either the whole new picture or as it was.
// FALSE with a one-line message in error ("path: reason") when the picture
// is unusable (no pixels, too few indices, a bad text item), path names
// something other than a regular file (a folder, a device, a pipe), or the
// file cannot be written; no temporary file is left behind, also when the
// process is stopped by a signal whose handler calls RemoveLiveTemporaries
// (textio/replace_file.h), which this writer goes through.
bool WritePngFile(std::string_view path, const IndexedPicture& picture,
                  const std::vector<PngTextItem>& texts, std::string& error);

// A PNG file read back: its indices and, for an indexed file, its palette
// as stored (8-bit components, plteEntries of them), and its text chunks.
struct PngContents {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;                  // 3: indexed
  std::vector<std::uint8_t> indices;  // one byte per pixel when indexed
  std::vector<std::uint8_t> plte;     // red, green, blue per entry
  std::vector<PngTextItem> texts;
};

// Reads an 8-bit indexed PNG file. FALSE with a message in error when the
// file cannot be read, is not a PNG, is not 8-bit indexed, or claims more
// pixels than its size can hold (see kMaxDeflateRatio; checked before the
// pixels are given memory).
bool ReadPngFile(std::string_view path, PngContents& contents,
                 std::string& error);

// What a PNG file says about itself without its pixels being decoded: the
// header's figures and the text chunks.
struct PngSummary {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;  // 3: indexed
  std::vector<PngTextItem> texts;
};

// Reads the summary of the PNG file at path and checks that the file is
// whole: the signature, every chunk's length and CRC, a header first and an
// end chunk last, exactly at the end of the file (a truncated or empty file
// fails). FALSE with "path: reason" otherwise.
bool ReadPngSummary(std::string_view path, PngSummary& summary,
                    std::string& error);

// The largest factor by which deflate can shrink data: a picture that
// claims more pixels than its file's size times this cannot be whole, and
// is refused before memory is set aside for it.
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace zr

#endif  // ZOOMREEL_PICTURE_PNG_FILE_H
