// The contact sheet: one picture with a grid of small frames of the whole
// flight, each labelled with its entry name and frame number, so that the
// flight can be seen at a glance.
#ifndef ZOOMREEL_RENDERTOOL_CONTACT_SHEET_H
#define ZOOMREEL_RENDERTOOL_CONTACT_SHEET_H

#include <cstddef>
#include <string>
#include <vector>

#include "rendertool/label_font.h"

namespace zr::rendertool {

inline constexpr std::size_t kSheetMostFrames = 48;
inline constexpr int kSheetColumns = 8;
inline constexpr int kThumbWidth = 160;  // pixels of a small frame

struct SheetFrame {
  std::string path;  // an indexed PNG picture
  std::string name;
  std::size_t position = 0;  // frame number in the file
};

// Which of count frames the sheet shows: every n-th from the first, n the
// smallest step that keeps them to at most `most`.
std::vector<std::size_t> SheetPicks(std::size_t count,
                                    std::size_t most = kSheetMostFrames);

// The label of a frame, "NAME #POSITION", its name shortened when the
// whole would be wider than maxChars.
std::string SheetLabel(const std::string& name, std::size_t position,
                       std::size_t maxChars);

// Builds the sheet of the picked frames. FALSE with a message naming the
// picture that could not be read.
bool BuildContactSheet(const std::vector<SheetFrame>& frames, RgbImage& sheet,
                       std::size_t& shown, std::string& error);

// Builds the sheet and writes it as an RGB PNG to path (a temporary file
// beside it, renamed when complete). FALSE with "path: reason".
bool WriteContactSheet(const std::vector<SheetFrame>& frames,
                       const std::string& path, std::size_t& shown,
                       std::string& error);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_CONTACT_SHEET_H
