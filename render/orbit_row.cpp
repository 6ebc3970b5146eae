// Vector row kernels for the escape-time orbit (IterateRow).
//
// Both kernels keep a few vectors of pixels in flight, to hide the latency of
// the dependent multiply-add chain. A lane whose pixel is finished is written
// out and refilled with the next pixel of the row at once, so no vector waits
// for its slowest pixel. Highway builds the kernels for
// every x86 instruction set and picks the best one the processor has at the
// first call; the plain x86-64 build is among them.
//
// Fast mode (kDouble) runs the double loop's own operations in its order, so
// every lane computes exactly what IterateDouble computes.
//
// Exact mode (kExtended) iterates that double orbit z_k as the centre of a
// disc that provably holds the long double orbit Z_k of IterateExtended:
// |Z_k - z_k| <= r_k. Why the disc holds: every operation of either loop
// rounds its exact result v to fl(v) with |fl(v) - v| <= u|fl(v)| + t
// (u = 2^-53 in double, 2^-64 in long double; t = 2^-1075 covers underflow,
// which only products suffer). Unrounded, one step maps the two iterates to
// Z^2 + c and z^2 + c, which differ by |Z - z||Z + z| <= r(2|z| + r). The
// roundings of the three operations per part add at most
// (2^-53 + 2^-64)(3m + |x'| + |y'|), m = fl(x*x + y*y), and
// |x'| + |y'| <= 1.42(m + |c|). So
//   r' = (1+2^-39) r(2|z| + r) + 2^-53 (4.6 m + 1.6 |c|) + 2^-1060
// bounds the next distance even when evaluated in doubles with |z| taken as
// sqrt(m); the spare factors cover that evaluation's own rounding. The long
// double sum Q whose double rounding the escape test compares lies within
// g' = r'(2|z'| + r') of |z'|^2, which is within a few units of m'. So the
// long double iterate certainly stays (fl(Q) < bailout) if
// m' + g' < bailout(1-2^-48) and certainly escapes (Q >= bailout) if
// m' - g' >= bailout(1+2^-48); the margins absorb those few units and the
// rounding of the tests. A pixel whose tested iterates are all decided gets
// the long double loop's count; any other pixel (a test within the disc, a
// disc grown too large, an overflow, a NaN) is computed by IterateExtended
// and counted in extendedPixels. When the caller wants the
// escaped value, escaping pixels are recomputed by IterateExtended as well:
// their count is decided, but trunc() of a long double iterate is not worth
// bounding for the few pictures that colour by it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/orbit_row.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/orbit.h"
#include "render/orbit_row.h"

