// The delta step of z -> z^p + c for a whole power p other than 2, shared
// by the one-pixel loop and the vector lanes' one-lane bursts, so that
// both round alike.
#ifndef ZOOMREEL_DEEP_POWER_STEP_H
#define ZOOMREEL_DEEP_POWER_STEP_H

#include <cstddef>
#include <vector>

namespace zr::deep {

// C(power, k) for k = 0 .. power: Pascal's triangle down to the power's
// row (exact in doubles up to row 56; past it within a few roundings).
inline std::vector<double> BinomialRow(int power) {
  std::vector<double> row(static_cast<std::size_t>(power) + 1, 0.0);
  row[0] = 1.0;
  for (int n = 1; n <= power; ++n) {
    for (int k = n; k >= 1; --k)
      row[static_cast<std::size_t>(k)] += row[static_cast<std::size_t>(k - 1)];
  }
  return row;
}

// One step for power 1 or 3 and more, the terms of (Z + dz)^p - Z^p in
// Horner's form, the powers of Z built up as the coefficients need them:
//   dz' = (...((dz + C(p,p-1) Z) dz + C(p,p-2) Z^2) dz + ...
//          + C(p,1) Z^(p-1)) dz + dc,
// no power of dz on its own (it would leave the range long before the sum
// does). binomial is BinomialRow(power). The vector lanes repeat these
// operations in this order.
template <typename T>
void PowerStep(const double* binomial, int power, T rx, T ry, T& dzx, T& dzy,
               T dcx, T dcy) {
  if (power == 1) {
    dzx = dzx + dcx;
    dzy = dzy + dcy;
    return;
  }
  T wx = rx;
  T wy = ry;
  const double top = binomial[power - 1];
  T ax = dzx + wx * top;
  T ay = dzy + wy * top;
  for (int k = power - 2; k >= 1; --k) {
    const T w = wx * rx - wy * ry;
    wy = wx * ry + wy * rx;
    wx = w;
    const double b = binomial[k];
    const T t = (ax * dzx - ay * dzy) + wx * b;
    ay = (ax * dzy + ay * dzx) + wy * b;
    ax = t;
  }
  const T nx = (ax * dzx - ay * dzy) + dcx;
  const T ny = (ax * dzy + ay * dzx) + dcy;
  dzx = nx;
  dzy = ny;
}

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_POWER_STEP_H
