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

// An iterate and the constant of its orbit.
template <typename Real>
struct Point {
  Real x, y, cx, cy;
};

// z1 and c of a pixel.
template <typename Real>
Point<Real> Start(const OrbitSetup& setup, double re, double im) {
  Point<Real> p;
  if (setup.julia) {
    p.cx = static_cast<Real>(setup.param1);
    p.cy = static_cast<Real>(setup.param2);
    const Real x0 = static_cast<Real>(re);
    const Real y0 = static_cast<Real>(im);
    const Real xx = x0 * x0;
    const Real yy = y0 * y0;
    const Real xy = x0 * y0;
    p.x = (xx - yy) + p.cx;
    p.y = static_cast<Real>(2) * xy + p.cy;
  } else {
    p.cx = static_cast<Real>(re);
    p.cy = static_cast<Real>(im);
    p.x = static_cast<Real>(setup.param1) + p.cx;
    p.y = static_cast<Real>(setup.param2) + p.cy;
  }
  return p;
}

template <typename Real>
void Step(Point<Real>& p) {
  const Real xx = p.x * p.x;
  const Real yy = p.y * p.y;
  const Real xy = p.x * p.y;
  p.x = (xx - yy) + p.cx;
  p.y = static_cast<Real>(2) * xy + p.cy;
}

// Brent's cycle detection on exact equality. The argument that it changes
// no outcome:
//  1. The loop is deterministic: the next iterate is a function of the
//     current one alone (c fixed; every operation rounded the same way each
//     time), and so is its escape test.
//  2. If z_k equals an earlier z_j exactly (both coordinates compare equal;
//     NaN never does, and an infinite iterate has escaped before the
//     comparison), then z_(k+i) = z_(j+i) for every i >= 0 by step 1: the
//     orbit from z_j on is the cycle z_j ... z_(k-1), repeated.
//  3. Every member of that cycle has been tested and stayed: z_(j+1) ...
//     z_k were tested before the comparison, and z_j equals z_k (z1, never
//     tested itself, is covered by its equal). So no later iterate
//     escapes, and the pixel is inside with count maxIterations, as the
//     loop run to the end would find.
//  4. Brent keeps one earlier iterate and replaces it whenever the number
//     of steps since it was saved reaches a power of two, so an orbit that
//     enters a cycle of length p after t steps is caught within about
//     2 max(p, t) steps, at the cost of one comparison per step.
template <typename Real>
OrbitOutcome Iterate(const OrbitSetup& setup, Point<Real> p) {
  OrbitOutcome outcome;
  const bool cycles = setup.shortcuts != Shortcuts::kNone;
  Real savedX = p.x;
  Real savedY = p.y;
  std::uint64_t power = 1;
  std::uint64_t length = 0;
  // The iterate being formed is z_(step + 1); it escapes with count step.
  for (std::uint32_t step = 1; step < setup.maxIterations; ++step) {
    Step(p);
    const double magnitude = static_cast<double>(p.x * p.x + p.y * p.y);
    if (magnitude >= setup.bailout) {
      outcome.count = step;
      outcome.escaped = true;
      outcome.x = static_cast<long double>(p.x);
      outcome.y = static_cast<long double>(p.y);
      return outcome;
    }
    if (cycles) {
      if (p.x == savedX && p.y == savedY) {
        outcome.count = setup.maxIterations;
        outcome.skipped = setup.maxIterations - 1 - step;
        outcome.x = static_cast<long double>(p.x);
        outcome.y = static_cast<long double>(p.y);
        return outcome;
      }
      if (++length == power) {
        savedX = p.x;
        savedY = p.y;
        power *= 2;
        length = 0;
      }
    }
  }
  outcome.count = setup.maxIterations;
  outcome.x = static_cast<long double>(p.x);
  outcome.y = static_cast<long double>(p.y);
  return outcome;
}

}  // namespace

OrbitOutcome IterateExtended(const OrbitSetup& setup, double re, double im) {
  return Iterate<long double>(setup, Start<long double>(setup, re, im));
}

OrbitOutcome IterateDouble(const OrbitSetup& setup, double re, double im) {
  return Iterate<double>(setup, Start<double>(setup, re, im));
}

OrbitOutcome IterateDoubleFrom(const OrbitSetup& setup, double x, double y,
                               double cx, double cy) {
  return Iterate<double>(setup, Point<double>{x, y, cx, cy});
}

void ExtendedOrbit(const OrbitSetup& setup, double re, double im,
                   std::size_t steps, long double* x, long double* y) {
  if (steps == 0) return;
  Point<long double> p = Start<long double>(setup, re, im);
  x[0] = p.x;
  y[0] = p.y;
  for (std::size_t k = 1; k < steps; ++k) {
    Step(p);
    x[k] = p.x;
    y[k] = p.y;
  }
}

}  // namespace zr::render
