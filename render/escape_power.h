// FRACTINT's integer power of a complex number, shared by the per-step
// types' general step and their specialised loops (escape_loops.cpp), so
// that both form every iterate by the same operations.
#ifndef ZOOMREEL_RENDER_ESCAPE_POWER_H
#define ZOOMREEL_RENDER_ESCAPE_POWER_H

#include "formula/formula_math.h"

namespace zr::render {

// base^exponent for exponent >= 0 as FRACTINT forms it: the running square
// in doubles, the product in long double with its real part rounded to
// double; exponent 0 gives 1.
inline formula::Complex80 WholePower(const formula::Complex80& base,
                                     int exponent) {
  double xt = static_cast<double>(base.x);
  double yt = static_cast<double>(base.y);
  formula::Complex80 result = (exponent & 1) != 0
                                  ? formula::Complex80{xt, yt}
                                  : formula::Complex80{1.0L, 0.0L};
  exponent >>= 1;
  while (exponent != 0) {
    double t2 = xt * xt - yt * yt;
    yt = 2 * xt * yt;
    xt = t2;
    if ((exponent & 1) != 0) {
      t2 = static_cast<double>(xt * result.x - yt * result.y);
      result.y = result.y * xt + yt * result.x;
      result.x = t2;
    }
    exponent >>= 1;
  }
  return result;
}

// base^exponent for any exponent: a negative one takes the reciprocal of
// the power (1e10 + 1e10 i where that power is 0), as FRACTINT does.
inline formula::Complex80 IntegerPower(const formula::Complex80& base,
                                       int exponent) {
  if (exponent >= 0) return WholePower(base, exponent);
  const formula::Complex80 p = WholePower(base, -exponent);
  const long double denom = p.x * p.x + p.y * p.y;
  if (denom == 0.0L) return {1.0e10L, 1.0e10L};
  return {p.x / denom, -p.y / denom};
}

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ESCAPE_POWER_H
