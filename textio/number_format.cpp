// Number forms.
//
// FormatReal rounds once and then only truncates: |x| + 0.5 * 10^-decimals
// + 1E-14, then the digits are peeled off one by one (divide by ten to count
// the integer digits, multiply by ten to produce each digit). The extra 1E-14
// lifts values that sit just below a half-way point, such as the double
// nearest 2.675, over it. All of this runs in long double so that the digits
// of the 2-decimal form, and of the 12-decimal form below 500, are the exact
// decimal expansion of the double as rounded.
//
// ParseReal scans, then scales. Scanning is a state machine over the
// characters; the mantissa digits form a whole number M (of its first 40
// significant digits). Scaling multiplies M by ten, step by step, exponent
// minus fraction digits times, again in long double, and rounds to a double
// at the very end. A number whose value leaves the double range is refused.
#include "textio/number_format.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace zr {

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the number forms need a float with at least 64 mantissa bits");

namespace {

using Extended = long double;

// Character i of the text; the end of the text reads as NUL.
char CharAt(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The largest magnitude a parsed number may reach; |x| above it would not
// survive the rounding to a double.
constexpr Extended kLargestDouble = DBL_MAX;

// Exponent range of the parser: exponent - fraction digits + significant
// digits must stay within these bounds.
constexpr long long kHighestMagnitude = 308;
constexpr long long kLowestMagnitude = -306;

// Mantissa digits beyond these cannot change a 64-bit-mantissa value any
// more; dropping them keeps an absurdly long mantissa (thousands of digits)
// from overflowing the whole number M while its places still count.
constexpr long long kKeptMantissaDigits = 40;

}  // namespace

bool FormatReal(double x, int decimals, unsigned width, char* out,
                std::size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  std::memset(out, 0, capacity);
  if (!std::isfinite(x)) return false;
  if (std::fpclassify(x) == FP_SUBNORMAL) return false;
  // Any count of decimals beyond the capacity cannot fit; refusing it here
  // also keeps the scale below from leaving the long double range.
  if (decimals < 0 || static_cast<std::size_t>(decimals) >= capacity) {
    return false;
  }

  const bool negative = x < 0.0;
  Extended value = std::fabs(static_cast<Extended>(x));

  Extended unit = 1.0L;
  for (int i = 0; i < decimals; ++i) unit *= 10.0L;
  value += 0.5L / unit;
  value += 1E-14L;

  std::size_t k = 0;
  while (value >= 10.0L) {
    value /= 10.0L;
    ++k;
  }

  // One position for the sign, reserved even for positive values.
  const std::size_t need =
      decimals == 0 ? k + 2 : k + static_cast<std::size_t>(decimals) + 3;
  if (need > capacity) return false;
  if (width > capacity) width = static_cast<unsigned>(capacity);

  std::size_t length = 0;
  auto putDigit = [&]() {
    int digit = static_cast<int>(value);
    // A product just short of ten cannot round up to ten with 64 mantissa
    // bits, but a digit must never be anything other than one character.
    if (digit > 9) digit = 9;
    if (digit < 0) digit = 0;
    out[length++] = static_cast<char>('0' + digit);
    value -= digit;
  };

  if (negative) out[length++] = '-';
  putDigit();
  for (std::size_t i = 0; i < k; ++i) {
    value *= 10.0L;
    putDigit();
  }
  if (decimals > 0) {
    out[length++] = '.';
    for (int i = 0; i < decimals; ++i) {
      value *= 10.0L;
      putDigit();
    }
  }

  if (length < width) {
    const std::size_t shift = width - length;
    std::memmove(out + shift, out, length);
    std::memset(out, ' ', shift);
  }
  return true;
}

namespace {

// What scanning a number gives the scaling: the sign, the whole number M of
// the kept mantissa digits and the power of ten it is to be multiplied by.
struct ScannedReal {
  bool negative = false;
  Extended mantissa = 0.0L;
  long long scale = 0;
};

// The scanning half of ParseReal: one state per place in the grammar, each
// character either moves the state on or refuses the text.
class RealScanner {
 public:
  // Magnitudes (powers of ten) the scan accepts: a double's by default.
  explicit RealScanner(long long highest = kHighestMagnitude,
                       long long lowest = kLowestMagnitude)
      : highest_(highest), lowest_(lowest) {}

