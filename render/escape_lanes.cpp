// Vector lanes for the quaternion types; see escape_lanes.h.
//
// A lane does the per-step loop's operations in its order (each one
// rounded on its own: this folder is built without contraction), so its
// outcome is the scalar step's bit for bit; the test of escape_types
// compares the two on random views and pixels. A lane whose orbit ends is
// written out and refilled with the next pixel at once, so no vector waits
// for its slowest pixel.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further instruction set, so the code between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled once per target, each in its own
// HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "render/escape_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "render/escape_lanes.h"

#ifndef ZR_RENDER_FP_CONTRACT_OFF
#error "the lanes must round every operation on its own: -ffp-contract=off"
#endif

HWY_BEFORE_NAMESPACE();
namespace zr::render {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
// A compile-time upper bound that only sizes the arrays; loops run to hn::Lanes(d), which may be
// smaller.
constexpr std::size_t kMaxLanes = hn::MaxLanes(D());

// The vectors' state in memory, one column per lane, so single lanes can be read out and refilled;
// aligned because hn::Load and hn::Store require it.
struct Lanes {
  HWY_ALIGN double a[4][kMaxLanes];
  HWY_ALIGN double c[4][kMaxLanes];
  HWY_ALIGN double k[kMaxLanes];  // the count of the next test
  std::size_t pixel[kMaxLanes];   // n: idle
};

// Writes only the arrays: the vectors must be stored before this and loaded again after it, or the
// new pixel is lost.
void Start(const QuatLaneSetup& s, const double* re, const double* im,
           std::size_t p, std::size_t lane, Lanes& l) {
  if (s.julia) {
    l.a[0][lane] = re[p];
    l.a[1][lane] = im[p];
    l.a[2][lane] = s.z2;
    l.a[3][lane] = s.z3;
    for (int i = 0; i < 4; ++i) l.c[i][lane] = s.c4[i];
  } else {
    for (int i = 0; i < 4; ++i) l.a[i][lane] = 0.0;
    l.c[0][lane] = re[p];
    l.c[1][lane] = im[p];
    l.c[2][lane] = s.c4[2];
    l.c[3][lane] = s.c4[3];
  }
  l.k[lane] = 1.0;
  l.pixel[lane] = p;
}

}  // namespace

