// Vector row kernels for the escape-time orbit (IterateRow).
//
// One lane scheduler drives both kernels: it keeps a few vectors of pixels
// in flight, to hide the latency of the dependent multiply-add chain, and a
// lane whose pixel is finished is written out and refilled with the next
// pixel of the row at once, so no vector waits for its slowest pixel. A
// kernel only says what a lane holds, how it starts, how it steps and what
// a finished lane's outcome is. Highway builds the kernels for every x86
// instruction set and picks the best one the processor has at the first
// call; the plain x86-64 build is among them.
//
// Fast mode (kDouble) runs the double loop's own operations in its order, so
// every lane computes exactly what IterateDouble computes. With a period
// tolerance it also looks at every lane each few turns and takes an orbit
// that came back within the tolerance of the iterate it saved for inside,
// the way FRACTINT's periodicity checking does: an inside orbit that has
// settled on its cycle needs no more steps, at the price of the rare orbit
// that comes close and still escapes later.
//
// Exact mode (kExtended) iterates the double orbit z_k as the centre of a
// disc that provably holds the long double orbit Z_k of IterateExtended,
// |Z_k - z_k| <= r_k, and decides a pixel in doubles only where the disc
// decides the long double loop's escape test. The argument, step by step
// (the constants below name the step they serve):
//
//  1. Rounding. Every operation of either loop rounds its exact result v to
//     fl(v) with |fl(v) - v| <= u |fl(v)| + t, u = 2^-53 in double, 2^-64
//     in long double; t = 2^-1075 covers underflow, which only products
//     suffer. One rounding of each loop together is at most
//     kRoundingUnit |fl(v)| + 2t. This needs a 64-bit long double
//     mantissa, checked when this file is compiled. A fused multiply-add
//     rounds once where the count below has two roundings, so the exact
//     kernel's double orbit fuses where the instruction set can (its
//     centre need not be the double loop's, only bounded); the fast
//     kernel, which must equal the double loop, never fuses.
//  2. The first disc. A mandel z1 = p + c is one rounded sum in each loop:
//     r1 = 2 kRoundingUnit (|x1| + |y1|). A julia z1 is one step from the
//     exact z0, so step 4 with r = 0 bounds it. The first growth takes
//     |x1| + |y1| for |z1|, which needs no square root in a lane's refill.
//  3. Growth. Unrounded, one step maps the two iterates to Z^2 + c and
//     z^2 + c, which differ by |Z - z| |Z + z| <= r (2|z| + r), the growth g.
//  4. Roundings of a step. The three operations per part in both loops add
//     at most kRoundingUnit (3m + |x'| + |y'|), m = fl(x*x + y*y), and
//     |x'| + |y'| <= sqrt(2) |z'| <= 1.42 (m + |c|) (|c| taken as
//     |cx| + |cy|, the row's largest): kRoundingPerMagnitude m +
//     kRoundingPerC |c| bounds them.
//  5. The next radius, evaluated in doubles:
//       r' = kGrowthSlack g + kRoundingPerMagnitude m + kRoundingPerC |c|
//            + kUnderflowSlack,
//     with |z| taken as sqrt(m + kTinyMagnitude). kGrowthSlack covers the
//     rounding of this evaluation itself and of sqrt(m) against |z|;
//     kUnderflowSlack covers every t of steps 1 and 4; kTinyMagnitude keeps
//     sqrt a bound of |z| where the squares underflow.
//  6. The escape test. The long double sum Q whose double rounding the loop
//     compares lies within g' = r' (2|z'| + r') of |z'|^2, which is within a
//     few units of m'. So the long double iterate certainly stays
//     (fl(Q) < bailout) if m' + g' < bailout (1 - kBailoutMargin), and
//     certainly escapes (Q >= bailout) if m' - g' >= bailout
//     (1 + kBailoutMargin); the margin absorbs those few units and the
//     rounding of the tests. Below kSmallestBoundedBailout underflow in m
//     would matter, and the whole row goes to the long double loop.
//  7. The rest. A pixel whose tested iterates are all decided gets the long
//     double loop's count; any other pixel (a test within the disc, a disc
//     grown too large, an overflow, a NaN) goes to step 8 where the
//     instruction set has a fused multiply-add, else to IterateExtended,
//     counted in extendedPixels. When the caller wants the escaped value,
//     escaping pixels are recomputed by IterateExtended as well: their
//     count is decided, but trunc() of a long double iterate is not worth
//     bounding for the few pictures that colour by it.
//  8. The precise orbit. The double disc's radius is nearly all the double
//     loop's own roundings, 2^11 times the long double loop's, amplified
//     along the orbit; deep views have many pixels where that amplification
//     passes 2^50 and the double orbit decides nothing. Those pixels run
//     again, after the row, with a centre in double-double, hi + lo with
//     |lo| <= 2^-53 |hi|: the squares and the product have their high parts
//     exact (a fused multiply-subtract gives the rounding error of hi*hi
//     exactly), the sums are exact two-sums, and only the low parts' own
//     products and sums round, each by at most 2^-53 of a term below
//     2^-50 (m + |c|); the low parts' product (below 2^-106 m) is left out.
//     So the computed centre is within 2^-100 (m + |c|) of the exact step
//     of the previous centre in each part, plus underflow below
//     kUnderflowSlack (the error of a product below 2^-969 is not exact,
//     off by at most 2^-1075). Steps 3 to 6 then hold as written with the
//     long double loop's roundings alone, 2^-64 (3m + |x'| + |y'|), plus
//     that: kPreciseRoundingPerMagnitude and kPreciseRoundingPerC (4.42 and
//     1.42 units of 2^-64, with 2^-95 for the centre, rounded up); z1 of a
//     mandel pixel is the exact two-sum p + c, of a julia pixel the step
//     from the exact z0. m is fl(hi_x^2 + hi_y^2), within 2^-50.5 of
//     |z|^2 for the centre's |lo| bound, well inside kBailoutMargin. A
//     pixel the precise disc does not decide either goes to
//     IterateExtended; the long double loop can have parted from the exact
//     orbit by then, which no wider centre would track.
//  9. The square root on AVX-512. Where step 5 takes sqrt(w), w = m +
//     kTinyMagnitude, the AVX-512 kernels take q = fl(w a) with a the
//     processor's reciprocal square root estimate, whose relative error is
//     below 2^-14 by the instruction set's definition, and use q 2 (1 +
//     2^-13) for 2 sqrt(w): q >= sqrt(w) (1 - 2^-14)(1 - 2^-53), so that
//     is at least 2 sqrt(w) (1 + 2^-15), and its one rounding in the
//     growth's multiply-add is within what kGrowthSlack covers. Every bound
//     above holds, each disc wider by at most a factor 1 + 2^-12 per step.
//     The square root's throughput, not the steps' latency, bounded the
//     kernel there.
//
// The invariant of steps 2 to 5, and of 8, is tested directly
// (ExactKernelDiscs and PreciseKernelDiscs against the long double orbit),
// besides the outcomes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/orbit_row.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "render/orbit.h"
#include "render/orbit_row.h"

// Scalar parts shared by all instruction sets, compiled once.
#ifndef ZOOMREEL_RENDER_ORBIT_ROW_SHARED
#define ZOOMREEL_RENDER_ORBIT_ROW_SHARED

