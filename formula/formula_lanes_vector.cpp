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

// One lane group of the operations of ApplyVectorRowOperation: (x, y) :=
// op(a, b); false, with nothing set, for an operation not among them.
HWY_INLINE bool GroupOperation(OpCode op, V ax, V ay, V bx, V by, V& x, V& y) {
  const D d;
  const V zero = hn::Zero(d);
  // A comparison's (1,0) or (0,0).
  const auto truth = [&](M m) {
    x = hn::IfThenElseZero(m, hn::Set(d, 1.0));
    y = zero;
  };
  switch (op) {
    case OpCode::kLoad:
      x = ax;
      y = ay;
      return true;
    case OpCode::kNegate:
      x = hn::Neg(ax);
      y = hn::Neg(ay);
      return true;
    case OpCode::kModulus:
      x = hn::Add(hn::Mul(ax, ax), hn::Mul(ay, ay));
      y = zero;
      return true;
    case OpCode::kAdd:
      x = hn::Add(ax, bx);
      y = hn::Add(ay, by);
      return true;
    case OpCode::kSub:
      x = hn::Sub(ax, bx);
      y = hn::Sub(ay, by);
      return true;
    case OpCode::kMul: {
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
      return true;
    }
    case OpCode::kLess: truth(hn::Lt(ax, bx)); return true;
    case OpCode::kLessEqual: truth(hn::Le(ax, bx)); return true;
    case OpCode::kGreater: truth(hn::Gt(ax, bx)); return true;
    case OpCode::kGreaterEqual: truth(hn::Ge(ax, bx)); return true;
    case OpCode::kEqual: truth(hn::Eq(ax, bx)); return true;
    case OpCode::kNotEqual: truth(hn::Ne(ax, bx)); return true;
    case OpCode::kAnd:
      truth(hn::And(hn::Ne(ax, zero), hn::Ne(bx, zero)));
      return true;
    case OpCode::kOr:
      truth(hn::Or(hn::Ne(ax, zero), hn::Ne(bx, zero)));
      return true;
    default: return false;
  }
}

// One lane group of the functions without a library call, as the double
// lanes compute them; sqr's x*x + y*y goes to (sx, sy).
HWY_INLINE void GroupFunction(Function f, V ax, V ay, V& x, V& y, V& sx,
                              V& sy) {
  const D d;
  const V zero = hn::Zero(d);
  switch (f) {
    case Function::kSqr: {
      const V xx = hn::Mul(ax, ax);
      const V yy = hn::Mul(ay, ay);
      y = hn::Mul(hn::Mul(ax, ay), hn::Set(d, 2.0));
      x = hn::Sub(xx, yy);
      sx = hn::Add(xx, yy);
      sy = zero;
      return;
    }
    case Function::kConj:
      x = ax;
      y = hn::Neg(ay);
      return;
    case Function::kAbs:
      x = hn::Abs(ax);
      y = hn::Abs(ay);
      return;
    case Function::kReal:
      x = ax;
      y = zero;
      return;
    case Function::kImag:
      x = ay;
      y = zero;
      return;
    case Function::kFlip:
      x = ay;
      y = ax;
      return;
    case Function::kZero:
      x = zero;
      y = zero;
      return;
    case Function::kOne:
      x = hn::Set(d, 1.0);
      y = zero;
      return;
    default:
      x = ax;
      y = ay;
      return;  // kIdent
  }
}

// Whether any of the lanes of the group from lane i is among active's.
HWY_INLINE bool GroupActive(std::uint64_t active, std::size_t i) {
  const D d;
  return ((active >> i) & ((std::uint64_t{1} << hn::Lanes(d)) - 1)) != 0;
}

// Bits of the group's lanes where m holds, placed at lane i.
HWY_INLINE std::uint64_t GroupBits(M m, std::size_t i) {
  const D d;
  std::uint8_t group[8] = {};
  hn::StoreMaskBits(d, m, group);
  std::uint64_t word = 0;
  std::memcpy(&word, group, sizeof(word));
  return (word & ((std::uint64_t{1} << hn::Lanes(d)) - 1)) << i;
}

