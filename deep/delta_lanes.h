// The delta loop in vector lanes: several pixels of a row stepped at once,
// each on its own position of its own reference orbit, with bilinear steps
// taken lane by lane. For views whose deltas are doubles throughout.
//
// A lane runs exactly the operations of the one-pixel loop, in its order
// (no fused multiply-add): the pictures of both are the same, index for
// index.
#ifndef ZOOMREEL_DEEP_DELTA_LANES_H
#define ZOOMREEL_DEEP_DELTA_LANES_H

#include <cstddef>
#include <cstdint>

#include "deep/bla.h"
#include "render/orbit.h"
#include "render/stop_token.h"

namespace zr::deep {

// The orbits a render's pixels follow, as the lanes read them: both
// orbits' values one after the other in re and im, and the largest
// squared radius of a single bilinear step of either table (0: no
// bilinear steps), below which a delta may find a step in the table.
struct LaneScene {
  const double* re = nullptr;
  const double* im = nullptr;
  // |Z|^2 - bailout at each value (see ReachesBailout).
  const double* margin = nullptr;
  double largestFirstRadius2 = 0.0;
  // The orbit of 0 (rebased onto) and the orbit pixels start on (the same
  // one for mandel with params 0/0): where each begins in the arrays and
  // how many values it has, and its table.
  std::size_t criticalBase = 0;
  std::size_t criticalSize = 0;
  const BlaTable<double>* criticalBla = nullptr;
  std::size_t startBase = 0;
  std::size_t startSize = 0;
  const BlaTable<double>* startBla = nullptr;
  std::size_t startPos = 0;      // a pixel's first position on its orbit
  std::uint64_t startCount = 1;  // its first iteration number (1: mandel)
  std::uint64_t maxIterations = 150;
  double bailout = 4.0;
  // z -> z^power + c; for a power other than 2 its binomial coefficients
  // (BinomialRow), for PowerStep.
  int power = 2;
  const double* binomial = nullptr;
};

// A pixel's start: its delta from the start orbit and its c's delta (0 for
// julia).
struct LanePixel {
  double dzx = 0.0;
  double dzy = 0.0;
  double dcx = 0.0;
  double dcy = 0.0;
};

struct LaneCounters {
  std::uint64_t steps = 0;     // single delta steps
  std::uint64_t blaSteps = 0;  // bilinear steps taken
  std::uint64_t skipped = 0;   // iterations those covered
  std::uint64_t rebases = 0;
};

// Runs pixels[0 .. count - 1] to their outcomes (escaped: the count and
// the escaping iterate; inside: maxIterations and the last iterate), adding
// to counters. Returns FALSE when stop was set before every pixel ended
// (out is then incomplete).
bool RunLanes(const LaneScene& scene, const LanePixel* pixels,
              std::size_t count, render::OrbitOutcome* out,
              LaneCounters& counters, render::StopToken stop);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_DELTA_LANES_H
