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
inline constexpr std::size_t kVectorRowLanes = 32;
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

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_LANES_VECTOR_H