bool RowOperation(OpCode op, const VectorRowOperands& r) {
  const D d;
  const bool binary = IsBinary(op);
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    const V ax = hn::Load(d, r.ax + i);
    const V ay = hn::Load(d, r.ay + i);
    const V bx = binary ? hn::Load(d, r.bx + i) : hn::Zero(d);
    const V by = binary ? hn::Load(d, r.by + i) : hn::Zero(d);
    V x = hn::Zero(d);
    V y = hn::Zero(d);
    if (!GroupOperation(op, ax, ay, bx, by, x, y)) return false;
    hn::Store(x, d, r.dx + i);
    hn::Store(y, d, r.dy + i);
  }
  return true;
}

// One step over every lane group, the operation (and function) fixed so
// that the group loop holds its arithmetic alone: the groups are
// independent, so their operations overlap.
template <OpCode kOp, Function kFunction>
HWY_INLINE void RowStepGroups(const VectorRowStep& step, double* lastSqrX,
                              double* lastSqrY, std::uint64_t active) {
  const D d;
  const VectorRowOperands& r = step.rows;
  constexpr bool kBinary = IsBinary(kOp);
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    if (!GroupActive(active, i)) continue;
    const V ax = hn::Load(d, r.ax + i);
    const V ay = hn::Load(d, r.ay + i);
    V x = hn::Zero(d);
    V y = hn::Zero(d);
    if constexpr (kOp == OpCode::kFunction) {
      V sx = hn::Zero(d);
      V sy = hn::Zero(d);
      GroupFunction(kFunction, ax, ay, x, y, sx, sy);
      if constexpr (kFunction == Function::kSqr) {
        hn::Store(sx, d, lastSqrX + i);
        hn::Store(sy, d, lastSqrY + i);
      }
    } else {
      GroupOperation(kOp == OpCode::kStore ? OpCode::kLoad : kOp, ax, ay,
                     kBinary ? hn::Load(d, r.bx + i) : hn::Zero(d),
                     kBinary ? hn::Load(d, r.by + i) : hn::Zero(d), x, y);
    }
    hn::Store(x, d, r.dx + i);
    hn::Store(y, d, r.dy + i);
  }
}

// z*z, the product of a value with itself: Multiply's steps with the
// common terms once (y*x is x*y, and a real left factor is a real right
// one).
HWY_INLINE void Square(V ax, V ay, V& x, V& y) {
  const D d;
  const V xx = hn::Mul(ax, ax);
  const V xy = hn::Mul(ax, ay);
  const M real = hn::Eq(ay, hn::Zero(d));
  const V tx = hn::IfThenElse(real, xx, hn::Sub(xx, hn::Mul(ay, ay)));
  const V ty = hn::IfThenElse(real, xy, hn::Add(xy, xy));
  // A part that is not finite (NaN fails the test too) becomes 1e300.
  const V largest = hn::Set(d, DBL_MAX);
  const V huge = hn::Set(d, 1.0e300);
  x = hn::IfThenElse(hn::Le(hn::Abs(tx), largest), tx, huge);
  y = hn::IfThenElse(hn::Le(hn::Abs(ty), largest), ty, huge);
}

HWY_INLINE void RowSquareGroups(const VectorRowStep& step,
                                std::uint64_t active) {
  const D d;
  const VectorRowOperands& r = step.rows;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    if (!GroupActive(active, i)) continue;
    V x;
    V y;
    Square(hn::Load(d, r.ax + i), hn::Load(d, r.ay + i), x, y);
    hn::Store(x, d, r.dx + i);
    hn::Store(y, d, r.dy + i);
  }
}

