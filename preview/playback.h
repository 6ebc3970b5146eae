// Playing a flight in time: which frame is due when.
//
// A playback starts at a frame and a moment; the frame due at any later
// moment follows from the clock alone, so a frame that takes long to draw
// makes the next ones skip instead of putting the film behind.
#ifndef ZOOMREEL_PREVIEW_PLAYBACK_H
#define ZOOMREEL_PREVIEW_PLAYBACK_H

#include <cstddef>

namespace zr {

// The rates + and - step through, frames per second.
inline constexpr int kPlaybackRates[] = {1, 2, 5, 10, 15, 20, 25, 30, 40, 50};
inline constexpr int kDefaultRateIndex = 6;  // 25 fps

struct Playback {
  std::size_t startFrame = 0;
  long long startMs = 0;
  int fps = 25;
};

// The frame due at nowMs (never before the start).
std::size_t DueFrame(const Playback& playback, long long nowMs);

// Milliseconds from nowMs until the frame after the one due now is due.
long long MsUntilNextFrame(const Playback& playback, long long nowMs);

// The index in kPlaybackRates one step up (+1) or down (-1), kept inside.
int StepRate(int rateIndex, int step);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_PLAYBACK_H