// Scalar parts shared by all instruction sets, compiled once.
#ifndef ZOOMREEL_RENDER_ORBIT_ROW_SHARED
#define ZOOMREEL_RENDER_ORBIT_ROW_SHARED
namespace zr::render::row_detail {

// The constants of the disc, each with room to spare (see the top).
// One rounding of both loops together: 2^-53 + 2^-64 < 2^-53 (1 + 2^-10).
constexpr double kRoundingUnit = 0x1p-53 * (1.0 + 0x1p-10);
// The roundings of one step are at most kRoundingUnit (3m + |x'| + |y'|),
// and |x'| + |y'| <= sqrt(2) |z'| <= 1.42 (m + |c|).
constexpr double kRoundingPerMagnitude = 4.6 * 0x1p-53;
constexpr double kRoundingPerC = 1.6 * 0x1p-53;
// Widens the carried-over growth r(2|z| + r) beyond the rounding of its own
// evaluation (|z| as sqrt(m) included), so that the radius and the growth
// formed from it are bounds with a factor 1 + 2^-41 to spare.
constexpr double kGrowthSlack = 1.0 + 0x1p-39;
// Covers underflow: every absolute rounding error below 2^-1070.
constexpr double kUnderflowSlack = 0x1p-1060;
// Added to m before its square root, so that sqrt bounds |z| even where the
// squares underflow.
constexpr double kTinyMagnitude = 0x1p-1000;
// The bailout seen through the rounding of m' and of the long double sum Q
// to double, and through the rounding of the tests themselves.
constexpr double kBailoutMargin = 0x1p-48;
// Below this bailout, underflow in the magnitude would matter; such views
// (none FRACTINT can make) go to the long double loop entirely.
constexpr double kSmallestBoundedBailout = 0x1p-900;

constexpr std::size_t kParked = static_cast<std::size_t>(-1);

// One row being iterated: where the next pixel comes from, where outcomes go.
struct RowJob {
  const OrbitSetup* setup = nullptr;
  const double* re = nullptr;
  const double* im = nullptr;
  std::size_t n = 0;
  bool wantEscapedValue = false;
  OrbitOutcome* out = nullptr;
  std::size_t next = 0;
  std::uint64_t iterations = 0;
  std::uint64_t extendedPixels = 0;
};

inline std::uint64_t StepsOf(const OrbitOutcome& outcome, std::uint32_t maxIterations) {
  if (outcome.escaped) return outcome.count;
  return maxIterations > 0 ? maxIterations - 1 : 0;
}

inline void Finish(RowJob& job, std::size_t pixel, const OrbitOutcome& outcome) {
  job.out[pixel] = outcome;
  job.iterations += StepsOf(outcome, job.setup->maxIterations);
}

inline OrbitOutcome Inside(const OrbitSetup& setup) {
  OrbitOutcome outcome;
  outcome.count = setup.maxIterations;
  return outcome;
}

inline void FinishExtended(RowJob& job, std::size_t pixel) {
  Finish(job, pixel, IterateExtended(*job.setup, job.re[pixel], job.im[pixel]));
  ++job.extendedPixels;
}

// The next pixel that needs a lane; pixels without any tested iterate
// (maxIterations <= 1) are inside at once. False when the row is used up.
inline bool TakePixel(RowJob& job, std::size_t* pixel) {
  while (job.next < job.n) {
    const std::size_t p = job.next++;
    if (job.setup->maxIterations > 1) {
      *pixel = p;
      return true;
    }
    Finish(job, p, Inside(*job.setup));
  }
  return false;
}

// z1 (never tested) and c, formed as the double loop forms them.
struct OrbitStart {
  double x;
  double y;
  double cx;
  double cy;
};

inline OrbitStart StartDouble(const OrbitSetup& setup, double re, double im) {
  if (setup.julia) {
    const double xx = re * re;
    const double yy = im * im;
    const double xy = re * im;
    return {(xx - yy) + setup.param1, 2.0 * xy + setup.param2, setup.param1, setup.param2};
  }
  return {setup.param1 + re, setup.param2 + im, re, im};
}

// The disc around z1. A mandel z1 is one rounded sum in each loop. A julia
// z1 is one step from the exact z0, so the step rule with r = 0 bounds it.
inline double StartRadius(const OrbitSetup& setup, const OrbitStart& start, double re,
                          double im) {
  const double norm = std::fabs(start.x) + std::fabs(start.y);
  if (!setup.julia) return norm * (2.0 * kRoundingUnit) + kUnderflowSlack;
  const double magnitude = re * re + im * im;
  const double roundings = (3.0 * magnitude + norm) * (2.0 * kRoundingUnit);
  return roundings + kUnderflowSlack;
}

// r(2|z| + r) with |z| as sqrt(m): how far apart the squares of the two
// iterates can be, and their magnitudes.
inline double Growth(double radius, double magnitude) {
  const double modulus = std::sqrt(magnitude + kTinyMagnitude);
  return radius * ((modulus + modulus) + radius);
}

// The share of c in the rounding bound of every step of the row's pixels,
// with the underflow allowance.
inline double RoundingFromC(const RowJob& job) {
  double largest = std::fabs(job.setup->param1) + std::fabs(job.setup->param2);
  if (!job.setup->julia) {
    largest = 0.0;
    for (std::size_t i = 0; i < job.n; ++i) {
      largest = std::fmax(largest, std::fabs(job.re[i]) + std::fabs(job.im[i]));
    }
  }
  return kRoundingPerC * largest + kUnderflowSlack;
}

}  // namespace zr::render::row_detail
#endif  // ZOOMREEL_RENDER_ORBIT_ROW_SHARED

HWY_BEFORE_NAMESPACE();
namespace zr::render {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace row_detail;  // NOLINT(google-build-using-namespace)

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
constexpr std::size_t kMaxLanes = hn::MaxLanes(D());

// Which pixel each lane of a group holds, and the loop turn it started on:
// every lane takes one step per turn, so a lane's step count is the turns
// since its start, and only the earliest end of all lanes (the deadline) is
// checked per turn, as one scalar comparison.
struct LaneBook {
  std::size_t pixel[kMaxLanes];
  std::uint64_t start[kMaxLanes];
};

void ParkAll(LaneBook& book) {
  for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
    book.pixel[lane] = kParked;
    book.start[lane] = 0;
  }
}

