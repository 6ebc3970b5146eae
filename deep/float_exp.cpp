// Extended-range numbers; see float_exp.h.
#include "deep/float_exp.h"

#include <cstdio>

namespace zr::deep {

std::string FloatExp::ToString() const {
  if (m_ == 0.0) return "0";
  // log10 of the value, split into a whole decimal exponent and digits.
  const double log10v =
      std::log10(std::fabs(m_)) + static_cast<double>(e_) * std::log10(2.0);
  const double whole = std::floor(log10v);
  const double digits = std::pow(10.0, log10v - whole);
  char text[64];
  std::snprintf(text, sizeof text, "%s%.6ge%+lld", m_ < 0 ? "-" : "", digits,
                static_cast<long long>(whole));
  return text;
}

FloatExp Sqrt(FloatExp v) {
  if (v.IsZero()) return v;
  // An even exponent halves exactly.
  std::int64_t e = v.Exponent();
  double m = v.Mantissa();
  if (e % 2 != 0) {
    m *= 2.0;
    e -= 1;
  }
  return FloatExp(std::sqrt(m), e / 2);
}

}  // namespace zr::deep
