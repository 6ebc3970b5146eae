// The deep-zoom renderer for mandel and julia, and for manzpower and
// julzpower with a whole power (z -> z^p + c): pictures of views far past
// double precision (1e20, 1e300, 1e1000 and beyond), with the colour rules
// of the built-in renderer.
//
// One reference orbit through the view's centre is iterated in MPFR at the
// precision the depth needs; every pixel follows as a small difference dz
// from it in hardware arithmetic (doubles, or doubles with a separate
// exponent past the double range). Where a pixel's z comes nearer 0 than
// its own delta (|Z + dz| < |dz|), the delta has lost the digits that
// decide its future: the pixel is then rebased onto an orbit that starts
// at 0 (dz := Z + dz), which keeps it exact; the same happens when the
// reference orbit ends before the pixel's. Bilinear approximation tables
// skip most steps. The counting is FRACTINT's (see DeepFormula): mandel
// and manzpower start from z1 = p + c, z2 .. z_maxit are tested and a
// pixel whose first escaping iterate is z_k gets k - 1; julia from
// z0 = the pixel, likewise; julzpower from z0, z1 .. z_(maxit-1) tested,
// z_k giving k.
#ifndef ZOOMREEL_DEEP_DEEP_RENDER_H
#define ZOOMREEL_DEEP_DEEP_RENDER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "deep/deep_view.h"
#include "palette/indexed_picture.h"
#include "render/stop_token.h"

namespace zr::deep {

struct DeepOptions {
  // Threads of the shared render executor the picture may use at once
  // (0: one per hardware thread).
  int threads = 0;
  // Set: the render ends early, within a pixel or so, and fails.
  render::StopToken stop;
  // Rebasing, where |Z + dz| < |dz| and where the reference orbit ends
  // before the pixel's. Only a test turns it off, to show the glitches it
  // mends: a pixel that outlives the reference then keeps the colour of
  // an inside point, as a renderer without glitch handling leaves it.
  bool rebase = true;
  bool bla = true;
  // Reference orbits taken from, and kept for, other renders of the
  // process where they match (off: computed for this render alone).
  bool keepOrbits = true;
  // The bilinear steps' tolerance: the dropped square's size relative to
  // the terms kept.
  double blaEpsilon = 0x1p-44;
  // Pixels in vector lanes where deltas are doubles throughout (off: one
  // pixel at a time, for tests that compare the two).
  bool lanes = true;
  // Delta arithmetic with a separate exponent even where doubles would
  // do (for tests of that path at shallow depths).
  bool forceExtendedRange = false;
};

// Figures of one render.
struct DeepStats {
  long precisionBits = 0;      // of the reference orbits
  bool extendedRange = false;  // deltas kept with a separate exponent
  std::size_t referenceLength =
      0;  // values of the reference orbit through the centre
  std::size_t referenceBytes = 0;   // orbits and their tables, all of them
  std::size_t orbits = 0;           // reference orbits the pixels follow
  std::size_t orbitValueBytes = 0;  // of those orbits' values alone
  std::uint64_t pixels = 0;
  std::uint64_t steps = 0;     // single delta steps
  std::uint64_t blaSteps = 0;  // bilinear steps taken
  std::uint64_t skipped = 0;   // iterations those bilinear steps covered
  std::uint64_t rebases = 0;
};

// Renders view at its settings' size into picture (its palette the
// view's). FALSE with a message when the view cannot be drawn: a size
// below 2x2 or above 16384 on a side, a maxiter below 2, a position that
// is not a number, a type, power or rule DeepFormulaOf refuses, or an
// inside rule this renderer does not follow (bof60, bof61), a stop ("NAME: stopped"), memory that ran out ("NAME:
// out of memory"); picture is then empty. stats may be null.
bool RenderDeep(const DeepView& view, const DeepOptions& options,
                IndexedPicture& picture, DeepStats* stats, std::string& error);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_DEEP_RENDER_H
