// Path smoothing: a Gaussian-weighted moving mean along the frame list.
#ifndef ZOOMREEL_ENGINE_SMOOTH_H
#define ZOOMREEL_ENGINE_SMOOTH_H

namespace zr {

// Builds `smoothedFrames` and `smoothedCount` from `frames` with the
// velocity, environment and factor of Settings; releases the nodes of
// `frames` that lie more than 128 places behind the frame being smoothed.
// A `frames` consumed by an earlier run is recalculated first. On failure the
// error state is set ("Heap overflow!", the "ANV_BIGGER_0" text when the
// velocity is not above 0, the "CALC_INVALID" text for an environment or
// factor not above 0 or a result that is not finite) and `smoothedFrames`
// holds what was built so far; `smoothedCount` stays 0.
void SmoothFrames();

// TRUE when a smoothing run has released nodes of the present `frames`, so
// that it no longer holds the whole animation.
bool FramesConsumed();

// When FramesConsumed(): reads the key frames again and recalculates
// `frames`; if that fails, `frames` is emptied and the error state stays set.
void EnsureCompleteFrames();

// Called by whatever builds `frames` anew: the list is whole again.
void ForgetFramesConsumed();

}  // namespace zr

#endif  // ZOOMREEL_ENGINE_SMOOTH_H
