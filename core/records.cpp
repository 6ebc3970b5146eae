#include "core/records.h"

#include <cmath>

namespace zr {

Corners CornersOf(const FrameNode& node, double firstWidth,
                  double firstHeight) {
  // Worked in extended precision; only the stored corners are rounded.
  const long double halfW =
      static_cast<long double>(firstWidth) * node.size / 2.0L;
  const long double halfH =
      static_cast<long double>(firstHeight) * node.size / 2.0L;
  const long double c = std::cos(static_cast<long double>(node.angle));
  const long double s = std::sin(static_cast<long double>(node.angle));
  const long double cx = node.centreX;
  const long double cy = node.centreY;
  // Rotates (x, y) by the view's angle and moves it to the centre.
  auto place = [&](long double x, long double y, double& outX, double& outY) {
    outX = static_cast<double>(cx + (x * c - y * s));
    outY = static_cast<double>(cy + (x * s + y * c));
  };
  // The flip exchanges the picture's left and right edges.
  const long double left = node.IsMirrored() ? +halfW : -halfW;
  Corners corners{};
  place(left, +halfH, corners.xTL, corners.yTL);
  place(-left, -halfH, corners.xBR, corners.yBR);
  place(left, -halfH, corners.xBL, corners.yBL);
  return corners;
}

}  // namespace zr
