// From an orbit to a colour index: FRACTINT's inside, outside and log-map
// rules and its wrap of large values into 1..255.
#ifndef ZOOMREEL_RENDER_COLOUR_H
#define ZOOMREEL_RENDER_COLOUR_H

#include <cstdint>
#include <vector>

#include "render/orbit.h"
#include "render/view.h"

namespace zr::render {

// True when the view's inside rule needs the per-step orbit data of the
// general loop (zmag, bof60, bof61) instead of the escape step alone.
bool NeedsGeneralPath(const View& view);

// The outcome of the general loop: the escape as in OrbitOutcome, and for a
// point that stays inside the value its inside rule gives.
struct GeneralOutcome {
  OrbitOutcome orbit;
  long long insideValue = 0;
  std::uint64_t iterations = 0;  // steps computed
  std::uint64_t skipped = 0;     // steps a cycle made needless
  // Set by engines that decide an escaped pixel's value themselves (the
  // outside rules that watch the whole orbit, biomorph): the value before
  // a fixed outside colour and the log map.
  bool escapedValueGiven = false;
  long long escapedValue = 0;
  // Set where a rule gives the colour itself, past every inside, outside
  // and log-map rule (the distance estimator's): only wrapped into 0..255.
  bool finalValueGiven = false;
  long long finalValue = 0;
};

// The general loop for one pixel, always in extended arithmetic: the start
// and counting of FRACTINT's per-step engine (julia tests z1; the bof rules
// start from the params, one step earlier), with the closest approach or
// the last magnitude recorded for the inside rule. With cycles, an orbit
// that returns exactly to an earlier value ends early with the same
// outcome (skipped counts the steps left out).
GeneralOutcome IterateGeneral(const View& view, double re, double im,
                              bool cycles = false);

// A log map fixed for one view: the value, the iteration limit, the release
// and the scale FRACTINT derives from them.
struct LogMapRule {
  long logMap = 0;
  long long size = 0;  // the iteration limit; the map covers 0..size
  int release = 0;
  long long lf = 0;
  double mlf = 0.0;
};

// The rule of a log map value (not 0) for a view.
LogMapRule MakeLogMapRule(long logMap, std::uint32_t maxIterations,
                          int release);
// The colour the rule gives the value v (0..size).
std::uint8_t LogMapColour(const LogMapRule& rule, long long v);

// The colour rules of one view, with its log map table built once (or,
// for an iteration limit too large for a table, each value mapped alike).
class Colouring {
 public:
  // logMap is the view's value, or the automatic value found on the
  // picture's border (see AutoLogMapValue).
  Colouring(const View& view, long logMap);

  // Index of a pixel of the escape-step loop.
  std::uint8_t Index(const OrbitOutcome& outcome) const;
  // Index of a pixel of the general loop.
  std::uint8_t Index(const GeneralOutcome& outcome) const;

  // The value the outside rule gives an escaped pixel (the fixed colour,
  // the count, or the rules on its last iterate, kept within 1..maxit).
  long long EscapedValue(const OrbitOutcome& outcome) const;

 private:
  long long LogMapped(long long value) const;
  // A pixel's colour under potential=, from the escape-step loop (FRACTINT's
  // mandel and julia engine) or the per-step engine.
  std::uint8_t PotentialIndex(const OrbitOutcome& o, bool escapeStepLoop) const;

  const View& view_;
  // ranges= fills the table in place of the log map.
  bool logMap_ = false;
  LogMapRule logRule_;
  std::vector<std::uint8_t> logTable_;  // empty: none, or mapped as it comes
};

// FRACTINT's decomposition of an escaped iterate (x, y) into `sectors`
// angle sectors (decomp=, 2 to 256), at a release: the sector's colour.
long long Decomposition(long double x, long double y, int sectors, int release);

// The colour value v (0 or more) as a palette index: values from 256 on
// cycle through 1..255.
std::uint8_t WrapIndex(long long value);

// True for the logmap values that ask FRACTINT to choose the map from the
// picture's border (2 and -2).
bool IsAutoLogMap(long logMap);

// The value an automatic log map stands for, given the smallest iteration
// count on the picture's border: that count with the sign of the request.
long AutoLogMapValue(long logMap, std::uint32_t borderMinimum);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_COLOUR_H
