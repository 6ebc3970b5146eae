// Reusing the frame before; see reuse.h.
#include "render/reuse.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/colour.h"

namespace zr::render {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
const double kUnknown = std::numeric_limits<double>::quiet_NaN();
// An old point this close to the new one, in pixels, is the same point: the
// frame stood still, and the count holds whatever its neighbours. Taking
// the counts of points up to 0.15 pixels off regardless of their
// neighbours took 2.5 % more pixels on the demo flight and cost 3 % of the
// worst frame's agreement with exact mode.
constexpr double kSamePoint = 1e-6;

}  // namespace

bool CountUnderLimit(PixelEnd end, std::uint32_t count, std::uint32_t oldLimit,
                     std::uint32_t limit, std::uint32_t& newCount,
                     PixelEnd& newEnd) {
  switch (end) {
    case PixelEnd::kEscaped:
      // The steps before the escape are the same under any limit; a limit
      // at or below the count stops the orbit first.
      if (count < limit) {
        newCount = count;
        newEnd = PixelEnd::kEscaped;
      } else {
        newCount = limit;
        newEnd = PixelEnd::kLimit;
      }
      return true;
    case PixelEnd::kCycle:
      newCount = limit;
      newEnd = PixelEnd::kCycle;
      return true;
    case PixelEnd::kLimit:
      if (limit > oldLimit) return false;
      newCount = limit;
      newEnd = PixelEnd::kLimit;
      return true;
    case PixelEnd::kGuessed: return false;
  }
  return false;
}

bool CanRemember(const View& view) {
  return (view.type == FractalType::kMandel ||
          view.type == FractalType::kJulia) &&
         !NeedsGeneralPath(view) &&
         (view.inside == InsideRule::kNumber ||
          view.inside == InsideRule::kMaxIter) &&
         (view.outside == OutsideRule::kIter ||
          view.outside == OutsideRule::kNumber) &&
         view.bailoutTest == BailoutTest::kMod && view.decomp == 0 &&
         view.biomorph < 0;
}

void FrameLink::Affine::Invert() {
  const double det = colRe * rowIm - rowRe * colIm;
  inv00 = rowIm / det;
  inv01 = -rowRe / det;
  inv10 = -colIm / det;
  inv11 = colRe / det;
}

void FrameLink::Affine::Steps(double dre, double dim, double& col,
                              double& row) const {
  col = inv00 * dre + inv01 * dim;
  row = inv10 * dre + inv11 * dim;
}

FrameLink::FrameLink(const FrameMemory* previous, const PixelGrid& grid,
                     int width, int height, const OrbitSetup& setup,
                     double tolerance, FrameMemory& memory)
    : previous_(previous),
      memory_(memory),
      setup_(setup),
      tolerance_(tolerance),
      width_(width),
      height_(height) {
  if (previous_ != nullptr &&
      (previous_->Empty() || previous_->julia != setup.julia ||
       previous_->param1 != setup.param1 || previous_->param2 != setup.param2 ||
       previous_->bailout != setup.bailout))
    previous_ = nullptr;
  // The grid as an affine map, from its corners.
  now_.originRe = grid.Re(0, 0);
  now_.originIm = grid.Im(0, 0);
  now_.colRe = (grid.Re(width - 1, 0) - now_.originRe) / (width - 1);
  now_.colIm = (grid.Im(width - 1, 0) - now_.originIm) / (width - 1);
  now_.rowRe = (grid.Re(0, height - 1) - now_.originRe) / (height - 1);
  now_.rowIm = (grid.Im(0, height - 1) - now_.originIm) / (height - 1);
  now_.Invert();
  if (previous_ != nullptr) {
    before_ = Affine{previous_->originRe,
                     previous_->originIm,
                     previous_->colRe,
                     previous_->colIm,
                     previous_->rowRe,
                     previous_->rowIm,
                     0,
                     0,
                     0,
                     0};
    before_.Invert();
    // The new grid on the old one's pixels: its steps whole old steps
    // (one each, as a shift, a mirror or a quarter turn gives them) and
    // its origin on an old pixel.
    double a = 0.0, c = 0.0, b = 0.0, d = 0.0, tx = 0.0, ty = 0.0;
    before_.Steps(now_.colRe, now_.colIm, a, c);
    before_.Steps(now_.rowRe, now_.rowIm, b, d);
    before_.Steps(now_.originRe - before_.originRe,
                  now_.originIm - before_.originIm, tx, ty);
    const auto whole = [](double v) {
      return std::fabs(v - std::nearbyint(v)) <= kSamePoint;
    };
    still_ = whole(a) && whole(b) && whole(c) && whole(d) && whole(tx) &&
             whole(ty) &&
             std::fabs(std::fabs(a * d - b * c) - 1.0) <= kSamePoint;
  }
  const std::size_t pixels =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  memory_.Clear();
  memory_.pixels.resize(pixels);
  memory_.lastX.resize(pixels);
  memory_.lastY.resize(pixels);
}

