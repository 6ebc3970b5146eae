// Reference orbits: z -> z^p + c (p a whole power, 2 for mandel and julia)
// from one start point, iterated in MPFR and kept rounded, each value on
// its own, for the delta loop.
#ifndef ZOOMREEL_DEEP_REFERENCE_H
#define ZOOMREEL_DEEP_REFERENCE_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "deep/float_exp.h"
#include "deep/mp_number.h"

namespace zr::deep {

struct ReferenceOrbit {
  int power = 2;  // of the iteration
  // Z_0 (the start) .. Z_(size - 1): the last one is the first that
  // reached the escape radius, or the last asked for.
  std::vector<double> re;
  std::vector<double> im;
  // The same values with a separate exponent (kept only when asked: they
  // matter where the orbit comes nearer 0 than a double can hold).
  std::vector<FloatExp> reExt;
  std::vector<FloatExp> imExt;
  // |Z_n|^2 minus the escape radius squared, computed at the orbit's
  // precision and then rounded: where Z_n lies on the escape circle to a
  // double's precision (the orbit of c = -2 runs along it), only this
  // tells whether a pixel beside it has escaped.
  std::vector<double> margin;

  std::size_t Size() const { return re.size(); }
  // The bytes the values take.
  std::size_t Bytes() const;
};

// Whether z = Z + dz, a pixel beside orbit value Z, has reached bailout,
// given magnitude = |z|^2 in doubles and marginToBailout = |Z|^2 - bailout
// (the orbit's margin plus its escape radius squared minus bailout). A
// double magnitude within a few roundings of bailout cannot tell: then
// the sum |Z|^2 - bailout + 2 Z.dz + |dz|^2 decides, each of its terms
// small and the first exact to a double's precision. Below
// BailoutFloor(bailout) no pixel has reached it: the loops test that
// alone at every step and call this only past it (once a pixel, mostly).
constexpr double kBailoutBand = 0x1p-40;
constexpr double BailoutFloor(double bailout) {
  return bailout * (1.0 - kBailoutBand);
}
inline bool ReachesBailout(double magnitude, double bailout,
                           double marginToBailout, double zx, double zy,
                           double dzx, double dzy) {
  if (!(std::fabs(magnitude - bailout) < bailout * kBailoutBand))
    return magnitude >= bailout;
  const double cross = zx * dzx + zy * dzy;
  return marginToBailout + (cross + cross) + (dzx * dzx + dzy * dzy) >= 0.0;
}

// The orbit of start under z -> z^power + c (power 1 or more) at the
// precision of the arguments' widest, up to maxValues values, ending early
// after the first value whose squared magnitude (at that precision) is
// escapeRadius2 or more. keepExtended: fill reExt and imExt too.
ReferenceOrbit ComputeOrbit(const MpReal& startX, const MpReal& startY,
                            const MpReal& cx, const MpReal& cy, int power,
                            std::size_t maxValues, double escapeRadius2,
                            bool keepExtended);

// What ComputeOrbit gives for the same arguments, taken from an orbit
// kept from an earlier call where one holds it (the same start, c,
// precision and power, the same escape radius, at least as many values
// asked for or an orbit that escaped before them, the extended values
// when asked): the frames of a flight whose centre stays put compute it
// once. The orbit computed otherwise is kept in its place; a few are kept,
// the least recently used leaving first. Safe to call from several threads.
ReferenceOrbit KeptOrbit(const MpReal& startX, const MpReal& startY,
                         const MpReal& cx, const MpReal& cy, int power,
                         std::size_t maxValues, double escapeRadius2,
                         bool keepExtended);

// How many orbits KeptOrbit took from those kept and how many it computed,
// since the process started (for tests and benchmarks).
struct KeptOrbitCounts {
  std::size_t reused = 0;
  std::size_t computed = 0;
};
KeptOrbitCounts KeptOrbitCountsSoFar();

// Drops every kept orbit, for benchmarks that time a flight from its
// start (its counts stay).
void ForgetKeptOrbits();

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_REFERENCE_H
