// The profile of a whole flight: the log of the magnification and the
// rotation against the frame number, key frames marked and the current
// frame as a cursor, so that a jump or a stall in the motion shows.
#ifndef ZOOMREEL_PREVIEW_PROFILE_H
#define ZOOMREEL_PREVIEW_PROFILE_H

#include <cstddef>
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

// The profile on rows 0..23: a legend with the ranges on row 0, the curves
// on rows 1..23.
void DrawProfile(const Flight& flight, std::size_t current);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_PROFILE_H
