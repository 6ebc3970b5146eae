// The corner clean-up FRACTINT applies to every floating-point view before
// it forms the pixel grid, and the grid itself.
#ifndef ZOOMREEL_RENDER_CORNERS_H
#define ZOOMREEL_RENDER_CORNERS_H

#include <string>
#include <vector>

#include "render/view.h"

namespace zr::render {

// Top-left (xMin, yMax), bottom-right (xMax, yMin), bottom-left (x3rd, y3rd).
struct CornerSet {
  double xMin, xMax, yMin, yMax, x3rd, y3rd;
};

// The view as centre, magnification (2 / height), width factor, rotation
// and skew in degrees, computed from the corners as FRACTINT does.
struct CentreMag {
  double xCentre, yCentre;
  long double magnification;
  double xMagFactor, rotation, skew;
};

CornerSet CornersOf(const View& view);
CentreMag CentreMagOf(const CornerSet& corners);
// The corners of a centre-magnification view (the inverse of CentreMagOf).
CornerSet CornersFromCentreMag(const CentreMag& view);

// The corners the picture is computed from: a zero-width side is widened a
// little, corners within 2 % of FRACTINT's 4:3 aspect are rebuilt as an
// exact 4:3 box with the same centre, height, rotation and skew, and a
// third corner within 1/10000 of the box's edge is put on it. FALSE with a
// message when the view reaches beyond the range FRACTINT allows (|x|, |y|
// up to 32767.99).
bool CleanCorners(const CornerSet& given, CornerSet& clean, std::string& error);

// True when a picture of this size is too fine for double arithmetic,
// where FRACTINT would switch to arbitrary precision: a magnification of
// 1e13 or more (FRACTINT then reads the view as big numbers), or pixel
// steps so small that adding them across the picture misses its width or
// height by more than 5 %. magnification is set in both cases (2 / height).
bool BeyondDoublePrecision(const CornerSet& corners, int width, int height,
                           long double& magnification);

// The message for such a view, naming the entry and its magnification.
std::string TooDeepMessage(const std::string& entry, long double magnification);

// FRACTINT's smallest pixel step of the cleaned corners at this size (the
// larger of the two x steps against the y step of the larger magnitude,
// whichever is smaller), the scale of its periodicity check.
double SmallestStep(const CornerSet& corners, int width, int height);

// The coordinates of every pixel, as FRACTINT forms them: long double
// steps, per-row and per-column arrays each rounded to double once, summed
// in double. Pixel (col, row) is (Re(col, row), Im(col, row)); row 0 is the
// top.
class PixelGrid {
 public:
  PixelGrid(const CornerSet& corners, int width, int height);
  double Re(int col, int row) const;
  double Im(int col, int row) const;
  bool Unrotated() const { return unrotated_; }

 private:
  bool arrays_;  // small pictures use the arrays, large ones one formula
  bool unrotated_;
  CornerSet corners_;
  long double delxx_, delyy_, delxx2_, delyy2_;
  std::vector<double> dx0_, dy1_;  // per column
  std::vector<double> dy0_, dx1_;  // per row
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_CORNERS_H