  // FALSE when the text leaves the grammar or the exponent makes the
  // magnitude leave the parser's range.
  bool Scan(std::string_view text) {
    for (std::size_t i = 0;; ++i) {
      const char c = CharAt(text, i);
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte <= 0x20) {
        if (state_ == State::kStart && c == ' ') continue;
        break;  // the number ends here; what follows is not looked at
      }
      bool accepted = false;
      if (c == '+' || c == '-') {
        accepted = Sign(c == '-');
      } else if (c == '.') {
        accepted = Point();
      } else if (c == 'E' || c == 'e') {
        accepted = ExponentMark();
      } else if (IsDigit(c)) {
        accepted = Digit(c - '0');
      }
      if (!accepted) return false;
    }
    return state_ == State::kIntegerDigits || state_ == State::kAfterPoint ||
           state_ == State::kFractionDigits || state_ == State::kExponentDigits;
  }

  // The scanned number; only meaningful after Scan returned TRUE.
  ScannedReal Result() const {
    ScannedReal out;
    out.negative = negative_;
    // "E5" alone stands for 1E5.
    out.mantissa =
        !mantissaHasDigits_ && exponentDigits_ > 0 ? 1.0L : mantissa_;
    out.scale = SignedExponent() + decimalShift_;
    return out;
  }

 private:
  enum class State {
    kStart,
    kAfterSign,
    kIntegerDigits,
    kAfterPoint,
    kFractionDigits,
    kAfterE,
    kAfterExponentSign,
    kExponentDigits,
  };

  long long SignedExponent() const {
    return exponentNegative_ ? -exponent_ : exponent_;
  }

  bool Sign(bool minus) {
    if (state_ == State::kStart) {
      negative_ = minus;
      state_ = State::kAfterSign;
    } else if (state_ == State::kAfterE) {
      exponentNegative_ = minus;
      state_ = State::kAfterExponentSign;
    } else {
      return false;
    }
    return true;
  }

  bool Point() {
    if (state_ != State::kStart && state_ != State::kAfterSign &&
        state_ != State::kIntegerDigits) {
      return false;
    }
    state_ = State::kAfterPoint;
    return true;
  }

  bool ExponentMark() {
    if (state_ == State::kAfterE || state_ == State::kAfterExponentSign ||
        state_ == State::kExponentDigits) {
      return false;
    }
    state_ = State::kAfterE;
    return true;
  }

  bool Digit(int digit) {
    switch (state_) {
      case State::kStart:
      case State::kAfterSign:
      case State::kIntegerDigits: state_ = State::kIntegerDigits; break;
      case State::kAfterPoint:
      case State::kFractionDigits:
        state_ = State::kFractionDigits;
        ++fractionDigits_;
        break;
      case State::kAfterE:
      case State::kAfterExponentSign:
      case State::kExponentDigits:
        state_ = State::kExponentDigits;
        return ExponentDigit(digit);
    }
    MantissaDigit(digit, state_ == State::kFractionDigits);
    return true;
  }

  // From the second exponent digit on, the magnitude the number would have
  // is checked at once, so that an endless exponent cannot overflow.
  bool ExponentDigit(int digit) {
    exponent_ = exponent_ * 10 + digit;
    ++exponentDigits_;
    if (exponentDigits_ < 2) return true;
    const long long counted = significantDigits_ == 0 ? 1 : significantDigits_;
    const long long magnitude = SignedExponent() - fractionDigits_ + counted;
    return magnitude <= highest_ && magnitude >= lowest_;
  }

