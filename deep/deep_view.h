// A view for the deep renderer: the renderer's view for everything but the
// position, and the position at any precision, as decimal text.
#ifndef ZOOMREEL_DEEP_DEEP_VIEW_H
#define ZOOMREEL_DEEP_DEEP_VIEW_H

#include <cstdint>
#include <string>

#include "render/view.h"

namespace zr::deep {

struct DeepView {
  // Type, params, maxiter, bailout, inside/outside, log map, palette and
  // picture size, as the renderer reads them. Its corners are not read.
  render::View settings;
  // The centre, decimal text of any length.
  std::string centreX = "-0.5";
  std::string centreY = "0";
  // FRACTINT's magnification, 2 / the view's height, as decimal text (it
  // may lie beyond the range of a double, "1e1000").
  std::string magnification = "0.6666666666666666";
  double xMagFactor = 1.0;  // the height over 0.75 of the width
  double rotation = 0.0;    // degrees, counter-clockwise
  double skew = 0.0;        // degrees
};

// What the deep renderer iterates for a view: z -> z^power + c, with c the
// pixel (mandel, manzpower: the orbit starts at z1 = pixel + params) or
// the params (julia, julzpower: z0 = the pixel). Iterates are numbered as
// FRACTINT counts them: the start is number startCount, and a pixel whose
// first escaping iterate has number n (never below 2) gets n - 1. mandel,
// manzpower and julzpower start at 1 (julzpower's z1 can escape with count
// 1); julia, counted from one step earlier, at 0.
struct DeepFormula {
  bool julia = false;
  int power = 2;
  std::uint64_t startCount = 1;
};

// The highest power drawn at depth: the delta loop's coefficients of
// higher ones leave the range of doubles where the bailout is large.
constexpr int kMaxDeepPower = 64;

// The formula of settings' type: mandel and julia; manzpower and julzpower
// with a whole power from 1 to kMaxDeepPower and no imaginary part. FALSE
// with the reason (to follow "NAME: ... and") for any other type, power or
// a colouring rule that needs the per-step engine (bailoutest= other than
// mod, biomorph=, decomp=, the fmod, atan, tdis, period, epsiloncross and
// startrail rules).
bool DeepFormulaOf(const render::View& settings, DeepFormula& formula,
                   std::string& why);

// Sets view's position from the value of a center-mag= key,
// "X/Y/M[/Xmag/Rot/Skew]", keeping X, Y and M at their full length (an
// Xmag of 0 means 1). FALSE with a message naming the value at fault;
// view is then unchanged.
bool SetCentreMag(const std::string& value, DeepView& view, std::string& error);

// Sets view's position from the value of a corners= key,
// "xmin/xmax/ymin/ymax[/x3rd/y3rd]", each of any length: the centre is
// the middle of the top-left and bottom-right corners, computed at the
// precision the corners' digits and the view's size need; rotation and
// skew follow from the third corner. A box within 2 % of 4:3 becomes
// exactly 4:3, as FRACTINT makes it. FALSE with a message for a value that
// is not a number, or a box with no height or width; view is then
// unchanged.
bool SetCorners(const std::string& value, DeepView& view, std::string& error);

// log10 of the view's magnification. FALSE with a message when the
// magnification is not a positive number.
bool MagnificationLog10(const DeepView& view, double& log10,
                        std::string& error);

// The MPFR precision in bits that a view of this depth needs: about
// log10(magnification) + 20 decimal digits, and never under 64 bits.
long PrecisionBits(double log10Magnification);

// The offset of pixel (col, row) from the view's centre, in units of half
// the view's height (1 / magnification), as FRACTINT lays out the pixels
// of a center-mag view: row 0 at the top, column 0 at the left, the
// picture's corners on the view's corners, then skew and rotation.
void PixelUnitOffset(const DeepView& view, int col, int row, double& re,
                     double& im);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_DEEP_VIEW_H
