// The quaternion types (quat, quatjul) in vector lanes: their step is
// plain arithmetic in doubles, so a lane computes exactly what the per-step
// loop computes, several pixels at once.
#ifndef ZOOMREEL_RENDER_ESCAPE_LANES_H
#define ZOOMREEL_RENDER_ESCAPE_LANES_H

#include <cstddef>
#include <cstdint>

namespace zr::render {

// What is the same for every pixel of a view.
struct QuatLaneSetup {
  bool julia = false;  // quatjul: z0 = (pixel, z2, z3), c = c4
  double c4[4] = {};   // quatjul's c; quat's c is (pixel, c4[2], c4[3])
  double z2 = 0.0;     // quatjul's third and fourth start parts
  double z3 = 0.0;
  double bailout = 4.0;  // an orbit ends once |z|^2 > bailout
  long long maxit = 2;   // at least 2
};

// One pixel's end: the count the per-step loop ends at (maxit inside), its
// steps, and z's first two parts after the last step (meaningless when the
// orbit ended before its first step: firstTest).
struct QuatLaneOutcome {
  long long count = 0;
  std::uint64_t steps = 0;
  bool escaped = false;
  bool firstTest = false;
  double x = 0.0;
  double y = 0.0;
};

// The n pixels (re[k], im[k]) on the best instruction set the processor
// has, each lane refilled with the next pixel as soon as its own ends.
void QuatLanes(const QuatLaneSetup& setup, const double* re, const double* im,
               std::size_t n, QuatLaneOutcome* out);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ESCAPE_LANES_H
