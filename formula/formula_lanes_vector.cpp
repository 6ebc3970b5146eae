// The vector operations behind ApplyVectorRowOperation, built by Highway
// for every x86 instruction set; the plain x86-64 build is among them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formula/formula_lanes_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formula/formula_lanes_vector.h"

HWY_BEFORE_NAMESPACE();
namespace zr::formula {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// Each lane group of the row given to body(x_a, y_a, x_b, y_b), which
// returns the result's parts.
template <bool kBinary, typename Body>
HWY_INLINE void EachGroup(const VectorRowOperands& r, Body&& body) {
  const D d;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    const V ax = hn::Load(d, r.ax + i);
    const V ay = hn::Load(d, r.ay + i);
    V bx = hn::Zero(d);
    V by = hn::Zero(d);
    if constexpr (kBinary) {
      bx = hn::Load(d, r.bx + i);
      by = hn::Load(d, r.by + i);
    }
    V x;
    V y;
    body(ax, ay, bx, by, x, y);
    hn::Store(x, d, r.dx + i);
    hn::Store(y, d, r.dy + i);
  }
}

// A comparison's (1,0) or (0,0).
HWY_INLINE void Truth(M m, V& x, V& y) {
  const D d;
  x = hn::IfThenElseZero(m, hn::Set(d, 1.0));
  y = hn::Zero(d);
}

bool RowOperation(OpCode op, const VectorRowOperands& r) {
  const D d;
  const V zero = hn::Zero(d);
  switch (op) {
    case OpCode::kLoad:
      EachGroup<false>(r, [](V ax, V ay, V, V, V& x, V& y) {
        x = ax;
        y = ay;
      });
      return true;
    case OpCode::kNegate:
      EachGroup<false>(r, [](V ax, V ay, V, V, V& x, V& y) {
        x = hn::Neg(ax);
        y = hn::Neg(ay);
      });
      return true;
    case OpCode::kModulus:
      EachGroup<false>(r, [&](V ax, V ay, V, V, V& x, V& y) {
        x = hn::Add(hn::Mul(ax, ax), hn::Mul(ay, ay));
        y = zero;
      });
      return true;
    case OpCode::kAdd:
      EachGroup<true>(r, [](V ax, V ay, V bx, V by, V& x, V& y) {
        x = hn::Add(ax, bx);
        y = hn::Add(ay, by);
      });
      return true;
    case OpCode::kSub:
      EachGroup<true>(r, [](V ax, V ay, V bx, V by, V& x, V& y) {
        x = hn::Sub(ax, bx);
        y = hn::Sub(ay, by);
      });
      return true;
    case OpCode::kMul:
      EachGroup<true>(r, [&](V ax, V ay, V bx, V by, V& x, V& y) {
        const V xx = hn::Mul(ax, bx);
        const V yy = hn::Mul(ay, by);
        const V xy = hn::Mul(ax, by);
        const V yx = hn::Mul(ay, bx);
        const M realRight = hn::Eq(by, zero);
        const M realLeft = hn::Eq(ay, zero);
        const V tx =
            hn::IfThenElse(hn::Or(realRight, realLeft), xx, hn::Sub(xx, yy));
        const V ty = hn::IfThenElse(
            realRight, yx, hn::IfThenElse(realLeft, xy, hn::Add(xy, yx)));
        // A part that is not finite (NaN fails the test too) becomes 1e300.
        const V largest = hn::Set(d, DBL_MAX);
        const V huge = hn::Set(d, 1.0e300);
        x = hn::IfThenElse(hn::Le(hn::Abs(tx), largest), tx, huge);
        y = hn::IfThenElse(hn::Le(hn::Abs(ty), largest), ty, huge);
      });
      return true;
    case OpCode::kLess:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Lt(ax, bx), x, y);
      });
      return true;
    case OpCode::kLessEqual:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Le(ax, bx), x, y);
      });
      return true;
    case OpCode::kGreater:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Gt(ax, bx), x, y);
      });
      return true;
    case OpCode::kGreaterEqual:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Ge(ax, bx), x, y);
      });
      return true;
    case OpCode::kEqual:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Eq(ax, bx), x, y);
      });
      return true;
    case OpCode::kNotEqual:
      EachGroup<true>(r, [](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Ne(ax, bx), x, y);
      });
      return true;
    case OpCode::kAnd:
      EachGroup<true>(r, [&](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::And(hn::Ne(ax, zero), hn::Ne(bx, zero)), x, y);
      });
      return true;
    case OpCode::kOr:
      EachGroup<true>(r, [&](V ax, V, V bx, V, V& x, V& y) {
        Truth(hn::Or(hn::Ne(ax, zero), hn::Ne(bx, zero)), x, y);
      });
      return true;
    default: return false;
  }
}

}  // namespace

bool RowOperationKernel(OpCode op, const VectorRowOperands* rows) {
  return RowOperation(op, *rows);
}

std::uint64_t ZeroBitsKernel(const double* x) {
  const D d;
  const V zero = hn::Zero(d);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    std::uint8_t group[8] = {};
    hn::StoreMaskBits(d, hn::Eq(hn::Load(d, x + i), zero), group);
    std::uint64_t word = 0;
    std::memcpy(&word, group, sizeof(word));
    bits |= (word & ((std::uint64_t{1} << hn::Lanes(d)) - 1)) << i;
  }
  return bits;
}

}  // namespace HWY_NAMESPACE
}  // namespace zr::formula
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::formula {

HWY_EXPORT(RowOperationKernel);
HWY_EXPORT(ZeroBitsKernel);

std::uint64_t VectorRowZeroBits(const double* x) {
  return HWY_DYNAMIC_DISPATCH(ZeroBitsKernel)(x);
}

bool ApplyVectorRowOperation(OpCode op, const VectorRowOperands& rows) {
  return HWY_DYNAMIC_DISPATCH(RowOperationKernel)(op, &rows);
}

}  // namespace zr::formula
#endif  // HWY_ONCE
