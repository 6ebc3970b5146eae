// Path smoothing: a Gaussian-weighted moving mean along the frame list.
#ifndef ZOOMREEL_ENGINE_SMOOTH_H
#define ZOOMREEL_ENGINE_SMOOTH_H

#include "core/frame_list.h"
#include "core/report.h"

namespace zr {

// What the smoothing reads besides the frames: the animation velocity, the
// smoothing environment and the smoothing factor.
struct SmoothSettings {
  double velocity = 0.1;
  double environment = 0.5;
  double factor = 1.0;
};

// The smoothed frames, and what is left of the frames smoothed.
struct SmoothResult {
  FrameList smoothed;
  // The frames given, less those released on the way: whole unless
  // UsedUp(), in which case they are no flight any more and must be
  // calculated again before they are used whole.
  FrameList frames;
  StepFailure failure;
};

// Smooths the frames (one smoothed node per frame, in order), with its
// progress in the report. A smoothed frame keeps its frame's key-frame mark
// and mirror; the means are of the unflipped views. Releases the frames that lie more than 128 places
// behind the frame being smoothed, so that it never holds two whole lists
// (a flight of more frames than that comes back used up). On failure
// `failure` says why ("Heap overflow!", the "ANV_BIGGER_0" text when the
// velocity is not above 0, the "CALC_INVALID" text for an environment or
// factor not above 0 or a result that is not finite) and `smoothed` holds
// what was built so far; a refusal of the settings reads no frame and gives
// them back whole.
SmoothResult SmoothFlight(FrameList frames, const SmoothSettings& settings,
                          Report& report);

// TRUE when SmoothFlight would accept these settings.
bool SmoothingSettingsUsable(const SmoothSettings& settings);

}  // namespace zr

#endif  // ZOOMREEL_ENGINE_SMOOTH_H
