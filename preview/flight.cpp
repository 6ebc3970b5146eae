#include "preview/flight.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/deep_position.h"

namespace zr {
namespace {

// Below this a double's magnification is exact enough for three digits
// (its height is a normal double).
constexpr double kDoubleMagnification = 1e300;

// log10 of 2 / (firstHeight * the node's size), at any depth.
double MagnificationLog10(const FrameNode& node, double firstHeight) {
  return std::log10(2.0 / firstHeight) - SizeLog10(node);
}

}  // namespace

std::string MagnificationText(double magnification, double log10) {
  char text[40];
  if ((magnification > 0.0 && magnification < kDoubleMagnification) ||
      !std::isfinite(log10)) {
    std::snprintf(text, sizeof text, "%.3g",
                  std::isfinite(magnification) ? magnification : 0.0);
    return text;
  }
  double exponent = std::floor(log10);
  double mantissa = std::pow(10.0, log10 - exponent);
  std::snprintf(text, sizeof text, "%.3g", mantissa);
  if (text[0] == '1' && text[1] == '0') {  // 9.996 rounds up to 10
    mantissa = 1.0;
    exponent += 1.0;
  }
  std::snprintf(text, sizeof text, "%.3ge%+03.0f", mantissa, exponent);
  return text;
}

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
    frame.magnificationLog10 = MagnificationLog10(*node, firstHeight);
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
  const FrameNode* keyNode = keys->frames.Head();
  for (const KeyFrameEntry& entry : keys->entries) {
    // The entry's own figure (which counts a skew) while a double holds
    // it; the key frame's size past that.
    const double log10 =
        entry.magnification > 0.0 &&
                entry.magnification < kDoubleMagnification
            ? std::log10(entry.magnification)
            : MagnificationLog10(*keyNode, firstHeight);
    keys_.push_back({std::string(entry.name.View()), entry.magnification,
                     log10});
    keyNode = keyNode->next;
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
