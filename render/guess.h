// Fast mode's guesses: work skipped where it most likely changes no pixel.
// Unlike the proven shortcuts (render/orbit.h), a guess may be wrong; fast
// mode keeps within its agreement with exact mode (at least 90 % of the
// pixels of every reference picture and demo frame) all the same.
#ifndef ZOOMREEL_RENDER_GUESS_H
#define ZOOMREEL_RENDER_GUESS_H

#include <cstdint>
#include <memory>

#include "render/colour.h"
#include "render/corners.h"
#include "render/executor.h"
#include "render/orbit.h"
#include "render/reuse.h"
#include "render/stop_token.h"

namespace zr::render {
struct RenderProgress;  // render/render.h
}

namespace zr::render {

// The period tolerance (OrbitSetup::periodTolerance) of a picture on this
// grid: half the smaller distance between neighbouring pixels, as
// FRACTINT's periodicity checking takes by default. Needs a grid of at
// least 2x2 pixels.
double FastPeriodTolerance(const PixelGrid& grid);

// What GuessPicture draws: a picture of width x height pixels on grid,
// each pixel the colour of its IterateRow outcome (setup, arithmetic,
// without the escaped value), so the colour must depend on the count
// alone (no outside rule on the last iterate, no inside rule on the orbit).
struct GuessedPicture {
  const PixelGrid* grid = nullptr;
  int width = 0;
  int height = 0;
  const OrbitSetup* setup = nullptr;
  Arithmetic arithmetic = Arithmetic::kDouble;
  const Colouring* colouring = nullptr;
  std::uint8_t* pixels = nullptr;  // width * height indices, row by row
  // Set: each task's pixels, computed or filled, are counted in `done` as
  // it ends (the caller sets `total`). Null: no count is kept.
  RenderProgress* progress = nullptr;
  // Set: a pixel to compute is first looked for in the frame before (its
  // orbit taken on, where it ran to a lower limit), and every pixel is
  // stored in the link's memory. setup must be the link's.
  FrameLink* link = nullptr;
  // Without a link, a tile may be drawn by two threads at once, and the
  // draw that lost may go on after GuessPicture has returned (see
  // Executor::RunRedoable) when this keeps what grid, setup and colouring
  // point to; null: every tile is drawn once, and GuessPicture returns once
  // every draw has ended.
  std::shared_ptr<const void> keep;
};

// Counters of GuessPicture: what IterateRow counted for the computed
// pixels, and the pixels filled without being computed.
struct GuessStats {
  RowStats rows;  // the computed pixels and the orbits taken on
  std::uint64_t guessedPixels = 0;
  std::uint64_t reusedPixels = 0;     // taken from the frame before
  std::uint64_t continuedPixels = 0;  // orbits taken on from it
};

// Draws the picture by solid guessing, in square tiles shared out as
// tasks of the shared executor (at most `threads` at once, 0: every
// hardware thread): each tile's border is computed, and a rectangle whose
// border has one count throughout is filled with it; any other is split in
// two by a computed line, down to rectangles small enough to compute
// whole. Every pixel is written once. Returns how the tasks ended (stopped
// or out of memory: the picture is unfinished). stats may be null.
TasksEnd GuessPicture(const GuessedPicture& picture, unsigned threads,
                      StopToken stop, GuessStats* stats);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_GUESS_H
