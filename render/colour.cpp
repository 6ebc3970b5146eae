// Colour rules; see colour.h.
#include "render/colour.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zr::render {
namespace {

constexpr int kColours = 256;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// FRACTINT's log map: the colour of the value v, from the log map's start
// value lf (counts up to lf + 1 share colour 1), counts that still fit the
// colours kept as they are, the rest on a log (or square root) scale.
// Colours are bytes, as in FRACTINT. The scale is fixed once per view.
LogMapRule MakeLogMapRule(long logMap, std::uint32_t maxIterations,
                          int release) {
  LogMapRule rule;
  rule.logMap = logMap;
  rule.size = maxIterations;
  rule.release = release;
  const long long size = rule.size;
  if (logMap > 0) {
    rule.lf = logMap > 1 ? logMap : 0;
    if (rule.lf >= size) rule.lf = size - 1;
    rule.mlf = (kColours - (rule.lf != 0 ? 2 : 1)) /
               std::log(static_cast<double>(size - rule.lf));
  } else if (logMap == -1) {
    rule.mlf = (kColours - 1) / std::log(static_cast<double>(size));
  } else {
    rule.lf = -logMap;
    if (rule.lf >= size) rule.lf = size - 1;
    rule.mlf = (kColours - 2) / std::sqrt(static_cast<double>(size - rule.lf));
  }
  return rule;
}

std::uint8_t LogMapColour(const LogMapRule& rule, long long v) {
  const long long lf = rule.lf;
  const double mlf = rule.mlf;
  long long colour;
  if (rule.logMap > 0) {
    if (v <= lf + 1) {
      colour = 1;
    } else {
      const double d = static_cast<double>(v - lf);
      if (d / std::log(d) <= mlf) {
        colour = rule.release < 2002 ? v - lf + (lf != 0 ? 1 : 0) : v - lf;
      } else {
        colour = static_cast<long long>(mlf * std::log(d)) + 1;
      }
    }
  } else if (rule.logMap == -1) {
    colour =
        v == 0
            ? 1
            : static_cast<long long>(mlf * std::log(static_cast<double>(v))) +
                  1;
  } else if (v <= lf) {
    colour = 1;
  } else if (static_cast<double>(v - lf) <= mlf * mlf) {
    colour = v - lf + 1;
  } else {
    colour =
        static_cast<long long>(mlf * std::sqrt(static_cast<double>(v - lf))) +
        1;
  }
  return static_cast<std::uint8_t>(colour);
}

namespace {

// The whole map as a table over 0..maxit, for the limits a table suits.
std::vector<std::uint8_t> BuildLogTable(const LogMapRule& rule) {
  std::vector<std::uint8_t> table(static_cast<std::size_t>(rule.size + 1));
  for (long long v = 0; v <= rule.size; ++v) {
    table[static_cast<std::size_t>(v)] = LogMapColour(rule, v);
  }
  return table;
}

// FRACTINT's table for ranges=: each range one colour (k counts them),
// a striped one two colours alternating every `width` values; the last
// range reaches the end of the table. Colours are bytes.
std::vector<std::uint8_t> BuildRangesTable(const std::vector<int>& ranges,
                                           long long size) {
  std::vector<std::uint8_t> table(static_cast<std::size_t>(size + 1));
  std::size_t i = 0;
  long long k = 0;
  long long l = 0;
  while (i < ranges.size()) {
    long long m = 0;
    int flip = 0;
    long long alternate = 32767;
    long long limit = ranges[i++];
    if (limit < 0) {
      alternate = ranges[i++];
      limit = ranges[i++];
    }
    if (limit > size || i >= ranges.size()) limit = size;
    while (l <= limit) {
      table[static_cast<std::size_t>(l++)] =
          static_cast<std::uint8_t>(k + flip);
      if (++m >= alternate) {
        flip ^= 1;
        m = 0;
      }
    }
    ++k;
    if (alternate != 32767) ++k;
  }
  return table;
}

// Truncation toward zero; values beyond the range of long long (an orbit
// that overflowed in double arithmetic) saturate, NaN gives 0.
long long Trunc(long double v) {
  constexpr long double kLimit = 4e18L;
  if (!(std::fabs(v) < kLimit))
    return v != v ? 0
                  : (v > 0 ? 4000000000000000000LL : -4000000000000000000LL);
  return static_cast<long long>(v);
}

}  // namespace

bool NeedsGeneralPath(const View& view) {
  return view.inside == InsideRule::kZmag ||
         view.inside == InsideRule::kBof60 || view.inside == InsideRule::kBof61;
}

// With cycles, Brent's detection on exact equality ends an orbit early.
// The argument:
//  1. The loop's state after a step is (x, y): the squares it goes on with
//     are x*x and y*y of that same state, c is fixed and every operation
//     rounds the same way each time, so the state after a step is a
//     function of the state before it.
//  2. If the state after step k equals the state after an earlier step j
//     (or the start), the states repeat with period k - j for ever; every
//     state of the cycle has been tested and stayed, so the pixel is
//     inside.
//  3. The closest approach (bof60, bof61) has seen every value of the
//     cycle; later values only repeat them, and the rule keeps the first of
//     equal minima, so neither the minimum nor its step changes.
//  4. zmag needs the last state, the one after step maxit - 1. By step 2 it
//     is the state (maxit - 1 - k) mod (k - j) steps after the current one:
//     at most one more turn of the cycle, computed by the same step.
GeneralOutcome IterateGeneral(const View& view, double re, double im,
                              bool cycles) {
  const bool bof =
      view.inside == InsideRule::kBof60 || view.inside == InsideRule::kBof61;
  const long double p1 = view.params[0];
  const long double p2 = view.params[1];
  long double cx;
  long double cy;
  long double x;
  long double y;
  long long counter;
  if (view.type == FractalType::kJulia) {
    cx = p1;
    cy = p2;
    x = re;
    y = im;
    counter = -1;
  } else {
    cx = re;
    cy = im;
    if (bof) {
      x = p1;
      y = p2;
      counter = -1;
    } else {
      x = static_cast<long double>(re) + p1;
      y = static_cast<long double>(im) + p2;
      counter = 0;
    }
  }
  const long long maxit = view.maxIterations;
  long double xx = x * x;
  long double yy = y * y;
  double closest = 100000.0;
  long long closestStep = 0;
  GeneralOutcome out;
  long double savedX = x;
  long double savedY = y;
  long long savedAt = counter;
  long long power = 1;
  while (++counter < maxit) {
    ++out.iterations;
    const long double nx = (xx - yy) + cx;
    const long double ny = (2 * x) * y + cy;
    xx = nx * nx;
    yy = ny * ny;
    const double magnitude = static_cast<double>(xx + yy);
    if (magnitude >= view.bailout) {
      out.orbit.escaped = true;
      out.orbit.count =
          static_cast<std::uint32_t>(std::max<long long>(counter, 1));
      out.orbit.x = nx;
      out.orbit.y = ny;
      return out;
    }
    x = nx;
    y = ny;
    if (magnitude < closest) {
      closest = magnitude;
      closestStep = counter + 1;
    }
    if (!cycles) continue;
    if (x == savedX && y == savedY) {
      const long long left = maxit - 1 - counter;
      out.skipped = static_cast<std::uint64_t>(left);
      if (view.inside == InsideRule::kZmag) {
        for (long long turn = left % (counter - savedAt); turn > 0; --turn) {
          const long double nx = (xx - yy) + cx;
          const long double ny = (2 * x) * y + cy;
          xx = nx * nx;
          yy = ny * ny;
          x = nx;
          y = ny;
          ++out.iterations;
          --out.skipped;
        }
      }
      break;
    }
    if (counter - savedAt == power) {
      savedX = x;
      savedY = y;
      savedAt = counter;
      power *= 2;
    }
  }
  out.orbit.count = view.maxIterations;
  switch (view.inside) {
    case InsideRule::kZmag:
      out.insideValue =
          Trunc((xx + yy) * static_cast<long double>(maxit / 2) + 1);
      break;
    case InsideRule::kBof60:
      out.insideValue =
          Trunc(std::sqrt(static_cast<long double>(closest)) * 75);
      break;
    case InsideRule::kBof61: out.insideValue = closestStep; break;
    default: out.insideValue = view.insideColor; break;
  }
  return out;
}

Colouring::Colouring(const View& view, long logMap) : view_(view) {
  if (!view.ranges.empty()) {
    logMap_ = true;
    logRule_.size = view.maxIterations >= 32767 ? 32766 : view.maxIterations;
    logTable_ = BuildRangesTable(view.ranges, logRule_.size);
    return;
  }
  if (logMap == 0) return;
  logMap_ = true;
  logRule_ = MakeLogMapRule(logMap, view.maxIterations, view.release);
  // A table of one byte per count would take gigabytes for the largest
  // limits; beyond this one every value is mapped as it comes, alike.
  constexpr std::uint32_t kLargestTable = 1u << 20;
  if (view.maxIterations <= kLargestTable) logTable_ = BuildLogTable(logRule_);
}

long long Colouring::EscapedValue(const OrbitOutcome& o) const {
  const long long n = o.count;
  long long v;
  switch (view_.outside) {
    case OutsideRule::kIter: return n;
    case OutsideRule::kNumber: return view_.outsideColor;
    case OutsideRule::kReal: v = n + Trunc(o.x) + 7; break;
    case OutsideRule::kImag: v = n + Trunc(o.y) + 7; break;
    case OutsideRule::kMult:
      v = o.y != 0 ? Trunc(static_cast<long double>(n) * (o.x / o.y)) : n;
      break;
    case OutsideRule::kSumm: v = n + Trunc(o.x + o.y); break;
    case OutsideRule::kAtan: {
      const long double span = view_.release > 2002 ? kColours : 180;
      v = Trunc(std::fabs(std::atan2(o.y, o.x) * span /
                          static_cast<long double>(kPi)));
      break;
    }
    default: v = n; break;
  }
  if (v <= 0 || v > static_cast<long long>(view_.maxIterations)) {
    v = view_.release < 1961 ? 0 : 1;
  }
  return v;
}

long long Colouring::LogMapped(long long value) const {
  const long long v = std::clamp<long long>(value, 0, logRule_.size);
  if (logTable_.empty()) return LogMapColour(logRule_, v);
  return logTable_[static_cast<std::size_t>(v)];
}

// FRACTINT's continuous potential: from the count and the magnitude of
// the last iterate of an escaped pixel, in its float and double steps; an
// inside pixel takes inside='s number, or for any other inside rule the
// potential's top colour.
static long long PotentialValue(const View& view, bool escaped, long long count,
                                double magnitude) {
  float pot;
  if (escaped && count < static_cast<long long>(view.maxIterations)) {
    const long long steps = count + 2;
    pot = static_cast<float>(steps);
    if (steps <= 0 || magnitude <= 1.0) {
      pot = 0.0f;
    } else {
      const double d =
          std::log(magnitude) / std::pow(2.0, static_cast<double>(pot));
      pot = d > static_cast<double>(FLT_MIN) ? static_cast<float>(d) : 0.0f;
    }
    if (pot > 0.0f) {
      pot = static_cast<float>(std::sqrt(static_cast<double>(pot)));
      pot = static_cast<float>(view.potentialMax -
                               static_cast<double>(pot) * view.potentialSlope -
                               1.0);
    } else {
      pot = static_cast<float>(view.potentialMax - 1.0);
    }
    if (pot < 1.0f) pot = 1.0f;
  } else if (view.inside == InsideRule::kNumber) {
    pot = static_cast<float>(view.insideColor);
  } else {
    pot = static_cast<float>(view.potentialMax);
  }
  const long scaled = static_cast<long>(pot * 256.0f);
  const long colour = scaled >> 8;
  return colour >= kColours ? kColours - 1 : colour;
}

std::uint8_t Colouring::PotentialIndex(const OrbitOutcome& o,
                                       bool escapeStepLoop) const {
  // Both engines square the last iterate in extended precision and keep
  // the sum as a double.
  const long long value = PotentialValue(
      view_, o.escaped, o.count, static_cast<double>(o.x * o.x + o.y * o.y));
  // The log map (or ranges=) maps the potential's colour; the escape-step
  // loop maps an inside pixel's only where it equals maxiter.
  const bool inside =
      !o.escaped || o.count >= static_cast<long long>(view_.maxIterations);
  const bool mapped =
      logMap_ && (!escapeStepLoop || !inside ||
                  (view_.inside != InsideRule::kNumber &&
                   value == static_cast<long long>(view_.maxIterations)));
  return WrapIndex(mapped ? LogMapped(value) : value);
}

std::uint8_t Colouring::Index(const OrbitOutcome& o) const {
  if (view_.potentialMax != 0) return PotentialIndex(o, true);
  long long value;
  bool mapped;
  if (o.escaped) {
    value = EscapedValue(o);
    mapped = true;
  } else if (view_.inside == InsideRule::kMaxIter) {
    value = view_.maxIterations;
    mapped = true;
  } else {
    value = view_.insideColor;
    mapped = false;
  }
  if (mapped && logMap_) value = LogMapped(value);
  return WrapIndex(value);
}

std::uint8_t Colouring::Index(const GeneralOutcome& g) const {
  if (g.finalValueGiven) return WrapIndex(g.finalValue);
  if (view_.potentialMax != 0) return PotentialIndex(g.orbit, false);
  long long value;
  bool mapped;
  if (g.orbit.escaped) {
    if (view_.decomp > 0 && view_.outside != OutsideRule::kNumber) {
      value = Decomposition(g.orbit.x, g.orbit.y, view_.decomp, view_.release);
    } else {
      value = g.escapedValueGiven && view_.outside != OutsideRule::kNumber
                  ? g.escapedValue
                  : EscapedValue(g.orbit);
    }
    // This engine gives a fixed outside colour as it is.
    mapped = view_.outside != OutsideRule::kNumber;
  } else {
    value = g.insideValue;
    mapped = view_.inside != InsideRule::kNumber;
  }
  if (mapped && logMap_) value = LogMapped(value);
  return WrapIndex(value);
}

// The quadrant, then halves of each sector down to 1/256 of the turn, each
// folded onto the lower half by a swap or a rotation in FRACTINT's
// constants; the bits of the sectors chosen give a Gray-code colour.
long long Decomposition(long double x, long double y, int sectors,
                        int release) {
  constexpr double kSin45 = 0.70710678118654750;
  constexpr double kCos22_5 = 0.92387953251128670;
  constexpr double kSin22_5 = 0.38268343236508980;
  constexpr double kCos11_25 = 0.98078528040323040;
  constexpr double kSin11_25 = 0.19509032201612820;
  constexpr double kCos5_625 = 0.99518472667219690;
  constexpr double kSin5_625 = 0.09801714032956060;
  constexpr double kTan22_5 = 0.41421356237309500;
  constexpr double kTan11_25 = 0.19891236737965800;
  constexpr double kTan5_625 = 0.09849140335716425;
  constexpr double kTan2_8125 = 0.04912684976946725;
  constexpr double kTan1_4063 = 0.02454862210892544;
  struct Fold {
    int from;  // the sectors from which this halving applies
    double tan, cos, sin;
  };
  static constexpr Fold kFolds[] = {
      {16, kTan22_5, kSin45, kSin45},
      {32, kTan11_25, kCos22_5, kSin22_5},
      {64, kTan5_625, kCos11_25, kSin11_25},
      {128, kTan2_8125, kCos5_625, kSin5_625},
  };
  long long temp = 0;
  if (y < 0) {
    temp = 2;
    y = -y;
  }
  if (x < 0) {
    ++temp;
    x = -x;
  }
  const bool twoNew = sectors == 2 && release >= 1827;
  long long quadrant = temp;
  if (temp == 2) quadrant = 3;
  if (temp == 3) quadrant = 2;
  if (sectors >= 8) {
    temp <<= 1;
    if (x < y) {
      ++temp;
      std::swap(x, y);
    }
    for (const Fold& fold : kFolds) {
      if (sectors < fold.from) break;
      temp <<= 1;
      if (x * fold.tan < y) {
        ++temp;
        const long double ax = x;
        const long double ay = y;
        x = ax * fold.cos + ay * fold.sin;
        y = ax * fold.sin - ay * fold.cos;
      }
    }
    if (sectors == 256) {
      temp <<= 1;
      if (x * kTan1_4063 < y) ++temp;
    }
  }
  long long colour = 0;
  for (int i = 1; temp > 0; ++i) {
    if ((temp & 1) != 0) colour = (1LL << i) - 1 - colour;
    temp >>= 1;
  }
  if (twoNew) {
    colour = (quadrant & 2) != 0 ? 1 : 0;
  } else if (sectors == 2) {
    colour &= 1;
  }
  if (kColours > sectors) ++colour;
  return colour;
}

std::uint8_t WrapIndex(long long value) {
  if (value >= kColours) value = ((value - 1) % (kColours - 1)) + 1;
  return static_cast<std::uint8_t>(value & (kColours - 1));
}

bool IsAutoLogMap(long logMap) { return logMap == 2 || logMap == -2; }

long AutoLogMapValue(long logMap, std::uint32_t borderMinimum) {
  const long m = static_cast<long>(borderMinimum);
  return logMap > 0 ? m : -m;
}

}  // namespace zr::render
