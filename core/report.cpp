#include "core/report.h"

#include "textio/number_format.h"
#include "textio/text.h"

namespace zr {

void Report::Number(std::uint16_t n) {
  Text<6> digits;
  FormatUnsigned(n, 5, digits);
  Message(digits.View());
}

void Report::LineEnd() { Message(kLineEndText); }

}  // namespace zr