// The old pixel at the old grid position nearest (re, im); kNone off the
// old grid. A remembered point may lie up to the tolerance of its own
// frame from its grid position, so a neighbour's may at times be nearer:
// looking at all nine cost a seventh of the demo flight's time and found
// few more.
std::size_t FrameLink::Nearest(double re, double im) const {
  const FrameMemory& old = *previous_;
  double oc = 0.0;
  double orow = 0.0;
  before_.Steps(re - before_.originRe, im - before_.originIm, oc, orow);
  if (!(oc > -0.5 && orow > -0.5 && oc < old.width - 0.5 &&
        orow < old.height - 0.5))
    return kNone;
  return static_cast<std::size_t>(orow + 0.5) *
             static_cast<std::size_t>(old.width) +
         static_cast<std::size_t>(oc + 0.5);
}

double FrameLink::Distance(std::size_t o, double re, double im) const {
  double dc = 0.0;
  double dr = 0.0;
  const FrameMemory::Pixel& p = previous_->pixels[o];
  now_.Steps(p.re - re, p.im - im, dc, dr);
  return std::max(std::fabs(dc), std::fabs(dr));
}

FrameLink::Look FrameLink::Find(double re, double im, Found& found) const {
  if (previous_ == nullptr) return Look::kCompute;
  const std::size_t o = Nearest(re, im);
  if (o == kNone) return Look::kCompute;
  // Where the neighbours differ, only a frame on the same points (one that
  // stood still, or was mirrored) gives its counts; otherwise the
  // neighbours are looked at first, as most pixels the guesses need lie
  // where they differ, and those points need not be read.
  const FrameMemory::Pixel& old = previous_->pixels[o];
  if (still_) {
    if (!(Distance(o, re, im) <= kSamePoint) && !old.flat)
      return Look::kCompute;
  } else if (!old.flat || !(Distance(o, re, im) <= tolerance_)) {
    return Look::kCompute;
  }
  PixelEnd end = old.end;
  // A guess in a solid area with its neighbours is taken like a count
  // computed there: escaped below the limit. Inside, it is taken as inside
  // under any limit, like an orbit that settled on its cycle: it has no
  // last iterate to go on from, and computing it afresh under the demo
  // flight's maxiter, which rises almost every frame, cost a seventh of the
  // flight's iterations (the inside areas of frames 145-160), while taking
  // it changed no frame's agreement with exact mode. Its neighbours must
  // share its count, also where the frame stood still.
  if (end == PixelEnd::kGuessed) {
    if (old.count < previous_->maxIterations) {
      end = PixelEnd::kEscaped;
    } else {
      end = old.flat ? PixelEnd::kCycle : PixelEnd::kLimit;
    }
  }
  found.from = o;
  if (CountUnderLimit(end, old.count, previous_->maxIterations,
                      setup_.maxIterations, found.count, found.end))
    return Look::kTaken;
  // Reached a lower limit: its orbit may go on from where it stopped.
  return std::isnan(previous_->lastX[o]) ? Look::kCompute : Look::kGoOn;
}

void FrameLink::GoOnFrom(const Found& found, double& cx, double& cy, double& x,
                         double& y) const {
  const std::size_t o = found.from;
  cx = setup_.julia ? setup_.param1 : previous_->pixels[o].re;
  cy = setup_.julia ? setup_.param2 : previous_->pixels[o].im;
  x = previous_->lastX[o];
  y = previous_->lastY[o];
}

std::uint32_t FrameLink::PreviousLimit() const {
  return previous_ != nullptr ? previous_->maxIterations : 0;
}

