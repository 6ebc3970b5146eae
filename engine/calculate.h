// The frame calculation: from the key-frame list to the frame list, one node
// per picture of the animation.
#ifndef ZOOMREEL_ENGINE_CALCULATE_H
#define ZOOMREEL_ENGINE_CALCULATE_H

#include "core/frame_list.h"
#include "core/records.h"
#include "core/report.h"

namespace zr {

// Language keys of the two refusals of the engine (besides "Heap overflow!").
inline constexpr const char* kVelocityNotPositiveKey = "ANV_BIGGER_0";
inline constexpr const char* kInvalidValueKey = "CALC_INVALID";
// Follows the number of frames a flight would need.
inline constexpr const char* kFlightTooLongKey = "CALC_TOO_LONG";

// Language keys of what the calculation says about the flight's ends: where
// the first and the last frame land, that smoothing will move an end without
// hold frames, and that one key frame makes no flight.
inline constexpr const char* kFirstLandsKey = "LAND_FIRST";
inline constexpr const char* kLastLandsKey = "LAND_LAST";
inline constexpr const char* kKeyFrameAsksKey = "LAND_KEY";
inline constexpr const char* kAsksForKey = "LAND_ASKS";
inline constexpr const char* kSmoothMovesFirstKey = "LAND_HOLD_FIRST";
inline constexpr const char* kSmoothMovesLastKey = "LAND_HOLD_LAST";
inline constexpr const char* kOneKeyFrameKey = "FRAMES_ONE_KEY";

// What the calculation reads besides the key frames: the animation velocity
// (the part of the view one step moves), until a key frame gives its own,
// and the bailout of the key frames whose entries give none (FRACTINT's
// default for the flight's type, which every frame is written with).
struct FlightSettings {
  double velocity = 0.1;
  double defaultBailout = 4.0;
};

// The frames of the calculation, or why it stopped.
struct FlightResult {
  FrameList frames;
  StepFailure failure;
};

// The frame list of the flight through `keys`: one node per picture, the
// first and the last node of every segment marked as key frames. A frame
// is mirrored as the key frame it leaves is; the last frame of a segment
// (and its hold frames) as the key frame it reaches, which is given a frame
// of its own when it differs from the one before only by the mirror. On
// success the report has the summary line (the number of frames and
// "FRAMES_CALC"), then for a single key frame the "FRAMES_ONE_KEY" line,
// otherwise where the flight's ends land (ReportFlightEnds, before
// smoothing), and its progress through the segments. On failure
// `failure` says why and `frames` holds the frames built so far, every one
// of them finite: "Heap overflow!" (memory), the number of frames and the
// "CALC_TOO_LONG" text (more than 65,535 frames; nothing is built), the
// "ANV_BIGGER_0" text (the velocity is not above 0; nothing is built) or the
// "CALC_INVALID" text (a size not above 0 or a value that is not finite).
// No key frames give no frames and no failure. The key frames are only
// read, so a second run on them gives the same list.
FlightResult CalculateFlight(const KeyFrames& keys,
                             const FlightSettings& settings, Report& report);

// Says where the first and the last frame of `frames` land against the
// first and the last key frame of `keys`, a line each: FRACTINT's
// magnification the frame reaches (2 divided by its height) and the one the
// key frame asks for (that of the entry's own view where `keys` has
// entries), the key frame named by its entry's name, or by its number when
// there are no entries. With beforeSmoothing, a line follows for each end
// whose key frame has no hold frames: smoothing will move that frame. Says
// nothing for an empty list or fewer than two key frames.
void ReportFlightEnds(const FrameList& frames, const KeyFrames& keys,
                      bool beforeSmoothing, Report& report);

// The frames the flight through `keys` needs at the velocity setting and
// the key frames' own velocities: exactly as many as a build makes while
// they fit a list, and beyond that each remaining segment by its length,
// without building a frame.
long double CountFlightFrames(const KeyFrames& keys,
                              const FlightSettings& settings);

// Length of one segment in velocity steps (N, never negative) and the part of
// it that is zoom (Z: positive zooming in, negative zooming out). Either may
// come out infinite or NaN for degenerate views; the caller checks.
struct SegmentLength {
  double N;
  double Z;
};
// firstWidth and firstHeight are the first view's, in which pans are
// measured.
SegmentLength MeasureSegment(const FrameNode& B, const FrameNode& A, double v,
                             double firstWidth, double firstHeight);

// Appends keyFrame.holdFrames still copies of the list's last node (not
// marked keyFrame) to `list`, which must not be empty, counting
// keyFrame.holdFrames down to 0 (a negative value appends nothing). Stops at
// once and returns FALSE when a node cannot be had.
bool AppendHoldFrames(FrameNode& keyFrame, FrameList& list);

// TRUE for a view the writer can turn into an entry: every real finite and
// the size above 0.
bool IsUsableView(const FrameNode& node);

}  // namespace zr

#endif  // ZOOMREEL_ENGINE_CALCULATE_H
