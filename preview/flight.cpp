#include "preview/flight.h"

#include <cmath>
#include <numbers>

namespace zr {

void Flight::Index(const FrameNode* head, std::string_view picName,
                   double firstHeight, const KeyFrames* keys) {
  head_ = head;
  frames_.clear();
  keys_.clear();
  std::uint16_t sinceKey = 0;
  int key = -1;
  FrameName name = FirstFrameName(picName);
  for (const FrameNode* node = head; node != nullptr; node = node->next) {
    FlightFrame frame;
    frame.node = node;
    frame.name = name;
    NextFrameName(name);
    frame.keyFrame = node->IsKeyFrame();
    // Counted as the animation writer counts it for each entry.
    sinceKey = frame.keyFrame ? 0 : static_cast<std::uint16_t>(sinceKey + 1);
    frame.sinceKey = sinceKey;
    if (frame.keyFrame) ++key;
    frame.key = key;
    const double height = firstHeight * node->size;
    frame.magnification =
        std::isfinite(height) && height > 0.0 ? 2.0 / height : 0.0;
    frame.angle = node->angle;
    // 0 - x, not -x: an upright view is rotation 0, not -0.
    frame.rotation = 0.0 - node->angle * 180.0 / std::numbers::pi;
    frames_.push_back(frame);
  }
  const bool matched =
      keys != nullptr && key >= 0 &&
      keys->entries.size() == keys->frames.Size() &&
      static_cast<std::size_t>(key) + 1 == keys->entries.size();
  if (!matched) {
    for (FlightFrame& frame : frames_) frame.key = -1;
    return;
  }
  for (const KeyFrameEntry& entry : keys->entries) {
    keys_.push_back({std::string(entry.name.View()), entry.magnification});
  }
}

std::size_t Flight::NextKeyFrame(std::size_t index) const {
  if (frames_.empty()) return 0;
  for (std::size_t i = index + 1; i < frames_.size(); ++i) {
    if (frames_[i].keyFrame) return i;
  }
  return frames_.size() - 1;
}

}  // namespace zr
