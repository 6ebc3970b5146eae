// A frame of the flight rendered at full size into a PNG file: the size the
// frame's own entry asks for (its video mode), FRACTINT's exact pixels, the
// entry's text in the file as the render tool writes it.
#ifndef ZOOMREEL_PREVIEW_FRAME_PNG_H
#define ZOOMREEL_PREVIEW_FRAME_PNG_H

#include <cstddef>
#include <string>
#include <string_view>

#include "core/records.h"
#include "output/frame_entry.h"
#include "render/render.h"

namespace zr {

// The picture of frame `index` of the list that starts at head (its entry
// made with `entries`, named `name`) is rendered in exact mode at its
// entry's own size and written to `folder`/`name`.png ("name.png" for an
// empty folder); map files are looked for in folder, then in the current
// folder. path receives the file's name, width and height the picture's
// size. FALSE with a one-line message when the frame has no view the
// renderer draws or the file cannot be written.
bool RenderFramePng(const FrameNode* head, std::size_t index,
                    const EntrySettings& entries, std::string_view name,
                    std::string_view folder, std::string& path, int& width,
                    int& height, std::string& error);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_FRAME_PNG_H
