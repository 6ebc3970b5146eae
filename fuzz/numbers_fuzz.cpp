// The number forms over arbitrary text, each against a plain reference.
//
// ParseInteger and ParseUnsigned must agree exactly with a direct reading of
// their grammar (blanks, sign, blanks, digits to the end of the text, then
// the range). ParseReal must accept exactly the texts of its grammar and
// range, and give the value strtod gives for the same digits within a few
// units of the last place; what it accepts is always finite. Every accepted
// value then goes through the 12-decimal, 2-decimal and setting forms: the
// text either fits its capacity in fixed notation and reads back as the
// value, or the form refuses it with an empty text because it is too large.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "textio/number_format.h"
#include "textio/text.h"

namespace {

using zr::fuzz::Check;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar of the whole-number forms, read straight from its
// description.
std::optional<long> ReferenceWhole(std::string_view text, long positiveLimit,
                                   long negativeLimit) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Leading zeros do not count towards the range.
  while (i + 1 < text.size() && text[i] == '0') ++i;
  if (text.size() - i > 6) {
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return std::nullopt;
    }
    return std::nullopt;  // more digits than any 16-bit value has
  }
  long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (magnitude > (negative ? negativeLimit : positiveLimit)) {
    return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

void CheckWholeNumbers(std::string_view text) {
  std::int16_t integer = 0;
  const bool integerOk = zr::ParseInteger(text, integer);
  const std::optional<long> integerRef = ReferenceWhole(text, 32767, 32768);
  Check(integerOk == integerRef.has_value(),
        "ParseInteger accepts exactly its grammar");
  if (integerOk) Check(integer == *integerRef, "ParseInteger's value");

  std::uint16_t value = 0;
  const bool unsignedOk = zr::ParseUnsigned(text, value);
  const std::optional<long> unsignedRef = ReferenceWhole(text, 65535, 0);
  Check(unsignedOk == unsignedRef.has_value(),
        "ParseUnsigned accepts exactly its grammar");
  if (!unsignedOk) return;
  Check(value == *unsignedRef, "ParseUnsigned's value");

  // The counter form reads back as the number.
  zr::Text<21> counter;
  zr::FormatUnsigned(value, 5, counter);
  Check(counter.Length() >= 5, "the counter form fills its width");
  zr::StripLeadingBlanks(counter);
  std::uint16_t back = 0;
  Check(zr::ParseUnsigned(counter.View(), back) && back == value,
        "the counter form reads back");
}

// What the grammar of ParseReal makes of a text: rejected, or the digits of
// the mantissa and the power of ten that scales them.
struct RealReading {
  bool accepted = false;
  bool negative = false;
  std::string digits;   // integer and fraction digits, point dropped
  long long scale = 0;  // exponent minus fraction digits
};

RealReading ReferenceReal(std::string_view text) {
  enum State { kStart, kSign, kInt, kPoint, kFrac, kE, kExpSign, kExp };
  RealReading r;
  State state = kStart;
  bool expNegative = false;
  long long exponent = 0;
  int exponentDigits = 0;
  long long fractionDigits = 0;
  long long significant = 0;
  for (std::size_t i = 0;; ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (static_cast<unsigned char>(c) <= 0x20) {
      if (state == kStart && c == ' ') continue;
      break;
    }
    if (c == '+' || c == '-') {
      if (state == kStart) {
        r.negative = c == '-';
        state = kSign;
      } else if (state == kE) {
        expNegative = c == '-';
        state = kExpSign;
      } else {
        return {};
      }
    } else if (c == '.') {
      if (state != kStart && state != kSign && state != kInt) return {};
      state = kPoint;
    } else if (c == 'E' || c == 'e') {
      if (state == kE || state == kExpSign || state == kExp) return {};
      state = kE;
    } else if (IsDigit(c)) {
      if (state == kE || state == kExpSign || state == kExp) {
        state = kExp;
        exponent = exponent * 10 + (c - '0');
        if (++exponentDigits >= 2) {
          const long long magnitude = (expNegative ? -exponent : exponent) -
                                      fractionDigits +
                                      (significant == 0 ? 1 : significant);
          if (magnitude > 308 || magnitude < -306) return {};
        }
      } else {
        if (state == kPoint || state == kFrac) {
          state = kFrac;
          ++fractionDigits;
        } else {
          state = kInt;
        }
        if (c != '0' || significant > 0) ++significant;
        r.digits.push_back(c);
      }
    } else {
      return {};
    }
  }
  if (state != kInt && state != kPoint && state != kFrac && state != kExp) {
    return {};
  }
  if (r.digits.empty()) r.digits.assign(1, exponentDigits > 0 ? '1' : '0');
  r.scale = (expNegative ? -exponent : exponent) - fractionDigits;
  r.accepted = true;
  return r;
}

// The form's text, blanks stripped, as the writer would put it into a file:
// an optional minus, integer digits without leading zeros, the point and
// exactly `decimals` decimals.
bool IsFixedNotation(std::string_view text, int decimals) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t firstDigit = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t integerDigits = i - firstDigit;
  if (integerDigits == 0) return false;
  if (integerDigits > 1 && text[firstDigit] == '0') return false;
  if (i == text.size() || text[i] != '.') return false;
  ++i;
  const std::size_t fraction = text.size() - i;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return fraction == static_cast<std::size_t>(decimals);
}

