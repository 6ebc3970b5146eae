// Pictures a whole-file run finds in its folder from an earlier run: kept
// only when each is whole and is the picture its frame asks for.
#ifndef ZOOMREEL_RENDERTOOL_KEPT_PICTURES_H
#define ZOOMREEL_RENDERTOOL_KEPT_PICTURES_H

#include <string>
#include <string_view>

namespace zr::rendertool {

// Why the picture file at path cannot stand for a frame of width x height
// drawn from the PAR text parText; empty when it can: the file is whole (see
// ReadPngSummary), 8-bit indexed, of that size, and its "FRACTINT PAR" text
// is parText as PictureTexts writes it. The reason reads after the path
// ("320x200, not 640x480").
std::string KeptPictureMismatch(const std::string& path, int width, int height,
                                std::string_view parText);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_KEPT_PICTURES_H
