// Running a compiled formula over many pixels at once: each instruction of
// the program is applied to a batch of lanes, one pixel per lane, so that
// the cost of decoding an instruction is shared by the batch. A lane whose
// pixel has ended takes the next pixel of the row at once; lanes that part
// ways at an `if` run each branch under a mask and meet again after it.
//
// In extended precision every lane does the runner's own arithmetic (the
// same functions of formula_math.h on the same 80-bit values), so each
// pixel's outcome is RunPixel's. In double precision the arithmetic is the
// same sequence of operations in doubles (the transcendental functions
// still through the 80-bit ones): fast, not FRACTINT's pixels.
//
// Only programs whose pixels do not depend on one another run in lanes
// (FormulaRunsInLanes): a lane starts each pixel from the runner's starting
// variables, where the runner would carry what the pixel before left.
#ifndef ZOOMREEL_FORMULA_FORMULA_LANES_H
#define ZOOMREEL_FORMULA_FORMULA_LANES_H

#include <cstddef>
#include <memory>

#include "formula/formula.h"
#include "formula/formula_run.h"

namespace zr::formula {

enum class LanePrecision {
  kExtended,  // the runner's 80-bit arithmetic: RunPixel's outcomes
  // RunPixel's counts and escapes; z only near RunPixel's. Where the
  // program has no jump and only +, -, *, |x|, negation, the ordering
  // comparisons, sqr and the functions that move parts, the lanes compute
  // in doubles with a bound on their distance to the runner's values and
  // give a pixel the bound does not decide to the runner; other programs
  // run as kExtended.
  kExactCounts,
  kDouble,  // the same operations in double
};

// The work the lanes may leave out of an inside pixel's orbit. An outcome
// ended early is inside, its skipped the turns left out, its z the last
// one computed.
struct LaneShortcuts {
  // kExactCounts: end an orbit whose doubles repeat an earlier turn's
  // exactly with bounds no larger (a proof: the count stays RunPixel's).
  bool provenCycles = true;
  // Above 0, kDouble: end an orbit once every variable the loop writes
  // comes back within this distance of an earlier value in both parts, as
  // FRACTINT's periodicity checking does. Not a proof: such an orbit may
  // in truth escape later.
  double periodTolerance = 0.0;
};

// Whether FormulaLanes can run the program: no pixel reads what another
// left (ReadsAcrossPixels is false), every jump goes forward within its
// section, each instruction has one stack depth on every path to it, and
// no instruction reads a register the section has not written.
bool FormulaRunsInLanes(const FormulaProgram& program);

// Asked now and then during a row; true stops the row early.
using LaneStopPoll = bool (*)(const void* context);

class FormulaLanes {
 public:
  // The program must run in lanes (FormulaRunsInLanes) and stay alive as
  // long as this object.
  FormulaLanes(const FormulaProgram& program, const FormulaSetup& setup,
               LanePrecision precision, const LaneShortcuts& shortcuts = {});
  ~FormulaLanes();
  FormulaLanes(FormulaLanes&&) noexcept;
  FormulaLanes& operator=(FormulaLanes&&) noexcept;

  // Runs the n pixels (re[k], im[k]) at columns colStart + k of row and
  // writes each one's outcome to out[k], as RunPixel(re[k], im[k],
  // colStart + k, row) of a fresh runner gives it (in double precision:
  // the same steps in doubles). Returns false, with out partly written,
  // when stop (may be null) asked to stop.
  bool RunRow(const double* re, const double* im, int colStart, int row,
              std::size_t n, FormulaOutcome* out, LaneStopPoll stop = nullptr,
              const void* stopContext = nullptr);

  class Engine;  // the batch of lanes, one kind per precision

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_LANES_H
