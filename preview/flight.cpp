#include "preview/flight.h"

#include <cmath>

namespace zr {

void Flight::Index(const FrameNode* head, std::string_view picName,
                   double firstHeight) {
  head_ = head;
  frames_.clear();
  std::uint16_t sinceKey = 0;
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
    const double height = firstHeight * node->size;
    frame.magnification =
        std::isfinite(height) && height > 0.0 ? 2.0 / height : 0.0;
    frame.angle = node->angle;
    frames_.push_back(frame);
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
