// Scalar reference loops for the escape-time orbit.
//
// Both loops follow the order of operations the reference pictures were
// made with: z1 is c + p for mandel (not tested) or the first step from the
// pixel for julia (not tested either); then each step forms x*x, y*y and
// x*y, x' = (x*x - y*y) + cx, y' = 2*(x*y) + cy, and the escape test
// compares the squared magnitude, rounded to double, with the bailout. The
// extended loop keeps every intermediate in the x87 80-bit format (long
// double on x86-64), which is what the exact pictures need; the double loop
// is the same text in IEEE doubles.
#include "render/orbit.h"

namespace zr::render {
namespace {

template <typename Real>
OrbitOutcome Iterate(const OrbitSetup& setup, double re, double im) {
  Real cx;
  Real cy;
  Real x;
  Real y;
  if (setup.julia) {
    cx = static_cast<Real>(setup.param1);
    cy = static_cast<Real>(setup.param2);
    const Real x0 = static_cast<Real>(re);
    const Real y0 = static_cast<Real>(im);
    const Real xx = x0 * x0;
    const Real yy = y0 * y0;
    const Real xy = x0 * y0;
    x = (xx - yy) + cx;
    y = static_cast<Real>(2) * xy + cy;
  } else {
    cx = static_cast<Real>(re);
    cy = static_cast<Real>(im);
    x = static_cast<Real>(setup.param1) + cx;
    y = static_cast<Real>(setup.param2) + cy;
  }
  OrbitOutcome outcome;
  // The iterate being formed is z_(step + 1); it escapes with count step.
  for (std::uint32_t step = 1; step < setup.maxIterations; ++step) {
    const Real xx = x * x;
    const Real yy = y * y;
    const Real xy = x * y;
    x = (xx - yy) + cx;
    y = static_cast<Real>(2) * xy + cy;
    const double magnitude = static_cast<double>(x * x + y * y);
    if (magnitude >= setup.bailout) {
      outcome.count = step;
      outcome.escaped = true;
      outcome.x = static_cast<long double>(x);
      outcome.y = static_cast<long double>(y);
      return outcome;
    }
  }
  outcome.count = setup.maxIterations;
  return outcome;
}

}  // namespace

OrbitOutcome IterateExtended(const OrbitSetup& setup, double re, double im) {
  return Iterate<long double>(setup, re, im);
}

OrbitOutcome IterateDouble(const OrbitSetup& setup, double re, double im) {
  return Iterate<double>(setup, re, im);
}

}  // namespace zr::render