std::uint64_t RowSteps(const VectorRowStep* steps, std::size_t count,
                       double* lastSqrX, double* lastSqrY, const double* result,
                       std::uint64_t active) {
  const D d;
  for (std::size_t s = 0; s < count; ++s) {
    const VectorRowStep& step = steps[s];
    if (step.op == OpCode::kMul && step.rows.ax == step.rows.bx &&
        step.rows.ay == step.rows.by) {
      RowSquareGroups(step, active);
      continue;
    }
    switch (step.op) {
#define ZR_ROW_STEP(op)                                                   \
  case OpCode::op:                                                        \
    RowStepGroups<OpCode::op, Function::kIdent>(step, lastSqrX, lastSqrY, \
                                                active);                  \
    break;
      ZR_ROW_STEP(kLoad)
      ZR_ROW_STEP(kStore)
      ZR_ROW_STEP(kNegate)
      ZR_ROW_STEP(kModulus)
      ZR_ROW_STEP(kAdd)
      ZR_ROW_STEP(kSub)
      ZR_ROW_STEP(kMul)
      ZR_ROW_STEP(kLess)
      ZR_ROW_STEP(kLessEqual)
      ZR_ROW_STEP(kGreater)
      ZR_ROW_STEP(kGreaterEqual)
      ZR_ROW_STEP(kEqual)
      ZR_ROW_STEP(kNotEqual)
      ZR_ROW_STEP(kAnd)
      ZR_ROW_STEP(kOr)
#undef ZR_ROW_STEP
      case OpCode::kFunction:
        switch (step.function) {
#define ZR_ROW_FUNCTION(f)                                                  \
  case Function::f:                                                         \
    RowStepGroups<OpCode::kFunction, Function::f>(step, lastSqrX, lastSqrY, \
                                                  active);                  \
    break;
          ZR_ROW_FUNCTION(kSqr)
          ZR_ROW_FUNCTION(kConj)
          ZR_ROW_FUNCTION(kAbs)
          ZR_ROW_FUNCTION(kReal)
          ZR_ROW_FUNCTION(kImag)
          ZR_ROW_FUNCTION(kFlip)
          ZR_ROW_FUNCTION(kZero)
          ZR_ROW_FUNCTION(kOne)
#undef ZR_ROW_FUNCTION
          default:  // kIdent
            RowStepGroups<OpCode::kFunction, Function::kIdent>(
                step, lastSqrX, lastSqrY, active);
            break;
        }
        break;
      default: break;
    }
  }
  std::uint64_t zero = 0;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d))
    zero |= GroupBits(hn::Eq(hn::Load(d, result + i), hn::Zero(d)), i);
  return zero;
}

std::uint64_t SquareAddTest(const VectorSquareAddTestRows& loop,
                            std::uint64_t active) {
  const D d;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    if (!GroupActive(active, i)) continue;
    // z*z as RowSquareGroups, + c as kAdd, then |z| and the comparison.
    V sx;
    V sy;
    Square(hn::Load(d, loop.zx + i), hn::Load(d, loop.zy + i), sx, sy);
    const V zx = hn::Add(sx, hn::Load(d, loop.cx + i));
    const V zy = hn::Add(sy, hn::Load(d, loop.cy + i));
    hn::Store(zx, d, loop.zx + i);
    hn::Store(zy, d, loop.zy + i);
    const V m = hn::Add(hn::Mul(zx, zx), hn::Mul(zy, zy));
    const V k = hn::Load(d, loop.k + i);
    M truth;
    switch (loop.compare) {
      case OpCode::kLess: truth = hn::Lt(m, k); break;
      case OpCode::kLessEqual: truth = hn::Le(m, k); break;
      case OpCode::kGreater: truth = hn::Gt(m, k); break;
      default: truth = hn::Ge(m, k); break;  // kGreaterEqual
    }
    bits |= GroupBits(hn::Not(truth), i);  // the value 0: the orbit ends
  }
  return bits;
}

// A bounded value of one lane group.
struct Bounded {
  V x, y, ex, ey, r;
};

HWY_INLINE Bounded LoadBounded(const BoundedRow* row, std::size_t i) {
  const D d;
  return {hn::Load(d, row->x + i), hn::Load(d, row->y + i),
          hn::Load(d, row->ex + i), hn::Load(d, row->ey + i),
          hn::Load(d, row->r + i)};
}

HWY_INLINE void StoreBounded(const Bounded& b, BoundedRow* row, std::size_t i) {
  const D d;
  hn::Store(b.x, d, row->x + i);
  hn::Store(b.y, d, row->y + i);
  hn::Store(b.ex, d, row->ex + i);
  hn::Store(b.ey, d, row->ey + i);
  hn::Store(b.r, d, row->r + i);
}

