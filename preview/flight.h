// One frame list as the preview walks it: the frames by number, which of
// them are key frames, and the figures the status row and the profile show.
#ifndef ZOOMREEL_PREVIEW_FLIGHT_H
#define ZOOMREEL_PREVIEW_FLIGHT_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "output/frame_entry.h"
#include "core/records.h"

namespace zr {

struct FlightFrame {
  const FrameNode* node = nullptr;
  FrameName name;  // the entry's name in the saved animation file
  bool keyFrame = false;
  std::uint16_t sinceKey = 0;  // frames since the last key frame, 0 on one
  // FRACTINT's magnification: 2 divided by the height of the view (0 for a
  // view without height).
  double magnification = 0.0;
  double angle = 0.0;  // radians
};

class Flight {
 public:
  // Indexes the list that starts at head (none: an empty flight). Names
  // are counted from picName as the save counts them, sizes measured in
  // the first view's height.
  void Index(const FrameNode* head, std::string_view picName,
             double firstHeight);

  const FrameNode* Head() const { return head_; }
  std::size_t Size() const { return frames_.size(); }
  bool Empty() const { return frames_.empty(); }
  const FlightFrame& operator[](std::size_t index) const {
    return frames_[index];
  }

  // The first key frame after index, or the last frame when none follows.
  std::size_t NextKeyFrame(std::size_t index) const;

 private:
  const FrameNode* head_ = nullptr;
  std::vector<FlightFrame> frames_;
};

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_FLIGHT_H
