// Corner clean-up and pixel grid; see corners.h.
//
// Every step here reproduces FRACTINT's rounding: which values are doubles,
// which long doubles, and where a long double is rounded back to double.
// The pictures depend on the last bit of the corners at deep zooms, so the
// order of operations is part of the contract.
#include "render/corners.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zr::render {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAspect = 0.75;  // FRACTINT's screen height / width
constexpr double kCornerLimit = 32767.99;
// FRACTINT keeps this tolerance in a float, so its bounds are floats.
constexpr float kAspectDrift = 0.02f;

// One product with the quotient folded first, as FRACTINT converts: the
// rounding differs from (degrees * pi) / 180 in the last bit.
double DegreesToRadians(double degrees) { return degrees * (kPi / 180.0); }
double RadiansToDegrees(double radians) { return radians * (180.0 / kPi); }

// A side of zero width is opened by a few ulps around its centre; a third
// corner on that centre moves with the low side.
void OpenZeroWidth(double& low, double& high, double& third) {
  const double centre = (low + high) / 2;
  if (low != centre) return;
  const double nudge = high * 5e-16;
  high += nudge;
  low -= nudge;
  if (third == centre) third -= nudge;
}

}  // namespace

CornerSet CornersOf(const View& view) {
  return {view.xMin, view.xMax, view.yMin, view.yMax, view.x3rd, view.y3rd};
}

CentreMag CentreMagOf(const CornerSet& c) {
  CentreMag out{};
  out.xCentre = (c.xMin + c.xMax) * 0.5;
  out.yCentre = (c.yMin + c.yMax) * 0.5;
  if (c.x3rd == c.xMin && c.y3rd == c.yMin) {
    const double width = c.xMax - c.xMin;
    const double height = c.yMax - c.yMin;
    out.magnification = static_cast<long double>(2.0 / height);
    out.xMagFactor = height / (kAspect * width);
    out.rotation = 0.0;
    out.skew = 0.0;
    return out;
  }
  // The triangle bottom-left, bottom-right, top-left: the bottom edge gives
  // the width and the rotation, the law of cosines the angle at the
  // bottom-left corner, which gives the skew and the height.
  const double diagonalX = c.xMax - c.xMin;
  const double diagonalY = c.yMax - c.yMin;
  const double diagonal2 = diagonalX * diagonalX + diagonalY * diagonalY;
  const double bottomX = c.xMax - c.x3rd;
  const double bottomY = c.yMin - c.y3rd;
  const double bottom2 = bottomX * bottomX + bottomY * bottomY;
  const double bottom = std::sqrt(bottom2);
  out.rotation = -RadiansToDegrees(std::atan2(bottomY, bottomX));
  const double leftX = c.xMin - c.x3rd;
  const double leftY = c.yMax - c.y3rd;
  const double left2 = leftX * leftX + leftY * leftY;
  const double left = std::sqrt(left2);
  const double angle =
      std::acos((bottom2 + left2 - diagonal2) / (2 * bottom * left));
  out.skew = 90.0 - RadiansToDegrees(angle);
  const double height = left * std::sin(angle);
  out.magnification = static_cast<long double>(2.0 / height);
  out.xMagFactor = height / (kAspect * bottom);
  // A mirrored view (the left edge clockwise from the bottom one) has a
  // negative width factor; FRACTINT then turns the magnification positive
  // again by half a turn.
  if (bottomX * leftY - leftX * bottomY < 0) {
    out.skew = -out.skew;
    out.xMagFactor = -out.xMagFactor;
    out.magnification = -out.magnification;
  }
  if (out.magnification < 0) {
    out.magnification = -out.magnification;
    out.rotation += 180;
  }
  return out;
}