// The bound arithmetic of formula_lanes.cpp, lane by lane.
struct Bounds {
  HWY_INLINE Bounds()
      : slack(hn::Set(d, kBoundSlack)),
        relative(hn::Set(d, kBoundRelative)),
        absolute(hn::Set(d, kBoundAbsolute)),
        limit(hn::Set(d, kBoundLimit)),
        zero(hn::Zero(d)),
        lost(hn::FirstN(d, 0)) {}
  D d;
  V slack;
  V relative;
  V absolute;
  V limit;
  V zero;
  M lost;

  // The bound of a rounded result v whose inputs moved it by spread.
  HWY_INLINE V Round(V v, V spread) {
    const V e =
        hn::Add(hn::Add(hn::Mul(spread, slack), hn::Mul(relative, hn::Abs(v))),
                absolute);
    Keep(hn::Add(hn::Abs(v), e));
    return e;
  }
  // The complex bound of a result whose exact operation moved the inputs'
  // distance by spread, its roundings (six at most) of total size rounded.
  HWY_INLINE V Radius(V spread, V rounded) {
    return hn::Add(hn::Add(hn::Mul(spread, slack), hn::Mul(relative, rounded)),
                   hn::Mul(hn::Set(d, 6.0), absolute));
  }
  // An upper bound of |z| from m = fl(x*x + y*y).
  HWY_INLINE V Magnitude(V m) {
    return hn::Add(hn::Mul(hn::Sqrt(m), slack), absolute);
  }
  // Lanes where size is not below the limit (or is NaN) are lost.
  HWY_INLINE void Keep(V size) {
    lost = hn::Or(lost, hn::Not(hn::Lt(size, limit)));
  }
  // Each bound narrowed by the other, as formula_lanes.cpp's Set.
  HWY_INLINE void Narrow(Bounded& b, bool complexBound) {
    const V parts = hn::Add(b.ex, b.ey);
    b.r = complexBound ? hn::Min(b.r, parts) : parts;
    b.ex = hn::Min(b.ex, b.r);
    b.ey = hn::Min(b.ey, b.r);
  }
  // A result whose only bound is the complex one.
  HWY_INLINE Bounded Complex(V x, V y, V r) {
    Keep(r);
    return {x, y, r, r, r};
  }
  // x*x + y*y of a and its bound, from the complex one:
  // ||A|^2 - |a|^2| <= |A - a| (2 |a| + |A - a|).
  HWY_INLINE Bounded SquaredMagnitude(const Bounded& a, V xx, V yy, V m) {
    const V spread =
        hn::Mul(a.r, hn::Add(hn::Add(Magnitude(m), Magnitude(m)), a.r));
    const V e =
        Radius(spread, hn::Add(hn::Add(hn::Abs(xx), hn::Abs(yy)), hn::Abs(m)));
    Keep(hn::Add(m, e));
    return {m, zero, e, zero, e};
  }
  // Whether V == 0 is decided: yes where v == 0 and e == 0, no where
  // |v| > e.
  HWY_INLINE M SurelyZero(V v, V e) {
    return hn::And(hn::Eq(v, zero), hn::Eq(e, zero));
  }
  HWY_INLINE M SurelyNonzero(V v, V e) { return hn::Gt(hn::Abs(v), e); }
};

