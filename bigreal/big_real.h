// A real number at a chosen binary precision, for view positions deeper
// than a double holds. A value type: copied, compared and combined like a
// double; MPFR does the arithmetic, and no header of it shows here.
#ifndef ZOOMREEL_BIGREAL_BIG_REAL_H
#define ZOOMREEL_BIGREAL_BIG_REAL_H

#include <memory>
#include <string>
#include <string_view>

namespace zr {

// The binary precision a view of this depth needs for its position: about
// log10(magnification) + 20 decimal digits, never under 64 bits.
long PrecisionBitsFor(double log10Magnification);

class BigReal {
 public:
  // 0 at 64 bits.
  BigReal();
  // x exactly (a double needs no more than 53 bits) at `bits` of precision.
  BigReal(double x, long bits);
  // A moved-from value may only be assigned to or destroyed.
  BigReal(const BigReal& other);
  BigReal(BigReal&& other) noexcept;
  BigReal& operator=(const BigReal& other);
  BigReal& operator=(BigReal&& other) noexcept;
  ~BigReal();

  // Reads a plain decimal number ("-0.7436", "1e1000", "+.5E-3"), rounded
  // to `bits`. FALSE for an empty text, anything else in it, or a value
  // that is not finite; out is then unchanged.
  static bool Parse(std::string_view text, long bits, BigReal& out);

  // The precision in bits.
  long Bits() const;
  // The nearest double (0 or an infinity where the range ends).
  double ToDouble() const;
  // The nearest long double (its range reaches about 1e4932).
  long double ToLongDouble() const;
  // log10 of the absolute value, for any exponent; minus infinity for 0.
  double Log10Abs() const;
  // -1, 0 or 1.
  int Sign() const;
  // FALSE for an infinity or NaN (a division by 0 makes one).
  bool IsFinite() const;

  // "-0.7436438870" with exactly `decimals` digits after the point,
  // rounded to nearest; no exponent, so that any reader of plain decimals
  // takes it.
  std::string FixedText(int decimals) const;
  // `digits` significant digits in the form "1.234e+1000" (a two-digit
  // exponent at least, as printf writes it); "0" for 0.
  std::string ScientificText(int digits) const;

  // Arithmetic rounded to nearest at the larger precision of the two.
  friend BigReal operator+(const BigReal& a, const BigReal& b);
  friend BigReal operator-(const BigReal& a, const BigReal& b);
  friend BigReal operator*(const BigReal& a, const BigReal& b);
  friend BigReal operator/(const BigReal& a, const BigReal& b);
  // Times a long double, taken exactly; the precision stays this one's.
  BigReal Times(long double factor) const;
  // a / b as a long double (rounded once), for ratios that a long double
  // holds whatever the exponents of a and b.
  friend long double Ratio(const BigReal& a, const BigReal& b);

  friend bool operator==(const BigReal& a, const BigReal& b);
  friend bool operator<(const BigReal& a, const BigReal& b);

 private:
  struct Impl;
  explicit BigReal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The arithmetic and comparisons above, also by their qualified names.
BigReal operator+(const BigReal& a, const BigReal& b);
BigReal operator-(const BigReal& a, const BigReal& b);
BigReal operator*(const BigReal& a, const BigReal& b);
BigReal operator/(const BigReal& a, const BigReal& b);
long double Ratio(const BigReal& a, const BigReal& b);
bool operator==(const BigReal& a, const BigReal& b);
bool operator<(const BigReal& a, const BigReal& b);

}  // namespace zr

#endif  // ZOOMREEL_BIGREAL_BIG_REAL_H
