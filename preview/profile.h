// The profile of a whole flight: the log of the magnification and the
// rotation (FRACTINT's, as center-mag= writes them) against the frame
// number, key frames marked and named, each curve's range at its edge and
// the current frame as a cursor, so that a jump or a stall in the motion
// shows.
#ifndef ZOOMREEL_PREVIEW_PROFILE_H
#define ZOOMREEL_PREVIEW_PROFILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "preview/flight.h"
#include "screen/screen.h"

namespace zr {

// The colours of the profile's parts.
inline constexpr Rgb kProfileBackground{0, 0, 0};
inline constexpr Rgb kProfileKeyFrame{80, 80, 80};
inline constexpr Rgb kProfileCursor{170, 170, 170};
inline constexpr Rgb kProfileMagnification{255, 255, 85};
inline constexpr Rgb kProfileRotation{85, 255, 255};

// width x height pixels, row by row: frame i stands in column
// i * (width - 1) / (frames - 1); each curve runs from its least value at
// the bottom row to its greatest at the top (a constant one along the
// middle), consecutive frames joined by lines.
std::vector<Rgb> ProfilePixels(const Flight& flight, std::size_t current,
                               int width, int height);

// A text written over the curves.
struct ProfileLabel {
  enum Kind { kMagnification, kRotation, kKeyFrame };
  int column = 0;
  int row = 0;
  std::string text;
  Kind kind = kKeyFrame;
};

// The texts over the curves of a profile `columns` wide: the greatest and
// least magnification at the left end of the top and bottom curve rows, the
// rotation's at their right end, and each named key frame's name on the
// row above the bottom one, from the column after its mark (or ending at
// the right edge, where it has no room there), left out where its mark
// lies inside the name before it, and cut where it has no room.
std::vector<ProfileLabel> ProfileLabels(const Flight& flight, int columns);

// The profile on rows 0..23: a legend on row 0, the curves on rows 1..23
// with the labels over them.
void DrawProfile(const Flight& flight, std::size_t current);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_PROFILE_H