HWY_INLINE Bounded BoundedProduct(Bounds& k, const Bounded& a,
                                  const Bounded& b) {
  // Multiply's branches: a real right factor, then a real left one; each
  // must be decided.
  const M realRight = k.SurelyZero(b.y, b.ey);
  const M rightOpen = hn::Not(hn::Or(realRight, k.SurelyNonzero(b.y, b.ey)));
  const M leftZero = k.SurelyZero(a.y, a.ey);
  const M leftOpen = hn::Not(hn::Or(leftZero, k.SurelyNonzero(a.y, a.ey)));
  k.lost = hn::Or(k.lost, hn::Or(rightOpen, hn::AndNot(realRight, leftOpen)));
  const M realLeft = hn::AndNot(realRight, leftZero);
  const M real = hn::Or(realRight, realLeft);
  const V xx = hn::Mul(a.x, b.x);
  const V yy = hn::Mul(a.y, b.y);
  const V xy = hn::Mul(a.x, b.y);
  const V yx = hn::Mul(a.y, b.x);
  const V x = hn::IfThenElse(real, xx, hn::Sub(xx, yy));
  const V y = hn::IfThenElse(realRight, yx,
                             hn::IfThenElse(realLeft, xy, hn::Add(xy, yx)));
  // Either branch computes the complex product of the two values:
  // |AB - ab| <= |a| |B - b| + |b| |A - a| + |A - a| |B - b|.
  const V products = hn::Add(hn::Add(hn::Abs(xx), hn::Abs(yy)),
                             hn::Add(hn::Abs(xy), hn::Abs(yx)));
  const V rounded = hn::Add(hn::IfThenElseZero(hn::Not(real), products),
                            hn::Add(hn::Abs(x), hn::Abs(y)));
  const V magA = k.Magnitude(hn::Add(hn::Mul(a.x, a.x), hn::Mul(a.y, a.y)));
  const V magB = k.Magnitude(hn::Add(hn::Mul(b.x, b.x), hn::Mul(b.y, b.y)));
  const V spread = hn::Add(hn::Add(hn::Mul(magA, b.r), hn::Mul(magB, a.r)),
                           hn::Mul(a.r, b.r));
  const V r = k.Radius(spread, rounded);
  k.Keep(hn::Add(r, rounded));
  return k.Complex(x, y, r);
}

HWY_INLINE Bounded BoundedSum(Bounds& k, const Bounded& a, const Bounded& b,
                              bool subtract) {
  Bounded s;
  s.x = subtract ? hn::Sub(a.x, b.x) : hn::Add(a.x, b.x);
  s.y = subtract ? hn::Sub(a.y, b.y) : hn::Add(a.y, b.y);
  s.ex = k.Round(s.x, hn::Add(a.ex, b.ex));
  s.ey = k.Round(s.y, hn::Add(a.ey, b.ey));
  s.r = k.Radius(hn::Add(a.r, b.r), hn::Add(hn::Abs(s.x), hn::Abs(s.y)));
  k.Narrow(s, true);
  return s;
}

// An ordering comparison of the real parts, decided where both are exact
// or |fl(a - b)| > 2 (ea + eb); its (1,0) or (0,0) is exact.
HWY_INLINE Bounded BoundedOrder(Bounds& k, OpCode op, const Bounded& a,
                                const Bounded& b) {
  const V diff = hn::Sub(a.x, b.x);
  const V bounds = hn::Add(a.ex, b.ex);
  const M decided = hn::Or(hn::And(hn::Eq(a.ex, k.zero), hn::Eq(b.ex, k.zero)),
                           hn::Gt(hn::Abs(diff), hn::Add(bounds, bounds)));
  k.lost = hn::Or(k.lost, hn::Not(decided));
  M truth;
  switch (op) {
    case OpCode::kLess: truth = hn::Lt(diff, k.zero); break;
    case OpCode::kLessEqual: truth = hn::Not(hn::Gt(diff, k.zero)); break;
    case OpCode::kGreater: truth = hn::Gt(diff, k.zero); break;
    default: truth = hn::Not(hn::Lt(diff, k.zero)); break;
  }
  const V one = hn::IfThenElseZero(truth, hn::Set(k.d, 1.0));
  return {one, k.zero, k.zero, k.zero, k.zero};
}

