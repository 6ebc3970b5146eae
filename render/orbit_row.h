// Row kernels behind IterateRow (declared in render/orbit.h): which code
// iterates a row, so that the tests and the benchmark can set the vector
// kernels against the plain per-pixel loops and against each other.
#ifndef ZOOMREEL_RENDER_ORBIT_ROW_H
#define ZOOMREEL_RENDER_ORBIT_ROW_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/orbit.h"

namespace zr::render {

enum class RowKernel {
  kVector,  // Highway kernels, the best instruction set the processor has
  kScalar,  // one call of IterateExtended / IterateDouble per pixel
};

// IterateRow with a chosen kernel. Both kernels give every pixel the outcome
// of the scalar loop of the arithmetic; only the vector kernel honours
// setup.periodTolerance (kScalar ignores it). stats (may be null) counts pixels,
// iterations (the orbit steps of the outcomes: count for an escaped pixel,
// maxIterations - 1 for an inside one, whatever kernel found them) and, with
// kExtended, the pixels computed in long double (all of them for kScalar).
// stop as for IterateRow.
void IterateRowWith(RowKernel kernel, const OrbitSetup& setup,
                    Arithmetic arithmetic, const double* re, const double* im,
                    std::size_t n, bool wantEscapedValue, OrbitOutcome* out,
                    RowStats* stats, StopToken stop = {});

// An iterate of the exact kernel's double orbit and the radius of the disc
// around it that holds the long double orbit. The precise kernel's centre
// is x + xLow, y + yLow (the double kernel's low parts are 0).
struct OrbitDisc {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;
  double xLow = 0.0;
  double yLow = 0.0;
};

// The first `steps` iterates z_1, z_2, ... of the pixel (re, im) as the
// exact vector kernel forms them, each with its disc, on the instruction
// set the kernels run on now; the escape test is not applied, so the orbit
// goes on past the bailout. The kernel relies on |Z_k - z_k| <= r_k for the
// long double iterates Z_k of IterateExtended while r_k is finite. For the
// test of that invariant.
std::vector<OrbitDisc> ExactKernelDiscs(const OrbitSetup& setup, double re,
                                        double im, std::size_t steps);
// The same for the exact kernel's double-double orbit, which it runs for
// the pixels the double orbit cannot decide; empty where the instruction
// set it runs on now has none (RowKernelHasPreciseOrbit).
std::vector<OrbitDisc> PreciseKernelDiscs(const OrbitSetup& setup, double re,
                                          double im, std::size_t steps);

// Whether the exact kernel on the instruction set it runs on now has the
// double-double stage between its double disc and the long double loop
// (it needs a fused multiply-add).
bool RowKernelHasPreciseOrbit();

// The growth r (2|z| + r) the exact kernels take for a disc of radius r
// around an iterate of squared magnitude m, on the instruction set they
// run on now (2|z| from a reciprocal square root estimate on AVX-512).
// For the test that it bounds 2 sqrt(m) r.
double RowKernelGrowth(double magnitude, double radius);

// a * b + c computed with the vector kernels' own operations on the
// instruction set they run on now: rounded twice, unless the compiler
// fused the two. For the test that it does not.
double RowKernelMulAdd(double a, double b, double c);

// The kernel IterateRow uses from now on, for the whole process (kVector
// unless changed). For the benchmark, which measures whole frames both ways.
void SetRowKernel(RowKernel kernel);
RowKernel CurrentRowKernel();

// The instruction sets the vector kernels were built for that this
// processor runs (Highway target bits, best first), and the name of one.
std::vector<std::int64_t> RowKernelTargets();
const char* RowKernelTargetName(std::int64_t target);

// Restricts the vector kernels to one of RowKernelTargets(); 0 undoes it.
// For the tests, which check every instruction set the machine has.
void ForceRowKernelTarget(std::int64_t target);

// The instruction set the vector kernels run on now.
std::int64_t ActiveRowKernelTarget();

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ORBIT_ROW_H
