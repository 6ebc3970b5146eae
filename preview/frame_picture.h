// A frame of the flight as the preview shows it: rendered in the
// renderer's fast mode, from the same entry the saved animation file holds
// for it, and brought to the colours of the picture cells.
#ifndef ZOOMREEL_PREVIEW_FRAME_PICTURE_H
#define ZOOMREEL_PREVIEW_FRAME_PICTURE_H

#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"
#include "output/frame_entry.h"
#include "render/render.h"
#include "screen/screen.h"

namespace zr {

// The preview's picture: width x height pixels, each the mean of a block of
// scale x scale rendered pixels (scale 1: as rendered).
struct PreviewSize {
  int width = kScreenColumns;
  int height = 2 * (kScreenRows - 1);
  int scale = 2;
  // Render threads (0: one per hardware thread).
  int threads = 0;
};

struct FramePicture {
  IndexedPicture picture;   // as rendered: width*scale x height*scale
  std::vector<Rgb> pixels;  // width x height, row by row
};

// Renders frame `index` of the list that starts at head, its entry made
// with `entries`. The view is the one a render of the saved animation file
// gets (map files are looked for
// beside the animation file, then in the current folder); its size is the
// preview's. FALSE with a one-line message (naming the frame) when the
// frame has no view the renderer draws; out is then unchanged.
bool RenderFramePicture(const FrameNode* head, std::size_t index,
                        const EntrySettings& entries, const PreviewSize& size,
                        FramePicture& out, std::string& error);

// The picture's colours (6-bit palette values widened to 8 bits), each
// scale x scale block averaged to one pixel; a picture whose sides are not
// multiples of scale loses its last rows and columns.
std::vector<Rgb> PreviewPixels(const IndexedPicture& picture, int scale);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_FRAME_PICTURE_H