HWY_INLINE Bounded BoundedFunction(Bounds& k, Function f, const Bounded& a,
                                   Bounded& lastSqr) {
  switch (f) {
    case Function::kSqr: {
      // The runner's order: x*x, y*y, x*y*2, their difference, their sum
      // into lastsqr. Z^2 - z^2 = (Z - z)(Z + z).
      const V xx = hn::Mul(a.x, a.x);
      const V yy = hn::Mul(a.y, a.y);
      const V xy = hn::Mul(a.x, a.y);
      const V x = hn::Sub(xx, yy);
      const V y = hn::Add(xy, xy);
      const V m = hn::Add(xx, yy);
      const V mag = k.Magnitude(m);
      const V spread = hn::Mul(a.r, hn::Add(hn::Add(mag, mag), a.r));
      const V rounded =
          hn::Add(hn::Add(hn::Abs(xx), hn::Abs(yy)),
                  hn::Add(hn::Abs(xy), hn::Add(hn::Abs(x), hn::Abs(y))));
      const V r = k.Radius(spread, rounded);
      k.Keep(hn::Add(r, rounded));
      lastSqr = k.SquaredMagnitude(a, xx, yy, m);
      return k.Complex(x, y, r);
    }
    case Function::kConj: return {a.x, hn::Neg(a.y), a.ex, a.ey, a.r};
    case Function::kAbs: return {hn::Abs(a.x), hn::Abs(a.y), a.ex, a.ey, a.r};
    case Function::kReal: return {a.x, k.zero, a.ex, k.zero, a.ex};
    case Function::kImag: return {a.y, k.zero, a.ey, k.zero, a.ey};
    case Function::kFlip: return {a.y, a.x, a.ey, a.ex, a.r};
    default: return a;  // kIdent
  }
}

// One bounded step over every lane group, the operation fixed (see
// RowStepGroups); lost receives the groups' lost lanes.
template <OpCode kOp>
HWY_INLINE void BoundedStepGroups(const BoundedRowStep& step,
                                  BoundedRow* lastSqrRow, std::uint64_t active,
                                  M* lost) {
  const D d;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    if (!GroupActive(active, i)) continue;
    Bounds k;
    const Bounded a = LoadBounded(step.a, i);
    Bounded out = a;  // kLoad, kStore: a copy
    if constexpr (kOp == OpCode::kNegate) {
      out = {hn::Neg(a.x), hn::Neg(a.y), a.ex, a.ey, a.r};
    } else if constexpr (kOp == OpCode::kModulus) {
      const V xx = hn::Mul(a.x, a.x);
      const V yy = hn::Mul(a.y, a.y);
      out = k.SquaredMagnitude(a, xx, yy, hn::Add(xx, yy));
    } else if constexpr (kOp == OpCode::kFunction) {
      Bounded lastSqr;
      out = BoundedFunction(k, step.function, a, lastSqr);
      if (step.function == Function::kSqr) StoreBounded(lastSqr, lastSqrRow, i);
    } else if constexpr (kOp == OpCode::kAdd || kOp == OpCode::kSub) {
      out = BoundedSum(k, a, LoadBounded(step.b, i), kOp == OpCode::kSub);
    } else if constexpr (kOp == OpCode::kMul) {
      // z*z: the same product, its common terms computed once.
      out = step.a == step.b ? BoundedProduct(k, a, a)
                             : BoundedProduct(k, a, LoadBounded(step.b, i));
    } else if constexpr (kOp == OpCode::kLess || kOp == OpCode::kLessEqual ||
                         kOp == OpCode::kGreater ||
                         kOp == OpCode::kGreaterEqual) {
      out = BoundedOrder(k, kOp, a, LoadBounded(step.b, i));
    }
    StoreBounded(out, step.dst, i);
    if constexpr (kOp != OpCode::kLoad && kOp != OpCode::kStore &&
                  kOp != OpCode::kNegate) {
      lost[i / hn::Lanes(d)] = hn::Or(lost[i / hn::Lanes(d)], k.lost);
    }
  }
}