template <std::size_t kGroups>
std::uint64_t Deadline(const LaneBook (&books)[kGroups], std::uint64_t lastStep) {
  std::uint64_t deadline = UINT64_MAX;
  for (const LaneBook& book : books) {
    for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
      if (book.pixel[lane] != kParked && book.start[lane] + lastStep < deadline) {
        deadline = book.start[lane] + lastStep;
      }
    }
  }
  return deadline;
}

// Whether a lane needs its refill: its bit of the mask, or its last step.
bool Attend(const LaneBook& book, const std::uint8_t* bits, std::size_t lane, std::uint64_t now,
            std::uint64_t lastStep) {
  if (((bits[lane / 8] >> (lane % 8)) & 1) != 0) return true;
  return book.pixel[lane] != kParked && now - book.start[lane] >= lastStep;
}

// Calls visit(group, mask, book) for every group, written out group by
// group with constant indices, like the steps.
template <class Visit, class Group, std::size_t... k>
HWY_INLINE void ForEachGroup(Visit&& visit, std::array<Group, sizeof...(k)>& groups,
                             const std::array<M, sizeof...(k)>& masks,
                             LaneBook (&books)[sizeof...(k)], std::index_sequence<k...>) {
  (visit(std::get<k>(groups), std::get<k>(masks), books[k]), ...);
}

// ---------------------------------------------------------------- kDouble

// The lanes' orbits as vectors. The loops keep them in local copies, which
// the compiler holds in registers; only a refill goes through memory.
struct DoubleGroup {
  V x, y, xx, yy, cx, cy;
};

// What a refill reads of the finished lanes.
struct DoubleLanes {
  HWY_ALIGN double x[kMaxLanes];
  HWY_ALIGN double y[kMaxLanes];
  HWY_ALIGN double xx[kMaxLanes];
  HWY_ALIGN double yy[kMaxLanes];
};

// Writes out the finished lanes of the group and gives them new pixels, or
// parks them when the row is used up. A parked lane stays at z = c = 0: it
// never escapes and has no last step. New values go into the vectors by
// blending, not through memory: a wide load of values stored one by one
// would stall on every refill.
HWY_NOINLINE void RefillDouble(RowJob& job, DoubleGroup& group, LaneBook& book,
                               const std::uint8_t* bits, std::uint64_t now,
                               std::size_t* busy) {
  const D d;
  const OrbitSetup& setup = *job.setup;
  const std::uint64_t lastStep = setup.maxIterations - 1;
  DoubleLanes lanes;
  hn::Store(group.x, d, lanes.x);
  hn::Store(group.y, d, lanes.y);
  hn::Store(group.xx, d, lanes.xx);
  hn::Store(group.yy, d, lanes.yy);
  const V laneIndex = hn::Iota(d, 0.0);
  for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
    if (!Attend(book, bits, lane, now, lastStep)) continue;
    if (book.pixel[lane] != kParked) {
      OrbitOutcome outcome;
      if (lanes.xx[lane] + lanes.yy[lane] >= setup.bailout) {
        outcome.count = static_cast<std::uint32_t>(now - book.start[lane]);
        outcome.escaped = true;
        if (job.wantEscapedValue) {
          outcome.x = static_cast<long double>(lanes.x[lane]);
          outcome.y = static_cast<long double>(lanes.y[lane]);
        }
      } else {
        outcome = Inside(setup);
      }
      Finish(job, book.pixel[lane], outcome);
      --*busy;
    }
    OrbitStart start{0.0, 0.0, 0.0, 0.0};
    std::size_t pixel = 0;
    if (TakePixel(job, &pixel)) {
      start = StartDouble(setup, job.re[pixel], job.im[pixel]);
      book.pixel[lane] = pixel;
      book.start[lane] = now;
      ++*busy;
    } else {
      book.pixel[lane] = kParked;
    }
    const M here = hn::Eq(laneIndex, hn::Set(d, static_cast<double>(lane)));
    group.x = hn::IfThenElse(here, hn::Set(d, start.x), group.x);
    group.y = hn::IfThenElse(here, hn::Set(d, start.y), group.y);
    group.xx = hn::IfThenElse(here, hn::Set(d, start.x * start.x), group.xx);
    group.yy = hn::IfThenElse(here, hn::Set(d, start.y * start.y), group.yy);
    group.cx = hn::IfThenElse(here, hn::Set(d, start.cx), group.cx);
    group.cy = hn::IfThenElse(here, hn::Set(d, start.cy), group.cy);
  }
}

