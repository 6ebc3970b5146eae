// The complex arithmetic of FRACTINT's float formula interpreter, in the
// x87 80-bit format (long double on x86-64), with the same C library calls
// in the same order, the same special cases and the same guards against
// NaN and infinity, so that exact mode matches bit for bit.
#ifndef ZOOMREEL_FORMULA_FORMULA_MATH_H
#define ZOOMREEL_FORMULA_FORMULA_MATH_H

#include <cstdint>

#include "formula/formula.h"

namespace zr::formula {

struct Complex80 {
  long double x = 0.0L;
  long double y = 0.0L;
};

// What the arithmetic reports besides its result: a division by (nearly)
// zero or a power of zero sets overflow, which ends the pixel's orbit.
struct MathFlags {
  bool overflow = false;
};

// left * right; an infinite or NaN part becomes 1e300.
Complex80 Multiply(const Complex80& left, const Complex80& right);
// left / right; a denominator of (nearly) zero gives (1e300, 1e300) and sets
// overflow.
Complex80 Divide(const Complex80& left, const Complex80& right,
                 MathFlags& flags);
// left ^ right through log, multiply and exp, as the Unix port's C code
// computes it (FRACTINT's built-in types): 0 ^ anything is 0 with overflow
// set, x^0 is 1 and x^1 is x, and the logarithm of a negative real is the C
// library's (NaN, which makes the power 1).
Complex80 Power(const Complex80& left, const Complex80& right,
                MathFlags& flags);
// The ^ of formulas as DOS FRACTINT's formula code for the 387 computes it,
// which the formulas' users saw: 0 ^ anything is 0 and the orbit goes on,
// and a negative real's logarithm has the angle pi (-pi with a negative
// zero imaginary part); otherwise as Power.
Complex80 FormulaPower(const Complex80& left, const Complex80& right);

// The functions of formulas and of fn1..fn4, applied in place. lastSqr
// receives sqr's side result (x*x + y*y, 0). kSrand, kFn1..kFn4 are not
// handled here (the runner resolves them); for them a is left alone.
void ApplyFunction(Function function, Complex80& a, Complex80& lastSqr,
                   MathFlags& flags);

// A long double converted to a 64-bit integer as the x87 does it: toward
// zero, and the "integer indefinite" value for NaN and out of range.
std::int64_t TruncateToInt64(long double v);

// The C library's rand() of glibc (the additive feedback generator of
// srandom with 31 words of state), so that a formula's `rand` follows the
// same numbers on every system.
class GlibcRandom {
 public:
  // As srand(seed).
  void Seed(std::uint32_t seed);
  // As rand(): 0 .. 2^31 - 1.
  std::uint32_t Next();

 private:
  std::uint32_t state_[31] = {};
  int front_ = 3;
  int rear_ = 0;
};

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_MATH_H