BoundedTurn BoundedSteps(const BoundedRowStep* steps, std::size_t count,
                         BoundedRow* lastSqrRow, const BoundedRow* result,
                         std::uint64_t active) {
  const D d;
  BoundedTurn turn;
  // The lanes lost so far, a mask per group.
  M lost[kVectorRowLanes];
  for (std::size_t g = 0; g < kVectorRowLanes / hn::Lanes(d); ++g)
    lost[g] = hn::FirstN(d, 0);
  for (std::size_t s = 0; s < count; ++s) {
    const BoundedRowStep& step = steps[s];
    switch (step.op) {
#define ZR_BOUNDED_STEP(op)                                        \
  case OpCode::op:                                                 \
    BoundedStepGroups<OpCode::op>(step, lastSqrRow, active, lost); \
    break;
      ZR_BOUNDED_STEP(kNegate)
      ZR_BOUNDED_STEP(kModulus)
      ZR_BOUNDED_STEP(kFunction)
      ZR_BOUNDED_STEP(kAdd)
      ZR_BOUNDED_STEP(kSub)
      ZR_BOUNDED_STEP(kMul)
      ZR_BOUNDED_STEP(kLess)
      ZR_BOUNDED_STEP(kLessEqual)
      ZR_BOUNDED_STEP(kGreater)
      ZR_BOUNDED_STEP(kGreaterEqual)
#undef ZR_BOUNDED_STEP
      default:  // kLoad, kStore: a copy
        BoundedStepGroups<OpCode::kLoad>(step, lastSqrRow, active, lost);
        break;
    }
  }
  // The loop's test: V == 0 surely, or left open by the bound.
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    Bounds k;
    const V v = hn::Load(d, result->x + i);
    const V e = hn::Load(d, result->ex + i);
    const M zero = k.SurelyZero(v, e);
    const M open = hn::Not(hn::Or(zero, k.SurelyNonzero(v, e)));
    turn.zero |= GroupBits(zero, i);
    turn.open |= GroupBits(open, i);
    turn.lost |= GroupBits(lost[i / hn::Lanes(d)], i);
  }
  return turn;
}

BoundedTurn BoundedSquareAddTest(const BoundedSquareAddTestRows& loop,
                                 std::uint64_t active) {
  const D d;
  BoundedTurn turn;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    if (!GroupActive(active, i)) continue;
    // The steps of BoundedSteps, one after the other, in registers.
    Bounds k;
    const Bounded a = LoadBounded(loop.z, i);
    const Bounded z =
        BoundedSum(k, BoundedProduct(k, a, a), LoadBounded(loop.c, i), false);
    StoreBounded(z, loop.z, i);
    const V xx = hn::Mul(z.x, z.x);
    const V yy = hn::Mul(z.y, z.y);
    const Bounded test = BoundedOrder(
        k, loop.compare, k.SquaredMagnitude(z, xx, yy, hn::Add(xx, yy)),
        LoadBounded(loop.k, i));
    // A comparison's value is exact: 0 surely or not 0 surely.
    turn.zero |= GroupBits(hn::Eq(test.x, k.zero), i);
    turn.lost |= GroupBits(k.lost, i);
  }
  return turn;
}

std::uint64_t Repeats(const BoundedRow* const* now, const BoundedRow* saved,
                      std::size_t count) {
  const D d;
  const hn::RebindToUnsigned<D> du;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d)) {
    M same = hn::Not(hn::FirstN(d, 0));
    for (std::size_t v = 0; v < count; ++v) {
      const BoundedRow& a = *now[v];
      const BoundedRow& b = saved[v];
      const auto bitsEqual = [&](const double* p, const double* q) {
        return hn::RebindMask(d, hn::Eq(hn::BitCast(du, hn::Load(d, p + i)),
                                        hn::BitCast(du, hn::Load(d, q + i))));
      };
      const auto noLarger = [&](const double* p, const double* q) {
        return hn::Le(hn::Load(d, p + i), hn::Load(d, q + i));
      };
      same = hn::And(same, hn::And(bitsEqual(a.x, b.x), bitsEqual(a.y, b.y)));
      same = hn::And(same, hn::And(noLarger(a.ex, b.ex), noLarger(a.ey, b.ey)));
      same = hn::And(same, noLarger(a.r, b.r));
    }
    bits |= GroupBits(same, i);
  }
  return bits;
}

}  // namespace

std::uint64_t RepeatsKernel(const BoundedRow* const* now,
                            const BoundedRow* saved, std::size_t count) {
  return Repeats(now, saved, count);
}

BoundedTurn BoundedStepsKernel(const BoundedRowStep* steps, std::size_t count,
                               BoundedRow* lastSqr, const BoundedRow* result,
                               std::uint64_t active) {
  return BoundedSteps(steps, count, lastSqr, result, active);
}

