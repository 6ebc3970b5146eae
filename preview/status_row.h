// The texts of the preview's status row and of a refusal shown in the
// picture, laid out to the room they have.
#ifndef ZOOMREEL_PREVIEW_STATUS_ROW_H
#define ZOOMREEL_PREVIEW_STATUS_ROW_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// One part of the status row; the lower its rank, the longer it stays when
// the row is short of room.
struct StatusField {
  std::string text;
  int rank = 0;
};

// The fields in their order, two blanks apart. While they do not fit in
// `width` characters, the field of the highest rank (the last of them
// among equals) is left out whole, so that no field is ever shown cut; a
// single field longer than the width is cut at it.
std::string FitStatus(const std::vector<StatusField>& fields,
                      std::size_t width);

// The text in lines of at most `width` characters (at least 1), broken at
// blanks; a word longer than a line is broken inside it.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_STATUS_ROW_H