void QuatLanesImpl(const QuatLaneSetup& s, const double* re, const double* im,
                   std::size_t n, QuatLaneOutcome* out) {
  const D d;
  const std::size_t lanes = hn::Lanes(d);
  Lanes l;
  std::size_t next = 0;
  std::size_t active = 0;
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    if (next < n) {
      Start(s, re, im, next++, lane, l);
      ++active;
    } else {
      // With z = c = 0 an idle lane stays at zero; it merely counts up to maxit and is reset, and
      // pixel = n keeps it from writing to out.
      for (int i = 0; i < 4; ++i) l.a[i][lane] = l.c[i][lane] = 0.0;
      l.k[lane] = 1.0;
      l.pixel[lane] = n;
    }
  }
  V a0 = hn::Load(d, l.a[0]), a1 = hn::Load(d, l.a[1]);
  V a2 = hn::Load(d, l.a[2]), a3 = hn::Load(d, l.a[3]);
  V c0 = hn::Load(d, l.c[0]), c1 = hn::Load(d, l.c[1]);
  V c2 = hn::Load(d, l.c[2]), c3 = hn::Load(d, l.c[3]);
  V k = hn::Load(d, l.k);
  const V bailout = hn::Set(d, s.bailout);
  const V maxit = hn::Set(d, static_cast<double>(s.maxit));
  const V one = hn::Set(d, 1.0);
  const V two = hn::Set(d, 2.0);
  while (active > 0) {
    const V s0 = hn::Mul(a0, a0);
    const V s1 = hn::Mul(a1, a1);
    const V s2 = hn::Mul(a2, a2);
    const V s3 = hn::Mul(a3, a3);
    // The test looks at z before the step, and the sums here and in n0 run left to right like the
    // scalar ones, since regrouping would change the rounding.
    const auto escaped =
        hn::Gt(hn::Add(hn::Add(hn::Add(s0, s1), s2), s3), bailout);
    const V n0 = hn::Add(hn::Sub(hn::Sub(hn::Sub(s0, s1), s2), s3), c0);
    const V twice = hn::Mul(two, a0);
    // An escaped lane keeps its z and k, so what is stored below is the z that failed the test and
    // the count of that test.
    a1 = hn::IfThenElse(escaped, a1, hn::Add(hn::Mul(twice, a1), c1));
    a2 = hn::IfThenElse(escaped, a2, hn::Add(hn::Mul(twice, a2), c2));
    a3 = hn::IfThenElse(escaped, a3, hn::Add(hn::Mul(twice, a3), c3));
    a0 = hn::IfThenElse(escaped, a0, n0);
    k = hn::IfThenElse(escaped, k, hn::Add(k, one));
    // With maxit 2, a pixel that passes test 1 steps once, reaches k = 2 and ends as inside: count
    // 2, steps 1.
    const auto ended = hn::Or(escaped, hn::Ge(k, maxit));
    if (HWY_LIKELY(hn::AllFalse(d, ended))) continue;
    hn::Store(a0, d, l.a[0]);
    hn::Store(a1, d, l.a[1]);
    hn::Store(a2, d, l.a[2]);
    hn::Store(a3, d, l.a[3]);
    hn::Store(c0, d, l.c[0]);
    hn::Store(c1, d, l.c[1]);
    hn::Store(c2, d, l.c[2]);
    hn::Store(c3, d, l.c[3]);
    hn::Store(k, d, l.k);
    // StoreMaskBits may write 8 bytes even for a few lanes, hence the extra room.
    HWY_ALIGN std::uint8_t bits[(kMaxLanes + 7) / 8 + 8] = {};
    hn::StoreMaskBits(d, escaped, bits);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const bool esc = (bits[lane / 8] >> (lane % 8) & 1) != 0;
      // Lanes still running are left alone and reloaded unchanged.
      if (!esc && l.k[lane] < static_cast<double>(s.maxit)) continue;
      const std::size_t p = l.pixel[lane];
      if (p < n) {
        QuatLaneOutcome& o = out[p];
        const long long count = static_cast<long long>(l.k[lane]);
        o.escaped = esc;
        o.count = esc ? count : s.maxit;
        // The pass that finds the escape counts as a step, as in the scalar loop: escaping at test
        // 3 gives 3.
        o.steps = static_cast<std::uint64_t>(esc ? count : s.maxit - 1);
        o.firstTest = esc && count == 1;
        o.x = l.a[0][lane];
        o.y = l.a[1][lane];
        --active;
      }
      if (next < n) {
        Start(s, re, im, next++, lane, l);
        ++active;
      } else {
        for (int i = 0; i < 4; ++i) l.a[i][lane] = l.c[i][lane] = 0.0;
        l.k[lane] = 1.0;
        l.pixel[lane] = n;
      }
    }
    // Start and the idle reset changed only the arrays, so the vectors are reloaded before the
    // next pass.
    a0 = hn::Load(d, l.a[0]);
    a1 = hn::Load(d, l.a[1]);
    a2 = hn::Load(d, l.a[2]);
    a3 = hn::Load(d, l.a[3]);
    c0 = hn::Load(d, l.c[0]);
    c1 = hn::Load(d, l.c[1]);
    c2 = hn::Load(d, l.c[2]);
    c3 = hn::Load(d, l.c[3]);
    k = hn::Load(d, l.k);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace zr::render
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::render {

// Under HWY_ONCE, so the table of per-target versions and the public function are defined a single
// time.
HWY_EXPORT(QuatLanesImpl);

void QuatLanes(const QuatLaneSetup& setup, const double* re, const double* im,
               std::size_t n, QuatLaneOutcome* out) {
  HWY_DYNAMIC_DISPATCH(QuatLanesImpl)(setup, re, im, n, out);
}

}  // namespace zr::render
#endif