std::uint64_t RowStepsKernel(const VectorRowStep* steps, std::size_t count,
                             double* lastSqrX, double* lastSqrY,
                             const double* result, std::uint64_t active) {
  return RowSteps(steps, count, lastSqrX, lastSqrY, result, active);
}

std::uint64_t SquareAddTestKernel(const VectorSquareAddTestRows* loop,
                                  std::uint64_t active) {
  return SquareAddTest(*loop, active);
}

BoundedTurn BoundedSquareAddTestKernel(const BoundedSquareAddTestRows* loop,
                                       std::uint64_t active) {
  return BoundedSquareAddTest(*loop, active);
}

bool RowOperationKernel(OpCode op, const VectorRowOperands* rows) {
  return RowOperation(op, *rows);
}

std::uint64_t ZeroBitsKernel(const double* x) {
  const D d;
  const V zero = hn::Zero(d);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kVectorRowLanes; i += hn::Lanes(d))
    bits |= GroupBits(hn::Eq(hn::Load(d, x + i), zero), i);
  return bits;
}

}  // namespace HWY_NAMESPACE
}  // namespace zr::formula
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::formula {

HWY_EXPORT(RowOperationKernel);
HWY_EXPORT(ZeroBitsKernel);
HWY_EXPORT(BoundedStepsKernel);
HWY_EXPORT(RepeatsKernel);
HWY_EXPORT(RowStepsKernel);
HWY_EXPORT(SquareAddTestKernel);
HWY_EXPORT(BoundedSquareAddTestKernel);

BoundedTurn RunBoundedSquareAddTest(const BoundedSquareAddTestRows& loop,
                                    std::uint64_t active) {
  return HWY_DYNAMIC_DISPATCH(BoundedSquareAddTestKernel)(&loop, active);
}

std::uint64_t RunVectorSquareAddTest(const VectorSquareAddTestRows& loop,
                                     std::uint64_t active) {
  return HWY_DYNAMIC_DISPATCH(SquareAddTestKernel)(&loop, active);
}

std::uint64_t RunVectorRowSteps(const VectorRowStep* steps, std::size_t count,
                                double* lastSqrX, double* lastSqrY,
                                const double* result, std::uint64_t active) {
  return HWY_DYNAMIC_DISPATCH(RowStepsKernel)(steps, count, lastSqrX, lastSqrY,
                                              result, active);
}

std::uint64_t BoundedRowsRepeat(const BoundedRow* const* now,
                                const BoundedRow* saved, std::size_t count) {
  return HWY_DYNAMIC_DISPATCH(RepeatsKernel)(now, saved, count);
}

BoundedTurn RunBoundedRowSteps(const BoundedRowStep* steps, std::size_t count,
                               BoundedRow* lastSqr, const BoundedRow* result,
                               std::uint64_t active) {
  return HWY_DYNAMIC_DISPATCH(BoundedStepsKernel)(steps, count, lastSqr, result,
                                                  active);
}

bool RunsInVectorRowSteps(OpCode op, Function function) {
  switch (op) {
    case OpCode::kLoad:
    case OpCode::kStore:
    case OpCode::kNegate:
    case OpCode::kModulus:
    case OpCode::kMul: return true;
    case OpCode::kFunction:
      switch (function) {
        case Function::kSqr:
        case Function::kIdent:
        case Function::kConj:
        case Function::kAbs:
        case Function::kReal:
        case Function::kImag:
        case Function::kFlip:
        case Function::kZero:
        case Function::kOne: return true;
        default: return false;
      }
    default:
      // Every binary operation but the two with a library call or a flag.
      return IsBinary(op) && op != OpCode::kDiv && op != OpCode::kPower;
  }
}

std::uint64_t VectorRowZeroBits(const double* x) {
  return HWY_DYNAMIC_DISPATCH(ZeroBitsKernel)(x);
}

bool ApplyVectorRowOperation(OpCode op, const VectorRowOperands& rows) {
  return HWY_DYNAMIC_DISPATCH(RowOperationKernel)(op, &rows);
}

}  // namespace zr::formula
#endif  // HWY_ONCE
