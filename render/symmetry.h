// Which pixels FRACTINT computes and which it copies from their mirror.
//
// With symmetry on, FRACTINT splits the picture into windows around the
// axis, computes the rows (and for julia the columns) on one side of the
// axis and writes each computed pixel also into its mirror position. The
// mirror's own grid coordinate is rarely the exact negation, so a copy can
// differ from what computing the pixel would give; matching FRACTINT means
// copying the same pixels.
#ifndef ZOOMREEL_RENDER_SYMMETRY_H
#define ZOOMREEL_RENDER_SYMMETRY_H

#include <cstdint>
#include <string>
#include <vector>

#include "render/corners.h"
#include "render/view.h"

namespace zr::render {

enum class SymmetryKind {
  kNone,
  kXAxis,   // rows mirrored about the real axis
  kOrigin,  // pixels mirrored through the origin
  kYAxis,   // columns mirrored about the imaginary axis
  kXYAxis,  // both
  // Columns repeated every pi across the picture, with the origin's copies
  // through the centre (kPiOrigin) or both axes' (kPiAxes) where the axes
  // cross the window.
  kPiOrigin,
  kPiAxes,
};

// The symmetry FRACTINT uses for the view with these (cleaned) corners.
// FALSE with a message for a symmetry= request this renderer does not copy.
bool SymmetryFor(const View& view, const CornerSet& corners, SymmetryKind& kind,
                 std::string& error);

// One segment of one row to compute. Each computed pixel (col, row) is also
// written to (mirrorColumnSum - col, mirrorRow) when mirrorRow >= 0 (for
// x-axis symmetry mirrorColumnSum is -1: the same column). With fourWay
// (both axes) it is written to (mirrorColumnSum - col, row) and, when
// mirrorRow >= 0, to (col, mirrorRow) and (mirrorColumnSum - col, mirrorRow).
struct RowTask {
  int row = 0;
  int colStart = 0;
  int colEnd = 0;  // inclusive
  int mirrorRow = -1;
  int mirrorColumnSum = -1;
  bool fourWay = false;
  // The first task of a window of FRACTINT's work list after the first
  // (set for the x-axis, y-axis and both-axes plans): FRACTINT sets the
  // fractal up again there, which gives a formula's variables fresh values.
  bool windowStart = false;
  // With a period (pi in columns), each computed pixel stands also for the
  // columns col + k * period up to periodLimit (k >= 1), and the mirrors
  // above are written for each of those columns as for col.
  int period = 0;
  int periodLimit = -1;
};

// Writes the copies of a task (the computed pixels, values[0] at colStart,
// are the caller's): its mirrors and, with a period, every repeated column
// and its mirrors, into the picture of the given width.
void WriteCopies(const RowTask& task, const std::uint8_t* values,
                 std::uint8_t* pixels, int width);

// The row segments that together cover every pixel of a width x height
// picture exactly once, computed or copied; for the x-axis, y-axis and
// both-axes plans in FRACTINT's order of computing them.
std::vector<RowTask> PlanRows(SymmetryKind kind, const CornerSet& corners,
                              int width, int height);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_SYMMETRY_H
