// One frame list as the preview walks it: the frames by number, which of
// them are key frames, and the figures the status row and the profile show.
#ifndef ZOOMREEL_PREVIEW_FLIGHT_H
#define ZOOMREEL_PREVIEW_FLIGHT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_list.h"
#include "core/records.h"
#include "output/frame_entry.h"

namespace zr {

struct FlightFrame {
  const FrameNode* node = nullptr;
  FrameName name;  // the entry's name in the saved animation file
  bool keyFrame = false;
  std::uint16_t sinceKey = 0;  // frames since the last key frame, 0 on one
  // FRACTINT's magnification: 2 divided by the height of the view (0 for a
  // view without height).
  double magnification = 0.0;
  // log10 of the magnification at any depth (past a double's range the
  // magnification above is not a number); not finite without height.
  double magnificationLog10 = 0.0;
  double angle = 0.0;  // radians, counter-clockwise, of the bottom edge
  // FRACTINT's rotation of the picture, in degrees, as center-mag= writes
  // it: the bottom edge's angle with the sign turned (not wrapped into one
  // turn, so that a flight that turns on shows as one curve).
  double rotation = 0.0;
  // The key frame this frame is, or that it follows (sinceKey frames
  // later): its number among the key frames, -1 when not known.
  int key = -1;
};

// A key frame as the status row and the profile name it.
struct FlightKey {
  std::string name;
  double magnification = 0.0;  // FRACTINT's, of the entry's own view
  double magnificationLog10 = 0.0;  // its log10, at any depth
};

// A magnification as the status row shows it: printf's "%.3g" of
// `magnification` where a double holds it, and the same form ("1.2e+57")
// from `log10` past that; "0" for a view without height.
std::string MagnificationText(double magnification, double log10);

class Flight {
 public:
  // Indexes the list that starts at head (none: an empty flight). Names
  // are counted from picName as the save counts them, sizes measured in
  // the first view's height. With `keys` (the key frames the list was
  // calculated from, with the reader's entries), the n-th frame marked as a
  // key frame stands for the n-th key frame, when the list marks as many
  // frames as there are key frames (two equal key frames in a row without
  // hold frames share one mark; the frames then name no key frame).
  void Index(const FrameNode* head, std::string_view picName,
             double firstHeight, const KeyFrames* keys = nullptr);

  const FrameNode* Head() const { return head_; }
  std::size_t Size() const { return frames_.size(); }
  bool Empty() const { return frames_.empty(); }
  const FlightFrame& operator[](std::size_t index) const {
    return frames_[index];
  }

  // The first key frame after index, or the last frame when none follows.
  std::size_t NextKeyFrame(std::size_t index) const;

  // The key frames the frames name (none without `keys` or when they could
  // not be matched), by FlightFrame::key.
  const std::vector<FlightKey>& Keys() const { return keys_; }

 private:
  const FrameNode* head_ = nullptr;
  std::vector<FlightFrame> frames_;
  std::vector<FlightKey> keys_;
};

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_FLIGHT_H