// One step of every lane; the mask says which lanes escaped.
HWY_INLINE M StepDouble(DoubleGroup& g, V bailout) {
  const V xy = hn::Mul(g.x, g.y);
  g.x = hn::Add(hn::Sub(g.xx, g.yy), g.cx);
  g.y = hn::Add(hn::Add(xy, xy), g.cy);
  g.xx = hn::Mul(g.x, g.x);
  g.yy = hn::Mul(g.y, g.y);
  return hn::Ge(hn::Add(g.xx, g.yy), bailout);
}

// One step of every group, written out group by group (the indices are
// constants) so that the compiler keeps every group in registers. True when
// any lane needs a refill.
template <std::size_t... k>
HWY_INLINE bool StepGroups(D d, std::array<DoubleGroup, sizeof...(k)>& groups,
                           std::array<M, sizeof...(k)>& done, V bailout,
                           std::index_sequence<k...>) {
  ((std::get<k>(done) = StepDouble(std::get<k>(groups), bailout)), ...);
  M any = std::get<0>(done);
  ((any = hn::Or(any, std::get<k>(done))), ...);
  return !hn::AllFalse(d, any);
}

template <std::size_t kGroups>
void DoubleRow(RowJob& job) {
  const D d;
  const std::uint64_t lastStep = job.setup->maxIterations - 1;
  const std::uint8_t all[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  std::uint8_t bits[8] = {};
  LaneBook books[kGroups];
  std::array<DoubleGroup, kGroups> groups;
  std::array<M, kGroups> done;
  std::size_t busy = 0;
  std::uint64_t now = 0;
  DoubleGroup memory;
  memory.x = memory.y = memory.xx = memory.yy = memory.cx = memory.cy = hn::Zero(d);
  for (LaneBook& book : books) ParkAll(book);
  ForEachGroup(
      [&](DoubleGroup& group, M, LaneBook& book) {
        RefillDouble(job, memory, book, all, now, &busy);
        group = memory;
      },
      groups, done, books, std::make_index_sequence<kGroups>());
  std::uint64_t deadline = Deadline(books, lastStep);
  const V bailout = hn::Set(d, job.setup->bailout);
  while (busy > 0) {
    const bool any = StepGroups(d, groups, done, bailout, std::make_index_sequence<kGroups>());
    ++now;
    if (HWY_UNLIKELY(any || now >= deadline)) {
      ForEachGroup(
          [&](DoubleGroup& group, M mask, LaneBook& book) {
            if (hn::AllFalse(d, mask) && now < deadline) return;
            hn::StoreMaskBits(d, mask, bits);
            memory = group;
            RefillDouble(job, memory, book, bits, now, &busy);
            group = memory;
          },
          groups, done, books, std::make_index_sequence<kGroups>());
      deadline = Deadline(books, lastStep);
    }
  }
}

// -------------------------------------------------------------- kExtended

// The double orbit with its disc: growth = r(2|z| + r) of the current
// iterate's radius r.
struct BallGroup {
  V x, y, xx, yy, growth, cx, cy;
};

// What a refill reads of the finished lanes.
struct BallLanes {
  HWY_ALIGN double xx[kMaxLanes];
  HWY_ALIGN double yy[kMaxLanes];
  HWY_ALIGN double growth[kMaxLanes];
};

struct BallLimits {
  double stays;    // m + growth below this: the long double iterate stayed
  double escapes;  // m - growth at or above this: it escaped
};

HWY_NOINLINE void RefillBall(RowJob& job, BallGroup& group, LaneBook& book,
                             const std::uint8_t* bits, const BallLimits& limits,
                             std::uint64_t now, std::size_t* busy) {
  const D d;
  const OrbitSetup& setup = *job.setup;
  const std::uint64_t lastStep = setup.maxIterations - 1;
  BallLanes lanes;
  hn::Store(group.xx, d, lanes.xx);
  hn::Store(group.yy, d, lanes.yy);
  hn::Store(group.growth, d, lanes.growth);
  const V laneIndex = hn::Iota(d, 0.0);
  for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
    if (!Attend(book, bits, lane, now, lastStep)) continue;
    const std::size_t done = book.pixel[lane];
    if (done != kParked) {
      const double m = lanes.xx[lane] + lanes.yy[lane];
      const double growth = lanes.growth[lane];
      if (m + growth < limits.stays) {
        Finish(job, done, Inside(setup));  // every tested iterate stayed
      } else if (m - growth >= limits.escapes && !job.wantEscapedValue) {
        OrbitOutcome outcome;
        outcome.count = static_cast<std::uint32_t>(now - book.start[lane]);
        outcome.escaped = true;
        Finish(job, done, outcome);
      } else {
        FinishExtended(job, done);
      }
      --*busy;
    }
    OrbitStart start{0.0, 0.0, 0.0, 0.0};
    double growth = 0.0;
    std::size_t pixel = 0;
    if (TakePixel(job, &pixel)) {
      const double re = job.re[pixel];
      const double im = job.im[pixel];
      start = StartDouble(setup, re, im);
      growth = Growth(StartRadius(setup, start, re, im),
                      start.x * start.x + start.y * start.y);
      book.pixel[lane] = pixel;
      book.start[lane] = now;
      ++*busy;
    } else {
      book.pixel[lane] = kParked;
    }
    const M here = hn::Eq(laneIndex, hn::Set(d, static_cast<double>(lane)));
    group.x = hn::IfThenElse(here, hn::Set(d, start.x), group.x);
    group.y = hn::IfThenElse(here, hn::Set(d, start.y), group.y);
    group.xx = hn::IfThenElse(here, hn::Set(d, start.x * start.x), group.xx);
    group.yy = hn::IfThenElse(here, hn::Set(d, start.y * start.y), group.yy);
    group.growth = hn::IfThenElse(here, hn::Set(d, growth), group.growth);
    group.cx = hn::IfThenElse(here, hn::Set(d, start.cx), group.cx);
    group.cy = hn::IfThenElse(here, hn::Set(d, start.cy), group.cy);
  }
}

