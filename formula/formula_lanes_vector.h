// The double lane machine's register operations in vector instructions:
// one operation over a row of kVectorRowLanes lanes, on the widest
// instruction set the processor has (Highway picks it at the first call).
#ifndef ZOOMREEL_FORMULA_FORMULA_LANES_VECTOR_H
#define ZOOMREEL_FORMULA_FORMULA_LANES_VECTOR_H

#include <cstddef>
#include <cstdint>

#include "formula/formula.h"

namespace zr::formula {

// The lanes of a row; every row pointer below is aligned to 64 bytes.
inline constexpr std::size_t kVectorRowLanes = 64;
static_assert(kVectorRowLanes <= 64, "a row's lanes fit the bits of a word");

// dst := op(a, b) over the row, for the operations without a side effect
// (no variable written, no overflow): kLoad (a copy of a), kNegate,
// kModulus, kAdd, kSub, kMul (with the special cases and the 1e300 of the
// runner's Multiply, in doubles) and the comparisons and logic ops. b is
// read by the binary ones only. dst may be a or b. Returns false, with
// nothing written, for any other operation.
struct VectorRowOperands {
  double* dx;
  double* dy;
  const double* ax;
  const double* ay;
  const double* bx;
  const double* by;
};
bool ApplyVectorRowOperation(OpCode op, const VectorRowOperands& rows);

// Bit l set where x[l] == 0, for the kVectorRowLanes lanes of the row.
std::uint64_t VectorRowZeroBits(const double* x);

// Whether a step can run in RunVectorRowSteps: the operations of
// ApplyVectorRowOperation, kStore (a copy of a), and the functions without
// a library call (sqr, ident, conj, abs, real, imag, flip, zero, one).
bool RunsInVectorRowSteps(OpCode op, Function function);

// One turn of a loop: the steps in order, each dst := op(a, b) over the
// lane groups that hold one of active's lanes (sqr also writes x*x + y*y
// to lastSqr), then the bits of the lanes whose result[l] is 0.
struct VectorRowStep {
  OpCode op = OpCode::kLoad;
  Function function = Function::kIdent;
  VectorRowOperands rows{};
};
std::uint64_t RunVectorRowSteps(const VectorRowStep* steps, std::size_t count,
                                double* lastSqrX, double* lastSqrY,
                                const double* result, std::uint64_t active);

// The loop `z = z*z + c, |z| OP k` (OP an ordering comparison) as one
// superinstruction over the lane groups that hold one of active's lanes:
// the steps' own operations, the registers between them kept in vector
// registers, so that z and the bits are those RunVectorRowSteps gives. z
// is read and written, c read, k's real parts read.
struct VectorSquareAddTestRows {
  double* zx = nullptr;
  double* zy = nullptr;
  const double* cx = nullptr;
  const double* cy = nullptr;
  const double* k = nullptr;
  OpCode compare = OpCode::kLessEqual;
};
std::uint64_t RunVectorSquareAddTest(const VectorSquareAddTestRows& loop,
                                     std::uint64_t active);

// The exact-count lanes' rows (formula_lanes.cpp gives the argument): per
// lane a double value (x, y), bounds ex and ey on the distance of each part
// to the runner's 80-bit value, and r on the distance of the complex
// values. The constants of the bounds: relative slack on a propagated
// bound, the rounding of both loops together, every absolute error of
// underflow, and the magnitude values and bounds are kept below.
inline constexpr double kBoundSlack = 1.0 + 0x1p-40;
inline constexpr double kBoundRelative = 0x1p-52;
inline constexpr double kBoundAbsolute = 0x1p-1060;
inline constexpr double kBoundLimit = 0x1p1000;
struct BoundedRow {
  alignas(64) double x[kVectorRowLanes] = {};
  alignas(64) double y[kVectorRowLanes] = {};
  alignas(64) double ex[kVectorRowLanes] = {};
  alignas(64) double ey[kVectorRowLanes] = {};
  alignas(64) double r[kVectorRowLanes] = {};
};

// One operation on rows of lanes: dst := op(a, b) (kLoad: a copy of a;
// kStore: a copy into a variable, dst).
template <typename Row>
struct RowStep {
  OpCode op = OpCode::kLoad;
  Function function = Function::kIdent;
  Row* dst = nullptr;
  const Row* a = nullptr;
  const Row* b = nullptr;
};

// dst := op(a, b) with its bounds, over every lane. The operations: kLoad
// and kStore (a copy of a), kAdd, kSub, kMul, kNegate, kModulus, the four
// ordering comparisons, and kFunction with sqr (which also sets lastSqr),
// ident, conj, abs, real, imag and flip. dst may be a or b.
using BoundedRowStep = RowStep<BoundedRow>;

// One turn of the steps, in order, over the lane groups that hold one of
// active's lanes (the others are left as they are), then the test of
// result's value: bits
// of the lanes whose value is surely 0, of those whose bound leaves it
// open, and of those lost on the way (a branch or comparison the bounds
// did not decide, a bound or value grown to kBoundLimit).
struct BoundedTurn {
  std::uint64_t zero = 0;
  std::uint64_t open = 0;
  std::uint64_t lost = 0;
};
BoundedTurn RunBoundedRowSteps(const BoundedRowStep* steps, std::size_t count,
                               BoundedRow* lastSqr, const BoundedRow* result,
                               std::uint64_t active);

// The same superinstruction with bounds: z, bits and lost lanes as
// RunBoundedRowSteps gives them for the four steps.
struct BoundedSquareAddTestRows {
  BoundedRow* z = nullptr;
  const BoundedRow* c = nullptr;
  const BoundedRow* k = nullptr;
  OpCode compare = OpCode::kLessEqual;
};
BoundedTurn RunBoundedSquareAddTest(const BoundedSquareAddTestRows& loop,
                                    std::uint64_t active);

// Bits of the lanes where every row now[i] holds saved[i]'s values bit for
// bit and bounds no larger than saved[i]'s, i < count.
std::uint64_t BoundedRowsRepeat(const BoundedRow* const* now,
                                const BoundedRow* saved, std::size_t count);

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_LANES_VECTOR_H
