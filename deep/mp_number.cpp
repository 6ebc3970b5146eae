// MPFR numbers; see mp_number.h.
#include "deep/mp_number.h"

#include <cctype>
#include <cstdlib>

namespace zr::deep {

MpReal::MpReal(long bits) {
  mpfr_init2(value_, static_cast<mpfr_prec_t>(bits));
  mpfr_set_zero(value_, 1);
}

MpReal::MpReal(const MpReal& other) {
  mpfr_init2(value_, mpfr_get_prec(other.value_));
  mpfr_set(value_, other.value_, MPFR_RNDN);
}

MpReal& MpReal::operator=(const MpReal& other) {
  if (this != &other) {
    mpfr_set_prec(value_, mpfr_get_prec(other.value_));
    mpfr_set(value_, other.value_, MPFR_RNDN);
  }
  return *this;
}

MpReal::~MpReal() { mpfr_clear(value_); }

bool MpReal::Parse(const std::string& text) {
  // MPFR would also take "inf", "nan", hexadecimal and leading blanks;
  // a coordinate is a plain decimal number.
  bool digit = false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  if (!digit) return false;
  char* end = nullptr;
  if (mpfr_strtofr(value_, text.c_str(), &end, 10, MPFR_RNDN) == 0 &&
      end == text.c_str()) {
    return false;
  }
  return end == text.c_str() + text.size() && mpfr_number_p(value_) != 0;
}

FloatExp MpReal::ToFloatExp() const {
  if (mpfr_zero_p(value_) != 0) return FloatExp();
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, value_, MPFR_RNDN);
  return FloatExp(m, e);
}

std::string MpReal::ToText(int digits) const {
  if (mpfr_zero_p(value_) != 0) return "0";
  mpfr_exp_t e = 0;
  char* raw = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(digits),
                           value_, MPFR_RNDN);
  std::string s = raw;
  mpfr_free_str(raw);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  // mpfr gives 0.ddd * 10^e; written as d.dd * 10^(e-1).
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  std::string out = sign;
  out += s.substr(0, 1);
  if (s.size() > 1) {
    out += '.';
    out += s.substr(1);
  }
  out += 'e';
  out += std::to_string(static_cast<long long>(e) - 1);
  return out;
}

}  // namespace zr::deep