// One step of the double orbit and its disc. The mask says which lanes need
// attention: the test was not a certain "stays".
HWY_INLINE M StepBall(D d, BallGroup& g, V fromC, V stays) {
  const V xy = hn::Mul(g.x, g.y);
  const V before = hn::Add(g.xx, g.yy);
  const V x = hn::Add(hn::Sub(g.xx, g.yy), g.cx);
  const V y = hn::Add(hn::Add(xy, xy), g.cy);
  const V radius = hn::Add(hn::Mul(g.growth, hn::Set(d, kGrowthSlack)),
                           hn::Add(hn::Mul(before, hn::Set(d, kRoundingPerMagnitude)), fromC));
  g.x = x;
  g.y = y;
  g.xx = hn::Mul(x, x);
  g.yy = hn::Mul(y, y);
  const V magnitude = hn::Add(g.xx, g.yy);
  const V modulus = hn::Sqrt(hn::Add(magnitude, hn::Set(d, kTinyMagnitude)));
  g.growth = hn::Mul(radius, hn::Add(hn::Add(modulus, modulus), radius));
  return hn::Not(hn::Lt(hn::Add(magnitude, g.growth), stays));
}

template <std::size_t... k>
HWY_INLINE bool StepGroups(D d, std::array<BallGroup, sizeof...(k)>& groups,
                           std::array<M, sizeof...(k)>& attend, V fromC, V stays,
                           std::index_sequence<k...>) {
  ((std::get<k>(attend) = StepBall(d, std::get<k>(groups), fromC, stays)), ...);
  M any = std::get<0>(attend);
  ((any = hn::Or(any, std::get<k>(attend))), ...);
  return !hn::AllFalse(d, any);
}

template <std::size_t kGroups>
void BallRow(RowJob& job) {
  const D d;
  const double bailout = job.setup->bailout;
  if (!(bailout >= kSmallestBoundedBailout) || !std::isfinite(bailout)) {
    std::size_t pixel = 0;
    while (TakePixel(job, &pixel)) FinishExtended(job, pixel);
    return;
  }
  const BallLimits limits{bailout * (1.0 - kBailoutMargin), bailout * (1.0 + kBailoutMargin)};
  const std::uint64_t lastStep = job.setup->maxIterations - 1;
  const std::uint8_t all[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  std::uint8_t bits[8] = {};
  LaneBook books[kGroups];
  std::array<BallGroup, kGroups> groups;
  std::array<M, kGroups> attend;
  std::size_t busy = 0;
  std::uint64_t now = 0;
  BallGroup memory;
  memory.x = memory.y = memory.xx = memory.yy = hn::Zero(d);
  memory.growth = memory.cx = memory.cy = hn::Zero(d);
  for (LaneBook& book : books) ParkAll(book);
  ForEachGroup(
      [&](BallGroup& group, M, LaneBook& book) {
        RefillBall(job, memory, book, all, limits, now, &busy);
        group = memory;
      },
      groups, attend, books, std::make_index_sequence<kGroups>());
  std::uint64_t deadline = Deadline(books, lastStep);
  const V fromC = hn::Set(d, RoundingFromC(job));
  const V stays = hn::Set(d, limits.stays);
  while (busy > 0) {
    const bool any =
        StepGroups(d, groups, attend, fromC, stays, std::make_index_sequence<kGroups>());
    ++now;
    if (HWY_UNLIKELY(any || now >= deadline)) {
      ForEachGroup(
          [&](BallGroup& group, M mask, LaneBook& book) {
            if (hn::AllFalse(d, mask) && now < deadline) return;
            hn::StoreMaskBits(d, mask, bits);
            memory = group;
            RefillBall(job, memory, book, bits, limits, now, &busy);
            group = memory;
          },
          groups, attend, books, std::make_index_sequence<kGroups>());
      deadline = Deadline(books, lastStep);
    }
  }
}

}  // namespace

