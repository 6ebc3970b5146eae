/*
 * Computes squares, signs and polar directions of doubles.
 */
#include "core/real_helpers.h"

#include <cmath>

namespace zr {

double Sqr(double x) { return x * x; }

double Abs(double x) { return 0.0 <= x ? x : -x; }

double Sign(double x) {
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 1.0 : -1.0;
}

void ToPolar(double x, double y, double& r, double& phi) {
  r = std::sqrt(Sqr(x) + Sqr(y));
  if (x == 0.0) {
    phi = Sign(y) * kPi / 2.0;
  } else {
    phi = std::atan(y / x);
  }
  // atan reaches only from -pi/2 to pi/2: (-1, -1) yields pi/4 and needs pi added.
  if (x < 0.0) {
    phi += kPi;
    return;
  }
  if (y < 0.0) phi += kTwoPi;
}

}  // namespace zr
