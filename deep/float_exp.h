// A floating-point number with the range of an integer exponent: a double
// mantissa and a separate binary exponent. Deep views need pixel offsets
// far below the smallest double (1e-308); their arithmetic stays in this
// form while the numbers are out of double range.
#ifndef ZOOMREEL_DEEP_FLOAT_EXP_H
#define ZOOMREEL_DEEP_FLOAT_EXP_H

#include <cmath>
#include <cstdint>
#include <string>

namespace zr::deep {

// The value mantissa * 2^exponent. Kept normalised: the mantissa is 0
// (and the exponent then 0) or its magnitude lies in [0.5, 1). Products
// and sums round like one double operation plus the normalisation, which
// is exact; no operation overflows or underflows for exponents within
// about +-2^62.
class FloatExp {
 public:
  constexpr FloatExp() = default;
  // d exactly (infinities and NaN are not representable: the caller keeps
  // them out).
  explicit FloatExp(double d) { Set(d, 0); }
  // m * 2^e, normalised.
  FloatExp(double m, std::int64_t e) { Set(m, e); }

  double Mantissa() const { return m_; }
  std::int64_t Exponent() const { return e_; }
  bool IsZero() const { return m_ == 0.0; }

  // The nearest double: 0 below the subnormals, infinity above the range.
  double ToDouble() const {
    if (e_ > 2000) return m_ > 0 ? HUGE_VAL : -HUGE_VAL;
    if (e_ < -2000) return 0.0 * m_;
    return std::ldexp(m_, static_cast<int>(e_));
  }
  // The decimal exponent and digits, for messages and tests ("1.5e-1000").
  std::string ToString() const;

  friend FloatExp operator*(FloatExp a, FloatExp b) {
    return FloatExp(a.m_ * b.m_, a.e_ + b.e_);
  }
  friend FloatExp operator*(FloatExp a, double b) { return a * FloatExp(b); }
  friend FloatExp operator+(FloatExp a, FloatExp b) {
    if (a.m_ == 0.0) return b;
    if (b.m_ == 0.0) return a;
    if (a.e_ < b.e_) std::swap(a, b);
    const std::int64_t shift = a.e_ - b.e_;
    // Beyond 64 binary places the smaller number cannot change the sum.
    if (shift > 64) return a;
    return FloatExp(a.m_ + std::ldexp(b.m_, static_cast<int>(-shift)), a.e_);
  }
  friend FloatExp operator-(FloatExp a) { return Raw(-a.m_, a.e_); }
  friend FloatExp operator-(FloatExp a, FloatExp b) { return a + (-b); }
  friend FloatExp operator/(FloatExp a, FloatExp b) {
    return FloatExp(a.m_ / b.m_, a.e_ - b.e_);
  }
  // Twice the value, exactly.
  FloatExp Twice() const { return m_ == 0.0 ? *this : Raw(m_, e_ + 1); }
  FloatExp Abs() const { return Raw(std::fabs(m_), e_); }

  // Order of the values (not of their magnitudes).
  friend bool operator<(FloatExp a, FloatExp b) { return Compare(a, b) < 0; }
  friend bool operator>(FloatExp a, FloatExp b) { return Compare(a, b) > 0; }
  friend bool operator<=(FloatExp a, FloatExp b) { return Compare(a, b) <= 0; }
  friend bool operator>=(FloatExp a, FloatExp b) { return Compare(a, b) >= 0; }
  friend bool operator==(FloatExp a, FloatExp b) {
    return a.m_ == b.m_ && a.e_ == b.e_;
  }

 private:
  static FloatExp Raw(double m, std::int64_t e) {
    FloatExp r;
    r.m_ = m;
    r.e_ = e;
    return r;
  }
  void Set(double m, std::int64_t e) {
    if (m == 0.0) {
      m_ = 0.0;
      e_ = 0;
      return;
    }
    int shift = 0;
    m_ = std::frexp(m, &shift);
    e_ = e + shift;
  }
  // -1, 0, 1 as a is below, equal to or above b.
  static int Compare(FloatExp a, FloatExp b) {
    const int sa = (a.m_ > 0) - (a.m_ < 0);
    const int sb = (b.m_ > 0) - (b.m_ < 0);
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    // Same sign, both normalised: the exponent decides, then the mantissa.
    int magnitude;
    if (a.e_ != b.e_) {
      magnitude = a.e_ < b.e_ ? -1 : 1;
    } else {
      const double ma = std::fabs(a.m_);
      const double mb = std::fabs(b.m_);
      magnitude = ma < mb ? -1 : (ma > mb ? 1 : 0);
    }
    return sa > 0 ? magnitude : -magnitude;
  }

  double m_ = 0.0;
  std::int64_t e_ = 0;
};

// Sqrt of a non-negative value.
FloatExp Sqrt(FloatExp v);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_FLOAT_EXP_H