// Entry points of one instruction set, for the dispatch tables below.
// Vectors in flight per kernel: enough to hide the latency of the step's
// dependent operations, few enough to stay in the 16 registers of AVX2
// (measured: 3 and 4 beat 2 by a fifth in fast mode; 3 does not beat 2 in
// exact mode, where the square root's throughput is the limit).
constexpr std::size_t kDoubleGroups = 3;
constexpr std::size_t kBallGroups = 2;
void DoubleRowKernel(row_detail::RowJob* job) { DoubleRow<kDoubleGroups>(*job); }
void ExtendedRowKernel(row_detail::RowJob* job) { BallRow<kBallGroups>(*job); }
std::int64_t KernelTarget() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace zr::render
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::render {

HWY_EXPORT(DoubleRowKernel);
HWY_EXPORT(ExtendedRowKernel);
HWY_EXPORT(KernelTarget);

namespace {

std::atomic<RowKernel> gRowKernel{RowKernel::kVector};

void ScalarRow(row_detail::RowJob& job, Arithmetic arithmetic) {
  for (std::size_t i = 0; i < job.n; ++i) {
    const OrbitOutcome outcome = arithmetic == Arithmetic::kExtended
                                     ? IterateExtended(*job.setup, job.re[i], job.im[i])
                                     : IterateDouble(*job.setup, job.re[i], job.im[i]);
    row_detail::Finish(job, i, outcome);
  }
  if (arithmetic == Arithmetic::kExtended) job.extendedPixels = job.n;
}

}  // namespace

void IterateRowWith(RowKernel kernel, const OrbitSetup& setup, Arithmetic arithmetic,
                    const double* re, const double* im, std::size_t n,
                    bool wantEscapedValue, OrbitOutcome* out, RowStats* stats) {
  row_detail::RowJob job;
  job.setup = &setup;
  job.re = re;
  job.im = im;
  job.n = n;
  job.wantEscapedValue = wantEscapedValue;
  job.out = out;
  if (n > 0) {
    if (kernel == RowKernel::kScalar) {
      ScalarRow(job, arithmetic);
    } else if (arithmetic == Arithmetic::kDouble) {
      HWY_DYNAMIC_DISPATCH(DoubleRowKernel)(&job);
    } else {
      HWY_DYNAMIC_DISPATCH(ExtendedRowKernel)(&job);
    }
  }
  if (stats != nullptr) {
    stats->pixels += n;
    stats->iterations += job.iterations;
    stats->extendedPixels += job.extendedPixels;
  }
}

void IterateRow(const OrbitSetup& setup, Arithmetic arithmetic, const double* re,
                const double* im, std::size_t n, bool wantEscapedValue, OrbitOutcome* out,
                RowStats* stats) {
  IterateRowWith(gRowKernel.load(std::memory_order_relaxed), setup, arithmetic, re, im, n,
                 wantEscapedValue, out, stats);
}

void SetRowKernel(RowKernel kernel) { gRowKernel.store(kernel, std::memory_order_relaxed); }

RowKernel CurrentRowKernel() { return gRowKernel.load(std::memory_order_relaxed); }

std::vector<std::int64_t> RowKernelTargets() { return hwy::SupportedAndGeneratedTargets(); }

const char* RowKernelTargetName(std::int64_t target) { return hwy::TargetName(target); }

void ForceRowKernelTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

std::int64_t ActiveRowKernelTarget() { return HWY_DYNAMIC_DISPATCH(KernelTarget)(); }

}  // namespace zr::render
#endif  // HWY_ONCE
