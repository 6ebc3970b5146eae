// The frame calculation: from the key-frame list to the frame list, one node
// per picture of the animation.
#ifndef ZOOMREEL_ENGINE_CALCULATE_H
#define ZOOMREEL_ENGINE_CALCULATE_H

#include "core/records.h"

namespace zr {

// Language keys of the two refusals of the engine (besides "Heap overflow!").
inline constexpr const char* kVelocityNotPositiveKey = "ANV_BIGGER_0";
inline constexpr const char* kInvalidValueKey = "CALC_INVALID";
// Follows the number of frames a flight would need.
inline constexpr const char* kFlightTooLongKey = "CALC_TOO_LONG";

// Builds `frames` and `framesAdded` from `keyFrames`, first releasing the
// previous frame list and the smoothed list (`smoothedCount` := 0). On
// success the summary line is in the message window. On failure the error
// state is set and `frames` holds the frames built so far, every one of them
// finite: "Heap overflow!" (memory), the number of frames and the
// "CALC_TOO_LONG" text (more than 65,535 frames; nothing is built), the
// "ANV_BIGGER_0" text (the velocity setting is not above 0; nothing is
// built) or the "CALC_INVALID" text (a size not above 0 or a value that is
// not finite). The key frames are left as they are, so a second run on them
// gives the same list. The three working settings are put back on every way
// out.
void CalculateFrames();

// The frames the flight of keyFrames needs at the velocity setting and the
// key frames' own velocities: exactly as many as a build makes while they
// fit a list, and beyond that each remaining segment by its length, without
// building a frame.
long double CountFlightFrames();

// Length of one segment in velocity steps (N, never negative) and the part of
// it that is zoom (Z: positive zooming in, negative zooming out). Either may
// come out infinite or NaN for degenerate views; the caller checks.
struct SegmentLength {
  double N;
  double Z;
};
SegmentLength MeasureSegment(const FrameNode& B, const FrameNode& A, double v);

// Appends keyFrame.holdFrames still copies of `last` (not marked keyFrame)
// after it, counting keyFrame.holdFrames down to 0 (a negative value appends
// nothing) and framesAdded up. `length` is the number of nodes in the list.
// Stops at once with the error state set when a node cannot be had.
void AppendHoldFrames(FrameNode& keyFrame, FrameNode*& last, unsigned& length);

// TRUE for a view the writer can turn into an entry: every real finite and
// the size above 0.
bool IsUsableView(const FrameNode& node);

// Keep and put back AnimationVelocityValue, SmoothingEnviromentValue and
// SmoothingFaktorValue of Settings around a run that changes them.
void SaveWorkingSettings();
void RestoreWorkingSettings();

}  // namespace zr

#endif  // ZOOMREEL_ENGINE_CALCULATE_H
