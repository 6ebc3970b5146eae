// Path smoothing: a Gaussian-weighted moving mean along the frame list.
#ifndef ZOOMREEL_ENGINE_SMOOTH_H
#define ZOOMREEL_ENGINE_SMOOTH_H

namespace zr {

// Builds `smoothedFrames` and `smoothedCount` from `frames` with the
// velocity, environment and factor of Settings; releases the nodes of
// `frames` that lie more than 128 places behind the frame being smoothed
// (ReleaseFirstFrame: the list is consumed afterwards). A consumed `frames`
// is smoothed as it is: the caller recalculates it first. On failure the
// error state is set ("Heap overflow!", the "ANV_BIGGER_0" text when the
// velocity is not above 0, the "CALC_INVALID" text for an environment or
// factor not above 0 or a result that is not finite) and `smoothedFrames`
// holds what was built so far; `smoothedCount` stays 0.
void SmoothFrames();

// TRUE when SmoothFrames would accept the velocity, environment and factor
// of Settings (it raises no error of its own).
bool SmoothingSettingsUsable();

}  // namespace zr

#endif  // ZOOMREEL_ENGINE_SMOOTH_H