  void MantissaDigit(int digit, bool fraction) {
    mantissaHasDigits_ = true;
    if (digit != 0 || significantDigits_ > 0) ++significantDigits_;
    if (significantDigits_ <= kKeptMantissaDigits) {
      mantissa_ = mantissa_ * 10.0L + digit;
      if (fraction) --decimalShift_;
    } else if (!fraction) {
      ++decimalShift_;  // a dropped integer digit still counts as a place
    }
  }

  long long highest_;
  long long lowest_;
  State state_ = State::kStart;
  bool negative_ = false;
  bool exponentNegative_ = false;
  Extended mantissa_ = 0.0L;
  bool mantissaHasDigits_ = false;
  long long significantDigits_ = 0;
  long long fractionDigits_ = 0;
  long long exponent_ = 0;
  int exponentDigits_ = 0;
  // Places the kept mantissa digits must move: minus one per kept fraction
  // digit, plus one per dropped integer digit.
  long long decimalShift_ = 0;
};

// The scaling half of ParseReal: M times ten to the scale, one step at a
// time in long double, rounded to a double at the end. FALSE when the value
// leaves the double range.
bool ScaleReal(const ScannedReal& scanned, double& value) {
  Extended result = scanned.mantissa;
  long long scale = scanned.scale;
  // Once the value is zero or has left the range, further steps change
  // nothing that matters.
  for (; scale > 0 && result != 0.0L && result <= kLargestDouble; --scale) {
    result *= 10.0L;
  }
  for (; scale < 0 && result != 0.0L; ++scale) result /= 10.0L;

  // A long mantissa without an exponent (or with a one-digit one) can still
  // exceed the double range; such a number is refused, not turned into an
  // infinity.
  if (!(result <= kLargestDouble)) return false;
  value = static_cast<double>(scanned.negative ? -result : result);
  return true;
}

}  // namespace

bool ParseReal(std::string_view text, double& value) {
  RealScanner scanner;
  if (!scanner.Scan(text)) return false;
  return ScaleReal(scanner.Result(), value);
}

bool IsRealText(std::string_view text) {
  // A long double's range, ten to the 4932 down to its smallest subnormal.
  RealScanner scanner(4932, -4950);
  return scanner.Scan(text);
}

void FormatUnsigned(std::uint16_t n, unsigned width, char* out,
                    std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  std::memset(out, 0, capacity);
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n = static_cast<std::uint16_t>(n / 10);
  } while (n != 0);

  // Blanks never push digits out of the text: the width is bounded by the
  // capacity first. Only a capacity below the digit count cuts the number.
  std::size_t total = width > capacity ? capacity : width;
  std::size_t blanks = total > count ? total - count : 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < blanks && length < capacity; ++i) {
    out[length++] = ' ';
  }
  for (std::size_t i = 0; i < count && length < capacity; ++i) {
    out[length++] = digits[count - 1 - i];
  }
}

namespace {

// Blanks, optional sign, blanks, then digits up to the end of the text (the
// end of the view or its first NUL). The magnitude may not exceed the limit
// for its sign; the running check also keeps the sum from overflowing.
bool ParseWhole(std::string_view text, long positiveLimit, long negativeLimit,
                long& value) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);

  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  if (i >= text.size()) return false;

  const long limit = negative ? negativeLimit : positiveLimit;
  long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool ParseInteger(std::string_view text, std::int16_t& value) {
  long parsed = 0;
  if (!ParseWhole(text, 32767, 32768, parsed)) return false;
  value = static_cast<std::int16_t>(parsed);
  return true;
}

bool ParseUnsigned(std::string_view text, std::uint16_t& value) {
  long parsed = 0;
  if (!ParseWhole(text, 65535, 0, parsed)) return false;
  value = static_cast<std::uint16_t>(parsed);
  return true;
}

}  // namespace zr
