// FRACTINT's float complex functions, each in FRACTINT's order of
// operations. The guards against NaN and infinity are the port's (its C
// stand-ins for the DOS assembler): a sine or cosine of a non-finite angle
// is (0, 1), a non-finite sinh or cosh is 1, a non-finite product part is
// 1e300. The exponential has no guard; the power's has one.
#include "formula/formula_math.h"

#include <cfloat>
#include <cmath>

namespace zr::formula {
namespace {

constexpr long double kHuge = 1.0E+300;  // the port's "infinity"

bool NotFinite(long double v) { return std::isnan(v) || std::isinf(v); }

void SinCos(long double angle, long double& s, long double& c) {
  if (NotFinite(angle)) {
    s = 0.0L;
    c = 1.0L;
  } else {
    s = sinl(angle);
    c = cosl(angle);
  }
}

void SinhCosh(long double angle, long double& s, long double& c) {
  if (NotFinite(angle)) {
    s = 1.0L;
    c = 1.0L;
  } else {
    s = sinhl(angle);
    c = coshl(angle);
  }
  if (NotFinite(s)) s = 1.0L;
  if (NotFinite(c)) c = 1.0L;
}

Complex80 Log(const Complex80& a) {
  const long double xx = a.x;
  const long double xy = a.y;
  Complex80 z;
  if (xx == 0.0L && xy == 0.0L) return z;
  if (xy == 0.0L) {
    z.x = logl(xx);
    return z;
  }
  const long double mod = xx * xx + xy * xy;
  if (std::isnan(mod) || std::islessequal(mod, 0.0L) || std::isinf(mod)) {
    z.x = 0.5L;
  } else {
    z.x = 0.5L * logl(mod);
  }
  if (NotFinite(xx) || NotFinite(xy)) {
    z.y = 1.0L;
  } else {
    z.y = atan2l(xy, xx);
  }
  return z;
}

// The port has no 387 detection, so its exponential is the plain one.
Complex80 Exp(const Complex80& a) {
  const long double e2x = expl(a.x);
  long double s;
  long double c;
  SinCos(a.y, s, c);
  return {e2x * c, e2x * s};
}

Complex80 Sqrt(long double x, long double y) {
  Complex80 r;
  if (x == 0.0L && y == 0.0L) return r;
  if (y == 0.0L && x > 0.0L) {
    r.x = sqrtl(x);
    return r;
  }
  const long double mag = sqrtl(sqrtl(x * x + y * y));
  const long double theta = atan2l(y, x) / 2.0L;
  SinCos(theta, r.y, r.x);
  r.x *= mag;
  r.y *= mag;
  return r;
}

// FRACTINT's test for a denominator too small to divide by: the value as a
// double against the smallest normal double.
bool TooSmall(long double denominator) {
  return std::fabs(static_cast<double>(denominator)) <= DBL_MIN;
}

void ArcSin(Complex80& a) {
  Complex80 t1 = Multiply(a, a);
  t1.x = 1.0L - t1.x;
  t1.y = -t1.y;
  t1 = Sqrt(t1.x, t1.y);
  t1.x += -a.y;
  t1.y += a.x;
  t1 = Log(t1);
  a = {t1.y, -t1.x};
}

void ArcCos(Complex80& a) {
  Complex80 t = Multiply(a, a);
  t.x -= 1.0L;
  t = Sqrt(t.x, t.y);
  t.x += a.x;
  t.y += a.y;
  t = Log(t);
  a = {t.y, -t.x};
}

void ArcSinh(Complex80& a) {
  Complex80 t = Multiply(a, a);
  t.x += 1.0L;
  t = Sqrt(t.x, t.y);
  t.x += a.x;
  t.y += a.y;
  a = Log(t);
}

void ArcCosh(Complex80& a) {
  Complex80 t = Multiply(a, a);
  t.x -= 1.0L;
  t = Sqrt(t.x, t.y);
  t.x = a.x + t.x;
  t.y = a.y + t.y;
  a = Log(t);
}

void ArcTanh(Complex80& a, MathFlags& flags) {
  const Complex80 z = a;
  if (z.x == 0.0L) {
    a = {0.0L, atanl(z.y)};
    return;
  }
  if (fabsl(z.x) == 1.0L && z.y == 0.0L) return;  // left as it is
  if (fabsl(z.x) < 1.0L && z.y == 0.0L) {
    a = {logl((1.0L + z.x) / (1.0L - z.x)) / 2.0L, 0.0L};
    return;
  }
  const Complex80 t0{1.0L + z.x, z.y};
  const Complex80 t1{1.0L - z.x, -z.y};
  const Complex80 t2 = Log(Divide(t0, t1, flags));
  a = {0.5L * t2.x, 0.5L * t2.y};
}

void ArcTan(Complex80& a, MathFlags& flags) {
  const Complex80 z = a;
  if (z.x == 0.0L && z.y == 0.0L) {
    a = {0.0L, 0.0L};
  } else if (z.x != 0.0L && z.y == 0.0L) {
    a = {atanl(z.x), 0.0L};
  } else if (z.x == 0.0L && z.y != 0.0L) {
    Complex80 t{z.y, 0.0L};
    ArcTanh(t, flags);
    a = {-t.y, t.x};
  } else if (z.x != 0.0L && z.y != 0.0L) {
    const Complex80 t0{-z.y, z.x};
    const Complex80 t1{1.0L - t0.x, -t0.y};
    const Complex80 t2{1.0L + t0.x, t0.y};
    const Complex80 t3 = Log(Divide(t1, t2, flags));
    a = {-t3.y * 0.5L, 0.5L * t3.x};
  }
}

}  // namespace

Complex80 Multiply(const Complex80& left, const Complex80& right) {
  long double tx;
  long double ty;
  if (right.y == 0.0L) {
    tx = left.x * right.x;
    ty = left.y * right.x;
  } else if (left.y == 0.0L) {
    tx = left.x * right.x;
    ty = left.x * right.y;
  } else {
    tx = left.x * right.x - left.y * right.y;
    ty = left.x * right.y + left.y * right.x;
  }
  return {NotFinite(tx) ? kHuge : tx, NotFinite(ty) ? kHuge : ty};
}

Complex80 Divide(const Complex80& left, const Complex80& right,
                 MathFlags& flags) {
  const long double yx = right.x;
  const long double yy = right.y;
  const long double mod = yx * yx + yy * yy;
  if (mod == 0.0L || fabsl(mod) <= LDBL_MIN) {
    flags.overflow = true;
    return {kHuge, kHuge};
  }
  if (yy == 0.0L) return {left.x / yx, left.y / yx};
  const long double yxmod = yx / mod;
  const long double yymod = -yy / mod;
  const long double tx = left.x * yxmod - left.y * yymod;
  return {tx, left.x * yymod + left.y * yxmod};
}

namespace {

// exp(log * right), the tail of both powers below, with the shortcuts the
// port takes for a real exponent 0 or 1.
Complex80 PowerOfLog(const Complex80& left, const Complex80& right,
                     bool dosLog) {
  if (right.y == 0.0L) {
    if (right.x == 0.0L) return {1.0L, 0.0L};
    if (right.x == 1.0L) return left;
  }
  Complex80 log;
  if (dosLog && left.y == 0.0L && left.x < 0.0L) {
    // The x87 arctangent of a negative real: pi, or -pi for a negative
    // zero imaginary part.
    log.x = 0.5L * logl(left.x * left.x);
    log.y = atan2l(left.y, left.x);
  } else {
    log = Log(left);
  }
  const Complex80 t = Multiply(log, right);
  long double e2x = t.x < -690.0L ? 0.0L : expl(t.x);
  if (NotFinite(e2x)) e2x = 1.0L;
  long double s;
  long double c;
  SinCos(t.y, s, c);
  // This path rounds its result to double.
  return {static_cast<double>(e2x * c), static_cast<double>(e2x * s)};
}

}  // namespace

Complex80 Power(const Complex80& left, const Complex80& right,
                MathFlags& flags) {
  if (left.x == 0.0L && left.y == 0.0L) {
    flags.overflow = true;
    return {};
  }
  return PowerOfLog(left, right, false);
}

Complex80 FormulaPower(const Complex80& left, const Complex80& right) {
  if (left.x == 0.0L && left.y == 0.0L) return {};
  return PowerOfLog(left, right, true);
}

void ApplyFunction(Function function, Complex80& a, Complex80& lastSqr,
                   MathFlags& flags) {
  long double s;
  long double c;
  long double sh;
  long double ch;
  switch (function) {
    case Function::kSin:
      SinCos(a.x, s, c);
      SinhCosh(a.y, sh, ch);
      a = {s * ch, c * sh};
      break;
    case Function::kCos:
      SinCos(a.x, s, c);
      SinhCosh(a.y, sh, ch);
      a = {c * ch, -s * sh};
      break;
    case Function::kCosxx:  // the sign of the old, wrong cosine
      SinCos(a.x, s, c);
      SinhCosh(a.y, sh, ch);
      a = {c * ch, -(-s * sh)};
      break;
    case Function::kSinh:
      SinCos(a.y, s, c);
      SinhCosh(a.x, sh, ch);
      a = {sh * c, ch * s};
      break;
    case Function::kCosh:
      SinCos(a.y, s, c);
      SinhCosh(a.x, sh, ch);
      a = {ch * c, sh * s};
      break;
    case Function::kTan: {
      a.x *= 2.0L;
      a.y *= 2.0L;
      SinCos(a.x, s, c);
      SinhCosh(a.y, sh, ch);
      const long double d = c + ch;
      if (TooSmall(d)) {
        flags.overflow = true;
        break;
      }
      a = {s / d, sh / d};
      break;
    }
    case Function::kTanh: {
      a.x *= 2.0L;
      a.y *= 2.0L;
      SinCos(a.y, s, c);
      SinhCosh(a.x, sh, ch);
      const long double d = ch + c;
      if (TooSmall(d)) {
        flags.overflow = true;
        break;
      }
      a = {sh / d, s / d};
      break;
    }
    case Function::kCotan: {
      a.x *= 2.0L;
      a.y *= 2.0L;
      SinCos(a.x, s, c);
      SinhCosh(a.y, sh, ch);
      const long double d = ch - c;
      if (TooSmall(d)) {
        flags.overflow = true;
        break;
      }
      a = {s / d, -sh / d};
      break;
    }
    case Function::kCotanh: {
      a.x *= 2.0L;
      a.y *= 2.0L;
      SinCos(a.y, s, c);
      SinhCosh(a.x, sh, ch);
      const long double d = ch - c;
      if (TooSmall(d)) {
        flags.overflow = true;
        break;
      }
      a = {sh / d, -s / d};
      break;
    }
    case Function::kSqr: {
      lastSqr.x = a.x * a.x;
      lastSqr.y = a.y * a.y;
      a.y = a.x * a.y * 2.0L;
      a.x = lastSqr.x - lastSqr.y;
      lastSqr.x += lastSqr.y;
      lastSqr.y = 0.0L;
      break;
    }
    case Function::kRecip: {
      const long double mod = a.x * a.x + a.y * a.y;
      if (TooSmall(mod)) {
        flags.overflow = true;
        break;
      }
      a = {a.x / mod, -a.y / mod};
      break;
    }
    case Function::kLog: a = Log(a); break;
    case Function::kExp: a = Exp(a); break;
    case Function::kAbs: a = {fabsl(a.x), fabsl(a.y)}; break;
    case Function::kConj: a.y = -a.y; break;
    case Function::kReal: a.y = 0.0L; break;
    case Function::kImag: a = {a.y, 0.0L}; break;
    case Function::kFlip: a = {a.y, a.x}; break;
    case Function::kZero: a = {0.0L, 0.0L}; break;
    case Function::kOne: a = {1.0L, 0.0L}; break;
    case Function::kAsin: ArcSin(a); break;
    case Function::kAcos: ArcCos(a); break;
    case Function::kAsinh: ArcSinh(a); break;
    case Function::kAcosh: ArcCosh(a); break;
    case Function::kAtan: ArcTan(a, flags); break;
    case Function::kAtanh: ArcTanh(a, flags); break;
    case Function::kSqrt: a = Sqrt(a.x, a.y); break;
    case Function::kCabs: a = {sqrtl(a.x * a.x + a.y * a.y), 0.0L}; break;
    case Function::kFloor: a = {floorl(a.x), floorl(a.y)}; break;
    case Function::kCeil: a = {ceill(a.x), ceill(a.y)}; break;
    case Function::kTrunc:
      a = {static_cast<long double>(TruncateToInt64(a.x)),
           static_cast<long double>(TruncateToInt64(a.y))};
      break;
    case Function::kRound: a = {floorl(a.x + 0.5L), floorl(a.y + 0.5L)}; break;
    case Function::kIdent:
    case Function::kSrand:
    case Function::kFn1:
    case Function::kFn2:
    case Function::kFn3:
    case Function::kFn4: break;
  }
}

std::int64_t TruncateToInt64(long double v) {
  // 2^63: the first value the conversion cannot hold.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!(v > -kLimit - 1.0L && v < kLimit)) return INT64_MIN;
  return static_cast<std::int64_t>(v);
}

void GlibcRandom::Seed(std::uint32_t seed) {
  if (seed == 0) seed = 1;
  std::int32_t word = static_cast<std::int32_t>(seed);
  state_[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < 31; ++i) {
    const std::int32_t hi = word / 127773;
    const std::int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    state_[i] = static_cast<std::uint32_t>(word);
  }
  front_ = 3;
  rear_ = 0;
  for (int i = 0; i < 310; ++i) Next();
}

std::uint32_t GlibcRandom::Next() {
  state_[front_] += state_[rear_];
  const std::uint32_t result = state_[front_] >> 1;
  front_ = (front_ + 1) % 31;
  rear_ = (rear_ + 1) % 31;
  return result;
}

}  // namespace zr::formula