CornerSet CornersFromCentreMag(const CentreMag& v) {
  const double h = static_cast<double>(1.0L / v.magnification);
  const double xMag = v.xMagFactor == 0.0 ? 1.0 : v.xMagFactor;
  const double w = h / (kAspect * xMag);
  CornerSet c{};
  if (v.rotation == 0.0 && v.skew == 0.0) {
    c.xMin = c.x3rd = v.xCentre - w;
    c.xMax = v.xCentre + w;
    c.yMin = c.y3rd = v.yCentre - h;
    c.yMax = v.yCentre + h;
    return c;
  }
  const double shear = h * std::tan(DegreesToRadians(v.skew));
  const double sinR = std::sin(DegreesToRadians(v.rotation));
  const double cosR = std::cos(DegreesToRadians(v.rotation));
  auto place = [&](double u, double t, double& x, double& y) {
    x = (u * cosR + t * sinR) + v.xCentre;
    y = (-u * sinR + t * cosR) + v.yCentre;
  };
  place(-w + shear, h, c.xMin, c.yMax);
  place(w - shear, -h, c.xMax, c.yMin);
  place(-w - shear, -h, c.x3rd, c.y3rd);
  return c;
}

bool CleanCorners(const CornerSet& given, CornerSet& clean,
                  std::string& error) {
  CornerSet c = given;
  OpenZeroWidth(c.xMin, c.xMax, c.x3rd);
  OpenZeroWidth(c.yMin, c.yMax, c.y3rd);
  const double xs[4] = {c.xMin, c.xMax, c.x3rd, c.xMin + (c.xMax - c.x3rd)};
  const double ys[4] = {c.yMax, c.yMin, c.y3rd, c.yMin + (c.yMax - c.y3rd)};
  for (int i = 0; i < 4; ++i) {
    if (!(std::fabs(xs[i]) <= kCornerLimit) ||
        !(std::fabs(ys[i]) <= kCornerLimit)) {
      error = "the view reaches beyond +-32767.99";
      return false;
    }
  }
  // A view whose aspect is 4:3 but for rounding is made exactly 4:3.
  CentreMag view = CentreMagOf(c);
  const double factor = std::fabs(view.xMagFactor);
  const float low = 1.0f - kAspectDrift;
  const float high = 1.0f + kAspectDrift;
  if (factor != 1.0 && factor >= low && factor <= high) {
    view.xMagFactor = view.xMagFactor > 0 ? 1.0 : -1.0;
    c = CornersFromCentreMag(view);
  }
  // A third corner a hair off the box's edge is put on it.
  // Compared as FRACTINT compares, the shorter distance times 10000.
  {
    const double toMin = std::fabs(c.x3rd - c.xMin);
    const double toMax = std::fabs(c.xMax - c.x3rd);
    if (toMin < toMax) {
      if (toMin * 10000 < toMax && c.y3rd != c.yMax) c.x3rd = c.xMin;
    } else if (toMax < toMin) {
      if (toMax * 10000 < toMin && c.y3rd != c.yMin) c.x3rd = c.xMax;
    }
  }
  {
    const double toMin = std::fabs(c.y3rd - c.yMin);
    const double toMax = std::fabs(c.yMax - c.y3rd);
    if (toMin < toMax) {
      if (toMin * 10000 < toMax && c.x3rd != c.xMax) c.y3rd = c.yMin;
    } else if (toMax < toMin) {
      if (toMax * 10000 < toMin && c.x3rd != c.xMin) c.y3rd = c.yMax;
    }
  }
  clean = c;
  return true;
}

bool BeyondDoublePrecision(const CornerSet& c, int width, int height,
                           long double& magnification) {
  magnification = CentreMagOf(c).magnification;
  if (!(std::fabs(magnification) < 1e13L)) return true;
  // FRACTINT's test: the double steps added up across the picture must give
  // its extent within 5 %. Of the two directions that move x (along a row,
  // down a column) the one that spans more is tested, likewise for y, so
  // that a rotated view is judged by its real extent.
  auto bad = [](double actual, double desired) {
    if (desired == 0) return false;
    const double ratio = actual / desired;
    return !(ratio >= 0.95 && ratio <= 1.05);
  };
  auto summed = [](double start, double span, int count) {
    const double step =
        static_cast<double>(static_cast<long double>(span) / (count - 1));
    double at = start;
    for (int i = 1; i < count; ++i) at += step;
    return at - start;
  };
  const double xAlongRow = c.xMax - c.x3rd;
  const double xDownColumn = c.x3rd - c.xMin;
  const double yDownColumn = c.y3rd - c.yMax;
  const double yAlongRow = c.y3rd - c.yMin;
  const bool xBad = std::fabs(xAlongRow) >= std::fabs(xDownColumn)
                        ? bad(summed(c.xMin, xAlongRow, width), xAlongRow)
                        : bad(summed(c.xMin, xDownColumn, height), xDownColumn);
  const bool yBad = std::fabs(yDownColumn) >= std::fabs(yAlongRow)
                        ? bad(summed(c.yMax, yDownColumn, height), yDownColumn)
                        : bad(summed(c.yMin, yAlongRow, width), yAlongRow);
  return xBad || yBad;
}