// `limit` is the first power of ten the form cannot hold; a value refuses
// once it rounds (half a unit plus 1E-14) to the limit or beyond.
template <std::size_t N>
void CheckForm(double x, int decimals, unsigned width, double limit) {
  zr::Text<N> text;
  // Fill with garbage first: a refusal must leave the text empty.
  std::memset(text.data, 'x', N);
  const bool ok = zr::FormatReal(x, decimals, width, text);
  const double magnitude = std::fabs(x);
  const bool subnormal = std::fpclassify(x) == FP_SUBNORMAL;
  const double unit = std::pow(10.0, -decimals);
  const double border = limit - 0.5 * unit - 1e-14;
  const double slack = limit * 1e-15;
  if (!ok) {
    Check(text.Empty() && text.Length() == 0,
          "a refused number leaves an empty text");
    Check(subnormal || magnitude >= border - slack,
          "the form refuses only what it cannot hold");
    return;
  }
  Check(!subnormal, "subnormal values are refused");
  Check(magnitude < border + slack, "the form holds no value too large");
  const std::size_t length = text.Length();
  Check(length <= N, "the text stays in its capacity");
  const std::size_t w = width > N ? N : width;
  std::size_t blanks = 0;
  while (blanks < length && text.data[blanks] == ' ') ++blanks;
  Check(length >= w, "the text fills its width");
  if (length > w) Check(blanks == 0, "blanks only pad up to the width");
  zr::StripLeadingBlanks(text);
  Check(IsFixedNotation(text.View(), decimals), "the form is fixed notation");

  double back = 0.0;
  Check(zr::ParseReal(text.View(), back), "the form reads back");
  // Rounded once to half a unit of the last decimal (plus 1E-14), then the
  // long double arithmetic for large values and the reading back.
  const double tolerance = 0.5 * unit + 2e-14 + magnitude * 1e-15;
  Check(std::fabs(back - x) <= tolerance, "the form reads back as the value");
}

void CheckReal(std::string_view text) {
  double value = 0.0;
  const bool ok = zr::ParseReal(text, value);
  const RealReading ref = ReferenceReal(text);
  if (!ref.accepted) {
    Check(!ok, "ParseReal rejects what its grammar rejects");
    return;
  }
  // The reference value: the same digits, correctly rounded by strtod. Keep
  // the digit string short enough for strtod; trailing digits beyond 800
  // cannot matter at a tolerance of a few units of the last place.
  std::string digits = ref.digits;
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  digits.erase(0, firstSignificant == std::string::npos ? digits.size() - 1
                                                        : firstSignificant);
  long long scale = ref.scale;
  if (digits.size() > 800) {
    scale += static_cast<long long>(digits.size() - 800);
    digits.resize(800);
  }
  const std::string canonical =
      (ref.negative ? "-" : "") + digits + "e" + std::to_string(scale);
  const double expected = std::strtod(canonical.c_str(), nullptr);
  const double expectedMagnitude = std::fabs(expected);
  if (!std::isfinite(expected) || expectedMagnitude > DBL_MAX * (1 - 1e-14)) {
    // Beyond (or at the very edge of) the double range: refused, or at the
    // edge a finite value.
    Check(!ok || std::isfinite(value), "ParseReal never gives an infinity");
    if (!std::isfinite(expected)) Check(!ok, "out of range is refused");
    return;
  }
  Check(ok, "ParseReal accepts what its grammar and range accept");
  Check(std::isfinite(value), "an accepted number is finite");
  const double difference = std::fabs(value - expected);
  Check(difference <= expectedMagnitude * 8 * DBL_EPSILON ||
            difference <= DBL_MIN,
        "ParseReal gives the value of its digits");

  CheckForm<21>(value, 12, 18, 1e7);
  CheckForm<21>(value, 2, 12, 1e17);
  CheckForm<8>(value, 2, 8, 1e4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckWholeNumbers(text);
  CheckReal(text);
  return 0;
}
