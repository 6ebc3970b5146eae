// Fast mode's reuse of the previous frame of a flight: where the zoom moves
// a pixel by less than a fraction of a pixel, its count is taken from the
// frame before instead of being computed again.
//
// Every pixel of a frame is remembered with the point it was actually
// computed at, which for a reused pixel is the point of the frame it came
// from. A pixel of the next frame takes the count of the old pixel nearest
// to it (under the affine maps of both grids, so rotated, skewed and
// mirrored frames are handled alike) when that old pixel's own point lies
// within the tolerance of the new pixel's position in both of the new
// grid's directions. The error of a pixel is thus bounded by the tolerance
// of its own frame and never adds up from frame to frame.
#ifndef ZOOMREEL_RENDER_REUSE_H
#define ZOOMREEL_RENDER_REUSE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/corners.h"
#include "render/orbit.h"
#include "render/view.h"

namespace zr::render {

// How a remembered pixel's orbit ended.
enum class PixelEnd : std::uint8_t {
  kEscaped,  // escaped after `count` steps: the same under any higher limit
  kCycle,    // ended as inside on a cycle: inside under any limit
  kLimit,    // reached the iteration limit: inside under a limit as low
  kGuessed,  // filled from its border: its count, at its grid position
};

// What a fast frame leaves for the next: the orbit rule its counts belong
// to, its grid as an affine map, and per pixel the point computed, the
// count and how the orbit ended. Empty (width 0): nothing to take.
struct FrameMemory {
  // The orbit rule: counts carry over only between frames that share it.
  bool julia = false;
  double param1 = 0.0;
  double param2 = 0.0;
  double bailout = 0.0;
  std::uint32_t maxIterations = 0;
  int width = 0;
  int height = 0;
  // Pixel (col, row) of the grid is origin + col * colStep + row * rowStep.
  double originRe = 0.0, originIm = 0.0;
  double colRe = 0.0, colIm = 0.0;
  double rowRe = 0.0, rowIm = 0.0;
  // A pixel as the next frame looks it up: together, as the pixels a
  // frame looks up lie scattered over the memory of the frame before.
  struct Pixel {
    double re = 0.0;  // the point computed
    double im = 0.0;
    std::uint32_t count = 0;
    PixelEnd end = PixelEnd::kEscaped;
    // Its neighbours above, below, left and right (those on the picture)
    // share its count; set once the frame is finished.
    bool flat = false;
  };
  // Row by row, width * height each.
  std::vector<Pixel> pixels;
  // For kLimit: the last iterate z_maxIterations, to take the orbit on
  // under a higher limit; NaN where it is not known.
  std::vector<double> lastX;
  std::vector<double> lastY;

  bool Empty() const { return width == 0; }
  // Forgets the frame, keeping the buffers' room.
  void Clear() { width = height = 0; }
};

// The count a remembered pixel stands for under a new iteration limit
// `limit`: FALSE when the old orbit does not tell it (it reached a lower
// limit and might escape before the new one). Inside: count = limit.
bool CountUnderLimit(PixelEnd end, std::uint32_t count, std::uint32_t oldLimit,
                     std::uint32_t limit, std::uint32_t& newCount,
                     PixelEnd& newEnd);

// True when a fast picture of the view may be remembered and drawn from a
// remembered one: a mandel or julia view whose colour is its count's alone.
bool CanRemember(const View& view);

// The frame before as a fast picture drawn after it sees it, and the
// frame being drawn, as it is remembered pixel by pixel. Pixel k is
// col + row * width. Built before the picture's tasks; Find is then
// called from any of them, and each pixel is stored once by one task.
class FrameLink {
 public:
  // previous: null, empty, or of another orbit rule than setup: nothing is
  // found. memory is sized for the new frame and must not be previous.
  FrameLink(const FrameMemory* previous, const PixelGrid& grid, int width,
            int height, const OrbitSetup& setup, double tolerance,
            FrameMemory& memory);

  enum class Look {
    kTaken,    // the old pixel's count holds: found.count and found.end
    kGoOn,     // its orbit goes on under the higher limit (GoOnFrom)
    kCompute,  // nothing to take
  };
  struct Found {
    std::size_t from = 0;  // the old pixel
    std::uint32_t count = 0;
    PixelEnd end = PixelEnd::kEscaped;
  };
  // What the frame before gives the pixel at (re, im) (its grid position):
  // the count of an old pixel whose point lies within the tolerance along
  // both of the new grid's directions, where that count is likely to hold
  // there (the old pixel's point is the new one, or its neighbours share
  // its count).
  Look Find(double re, double im, Found& found) const;
  // For kGoOn: the orbit's constant and the iterate it stood at, under the
  // limit PreviousLimit().
  void GoOnFrom(const Found& found, double& cx, double& cy, double& x,
                double& y) const;
  std::uint32_t PreviousLimit() const;

  // Pixel k computed at (re, im) with the outcome (or, for an orbit gone
  // on, from the old pixel's point: StoreGoneOn).
  void StoreComputed(std::size_t k, double re, double im,
                     const OrbitOutcome& outcome);
  void StoreGoneOn(std::size_t k, const Found& found,
                   const OrbitOutcome& outcome);
  // Pixel k taken as found.
  void StoreTaken(std::size_t k, const Found& found);
  // Pixels k to k + n - 1 of one row filled by a guess with the count of
  // their border, at their grid positions.
  void StoreGuessed(std::size_t k, std::size_t n, std::uint32_t count);
  // Once every pixel is stored: the memory tells the new frame.
  void Finish();

 private:
  struct Affine {
    double originRe, originIm, colRe, colIm, rowRe, rowIm;
    double inv00, inv01, inv10, inv11;
    void Invert();
    void Steps(double dre, double dim, double& col, double& row) const;
  };
  std::size_t Nearest(double re, double im) const;
  // How far the old pixel o's point lies from (re, im), in new pixels (the
  // larger of the two directions').
  double Distance(std::size_t o, double re, double im) const;

  const FrameMemory* previous_;
  FrameMemory& memory_;
  Affine now_{};
  Affine before_{};
  OrbitSetup setup_;
  double tolerance_;
  int width_, height_;
  bool still_ = false;  // the new grid's points lie on the old grid's
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_REUSE_H