void FrameLink::StoreComputed(std::size_t k, double re, double im,
                              const OrbitOutcome& o) {
  FrameMemory::Pixel& p = memory_.pixels[k];
  p.re = re;
  p.im = im;
  p.count = o.count;
  const PixelEnd end = o.escaped       ? PixelEnd::kEscaped
                       : o.skipped > 0 ? PixelEnd::kCycle
                                       : PixelEnd::kLimit;
  p.end = end;
  const bool last = end == PixelEnd::kLimit;
  memory_.lastX[k] = last ? static_cast<double>(o.x) : kUnknown;
  memory_.lastY[k] = last ? static_cast<double>(o.y) : kUnknown;
}

void FrameLink::StoreGoneOn(std::size_t k, const Found& found,
                            const OrbitOutcome& o) {
  const FrameMemory::Pixel& from = previous_->pixels[found.from];
  StoreComputed(k, from.re, from.im, o);
}

void FrameLink::StoreTaken(std::size_t k, const Found& found) {
  const std::size_t o = found.from;
  FrameMemory::Pixel& p = memory_.pixels[k];
  p.re = previous_->pixels[o].re;
  p.im = previous_->pixels[o].im;
  p.count = found.count;
  p.end = found.end;
  // The last iterate holds only under the same limit.
  const bool last = found.end == PixelEnd::kLimit &&
                    setup_.maxIterations == previous_->maxIterations;
  memory_.lastX[k] = last ? previous_->lastX[o] : kUnknown;
  memory_.lastY[k] = last ? previous_->lastY[o] : kUnknown;
}

void FrameLink::StoreGuessed(std::size_t k, std::size_t n,
                             std::uint32_t count) {
  const std::size_t w = static_cast<std::size_t>(width_);
  const double row = static_cast<double>(k / w);
  const double first = static_cast<double>(k % w);
  for (std::size_t i = 0; i < n; ++i) {
    const double col = first + static_cast<double>(i);
    FrameMemory::Pixel& p = memory_.pixels[k + i];
    // The grid position, near enough: what a guess stands for.
    p.re = now_.originRe + col * now_.colRe + row * now_.rowRe;
    p.im = now_.originIm + col * now_.colIm + row * now_.rowIm;
    p.count = count;
    p.end = PixelEnd::kGuessed;
    memory_.lastX[k + i] = kUnknown;
    memory_.lastY[k + i] = kUnknown;
  }
}

void FrameLink::Finish() {
  memory_.julia = setup_.julia;
  memory_.param1 = setup_.param1;
  memory_.param2 = setup_.param2;
  memory_.bailout = setup_.bailout;
  memory_.maxIterations = setup_.maxIterations;
  memory_.width = width_;
  memory_.height = height_;
  memory_.originRe = now_.originRe;
  memory_.originIm = now_.originIm;
  memory_.colRe = now_.colRe;
  memory_.colIm = now_.colIm;
  memory_.rowRe = now_.rowRe;
  memory_.rowIm = now_.rowIm;
  // Whether a pixel and its neighbours above, below, left and right (those
  // on the picture) have one count. Only there is a count likely to hold a
  // fraction of a pixel away: where neighbouring counts differ, the count
  // changes within a pixel, and on the demo flight's deep frames a pixel
  // taken from a point half a pixel off was wrong as often as not. Worked
  // out here once, row by row, rather than for each look-up of the next
  // frame. The tests are combined without branches: the counts of a deep
  // frame differ from pixel to pixel at random, and a branch per neighbour
  // took a tenth of the time the next frame's look-ups take.
  const std::size_t w = static_cast<std::size_t>(width_);
  const std::size_t h = static_cast<std::size_t>(height_);
  FrameMemory::Pixel* const m = memory_.pixels.data();
  for (std::size_t row = 0; row < h; ++row) {
    FrameMemory::Pixel* const line = m + row * w;
    // Off the picture a neighbour is the pixel itself.
    const FrameMemory::Pixel* const up = row == 0 ? line : line - w;
    const FrameMemory::Pixel* const down = row + 1 == h ? line : line + w;
    for (std::size_t col = 0; col < w; ++col) {
      const std::uint32_t count = line[col].count;
      const std::size_t left = col == 0 ? 0 : col - 1;
      const std::size_t right = col + 1 == w ? col : col + 1;
      line[col].flat =
          static_cast<bool>(static_cast<int>(line[left].count == count) &
                            static_cast<int>(line[right].count == count) &
                            static_cast<int>(up[col].count == count) &
                            static_cast<int>(down[col].count == count));
    }
  }
}

}  // namespace zr::render
