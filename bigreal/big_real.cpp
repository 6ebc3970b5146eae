// BigReal over MPFR; see big_real.h.
#include "bigreal/big_real.h"

#include <mpfr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zr {

struct BigReal::Impl {
  mpfr_t value;
  explicit Impl(long bits) {
    // mpfr_init2 leaves the value NaN, so it is set to +0 to give every new Impl a defined number.
    mpfr_init2(value, static_cast<mpfr_prec_t>(bits));
    mpfr_set_zero(value, 1);
  }
  // A copied mpfr_t would share its digit memory, and both destructors would then clear it.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { mpfr_clear(value); }
};

namespace {

long BitsOf(const mpfr_t v) { return static_cast<long>(mpfr_get_prec(v)); }

}  // namespace

long PrecisionBitsFor(double log10Magnification) {
  // A depth below 0 counts as 0. Depth 40 gives 60 digits, 199.3 bits, rounded up to 200, plus 8
  // spare: 208 bits.
  const double digits = std::max(0.0, log10Magnification) + 20.0;
  return std::max(
      64L, static_cast<long>(std::ceil(digits * 3.3219280948873622)) + 8);
}

BigReal::BigReal() : impl_(std::make_unique<Impl>(64)) {}

// At least 53 bits are taken even when fewer are asked for, so x is stored without rounding.
BigReal::BigReal(double x, long bits)
    : impl_(std::make_unique<Impl>(std::max(bits, 53L))) {
  mpfr_set_d(impl_->value, x, MPFR_RNDN);
}

BigReal::BigReal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BigReal::BigReal(const BigReal& other)
    : impl_(std::make_unique<Impl>(other.Bits())) {
  mpfr_set(impl_->value, other.impl_->value, MPFR_RNDN);
}

BigReal::BigReal(BigReal&& other) noexcept = default;

BigReal& BigReal::operator=(const BigReal& other) {
  if (this != &other) {
    // A moved-from target has no Impl, so it gets one before it can take a value.
    if (!impl_) impl_ = std::make_unique<Impl>(other.Bits());
    // Matching the precision makes the copy exact. mpfr_set_prec also discards the old value,
    // which is why self-assignment must be skipped.
    mpfr_set_prec(impl_->value, mpfr_get_prec(other.impl_->value));
    mpfr_set(impl_->value, other.impl_->value, MPFR_RNDN);
  }
  return *this;
}

BigReal& BigReal::operator=(BigReal&& other) noexcept = default;

BigReal::~BigReal() = default;