std::string TooDeepMessage(const std::string& entry,
                           long double magnification) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3Lg", magnification);
  return entry + ": magnification " + text +
         " is too deep for double arithmetic (FRACTINT switches to arbitrary "
         "precision there); deep zooms are not supported yet";
}

double SmallestStep(const CornerSet& c, int width, int height) {
  const long double columns = width - 1;
  const long double rows = height - 1;
  const double delxx = std::fabs(
      static_cast<double>(static_cast<long double>(c.xMax - c.x3rd) / columns));
  const double delyy = std::fabs(
      static_cast<double>(static_cast<long double>(c.yMax - c.y3rd) / rows));
  const double delxx2 = std::fabs(
      static_cast<double>(static_cast<long double>(c.x3rd - c.xMin) / rows));
  const double delyy2 = std::fabs(
      static_cast<double>(static_cast<long double>(c.y3rd - c.yMin) / columns));
  double smallest = std::max(delxx, delxx2);
  const double y = delyy > delyy2 ? delyy : delyy2;
  if (y < smallest) smallest = y;
  return smallest;
}

PixelGrid::PixelGrid(const CornerSet& c, int width, int height)
    : arrays_((width + height) * 8 <= 32768),
      unrotated_(c.x3rd == c.xMin && c.y3rd == c.yMin),
      corners_(c) {
  // Each difference is a double; the division is in long double.
  const long double columns = width - 1;
  const long double rows = height - 1;
  delxx_ = static_cast<long double>(c.xMax - c.x3rd) / columns;
  delyy_ = static_cast<long double>(c.yMax - c.y3rd) / rows;
  delxx2_ = static_cast<long double>(c.x3rd - c.xMin) / rows;
  delyy2_ = static_cast<long double>(c.y3rd - c.yMin) / columns;
  if (!arrays_) return;
  dx0_.resize(static_cast<std::size_t>(width));
  dy1_.resize(static_cast<std::size_t>(width));
  dy0_.resize(static_cast<std::size_t>(height));
  dx1_.resize(static_cast<std::size_t>(height));
  for (int i = 0; i < width; ++i) {
    const long double n = i;
    dx0_[static_cast<std::size_t>(i)] =
        static_cast<double>(static_cast<long double>(c.xMin) + n * delxx_);
    dy1_[static_cast<std::size_t>(i)] = static_cast<double>(0.0L - n * delyy2_);
  }
  for (int j = 0; j < height; ++j) {
    const long double n = j;
    dy0_[static_cast<std::size_t>(j)] =
        static_cast<double>(static_cast<long double>(c.yMax) - n * delyy_);
    dx1_[static_cast<std::size_t>(j)] = static_cast<double>(0.0L + n * delxx2_);
  }
}

double PixelGrid::Re(int col, int row) const {
  if (arrays_) {
    return dx0_[static_cast<std::size_t>(col)] +
           dx1_[static_cast<std::size_t>(row)];
  }
  return static_cast<double>(static_cast<long double>(corners_.xMin) +
                             static_cast<long double>(col) * delxx_ +
                             static_cast<long double>(row) * delxx2_);
}

double PixelGrid::Im(int col, int row) const {
  if (arrays_) {
    return dy0_[static_cast<std::size_t>(row)] +
           dy1_[static_cast<std::size_t>(col)];
  }
  return static_cast<double>(static_cast<long double>(corners_.yMax) -
                             static_cast<long double>(row) * delyy_ -
                             static_cast<long double>(col) * delyy2_);
}

}  // namespace zr::render
