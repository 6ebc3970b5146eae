// Running a compiled formula for one pixel after another, as FRACTINT's
// float interpreter runs it.
//
// Per pixel: pixel, whitesq and scrnpix are set, the init section runs
// once, then the loop section runs for iteration 1, 2, ... up to maxit - 1;
// the first run whose last value has real part 0 ends the orbit and the
// pixel escaped with that iteration's number as its count. A division by
// zero, a power of zero or another overflow ends the orbit at the
// iteration where it happened (in the init: at iteration 1, without
// running the loop). A pixel whose loop never ends is inside with count
// maxit.
//
// FRACTINT keeps every variable from one pixel to the next (z, lastsqr and
// the formula's own names are not reset; only what the init assigns is
// fresh), and so does a runner: a formula that reads a variable before it
// writes it depends on the order of the pixels. Use one runner per thread
// and per picture, and give it the pixels in FRACTINT's order where such a
// formula must match.
#ifndef ZOOMREEL_FORMULA_FORMULA_RUN_H
#define ZOOMREEL_FORMULA_FORMULA_RUN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_math.h"

namespace zr::formula {

// The view's values for the predefined variables.
struct FormulaSetup {
  // params=: p1 = (params[0], params[1]), ..., p5 = (params[8], params[9]).
  std::array<double, 10> params{};
  std::uint32_t maxIterations = 150;  // maxit, at least 2
  int width = 320;                    // scrnmax = (width, height)
  int height = 200;
  // center = (centerX, centerY), magxmag = (magnification, xMagFactor),
  // rotskew = (rotation, skew): the view as FRACTINT converts its corners
  // back to centre and magnification.
  double centerX = 0.0;
  double centerY = 0.0;
  long double magnification = 1.0L;
  double xMagFactor = 1.0;
  double rotation = 0.0;
  double skew = 0.0;
  bool ismand = true;  // FRACTINT's mandel/julia toggle, 1 by default
  FunctionBindings functions = kDefaultFunctionBindings;
  // FRACTINT seeds `rand` from the clock when the formula never calls
  // srand; this seed stands in for the clock.
  std::uint32_t clockSeed = 1;
  // ^ as the Unix port's C code computes it (Power) instead of as DOS
  // FRACTINT did (FormulaPower), to compare with the port's pictures.
  bool portPower = false;
};

// The end of one pixel's orbit.
struct FormulaOutcome {
  std::uint32_t count = 0;  // the escaping iteration, or maxIterations inside
  bool escaped = false;
  Complex80 z;  // z after the last run (for the colouring rules)
  // The turns an inside pixel was spared where a shortcut ended its orbit
  // (RunPixel's cycleState, LaneShortcuts); z is then where it stopped.
  std::uint32_t skipped = 0;
};

// The variable table a runner starts with: the program's constants and
// zeros, the predefined variables set from setup (pixel, whitesq, scrnpix
// and rand still 0), one entry per slot, at least kPredefinedSlots.
std::vector<Complex80> StartingVariables(const FormulaProgram& program,
                                         const FormulaSetup& setup);

// The variables code[from, end) of the program writes: its stores, and
// lastsqr where it calls a function (sqr sets it), as slots of the
// variable table. From the loop's start: the loop's state. Every other
// variable the loop reads keeps its value from one turn to the next, and
// where the loop reads no register before writing it, a turn is a
// function of these variables' values alone.
std::vector<std::size_t> WrittenVariables(const FormulaProgram& program,
                                          std::size_t from);

class FormulaRunner {
 public:
  // The program must stay alive as long as the runner.
  FormulaRunner(const FormulaProgram& program, const FormulaSetup& setup);

  // One whole pixel. pixel is the pixel's coordinate (FRACTINT's dxpixel,
  // dypixel), col and row its place in the picture.
  //
  // With cycleState, an inside orbit may end early: once the variables it
  // names (they must be all those the loop writes, WrittenVariables from
  // the loop's start) repeat their values after an earlier turn bit for
  // bit, the loop runs on through the same values for ever, never ending
  // the orbit; the outcome is then inside, its z the last one, its skipped
  // the turns left out. Only for a program that reads no random number
  // and whose loop reads no register before writing it (one that runs in
  // lanes, FormulaRunsInLanes).
  FormulaOutcome RunPixel(double pixelX, double pixelY, int col, int row,
                          const std::vector<std::size_t>* cycleState = nullptr);

  // The same in steps, for a caller that watches the orbit (periodicity
  // checking): BeginPixel runs the init; each Iterate runs the loop once
  // and returns false when the orbit ends (the loop's value was 0 or an
  // overflow happened). After an overflow Iterate must not be called again;
  // after a loop value of 0 it may be, to run the orbit on past its
  // bailout (Overflowed tells the two apart).
  void BeginPixel(double pixelX, double pixelY, int col, int row);
  bool Iterate();
  bool Overflowed() const { return initOverflow_ || flags_.overflow; }
  // z after the init or the last Iterate.
  const Complex80& z() const;

 private:
  void Run(std::size_t from, std::size_t to);
  void Randomize();
  std::uint64_t NewRandom();
  void SeedFromValue(Complex80& a);
  void SaveCycleState(const std::vector<std::size_t>& state);

  const FormulaProgram& program_;
  FormulaSetup setup_;
  std::vector<Complex80> variables_;
  std::vector<Complex80> stack_;
  std::size_t top_ = 0;
  MathFlags flags_;
  bool initOverflow_ = false;
  std::size_t initEnd_ = 0;
  // FRACTINT's random numbers: the C library's generator and its own
  // mixing word.
  GlibcRandom random_;
  std::uint64_t randomWord_ = 0;
  bool seeded_ = false;                // srand was called
  bool randomized_ = false;            // rand is read (seeded from the clock)
  std::vector<Complex80> savedState_;  // RunPixel's cycle detection
};

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_RUN_H
