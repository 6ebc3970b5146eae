// Reference orbits: z -> z^2 + c from one start point, iterated in MPFR and
// kept rounded, each value on its own, for the delta loop.
#ifndef ZOOMREEL_DEEP_REFERENCE_H
#define ZOOMREEL_DEEP_REFERENCE_H

#include <cstddef>
#include <vector>

#include "deep/float_exp.h"
#include "deep/mp_number.h"

namespace zr::deep {

struct ReferenceOrbit {
  // Z_0 (the start) .. Z_(size - 1): the last one is the first that
  // reached the escape radius, or the last asked for.
  std::vector<double> re;
  std::vector<double> im;
  // The same values with a separate exponent (kept only when asked: they
  // matter where the orbit comes nearer 0 than a double can hold).
  std::vector<FloatExp> reExt;
  std::vector<FloatExp> imExt;

  std::size_t Size() const { return re.size(); }
  // The bytes the values take.
  std::size_t Bytes() const;
};

// The orbit of start under z -> z^2 + c at the precision of the
// arguments' widest, up to maxValues values, ending early after the
// first value whose squared magnitude (as a double) is escapeRadius2 or
// more. keepExtended: fill reExt and imExt too.
ReferenceOrbit ComputeOrbit(const MpReal& startX, const MpReal& startY,
                            const MpReal& cx, const MpReal& cy,
                            std::size_t maxValues, double escapeRadius2,
                            bool keepExtended);

// What ComputeOrbit gives for the same arguments, taken from an orbit
// kept from an earlier call where one holds it (the same start, c and
// precision, the same escape radius, at least as many values asked for or
// an orbit that escaped before them, the extended values when asked): the
// frames of a flight whose centre stays put compute it once. The orbit
// computed otherwise is kept in its place; a few are kept, the least
// recently used leaving first. Safe to call from several threads.
ReferenceOrbit KeptOrbit(const MpReal& startX, const MpReal& startY,
                         const MpReal& cx, const MpReal& cy,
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