// The fast kernel equals the double loop only with operations rounded one
// by one where the loop rounds them one by one. No macro tells whether the compiler fuses a multiply and an add, so the
// folder's CMakeLists.txt defines ZR_RENDER_FP_CONTRACT_OFF on the same
// line that passes -ffp-contract=off; the row kernel tests check the
// vector kernels' own multiply-add on every instruction set as well.
#if !defined(ZR_RENDER_FP_CONTRACT_OFF)
#error \
    "render/orbit_row.cpp needs -ffp-contract=off (see render/CMakeLists.txt)"
#endif
#if defined(__FAST_MATH__)
#error "render/orbit_row.cpp needs IEEE arithmetic: no -ffast-math"
#endif
static_assert(
    std::numeric_limits<long double>::digits >= 64,
    "exact mode needs the 64-bit mantissa of the x87 extended format");
static_assert(std::numeric_limits<double>::is_iec559 &&
                  std::numeric_limits<double>::digits == 53,
              "the bound is worked out for IEEE doubles");

namespace zr::render::row_detail {

// Step 1: one rounding of both loops together, 2^-53 + 2^-64, with room.
constexpr double kRoundingUnit = 0x1p-53 * (1.0 + 0x1p-10);
// Step 4: kRoundingUnit (3m + 1.42 (m + |c|)), rounded up.
constexpr double kRoundingPerMagnitude = 4.6 * 0x1p-53;
constexpr double kRoundingPerC = 1.6 * 0x1p-53;
// Step 5: the growth widened beyond the rounding of its own evaluation
// (|z| as sqrt(m) included), with a factor 1 + 2^-41 to spare.
constexpr double kGrowthSlack = 1.0 + 0x1p-39;
// Step 5: every absolute rounding error below 2^-1070 (underflow).
constexpr double kUnderflowSlack = 0x1p-1060;
// Step 5: added to m before its square root.
constexpr double kTinyMagnitude = 0x1p-1000;
// Step 5 on AVX-512: 2 (1 + 2^-13), the factor that makes twice the
// reciprocal square root estimate's modulus a bound of 2|z|.
constexpr double kTwiceEstimateSlack = 2.0 * (1.0 + 0x1p-13);
// The precise kernel (step 8): the rounding unit of the long double
// loop alone, with room for the double-double centre's own errors.
constexpr double kPreciseRoundingUnit = 0x1p-64 * (1.0 + 0x1p-10);
constexpr double kPreciseRoundingPerMagnitude = 4.6 * 0x1p-64;
constexpr double kPreciseRoundingPerC = 1.6 * 0x1p-64;
// Step 6: the bailout seen through the rounding of m' and of the long
// double sum Q to double, and through the rounding of the tests.
constexpr double kBailoutMargin = 0x1p-48;
// Step 6: the smallest bailout the bound covers (none FRACTINT makes is
// smaller).
constexpr double kSmallestBoundedBailout = 0x1p-900;

// Loop turns between two looks at the stop token: well under a
// millisecond of work, and no cost in the turns between.
constexpr std::uint64_t kStopPollTurns = 1u << 15;

constexpr std::size_t kParked = static_cast<std::size_t>(-1);

// One row being iterated: where the next pixel comes from, where outcomes go.
struct RowJob {
  const OrbitSetup* setup = nullptr;
  const double* re = nullptr;
  const double* im = nullptr;
  // Set (fast kernels only): orbits taken on, z1 of pixel i being
  // (startX[i], startY[i]) and re, im its constant.
  const double* startX = nullptr;
  const double* startY = nullptr;
  std::size_t n = 0;
  bool wantEscapedValue = false;
  OrbitOutcome* out = nullptr;
  StopToken stop;
  std::size_t next = 0;
  std::uint64_t iterations = 0;
  std::uint64_t extendedPixels = 0;
  std::uint64_t precisePixels = 0;
  std::uint64_t provenInside = 0;
  std::uint64_t skippedIterations = 0;
  // Set (exact kernel only): where the pixels the double disc cannot decide
  // are listed for the precise kernel, instead of going to the long double
  // loop at once.
  std::size_t* pending = nullptr;
  std::size_t pendingCount = 0;
};

inline std::uint64_t StepsOf(const OrbitOutcome& outcome,
                             std::uint32_t maxIterations) {
  if (outcome.escaped) return outcome.count;
  return maxIterations > 0 ? maxIterations - 1 : 0;
}

inline void Finish(RowJob& job, std::size_t pixel,
                   const OrbitOutcome& outcome) {
  job.out[pixel] = outcome;
  job.iterations += StepsOf(outcome, job.setup->maxIterations);
  if (outcome.skipped > 0) {
    ++job.provenInside;
    job.skippedIterations += outcome.skipped;
  }
}

// The outcome of a pixel an exact kernel decided, written field by field:
// an OrbitOutcome built and copied goes through the x87 stack for its long
// doubles, which cost a sixth of the refills of quickly escaping pictures.
inline void FinishDecided(RowJob& job, std::size_t pixel, bool escaped,
                          std::uint32_t steps) {
  OrbitOutcome& out = job.out[pixel];
  std::memset(&out, 0, sizeof out);  // all bits zero: x = y = 0
  out.escaped = escaped;
  out.count = escaped ? steps : job.setup->maxIterations;
  job.iterations += StepsOf(out, job.setup->maxIterations);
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

inline OrbitStart StartDouble(const OrbitSetup& setup, double re, double im);

// z1 and c of a pixel of a fast row: its own or the one it is taken on from.
inline OrbitStart StartDouble(const RowJob& job, std::size_t pixel) {
  if (job.startX != nullptr)
    return {job.startX[pixel], job.startY[pixel], job.re[pixel], job.im[pixel]};
  return StartDouble(*job.setup, job.re[pixel], job.im[pixel]);
}

inline OrbitStart StartDouble(const OrbitSetup& setup, double re, double im) {
  if (setup.julia) {
    const double xx = re * re;
    const double yy = im * im;
    const double xy = re * im;
    return {(xx - yy) + setup.param1, 2.0 * xy + setup.param2, setup.param1,
            setup.param2};
  }
  return {setup.param1 + re, setup.param2 + im, re, im};
}

// The disc around z1. A mandel z1 is one rounded sum in each loop. A julia
// z1 is one step from the exact z0, so the step rule with r = 0 bounds it.
// unit is that of step 1, or kPreciseRoundingUnit for the precise kernel,
// whose double-double z1 has no error of its own worth counting (step 8).
inline double StartRadius(const OrbitSetup& setup, const OrbitStart& start,
                          double re, double im, double unit = kRoundingUnit) {
  const double norm = std::fabs(start.x) + std::fabs(start.y);
  if (!setup.julia) return norm * (2.0 * unit) + kUnderflowSlack;
  const double magnitude = re * re + im * im;
  const double roundings = (3.0 * magnitude + norm) * (2.0 * unit);
  return roundings + kUnderflowSlack;
}

// r(2|z| + r) for the first disc, with |x| + |y| for |z|: looser by at
// most sqrt(2) for this one step, and no square root in the refill of a
// lane.
inline double StartGrowth(double radius, double x, double y) {
  const double norm = std::fabs(x) + std::fabs(y);
  return radius * ((norm + norm) + radius);
}

// The share of c in the rounding bound of every step of the row's pixels,
// with the underflow allowance; perC is kRoundingPerC or, for the precise
// kernel, kPreciseRoundingPerC.
inline double RoundingFromC(const RowJob& job, double perC = kRoundingPerC) {
  double largest = std::fabs(job.setup->param1) + std::fabs(job.setup->param2);
  if (!job.setup->julia) {
    largest = 0.0;
    for (std::size_t i = 0; i < job.n; ++i) {
      largest = std::fmax(largest, std::fabs(job.re[i]) + std::fabs(job.im[i]));
    }
  }
  return perC * largest + kUnderflowSlack;
}

// A double-double value hi + lo, |lo| at most half an ulp of hi.
struct Pair {
  double hi;
  double lo;
};

// a + b exactly, as a rounded sum and its error (Knuth's two-sum: exact in
// any rounding to nearest, whatever the magnitudes, barring overflow).
inline Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly, barring underflow of the error, by a fused multiply-add.
inline Pair TwoProduct(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

// The precise kernel's z1 (step 8): a mandel z1 = p + c exactly, a julia
// z1 = z0^2 + c from the exact squares and product of z0.
struct PreciseStart {
  Pair x;
  Pair y;
};

inline PreciseStart StartPrecise(const OrbitSetup& setup, double re,
                                 double im) {
  if (!setup.julia) return {TwoSum(setup.param1, re), TwoSum(setup.param2, im)};
  const Pair xx = TwoProduct(re, re);
  const Pair yy = TwoProduct(im, im);
  const Pair xy = TwoProduct(re, im);
  const Pair sx = TwoSum(xx.hi, -yy.hi);
  const Pair tx = TwoSum(sx.hi, setup.param1);
  const Pair ty = TwoSum(xy.hi + xy.hi, setup.param2);
  return {TwoSum(tx.hi, (sx.lo + tx.lo) + (xx.lo - yy.lo)),
          TwoSum(ty.hi, ty.lo + (xy.lo + xy.lo))};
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

// ------------------------------------------------------- the lane scheduler
//
// A kernel K gives the scheduler:
//   K::Group           the lanes' orbits as vectors, one per quantity;
//   K::Lanes           what a refill reads of them, stored to memory;
//   K::Fresh           the values a lane starts a pixel with (value-
//                      initialised: a parked lane, which never needs
//                      attention of its own);
//   K::Zero, K::Store, K::Place   an empty group, its store, and the
//                      blend of fresh values into one lane;
//   k.Begin(job, pixel)           the fresh values of a pixel;
//   k.Step(d, group)              one step of every lane, with the mask of
//                                 the lanes that need a refill;
//   k.Finish(job, lanes, lane, pixel, steps)   the finished lane's outcome;
//   K::kCheckTurns     0, or the turns between two calls of
//   k.Check(d, group)  a look at every lane on its way, with the mask of the
//                      lanes that are done although they did not escape.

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
std::uint64_t Deadline(const LaneBook (&books)[kGroups],
                       std::uint64_t lastStep) {
  std::uint64_t deadline = UINT64_MAX;
  for (const LaneBook& book : books) {
    for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
      if (book.pixel[lane] != kParked &&
          book.start[lane] + lastStep < deadline) {
        deadline = book.start[lane] + lastStep;
      }
    }
  }
  return deadline;
}

// Whether a lane needs its refill: its bit of the mask, or its last step.
bool Attend(const LaneBook& book, const std::uint8_t* bits, std::size_t lane,
            std::uint64_t now, std::uint64_t lastStep) {
  if (((bits[lane / 8] >> (lane % 8)) & 1) != 0) return true;
  return book.pixel[lane] != kParked && now - book.start[lane] >= lastStep;
}

// Writes out the finished lanes of the group and gives them new pixels, or
// parks them when the row is used up. New values go into the vectors by
// blending, not through memory: a wide load of values stored one by one
// would stall on every refill.
template <class Kernel>
HWY_NOINLINE void Refill(RowJob& job, const Kernel& kernel,
                         typename Kernel::Group& group, LaneBook& book,
                         const std::uint8_t* bits, std::uint64_t now,
                         std::size_t* busy) {
  const D d;
  const std::uint64_t lastStep = job.setup->maxIterations - 1;
  typename Kernel::Lanes lanes;
  Kernel::Store(d, group, lanes);
  const V laneIndex = hn::Iota(d, 0.0);
  for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
    if (!Attend(book, bits, lane, now, lastStep)) continue;
    if (book.pixel[lane] != kParked) {
      kernel.Finish(job, lanes, lane, book.pixel[lane],
                    static_cast<std::uint32_t>(now - book.start[lane]));
      --*busy;
    }
    typename Kernel::Fresh fresh{};
    std::size_t pixel = 0;
    if (TakePixel(job, &pixel)) {
      fresh = kernel.Begin(job, pixel);
      book.pixel[lane] = pixel;
      book.start[lane] = now;
      ++*busy;
    } else {
      book.pixel[lane] = kParked;
    }
    Kernel::Place(d, group,
                  hn::Eq(laneIndex, hn::Set(d, static_cast<double>(lane))),
                  fresh);
  }
}

// One step of every group, written out group by group (the indices are
// constants) so that the compiler keeps every group in registers. True when
// any lane needs a refill.
template <class Kernel, std::size_t... k>
HWY_INLINE bool StepGroups(
    D d, const Kernel& kernel,
    std::array<typename Kernel::Group, sizeof...(k)>& groups,
    std::array<M, sizeof...(k)>& attend, std::index_sequence<k...>) {
  ((std::get<k>(attend) = kernel.Step(d, std::get<k>(groups))), ...);
  M any = std::get<0>(attend);
  ((any = hn::Or(any, std::get<k>(attend))), ...);
  return !hn::AllFalse(d, any);
}

// Kernel::Check of every group, its mask added to the lanes' attention.
// True when any lane needs a refill.
template <class Kernel, std::size_t... k>
HWY_INLINE bool CheckGroups(
    D d, const Kernel& kernel,
    std::array<typename Kernel::Group, sizeof...(k)>& groups,
    std::array<M, sizeof...(k)>& attend, std::index_sequence<k...>) {
  ((std::get<k>(attend) =
        hn::Or(std::get<k>(attend), kernel.Check(d, std::get<k>(groups)))),
   ...);
  M any = std::get<0>(attend);
  ((any = hn::Or(any, std::get<k>(attend))), ...);
  return !hn::AllFalse(d, any);
}

// Calls visit(group, mask, book) for every group, written out group by
// group with constant indices, like the steps.
template <class Visit, class Group, std::size_t... k>
HWY_INLINE void ForEachGroup(Visit&& visit,
                             std::array<Group, sizeof...(k)>& groups,
                             const std::array<M, sizeof...(k)>& masks,
                             LaneBook (&books)[sizeof...(k)],
                             std::index_sequence<k...>) {
  (visit(std::get<k>(groups), std::get<k>(masks), books[k]), ...);
}

// Iterates the row of job with kGroups vectors in flight. The kernel is
// taken by value so that its vectors stay in registers. Ends early, with
// the row unfinished, once the job's stop token is set.
template <class Kernel, std::size_t kGroups>
void LaneRow(RowJob& job, const Kernel kernel) {
  using Group = typename Kernel::Group;
  const D d;
  const auto order = std::make_index_sequence<kGroups>();
  const std::uint64_t lastStep = job.setup->maxIterations - 1;
  const std::uint8_t all[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  std::uint8_t bits[8] = {};
  LaneBook books[kGroups];
  std::array<Group, kGroups> groups;
  std::array<M, kGroups> attend;
  std::size_t busy = 0;
  std::uint64_t now = 0;
  // Refills go through one group in memory and back, so that the groups
  // themselves never have their address taken.
  Group memory = Kernel::Zero(d);
  for (LaneBook& book : books) ParkAll(book);
  ForEachGroup(
      [&](Group& group, M, LaneBook& book) {
        Refill(job, kernel, memory, book, all, now, &busy);
        group = memory;
      },
      groups, attend, books, order);
  std::uint64_t laneDeadline = Deadline(books, lastStep);
  std::uint64_t poll = kStopPollTurns;
  std::uint64_t deadline = std::min(laneDeadline, poll);
  while (busy > 0) {
    bool any = StepGroups(d, kernel, groups, attend, order);
    ++now;
    if constexpr (Kernel::kCheckTurns > 0) {
      if (now % Kernel::kCheckTurns == 0)
        any = CheckGroups(d, kernel, groups, attend, order);
    }
    if (HWY_UNLIKELY(any || now >= deadline)) {
      if (now >= poll) {
        if (job.stop.StopRequested()) return;
        poll = now + kStopPollTurns;
      }
      ForEachGroup(
          [&](Group& group, M mask, LaneBook& book) {
            if (hn::AllFalse(d, mask) && now < laneDeadline) return;
            hn::StoreMaskBits(d, mask, bits);
            memory = group;
            Refill(job, kernel, memory, book, bits, now, &busy);
            group = memory;
          },
          groups, attend, books, order);
      laneDeadline = Deadline(books, lastStep);
      deadline = std::min(laneDeadline, poll);
    }
  }
}

// The lanes where a < b does not hold (NaN included): one comparison on
// AVX-512, a comparison and a negation elsewhere.
HWY_INLINE M NotBelow(V a, V b) {
#if HWY_TARGET <= HWY_AVX3
  return M{_mm512_cmp_pd_mask(a.raw, b.raw, _CMP_NLT_UQ)};
#else
  return hn::Not(hn::Lt(a, b));
#endif
}

// ---------------------------------------------------------------- kDouble

struct DoubleKernel {
  struct Group {
    V x, y, xx, yy, cx, cy;
  };
  struct Lanes {
    HWY_ALIGN double x[kMaxLanes];
    HWY_ALIGN double y[kMaxLanes];
    HWY_ALIGN double xx[kMaxLanes];
    HWY_ALIGN double yy[kMaxLanes];
  };
  // A parked lane stays at z = c = 0: it never escapes a positive bailout
  // and has no last step.
  using Fresh = OrbitStart;
  static constexpr std::uint64_t kCheckTurns = 0;

  V bailout;

  static Group Zero(D d) {
    Group g;
    g.x = g.y = g.xx = g.yy = g.cx = g.cy = hn::Zero(d);
    return g;
  }
  static void Store(D d, const Group& g, Lanes& lanes) {
    hn::Store(g.x, d, lanes.x);
    hn::Store(g.y, d, lanes.y);
    hn::Store(g.xx, d, lanes.xx);
    hn::Store(g.yy, d, lanes.yy);
  }
  static void Place(D d, Group& g, M here, const Fresh& f) {
    g.x = hn::IfThenElse(here, hn::Set(d, f.x), g.x);
    g.y = hn::IfThenElse(here, hn::Set(d, f.y), g.y);
    g.xx = hn::IfThenElse(here, hn::Set(d, f.x * f.x), g.xx);
    g.yy = hn::IfThenElse(here, hn::Set(d, f.y * f.y), g.yy);
    g.cx = hn::IfThenElse(here, hn::Set(d, f.cx), g.cx);
    g.cy = hn::IfThenElse(here, hn::Set(d, f.cy), g.cy);
  }
  Fresh Begin(const RowJob& job, std::size_t pixel) const {
    return StartDouble(job, pixel);
  }
  // The mask says which lanes escaped.
  HWY_INLINE M Step(D, Group& g) const {
    const V xy = hn::Mul(g.x, g.y);
    g.x = hn::Add(hn::Sub(g.xx, g.yy), g.cx);
    g.y = hn::Add(hn::Add(xy, xy), g.cy);
    g.xx = hn::Mul(g.x, g.x);
    g.yy = hn::Mul(g.y, g.y);
    return hn::Ge(hn::Add(g.xx, g.yy), bailout);
  }
  void Finish(RowJob& job, const Lanes& lanes, std::size_t lane,
              std::size_t pixel, std::uint32_t steps) const {
    const OrbitSetup& setup = *job.setup;
    OrbitOutcome outcome;
    if (lanes.xx[lane] + lanes.yy[lane] >= setup.bailout) {
      outcome.count = steps;
      outcome.escaped = true;
      if (job.wantEscapedValue) {
        outcome.x = static_cast<long double>(lanes.x[lane]);
        outcome.y = static_cast<long double>(lanes.y[lane]);
      }
    } else {
      outcome = Inside(setup);
      LastIterate(job, lanes, lane, outcome);
    }
    row_detail::Finish(job, pixel, outcome);
  }
  // An inside pixel that ran to the limit keeps z_maxit when values are
  // asked for, so that its orbit can be taken further.
  static void LastIterate(const RowJob& job, const Lanes& lanes,
                          std::size_t lane, OrbitOutcome& outcome) {
    if (!job.wantEscapedValue) return;
    outcome.x = static_cast<long double>(lanes.x[lane]);
    outcome.y = static_cast<long double>(lanes.y[lane]);
  }
};

// ------------------------------------------- kDouble with a tolerance

// The double orbit with FRACTINT-style periodicity checking per lane: each
// lane saves an iterate after kFirstSave steps and then at intervals that
// double (so a cycle of any length is caught once an interval exceeds it),
// and between two saves an iterate within the tolerance of the saved one in
// both coordinates ends the lane as inside. The look comes every
// kCheckTurns turns rather than every step: it costs about as much as a
// step, and looked at every 4 turns it cost more than it saved on the demo
// flight. A cycle of length p is then caught at a multiple of both p and
// kCheckTurns, at most kCheckTurns cycles later.
struct TolerantKernel {
  struct Group {
    DoubleKernel::Group orbit;
    V savedX, savedY;  // NaN before the first save: never close
    V untilSave;       // steps to the next save; infinite in a parked lane
    V interval;        // steps between the last save and the next
  };
  using Lanes = DoubleKernel::Lanes;
  struct Fresh {
    OrbitStart start{};
    bool parked = true;  // value-initialised: a parked lane
  };
  static constexpr std::uint64_t kCheckTurns = 16;
  static constexpr double kFirstSave = 16.0;

  DoubleKernel plain;
  V tolerance;

  static Group Zero(D d) {
    Group g;
    g.orbit = DoubleKernel::Zero(d);
    g.savedX = g.savedY = hn::Set(d, std::numeric_limits<double>::quiet_NaN());
    g.untilSave = hn::Set(d, std::numeric_limits<double>::infinity());
    g.interval = hn::Set(d, kFirstSave);
    return g;
  }
  static void Store(D d, const Group& g, Lanes& lanes) {
    DoubleKernel::Store(d, g.orbit, lanes);
  }
  static void Place(D d, Group& g, M here, const Fresh& f) {
    DoubleKernel::Place(d, g.orbit, here, f.start);
    const V nan = hn::Set(d, std::numeric_limits<double>::quiet_NaN());
    g.savedX = hn::IfThenElse(here, nan, g.savedX);
    g.savedY = hn::IfThenElse(here, nan, g.savedY);
    g.untilSave = hn::IfThenElse(
        here,
        hn::Set(
            d, f.parked ? std::numeric_limits<double>::infinity() : kFirstSave),
        g.untilSave);
    g.interval = hn::IfThenElse(here, hn::Set(d, kFirstSave), g.interval);
  }
  Fresh Begin(const RowJob& job, std::size_t pixel) const {
    return {StartDouble(job, pixel), false};
  }
  HWY_INLINE M Step(D d, Group& g) const { return plain.Step(d, g.orbit); }
  // The mask says which lanes came back close to their saved iterate.
  HWY_INLINE M Check(D d, Group& g) const {
    g.untilSave = hn::Sub(g.untilSave, hn::Set(d, double{kCheckTurns}));
    const M save = hn::Le(g.untilSave, hn::Zero(d));
    const V x = g.orbit.x;
    const V y = g.orbit.y;
    const M close = hn::And(hn::Lt(hn::Abs(hn::Sub(x, g.savedX)), tolerance),
                            hn::Lt(hn::Abs(hn::Sub(y, g.savedY)), tolerance));
    g.savedX = hn::IfThenElse(save, x, g.savedX);
    g.savedY = hn::IfThenElse(save, y, g.savedY);
    g.interval =
        hn::IfThenElse(save, hn::Add(g.interval, g.interval), g.interval);
    g.untilSave = hn::IfThenElse(save, g.interval, g.untilSave);
    return hn::AndNot(save, close);
  }
  void Finish(RowJob& job, const Lanes& lanes, std::size_t lane,
              std::size_t pixel, std::uint32_t steps) const {
    const OrbitSetup& setup = *job.setup;
    if (lanes.xx[lane] + lanes.yy[lane] >= setup.bailout) {
      plain.Finish(job, lanes, lane, pixel, steps);
      return;
    }
    OrbitOutcome outcome = Inside(setup);
    const std::uint32_t lastStep = setup.maxIterations - 1;
    if (steps < lastStep) {
      outcome.skipped = lastStep - steps;
    } else {
      DoubleKernel::LastIterate(job, lanes, lane, outcome);
    }
    row_detail::Finish(job, pixel, outcome);
  }
};

// -------------------------------------------------------------- kExtended

// The double orbit with its disc: growth = r(2|z| + r) of the current
// iterate's radius r (steps 3 and 5).
struct BallKernel {
  struct Group {
    V x, y, yy, m, growth, cx, cy;
  };
  struct Lanes {
    HWY_ALIGN double m[kMaxLanes];
    HWY_ALIGN double growth[kMaxLanes];
  };
  // A parked lane stays at z = c = 0 with no growth: it always certainly
  // stays (the bailout is at least kSmallestBoundedBailout).
  struct Fresh {
    OrbitStart start;
    double m;
    double growth;
  };
  static constexpr std::uint64_t kCheckTurns = 0;

  V fromC;        // step 5: kRoundingPerC |c| + kUnderflowSlack
  V staysVector;  // stays, for the step
  double
      stays;  // step 6: m + growth below this, the long double iterate stayed
  double escapes;  // step 6: m - growth at or above this, it escaped

  static BallKernel For(D d, const RowJob& job) {
    const double bailout = job.setup->bailout;
    BallKernel kernel;
    kernel.stays = bailout * (1.0 - kBailoutMargin);
    kernel.escapes = bailout * (1.0 + kBailoutMargin);
    kernel.fromC = hn::Set(d, RoundingFromC(job));
    kernel.staysVector = hn::Set(d, kernel.stays);
    return kernel;
  }
  static Group Zero(D d) {
    Group g;
    g.x = g.y = g.yy = g.m = hn::Zero(d);
    g.growth = g.cx = g.cy = hn::Zero(d);
    return g;
  }
  static void Store(D d, const Group& g, Lanes& lanes) {
    hn::Store(g.m, d, lanes.m);
    hn::Store(g.growth, d, lanes.growth);
  }
  static void Place(D d, Group& g, M here, const Fresh& f) {
    const OrbitStart& s = f.start;
    g.x = hn::IfThenElse(here, hn::Set(d, s.x), g.x);
    g.y = hn::IfThenElse(here, hn::Set(d, s.y), g.y);
    g.yy = hn::IfThenElse(here, hn::Set(d, s.y * s.y), g.yy);
    g.m = hn::IfThenElse(here, hn::Set(d, f.m), g.m);
    g.growth = hn::IfThenElse(here, hn::Set(d, f.growth), g.growth);
    g.cx = hn::IfThenElse(here, hn::Set(d, s.cx), g.cx);
    g.cy = hn::IfThenElse(here, hn::Set(d, s.cy), g.cy);
  }
  // Step 2: the first disc, and its growth.
  Fresh Begin(const RowJob& job, std::size_t pixel) const {
    const double re = job.re[pixel];
    const double im = job.im[pixel];
    Fresh fresh;
    fresh.start = StartDouble(*job.setup, re, im);
    fresh.m = fresh.start.x * fresh.start.x + fresh.start.y * fresh.start.y;
    fresh.growth = StartGrowth(StartRadius(*job.setup, fresh.start, re, im),
                               fresh.start.x, fresh.start.y);
    return fresh;
  }
  // Step 5: the radius of the next iterate, from the group as it is.
  // The multiply-adds round once where fused, twice elsewhere: either way
  // within the roundings counted (steps 1 and 5).
  HWY_INLINE V NextRadius(D d, const Group& g) const {
    return hn::MulAdd(
        g.growth, hn::Set(d, kGrowthSlack),
        hn::MulAdd(g.m, hn::Set(d, kRoundingPerMagnitude), fromC));
  }
  // One step of the double orbit and its disc. The mask says which lanes
  // need attention: the test was not a certain "stays". x' is
  // (x*x - y*y) + cx and y' is (2x)*y + cy with at most the roundings of
  // step 4 (fewer where fused), m' is x'*x' + y'*y'.
  HWY_INLINE M Step(D d, Group& g) const {
    const V x = hn::Add(hn::MulSub(g.x, g.x, g.yy), g.cx);
    const V y = hn::MulAdd(hn::Add(g.x, g.x), g.y, g.cy);
    const V radius = NextRadius(d, g);
    g.x = x;
    g.y = y;
    g.yy = hn::Mul(y, y);
    g.m = hn::MulAdd(x, x, g.yy);
    g.growth = GrowthOf(d, g.m, radius);
    return NotBelow(hn::Add(g.m, g.growth), staysVector);
  }
  // r (2|z| + r) with 2|z| at least 2 sqrt(m + kTinyMagnitude) (steps 5
  // and 9).
  static HWY_INLINE V GrowthOf(D d, V magnitude, V radius) {
    const V w = hn::Add(magnitude, hn::Set(d, kTinyMagnitude));
#if HWY_TARGET <= HWY_AVX3
    // q = w a >= sqrt(w) (1 - 2^-14)(1 - 2^-53), so 2q (1 + 2^-13) is at
    // least 2 sqrt(w).
    const V estimate = V{_mm512_rsqrt14_pd(w.raw)};
    const V q = hn::Mul(w, estimate);
    return hn::Mul(hn::MulAdd(q, hn::Set(d, kTwiceEstimateSlack), radius),
                   radius);
#else
    const V modulus = hn::Sqrt(w);
    return hn::Mul(hn::Add(hn::Add(modulus, modulus), radius), radius);
#endif
  }
  // Step 6 decides the lane, step 7 takes what it cannot.
  void Finish(RowJob& job, const Lanes& lanes, std::size_t lane,
              std::size_t pixel, std::uint32_t steps) const {
    const double m = lanes.m[lane];
    const double growth = lanes.growth[lane];
    if (m + growth < stays) {
      FinishDecided(job, pixel, false, steps);  // every tested iterate stayed
    } else if (m - growth >= escapes && !job.wantEscapedValue) {
      FinishDecided(job, pixel, true, steps);
    } else if (job.pending != nullptr) {
      job.pending[job.pendingCount++] = pixel;
    } else {
      FinishExtended(job, pixel);
    }
  }
};

#if HWY_NATIVE_FMA
// a + b exactly as a rounded sum and its error (see row_detail::TwoSum).
struct VPair {
  V hi, lo;
};
HWY_INLINE VPair TwoSum(V a, V b) {
  const V s = hn::Add(a, b);
  const V bb = hn::Sub(s, a);
  return {s, hn::Add(hn::Sub(a, hn::Sub(s, bb)), hn::Sub(b, bb))};
}

// The exact kernel's disc around a double-double orbit (steps 8 and 9): the
// centre carries about 106 bits, so the disc holds only the long double
// loop's own roundings and is some 2^11 times narrower than the double
// disc; it decides most of the pixels that one cannot.
struct PreciseBallKernel {
  struct Group {
    V xh, xl, yh, yl, m, growth, cx, cy;
  };
  struct Lanes {
    HWY_ALIGN double m[kMaxLanes];
    HWY_ALIGN double growth[kMaxLanes];
  };
  // A parked lane stays at z = c = 0 with no growth, as in BallKernel.
  struct Fresh {
    PreciseStart start;
    double cx, cy;
    double m;
    double growth;
  };
  static constexpr std::uint64_t kCheckTurns = 0;

  BallKernel decide;  // stays and escapes (step 6)
  V fromC;            // kPreciseRoundingPerC |c| + kUnderflowSlack

  static PreciseBallKernel For(D d, const RowJob& job) {
    PreciseBallKernel kernel;
    kernel.decide = BallKernel::For(d, job);
    kernel.fromC = hn::Set(d, RoundingFromC(job, kPreciseRoundingPerC));
    return kernel;
  }
  static Group Zero(D d) {
    Group g;
    g.xh = g.xl = g.yh = g.yl = g.m = g.growth = g.cx = g.cy = hn::Zero(d);
    return g;
  }
  static void Store(D d, const Group& g, Lanes& lanes) {
    hn::Store(g.m, d, lanes.m);
    hn::Store(g.growth, d, lanes.growth);
  }
  static void Place(D d, Group& g, M here, const Fresh& f) {
    g.xh = hn::IfThenElse(here, hn::Set(d, f.start.x.hi), g.xh);
    g.xl = hn::IfThenElse(here, hn::Set(d, f.start.x.lo), g.xl);
    g.yh = hn::IfThenElse(here, hn::Set(d, f.start.y.hi), g.yh);
    g.yl = hn::IfThenElse(here, hn::Set(d, f.start.y.lo), g.yl);
    g.m = hn::IfThenElse(here, hn::Set(d, f.m), g.m);
    g.growth = hn::IfThenElse(here, hn::Set(d, f.growth), g.growth);
    g.cx = hn::IfThenElse(here, hn::Set(d, f.cx), g.cx);
    g.cy = hn::IfThenElse(here, hn::Set(d, f.cy), g.cy);
  }
  // Step 8: z1 in double-double and its disc.
  Fresh Begin(const RowJob& job, std::size_t pixel) const {
    const OrbitSetup& setup = *job.setup;
    const double re = job.re[pixel];
    const double im = job.im[pixel];
    Fresh fresh;
    fresh.start = StartPrecise(setup, re, im);
    const OrbitStart plain = StartDouble(setup, re, im);
    fresh.cx = plain.cx;
    fresh.cy = plain.cy;
    const double x = fresh.start.x.hi;
    const double y = fresh.start.y.hi;
    fresh.m = x * x + y * y;
    const OrbitStart centre{x, y, plain.cx, plain.cy};
    fresh.growth = StartGrowth(
        StartRadius(setup, centre, re, im, kPreciseRoundingUnit), x, y);
    return fresh;
  }
  HWY_INLINE V NextRadius(D d, const Group& g) const {
    return hn::MulAdd(
        g.growth, hn::Set(d, kGrowthSlack),
        hn::MulAdd(g.m, hn::Set(d, kPreciseRoundingPerMagnitude), fromC));
  }
  // Step 8: one step of the double-double orbit. The squares and the
  // product are exact in their high parts (fused multiply-subtract), the
  // sums exact through two-sums; only the low parts' own products and sums
  // round, and the low part's square is left out.
  HWY_INLINE M Step(D d, Group& g) const {
    const V xxLow = hn::MulAdd(hn::Add(g.xh, g.xh), g.xl,
                               hn::MulSub(g.xh, g.xh, hn::Mul(g.xh, g.xh)));
    const V yyLow = hn::MulAdd(hn::Add(g.yh, g.yh), g.yl,
                               hn::MulSub(g.yh, g.yh, hn::Mul(g.yh, g.yh)));
    const V xy = hn::Mul(g.xh, g.yh);
    const V xyLow = hn::MulAdd(
        g.xh, g.yl, hn::MulAdd(g.xl, g.yh, hn::MulSub(g.xh, g.yh, xy)));
    const VPair sx = TwoSum(hn::Mul(g.xh, g.xh), hn::Neg(hn::Mul(g.yh, g.yh)));
    const VPair tx = TwoSum(sx.hi, g.cx);
    const VPair ty = TwoSum(hn::Add(xy, xy), g.cy);
    const VPair x =
        TwoSum(tx.hi, hn::Add(hn::Add(sx.lo, tx.lo), hn::Sub(xxLow, yyLow)));
    const VPair y = TwoSum(ty.hi, hn::Add(ty.lo, hn::Add(xyLow, xyLow)));
    const V radius = NextRadius(d, g);
    g.xh = x.hi;
    g.xl = x.lo;
    g.yh = y.hi;
    g.yl = y.lo;
    g.m = hn::MulAdd(x.hi, x.hi, hn::Mul(y.hi, y.hi));
    g.growth = BallKernel::GrowthOf(d, g.m, radius);
    return NotBelow(hn::Add(g.m, g.growth), decide.staysVector);
  }
  // Step 6 decides the lane, step 7 takes what it cannot.
  void Finish(RowJob& job, const Lanes& lanes, std::size_t lane,
              std::size_t pixel, std::uint32_t steps) const {
    const double m = lanes.m[lane];
    const double growth = lanes.growth[lane];
    if (m + growth < decide.stays) {
      FinishDecided(job, pixel, false, steps);
    } else if (m - growth >= decide.escapes && !job.wantEscapedValue) {
      FinishDecided(job, pixel, true, steps);
    } else {
      FinishExtended(job, pixel);
    }
  }
};
#endif  // HWY_NATIVE_FMA

bool BoundCoversBailout(double bailout) {
  return bailout >= kSmallestBoundedBailout && std::isfinite(bailout);
}

}  // namespace

// Entry points of one instruction set, for the dispatch tables below.
// Vectors in flight per kernel: enough to hide the latency of the step's
// dependent operations, few enough to stay in the 16 registers of AVX2
// (measured: 3 and 4 beat 2 by a fifth in fast mode; 3 does not beat 2 in
// exact mode, where the square root's throughput is the limit).
constexpr std::size_t kDoubleGroups = 3;
// AVX-512's 32 registers hold about four groups of the exact kernel, and
// without the square root (see GrowthOf) more groups hide more of the
// step's latency (measured on APR00150, one thread, a loaded machine: 4
// groups about 6 % faster than 2, 3 no better than 4).
#if HWY_TARGET <= HWY_AVX3
constexpr std::size_t kBallGroups = 4;
#else
constexpr std::size_t kBallGroups = 2;
#endif
#if HWY_NATIVE_FMA
constexpr std::size_t kPreciseGroups = 2;
#endif

constexpr std::size_t kTolerantGroups = 3;

void DoubleRowKernel(row_detail::RowJob* job) {
  const DoubleKernel plain{hn::Set(D(), job->setup->bailout)};
  const double tolerance = job->setup->periodTolerance;
  if (tolerance > 0.0) {
    LaneRow<TolerantKernel, kTolerantGroups>(
        *job, TolerantKernel{plain, hn::Set(D(), tolerance)});
    return;
  }
  LaneRow<DoubleKernel, kDoubleGroups>(*job, plain);
}

void ExtendedRowKernel(row_detail::RowJob* job) {
  if (!BoundCoversBailout(job->setup->bailout)) {
    std::size_t pixel = 0;
    while (!job->stop.StopRequested() && TakePixel(*job, &pixel))
      FinishExtended(*job, pixel);
    return;
  }
#if HWY_NATIVE_FMA
  // The pixels the double disc leaves go through the precise kernel as a
  // row of their own; buffers per thread, kept from row to row.
  thread_local std::vector<std::size_t> pending;
  thread_local std::vector<double> re;
  thread_local std::vector<double> im;
  thread_local std::vector<OrbitOutcome> out;
  if (pending.size() < job->n) pending.resize(job->n);
  job->pending = pending.data();
  job->pendingCount = 0;
  LaneRow<BallKernel, kBallGroups>(*job, BallKernel::For(D(), *job));
  job->pending = nullptr;
  const std::size_t count = job->pendingCount;
  if (count == 0 || job->stop.StopRequested()) return;
  if (re.size() < count) {
    re.resize(count);
    im.resize(count);
    out.resize(count);
  }
  for (std::size_t i = 0; i < count; ++i) {
    re[i] = job->re[pending[i]];
    im[i] = job->im[pending[i]];
  }
  row_detail::RowJob precise;
  precise.setup = job->setup;
  precise.re = re.data();
  precise.im = im.data();
  precise.n = count;
  precise.wantEscapedValue = job->wantEscapedValue;
  precise.out = out.data();
  precise.stop = job->stop;
  LaneRow<PreciseBallKernel, kPreciseGroups>(
      precise, PreciseBallKernel::For(D(), precise));
  for (std::size_t i = 0; i < count; ++i) job->out[pending[i]] = out[i];
  job->iterations += precise.iterations;
  job->extendedPixels += precise.extendedPixels;
  job->precisePixels += count;
  job->provenInside += precise.provenInside;
  job->skippedIterations += precise.skippedIterations;
#else
  LaneRow<BallKernel, kBallGroups>(*job, BallKernel::For(D(), *job));
#endif
}

// A row of the one pixel (*re, *im), for the disc tests.
row_detail::RowJob OnePixel(const OrbitSetup* setup, const double* re,
                            const double* im) {
  row_detail::RowJob job;
  job.setup = setup;
  job.re = re;
  job.im = im;
  job.n = 1;
  return job;
}

// The exact kernel's discs along one pixel's orbit, lane 0 of a group
// stepped by the kernel's own Step.
void DiscsKernel(const OrbitSetup* setup, double re, double im,
                 std::size_t steps, OrbitDisc* out) {
  if (steps == 0) return;
  const D d;
  const row_detail::RowJob job = OnePixel(setup, &re, &im);
  const BallKernel kernel = BallKernel::For(d, job);
  const BallKernel::Fresh fresh = kernel.Begin(job, 0);
  out[0] = {fresh.start.x, fresh.start.y,
            StartRadius(*setup, fresh.start, re, im)};
  BallKernel::Group group = BallKernel::Zero(d);
  BallKernel::Place(d, group, hn::FirstN(d, 1), fresh);
  for (std::size_t k = 1; k < steps; ++k) {
    const double radius = hn::GetLane(kernel.NextRadius(d, group));
    kernel.Step(d, group);
    out[k] = {hn::GetLane(group.x), hn::GetLane(group.y), radius};
  }
}

// The precise kernel's discs along one pixel's orbit, as DiscsKernel; no
// disc where the instruction set has no fused multiply-add.
void PreciseDiscsKernel(const OrbitSetup* setup, double re, double im,
                        std::size_t steps, OrbitDisc* out) {
#if HWY_NATIVE_FMA
  if (steps == 0) return;
  const D d;
  const row_detail::RowJob job = OnePixel(setup, &re, &im);
  const PreciseBallKernel kernel = PreciseBallKernel::For(d, job);
  const PreciseBallKernel::Fresh fresh = kernel.Begin(job, 0);
  const OrbitStart centre{fresh.start.x.hi, fresh.start.y.hi, fresh.cx,
                          fresh.cy};
  out[0] = {fresh.start.x.hi, fresh.start.y.hi,
            StartRadius(*setup, centre, re, im, kPreciseRoundingUnit),
            fresh.start.x.lo, fresh.start.y.lo};
  PreciseBallKernel::Group group = PreciseBallKernel::Zero(d);
  PreciseBallKernel::Place(d, group, hn::FirstN(d, 1), fresh);
  for (std::size_t k = 1; k < steps; ++k) {
    const double radius = hn::GetLane(kernel.NextRadius(d, group));
    kernel.Step(d, group);
    out[k] = {hn::GetLane(group.xh), hn::GetLane(group.yh), radius,
              hn::GetLane(group.xl), hn::GetLane(group.yl)};
  }
#else
  (void)setup;
  (void)re;
  (void)im;
  (void)steps;
  (void)out;
#endif
}

// The exact kernels' growth r (2|z| + r) of a disc of radius r around an
// iterate of magnitude m, in lane 0.
double GrowthKernel(double magnitude, double radius) {
  const D d;
  return hn::GetLane(
      BallKernel::GrowthOf(d, hn::Set(d, magnitude), hn::Set(d, radius)));
}

// a * b + c as the kernels form it: two roundings, unless the compiler
// fused them.
double MulAddKernel(double a, double b, double c) {
  const D d;
  return hn::GetLane(
      hn::Add(hn::Mul(hn::Set(d, a), hn::Set(d, b)), hn::Set(d, c)));
}

std::int64_t KernelTarget() { return HWY_TARGET; }

bool KernelHasPreciseOrbit() { return HWY_NATIVE_FMA != 0; }

}  // namespace HWY_NAMESPACE
}  // namespace zr::render
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::render {

HWY_EXPORT(DoubleRowKernel);
HWY_EXPORT(ExtendedRowKernel);
HWY_EXPORT(DiscsKernel);
HWY_EXPORT(PreciseDiscsKernel);
HWY_EXPORT(MulAddKernel);
HWY_EXPORT(GrowthKernel);
HWY_EXPORT(KernelTarget);
HWY_EXPORT(KernelHasPreciseOrbit);

namespace {

std::atomic<RowKernel> gRowKernel{RowKernel::kVector};

void ScalarRow(row_detail::RowJob& job, Arithmetic arithmetic) {
  for (std::size_t i = 0; i < job.n; ++i) {
    if (job.stop.StopRequested()) return;
    const OrbitOutcome outcome =
        job.startX != nullptr
            ? IterateDoubleFrom(*job.setup, job.startX[i], job.startY[i],
                                job.re[i], job.im[i])
        : arithmetic == Arithmetic::kExtended
            ? IterateExtended(*job.setup, job.re[i], job.im[i])
            : IterateDouble(*job.setup, job.re[i], job.im[i]);
    row_detail::Finish(job, i, outcome);
  }
  if (arithmetic == Arithmetic::kExtended) job.extendedPixels = job.n;
}

}  // namespace

namespace {

// Runs a row job on the kernel and adds what it counted to stats.
void RunJob(RowKernel kernel, Arithmetic arithmetic, row_detail::RowJob& job,
            RowStats* stats) {
  if (job.n > 0) {
    if (kernel == RowKernel::kScalar) {
      ScalarRow(job, arithmetic);
    } else if (arithmetic == Arithmetic::kDouble) {
      HWY_DYNAMIC_DISPATCH(DoubleRowKernel)(&job);
    } else {
      HWY_DYNAMIC_DISPATCH(ExtendedRowKernel)(&job);
    }
  }
  if (stats != nullptr) {
    stats->pixels += job.n;
    stats->iterations += job.iterations;
    stats->extendedPixels += job.extendedPixels;
    stats->precisePixels += job.precisePixels;
    stats->provenInside += job.provenInside;
    stats->skippedIterations += job.skippedIterations;
  }
}

}  // namespace

void IterateRowWith(RowKernel kernel, const OrbitSetup& setup,
                    Arithmetic arithmetic, const double* re, const double* im,
                    std::size_t n, bool wantEscapedValue, OrbitOutcome* out,
                    RowStats* stats, StopToken stop) {
  row_detail::RowJob job;
  job.setup = &setup;
  job.re = re;
  job.im = im;
  job.n = n;
  job.wantEscapedValue = wantEscapedValue;
  job.out = out;
  job.stop = stop;
  RunJob(kernel, arithmetic, job, stats);
}

void ContinueRow(const OrbitSetup& setup, std::uint32_t from, const double* cx,
                 const double* cy, const double* x, const double* y,
                 std::size_t n, OrbitOutcome* out, RowStats* stats,
                 StopToken stop) {
  // z_from is the z1 of an orbit with the steps that are left: its count
  // k' - 1 for an escaping z'_k' is count k - 1 with k = k' + from - 1.
  OrbitSetup rest = setup;
  rest.maxIterations = setup.maxIterations - from + 1;
  row_detail::RowJob job;
  job.setup = &rest;
  job.re = cx;
  job.im = cy;
  job.startX = x;
  job.startY = y;
  job.n = n;
  job.wantEscapedValue = true;
  job.out = out;
  job.stop = stop;
  RunJob(gRowKernel.load(std::memory_order_relaxed), Arithmetic::kDouble, job,
         stats);
  for (std::size_t i = 0; i < n; ++i) {
    if (out[i].escaped) {
      out[i].count += from - 1;
    } else {
      out[i].count = setup.maxIterations;
    }
  }
}

void IterateRow(const OrbitSetup& setup, Arithmetic arithmetic,
                const double* re, const double* im, std::size_t n,
                bool wantEscapedValue, OrbitOutcome* out, RowStats* stats,
                StopToken stop) {
  IterateRowWith(gRowKernel.load(std::memory_order_relaxed), setup, arithmetic,
                 re, im, n, wantEscapedValue, out, stats, stop);
}

std::vector<OrbitDisc> ExactKernelDiscs(const OrbitSetup& setup, double re,
                                        double im, std::size_t steps) {
  std::vector<OrbitDisc> discs(steps);
  HWY_DYNAMIC_DISPATCH(DiscsKernel)(&setup, re, im, steps, discs.data());
  return discs;
}

std::vector<OrbitDisc> PreciseKernelDiscs(const OrbitSetup& setup, double re,
                                          double im, std::size_t steps) {
  if (!RowKernelHasPreciseOrbit()) return {};
  std::vector<OrbitDisc> discs(steps);
  HWY_DYNAMIC_DISPATCH(PreciseDiscsKernel)(&setup, re, im, steps, discs.data());
  return discs;
}

double RowKernelGrowth(double magnitude, double radius) {
  return HWY_DYNAMIC_DISPATCH(GrowthKernel)(magnitude, radius);
}

double RowKernelMulAdd(double a, double b, double c) {
  return HWY_DYNAMIC_DISPATCH(MulAddKernel)(a, b, c);
}

void SetRowKernel(RowKernel kernel) {
  gRowKernel.store(kernel, std::memory_order_relaxed);
}

RowKernel CurrentRowKernel() {
  return gRowKernel.load(std::memory_order_relaxed);
}

std::vector<std::int64_t> RowKernelTargets() {
  return hwy::SupportedAndGeneratedTargets();
}

const char* RowKernelTargetName(std::int64_t target) {
  return hwy::TargetName(target);
}

void ForceRowKernelTarget(std::int64_t target) {
  hwy::SetSupportedTargetsForTest(target);
}

bool RowKernelHasPreciseOrbit() {
  return HWY_DYNAMIC_DISPATCH(KernelHasPreciseOrbit)();
}

std::int64_t ActiveRowKernelTarget() {
  return HWY_DYNAMIC_DISPATCH(KernelTarget)();
}

}  // namespace zr::render
#endif  // HWY_ONCE
