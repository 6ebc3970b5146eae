// The picture files of rendered entries: where each goes and what it holds.
#ifndef ZOOMREEL_RENDERTOOL_PICTURE_PATHS_H
#define ZOOMREEL_RENDERTOOL_PICTURE_PATHS_H

#include <string>
#include <string_view>
#include <vector>

#include "picture/png_file.h"
#include "render/render.h"

namespace zr::rendertool {

// The text chunks of a rendered picture's file: the entry's name
// ("Title"), the PAR text ("FRACTINT PAR", left out when empty, NUL bytes
// dropped) and the program and mode ("Software").
std::vector<PngTextItem> PictureTexts(std::string_view name,
                                      std::string_view parText,
                                      render::RenderMode mode);

// Where the picture of entry `name` goes: output as given, NAME.png inside
// it when it names a folder, NAME.png in the current folder when it is
// empty. A "/" in the name becomes "_".
std::string PicturePath(std::string_view output, std::string_view name);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_PICTURE_PATHS_H
