// Pictures as the terminal's own images: the question that finds out
// whether the terminal shows them, the reading of its answer, and the
// bytes that show (and remove) an image. Pure functions: nothing here
// reads or writes the terminal, so all of it is testable without one.
//
// Two protocols: the kitty graphics protocol (the picture travels as a
// PNG file in base64, in chunks) and sixel (a palette of at most 256
// colours given in percent, and six pixel rows per band).
#ifndef ZOOMREEL_SCREEN_TERMINAL_IMAGE_H
#define ZOOMREEL_SCREEN_TERMINAL_IMAGE_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace zr {

// What the terminal answered to ImageQuery.
struct ImageSupport {
  // The device attributes came back; every terminal answers them, and
  // after the other replies, so nothing more is to come.
  bool answered = false;
  bool kitty = false;  // the kitty graphics query was answered OK
  bool sixel = false;  // the device attributes list 4
  // The size of a cell in pixels as the terminal reported it; 0 when it
  // did not.
  int cellWidth = 0;
  int cellHeight = 0;
  // Every byte that belongs to no reply (keys typed meanwhile, and a reply
  // cut off at the end), in order.
  std::string other;
};

// The bytes that ask: a kitty graphics query of one pixel, the cell size
// in pixels, then the primary device attributes.
std::string_view ImageQuery();

// Reads what the terminal sent after ImageQuery, as far as it has come.
ImageSupport ParseImageReplies(std::string_view bytes);

// The kitty escape sequences that show the picture (width x height
// pixels, row by row) as image `id`, scaled into columns x rows cells
// from the cursor, which stays where it is; the terminal is asked not to
// answer. A previous image of the same id is replaced. Empty when the
// pixels do not match the size or the PNG cannot be made.
std::string EncodeKittyImage(int id, int width, int height,
                             std::span<const Rgb> pixels, int columns,
                             int rows);

// The kitty escape sequence that removes image `id` and frees its data.
std::string KittyDeleteImage(int id);

// The sixel sequence of the picture (width x height pixels, row by row),
// drawn at its own size from the cursor. A picture of at most 256 colours
// keeps them (to the percent that sixel colours have); one of more is
// brought down to 256. Empty when the pixels do not match the size.
std::string EncodeSixelImage(int width, int height,
                             std::span<const Rgb> pixels);

// The picture brought to newWidth x newHeight pixels, each taking the
// pixel nearest to its centre. Empty when a size is not positive or the
// pixels do not match the size.
std::vector<Rgb> ScaleToSize(int width, int height, std::span<const Rgb> pixels,
                             int newWidth, int newHeight);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_TERMINAL_IMAGE_H
