#include "output/par_line_writer.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "textio/number_format.h"

namespace zr {
namespace {

// 75 characters fit on a line; the 76th position is where it is broken.
constexpr unsigned kBreakColumn = 76;

// Length of the piece of n characters up to and including its first line
// end (all n when there is none). Short pieces are the common case.
std::size_t UpToLineEnd(const char* p, std::size_t n) {
  if (n > 16) {
    const void* lineEnd = std::memchr(p, kLineEnd, n);
    return lineEnd == nullptr ? n
                              : static_cast<std::size_t>(
                                    static_cast<const char*>(lineEnd) - p) +
                                    1;
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (p[j] == kLineEnd) return j + 1;
  }
  return n;
}

// FRACTINT tries a list item as a whole number (a C long) before it tries
// it as a real, so an item of digits alone beyond a 32-bit long would come
// back as that long's limit; such a value is written with an exponent.
constexpr double kLargestPlainInteger = 2147483647.0;

// The shortest text that reads back to exactly x (finite), in plain or
// exponent notation, whichever is shorter, except for whole numbers past
// kLargestPlainInteger, which always take the exponent.
std::size_t ShortestRoundTrip(double x, char* out, std::size_t capacity) {
  std::to_chars_result result = std::to_chars(out, out + capacity, x);
  const std::string_view text(out, static_cast<std::size_t>(result.ptr - out));
  if (std::fabs(x) > kLargestPlainInteger &&
      text.find_first_of(".e") == std::string_view::npos) {
    result =
        std::to_chars(out, out + capacity, x, std::chars_format::scientific);
  }
  return static_cast<std::size_t>(result.ptr - out);
}

}  // namespace

void ParLineWriter::WriteParText(std::string_view text) { PutText(text); }

void ParLineWriter::WriteRecurringText(std::string_view text,
                                       BrokenText& cache) {
  if (!cache.ready || cache.startColumn != column_ ||
      cache.startLast != last_) {
    cache.startColumn = column_;
    cache.startLast = last_;
    const std::size_t from = buffer_.size();
    PutText(text);
    cache.bytes.assign(buffer_, from, std::string::npos);
    cache.endColumn = column_;
    cache.endLast = last_;
    cache.ready = true;
  } else {
    buffer_.append(cache.bytes);
    column_ = cache.endColumn;
    last_ = cache.endLast;
  }
}

void ParLineWriter::WriteLineEnd() { Put(std::string_view(&kLineEnd, 1)); }

void ParLineWriter::WriteParNumber(double x) { WriteReal(x, 12, 18); }

void ParLineWriter::WriteParNumberRepeating(double x) {
  if (!haveRepeating_ || x != repeatingValue_) {
    haveRepeating_ = false;
    if (!std::isfinite(x)) {
      ok_ = false;
      return;
    }
    char text[32];
    const std::size_t length = RealText(x, 12, 18, text, sizeof text);
    repeatingText_ = std::string_view(text, length);
    repeatingValue_ = x;
    haveRepeating_ = true;
  }
  PutText(repeatingText_.View());
}

void ParLineWriter::WriteParZoom(double x) { WriteReal(x, 2, 12); }

void ParLineWriter::WriteParCount(std::uint32_t n) {
  if (n > 65535u) {
    char digits[16];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, n);
    PutText(std::string_view(digits,
                             static_cast<std::size_t>(result.ptr - digits)));
    return;
  }
  Text<21> text;
  FormatUnsigned(static_cast<std::uint16_t>(n), 5, text);
  StripLeadingBlanks(text);
  PutText(text.View());
}

// The fixed form is tried into 21 characters, as the number forms are
// defined; the leading blanks of the right-aligned result are dropped.
std::size_t ParLineWriter::RealText(double x, int decimals, unsigned width,
                                    char* out, std::size_t capacity) {
  // The fixed form refuses subnormal values; it writes every value that
  // small as zero, and so writes these too.
  if (std::fpclassify(x) == FP_SUBNORMAL) x = std::copysign(DBL_MIN, x);
  char text[21];
  if (!FormatReal(x, decimals, width, text, sizeof text)) {
    return ShortestRoundTrip(x, out, capacity);
  }
  std::size_t length = 0;
  while (length < sizeof text && text[length] != '\0') ++length;
  std::size_t start = 0;
  while (start < length && text[start] == ' ') ++start;
  std::memcpy(out, text + start, length - start);
  return length - start;
}

void ParLineWriter::WriteReal(double x, int decimals, unsigned width) {
  if (!std::isfinite(x)) {
    ok_ = false;
    return;
  }
  char text[32];
  const std::size_t length = RealText(x, decimals, width, text, sizeof text);
  PutText(std::string_view(text, length));
}

void ParLineWriter::PutText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (column_ == kBreakColumn) {
      if (c == kLineEnd) {
        Put(text.substr(i, 1));
        ++i;
        continue;
      }
      BreakLine(c);
    }
    // Everything up to the break column or the next line end goes at once.
    std::size_t n =
        std::min<std::size_t>(kBreakColumn - column_, text.size() - i);
    n = UpToLineEnd(text.data() + i, n);
    Put(text.substr(i, n));
    i += n;
  }
}

void ParLineWriter::BreakLine(char c) {
  const bool blank = c == ' ';
  if (!blank && last_ != ' ') buffer_.push_back('\\');
  buffer_.push_back(kLineEnd);
  buffer_.append(blank ? " " : "  ");
  column_ = blank ? 2 : 3;
}

// A piece that fits before the break column and holds a line end, if at
// all, only as its last character.
void ParLineWriter::Put(std::string_view piece) {
  buffer_.append(piece);
  last_ = piece.back();
  if (last_ == kLineEnd) {
    column_ = 1;
  } else {
    column_ += static_cast<unsigned>(piece.size());
  }
}

}  // namespace zr
