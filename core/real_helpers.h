// Small functions on 64-bit reals shared by the engine and the key-frame
// reader.
#ifndef ZOOMREEL_CORE_REAL_HELPERS_H
#define ZOOMREEL_CORE_REAL_HELPERS_H

namespace zr {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

double Sqr(double x);
double Abs(double x);
// 0.0 for 0, 1.0 above, -1.0 below.
double Sign(double x);
// Length r and direction phi of (x, y), phi in [0, 2 pi); (0, 0) gives 0, 0.
void ToPolar(double x, double y, double& r, double& phi);

}  // namespace zr

#endif  // ZOOMREEL_CORE_REAL_HELPERS_H
