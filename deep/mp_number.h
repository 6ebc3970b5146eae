// A real number in MPFR at a chosen precision, owned (freed on
// destruction), with the conversions the deep renderer needs.
#ifndef ZOOMREEL_DEEP_MP_NUMBER_H
#define ZOOMREEL_DEEP_MP_NUMBER_H

#include <mpfr.h>

#include <string>

#include "deep/float_exp.h"

namespace zr::deep {

class MpReal {
 public:
  // 0 at bits of precision.
  explicit MpReal(long bits);
  MpReal(const MpReal& other);
  MpReal& operator=(const MpReal& other);
  ~MpReal();

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  long Bits() const { return static_cast<long>(mpfr_get_prec(value_)); }

  // Reads a whole decimal number ("-0.7436", "1e1000", "+.5E-3"),
  // rounded to this precision. FALSE when text is empty or holds anything
  // else; the value is then unspecified.
  bool Parse(const std::string& text);
  double ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }
  // The nearest extended-range number (53 bits of mantissa).
  FloatExp ToFloatExp() const;
  // Decimal text with the given number of significant digits, "d.ddde±N"
  // (or "0"), which Parse reads back.
  std::string ToText(int digits) const;

 private:
  mpfr_t value_;
};

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_MP_NUMBER_H
