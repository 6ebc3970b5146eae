// The orbit of one pixel of a mandel or julia view: the contract shared by
// the scalar reference loops and the vectorised row kernels.
//
// Counting follows FRACTINT's fast float path: the loop counter starts at
// maxIterations and is decremented before each step, so z2 ... z_maxit are
// tested, and a pixel whose first escaping iterate is z_k gets count k - 1
// (at least 1). A pixel that never escapes is inside with count
// maxIterations. A step from z = (x, y) is x' = (x*x - y*y) + cx,
// y' = 2*(x*y) + cy; the escape test is fl64(x'*x' + y'*y') >= bailout.
#ifndef ZOOMREEL_RENDER_ORBIT_H
#define ZOOMREEL_RENDER_ORBIT_H

#include <cstddef>
#include <cstdint>

#include "render/stop_token.h"

namespace zr::render {

// Which work the loops may skip.
enum class Shortcuts {
  kNone,    // every iterate up to maxIterations, as FRACTINT computes them
  kProven,  // an inside pixel ends as soon as its loop is proven never to
            // escape: the outcome stays that of kNone
};

// What the orbit loop needs of a view.
struct OrbitSetup {
  bool julia = false;
  // params[0] and params[1]: for mandel the start offset z1 = p + c, for
  // julia the constant c.
  double param1 = 0.0;
  double param2 = 0.0;
  std::uint32_t maxIterations = 150;
  double bailout = 4.0;  // FRACTINT's rqlim
  Shortcuts shortcuts = Shortcuts::kNone;
  // Above 0: the fast vector kernel (kDouble, RowKernel::kVector) also ends
  // an orbit as inside once it comes back within this distance of a saved
  // iterate in both coordinates, as FRACTINT's periodicity checking does.
  // Not a proof: such a pixel may in truth escape later, so its outcome can
  // differ from the plain loop's. 0: no tolerance.
  double periodTolerance = 0.0;
};

// The result of iterating one pixel.
struct OrbitOutcome {
  std::uint32_t count =
      0;  // k - 1 for the first escaping z_k; maxIterations inside
  bool escaped = false;
  // The escaping iterate z_k, as the arithmetic computed it; set only when
  // escaped and the caller asked for it. The scalar loops and the fast row
  // kernel (asked for values) also give an inside pixel that ran to the
  // limit (skipped 0) its last iterate z_maxIterations, from which its
  // orbit may be taken on under a higher limit.
  long double x = 0.0L;
  long double y = 0.0L;
  // The steps a shortcut left out: those of a pixel ended early as inside.
  std::uint32_t skipped = 0;
};

enum class Arithmetic {
  kExtended,  // 80-bit x87 long double throughout: FRACTINT's own pixels
  kDouble,    // plain IEEE doubles in the same order of operations: fast mode
};

// Scalar reference loops: one pixel whose double coordinates are (re, im)
// (c for mandel, z0 for julia). Any shortcuts but kNone let them end an
// inside pixel once an iterate equals an earlier one exactly (the outcome
// is the same); they use no tolerance.
OrbitOutcome IterateExtended(const OrbitSetup& setup, double re, double im);
OrbitOutcome IterateDouble(const OrbitSetup& setup, double re, double im);
// The double loop from a given z1 = (x, y) with the constant (cx, cy),
// counted as IterateDouble counts (a pixel's orbit taken on from a later
// iterate, see ContinueRow).
OrbitOutcome IterateDoubleFrom(const OrbitSetup& setup, double x, double y,
                               double cx, double cy);

// The iterates z_1 ... z_steps of the pixel (re, im) in long double, formed
// as IterateExtended forms them but without the escape test, into x[] and
// y[]. For the test of the exact kernel's disc.
void ExtendedOrbit(const OrbitSetup& setup, double re, double im,
                   std::size_t steps, long double* x, long double* y);

// Counters a row kernel adds to, for the benchmark and the tests.
struct RowStats {
  std::uint64_t pixels = 0;
  std::uint64_t extendedPixels =
      0;  // pixels the exact kernel had to redo in long double
  // Pixels the exact kernel decided on its double-double orbit because its
  // double orbit could not (extendedPixels counts those that still went to
  // long double as well).
  std::uint64_t precisePixels = 0;
  std::uint64_t iterations = 0;
  std::uint64_t provenInside = 0;  // pixels a shortcut ended early as inside
  std::uint64_t skippedIterations = 0;  // the steps those shortcuts left out
};

// Iterates n pixels. For every pixel the outcome equals the scalar loop of
// the same arithmetic with shortcuts kNone (count and escaped always; x and
// y too when wantEscapedValue), except where setup.periodTolerance ended a
// fast-mode orbit early. The vector kernels themselves take no
// shortcut; the pixels the exact kernel hands to the long double loop do. stats may be null. Once stop is set the row may end
// early (within well under a millisecond of work), leaving the outcomes
// and stats unspecified.
void IterateRow(const OrbitSetup& setup, Arithmetic arithmetic,
                const double* re, const double* im, std::size_t n,
                bool wantEscapedValue, OrbitOutcome* out, RowStats* stats,
                StopToken stop = {});

// Takes on n orbits of fast mode that ran to the limit `from` (at least 2,
// below setup.maxIterations): orbit i has the constant (cx[i], cy[i]) (c
// for mandel, the parameter for julia) and stood at z_from = (x[i], y[i]).
// Each outcome is the one IterateRow in kDouble gives the pixel under
// setup's higher limit (count and escaped; x, y the escaping or the last
// iterate), the steps before `from` left out, except where
// setup.periodTolerance ended an orbit as inside (skipped above 0). stats
// (may be null) counts the orbits and the steps made. stop as for
// IterateRow.
void ContinueRow(const OrbitSetup& setup, std::uint32_t from, const double* cx,
                 const double* cy, const double* x, const double* y,
                 std::size_t n, OrbitOutcome* out, RowStats* stats,
                 StopToken stop = {});

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ORBIT_H
