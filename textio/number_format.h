// Conversions between numbers and text, in the forms every file and screen
// of the program uses.
//
//   12-decimal form  FormatReal(x, 12, 18) into 21 chars, leading blanks off
//   2-decimal form   FormatReal(x, 2, 12) into 21 chars, leading blanks off
//   setting form     FormatReal(x, 2, 8) into 8 chars, leading blanks off
//   counter form     FormatUnsigned(n, 5) into 21 chars, leading blanks off
//   screen number    FormatUnsigned(n, 5), blanks kept
#ifndef ZOOMREEL_TEXTIO_NUMBER_FORMAT_H
#define ZOOMREEL_TEXTIO_NUMBER_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/text.h"

namespace zr {

// Fixed notation with exactly `decimals` decimals, rounded once (half a unit
// plus 1E-14, then truncated), right-aligned in `width` (cut to the capacity).
// FALSE, with an empty text, when x is not finite, is subnormal, or the
// digits plus a sign position do not fit the capacity.
bool FormatReal(double x, int decimals, unsigned width, char* out,
                std::size_t capacity);
template <std::size_t N>
bool FormatReal(double x, int decimals, unsigned width, Text<N>& out) {
  return FormatReal(x, decimals, width, out.data, N);
}

// Decimal number with optional sign, point and exponent; leading blanks are
// skipped and a blank, control character or the end stops the number.
// FALSE on any text outside that grammar or out of range.
bool ParseReal(std::string_view text, double& value);

// TRUE when text is a number of ParseReal's grammar within a long double's
// range, which a double's does not bound (a magnification FRACTINT keeps in
// a long double may pass it).
bool IsRealText(std::string_view text);

// Decimal digits of n, right-aligned with blanks in `width` (never cut below
// the digits; the capacity bounds everything).
void FormatUnsigned(std::uint16_t n, unsigned width, char* out,
                    std::size_t capacity);
template <std::size_t N>
void FormatUnsigned(std::uint16_t n, unsigned width, Text<N>& out) {
  FormatUnsigned(n, width, out.data, N);
}

// Optional blanks, optional sign, optional blanks, then digits up to the end
// of the text. -32768..32767 and 0..65535 ("-0" is a valid unsigned).
bool ParseInteger(std::string_view text, std::int16_t& value);
bool ParseUnsigned(std::string_view text, std::uint16_t& value);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_NUMBER_FORMAT_H