bool BigReal::Parse(std::string_view text, long bits, BigReal& out) {
  // MPFR would also take "inf", "nan", hexadecimal and leading blanks; a
  // coordinate is a plain decimal number.
  bool digit = false;
  for (const char c : text) {
    // The cast matters because isdigit is undefined for a negative char.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  // Stops texts made only of permitted signs and letters, such as "-" or "e".
  if (!digit) return false;
  // The view need not end in a zero byte, which mpfr_strtofr relies on.
  const std::string owned(text);
  auto impl = std::make_unique<Impl>(std::max(bits, 53L));
  char* end = nullptr;
  mpfr_strtofr(impl->value, owned.c_str(), &end, 10, MPFR_RNDN);
  // The character check ignores order, so this catches "1e" or "1-2", where reading stops before
  // the end. A number too large for MPFR's exponent becomes infinite and is refused too.
  if (end != owned.c_str() + owned.size() || mpfr_number_p(impl->value) == 0)
    return false;
  // out is replaced only after every check, and takes the new precision along with the value.
  out.impl_ = std::move(impl);
  return true;
}

long BigReal::Bits() const { return BitsOf(impl_->value); }

double BigReal::ToDouble() const { return mpfr_get_d(impl_->value, MPFR_RNDN); }

long double BigReal::ToLongDouble() const {
  return mpfr_get_ld(impl_->value, MPFR_RNDN);
}

double BigReal::Log10Abs() const {
  if (mpfr_zero_p(impl_->value) != 0) return -HUGE_VAL;
  long e = 0;
  // Splits the value into m * 2^e with |m| from 0.5 up to 1, so no exponent overflows a double.
  // For 8, m is 0.5 and e is 4: -0.301 + 4 * 0.301 = 0.903.
  const double m = mpfr_get_d_2exp(&e, impl_->value, MPFR_RNDN);
  return std::log10(std::fabs(m)) +
         static_cast<double>(e) * 0.30102999566398119521;
}

int BigReal::Sign() const { return mpfr_sgn(impl_->value); }

bool BigReal::IsFinite() const { return mpfr_number_p(impl_->value) != 0; }

std::string BigReal::FixedText(int decimals) const {
  decimals = std::max(decimals, 0);
  // mpfr_snprintf rounds the decimal expansion itself, to nearest.
  const int length =
      mpfr_snprintf(nullptr, 0, "%.*RNf", decimals, impl_->value);
  // The first call only measured. The extra character takes the terminating zero and is cut off
  // again below.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  mpfr_snprintf(text.data(), text.size(), "%.*RNf", decimals, impl_->value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string BigReal::ScientificText(int digits) const {
  if (mpfr_zero_p(impl_->value) != 0) return "0";
  digits = std::max(digits, 1);
  // One digit stands before the point, so 4 significant digits ask for 3 decimals.
  const int length =
      mpfr_snprintf(nullptr, 0, "%.*RNe", digits - 1, impl_->value);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  mpfr_snprintf(text.data(), text.size(), "%.*RNe", digits - 1, impl_->value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

BigReal operator+(const BigReal& a, const BigReal& b) {
  // The 0.0 is a placeholder that fixes the result's precision; the MPFR call overwrites it. The
  // other operators work likewise.
  BigReal out(0.0, std::max(a.Bits(), b.Bits()));
  mpfr_add(out.impl_->value, a.impl_->value, b.impl_->value, MPFR_RNDN);
  return out;
}

BigReal operator-(const BigReal& a, const BigReal& b) {
  BigReal out(0.0, std::max(a.Bits(), b.Bits()));
  mpfr_sub(out.impl_->value, a.impl_->value, b.impl_->value, MPFR_RNDN);
  return out;
}

BigReal operator*(const BigReal& a, const BigReal& b) {
  BigReal out(0.0, std::max(a.Bits(), b.Bits()));
  mpfr_mul(out.impl_->value, a.impl_->value, b.impl_->value, MPFR_RNDN);
  return out;
}

BigReal operator/(const BigReal& a, const BigReal& b) {
  BigReal out(0.0, std::max(a.Bits(), b.Bits()));
  mpfr_div(out.impl_->value, a.impl_->value, b.impl_->value, MPFR_RNDN);
  return out;
}

BigReal BigReal::Times(long double factor) const {
  // A long double with a 64-bit significand fits f unrounded, which leaves the product as the one
  // rounding.
  Impl f(64);
  mpfr_set_ld(f.value, factor, MPFR_RNDN);
  BigReal out(0.0, Bits());
  mpfr_mul(out.impl_->value, impl_->value, f.value, MPFR_RNDN);
  return out;
}

long double Ratio(const BigReal& a, const BigReal& b) {
  // Dividing before converting keeps extreme operands usable: 3e-6000 and 1.5e-6000 would each
  // become 0 as long doubles, yet their quotient is 2.
  BigReal::Impl q(64);
  mpfr_div(q.value, a.impl_->value, b.impl_->value, MPFR_RNDN);
  return mpfr_get_ld(q.value, MPFR_RNDN);
}

bool operator==(const BigReal& a, const BigReal& b) {
  // Compares values, not precisions: 1 at 64 bits equals 1 at 4000 bits. A NaN equals nothing,
  // itself included.
  return mpfr_equal_p(a.impl_->value, b.impl_->value) != 0;
}

bool operator<(const BigReal& a, const BigReal& b) {
  return mpfr_less_p(a.impl_->value, b.impl_->value) != 0;
}

}  // namespace zr
