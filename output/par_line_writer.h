// PAR text with FRACTINT's line breaking, collected in memory.
//
// A line holds at most 75 characters. A character that would stand in
// column 76 first ends the line: with "\" when it and the character before
// it are both not blanks (the break falls inside a word), then the line end
// and blanks so that the continuation line starts with exactly two blanks,
// the character itself counted. A line end never waits for a break.
//
// Numbers go in through their PAR forms, each without its leading blanks:
// the 12-decimal form (width 18), the 2-decimal form for zooms (width 12)
// and the counter form (width 5). A finite value too large for its fixed
// form is written as the shortest text that reads back to the same double.
#ifndef ZOOMREEL_OUTPUT_PAR_LINE_WRITER_H
#define ZOOMREEL_OUTPUT_PAR_LINE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/text.h"

namespace zr {

// A text as the line breaking wrote it, with the line state before and
// after it, so that the same text from the same state is copied instead of
// broken again.
struct BrokenText {
  bool ready = false;
  unsigned startColumn = 0;
  char startLast = '\0';
  std::string bytes;
  unsigned endColumn = 0;
  char endLast = '\0';
};

class ParLineWriter {
 public:
  ParLineWriter() = default;

  // The text up to its end (Text::View stops at the NUL).
  void WriteParText(std::string_view text);
  // The same, for a long text that recurs (a rotated palette): a text
  // starting in the same column after the same character always breaks the
  // same way, so its broken form is kept in cache and copied the next time.
  void WriteRecurringText(std::string_view text, BrokenText& cache);
  void WriteLineEnd();

  // The 12-decimal form; a value with an integer part of more than seven
  // digits in its shortest round-trip text instead. A value that is not
  // finite writes nothing and clears Ok().
  void WriteParNumber(double x);
  // The same for a value that usually repeats from line to line (the
  // bailout): its last text is kept instead of formatted again.
  void WriteParNumberRepeating(double x);
  // The 2-decimal form, same failure.
  void WriteParZoom(double x);
  // The counter form; a count above 65535 (an iteration limit) is written
  // with all its digits in the same way.
  void WriteParCount(std::uint32_t n);

  // FALSE once a number could not be written (it was not finite).
  bool Ok() const { return ok_; }

  // The characters written since the last ClearText, line ends as kLineEnd.
  const std::string& Written() const { return buffer_; }
  // Empties the collected text; the line state goes on, so that the next
  // text continues the same line.
  void ClearText() { buffer_.clear(); }
  void Reserve(std::size_t bytes) { buffer_.reserve(bytes); }

 private:
  void PutText(std::string_view text);
  void WriteReal(double x, int decimals, unsigned width);
  // The text of finite x in the fixed form, or beyond it the shortest
  // round-trip form, into out (at least 32 characters); returns its length.
  static std::size_t RealText(double x, int decimals, unsigned width, char* out,
                              std::size_t capacity);
  void BreakLine(char c);
  void Put(std::string_view piece);

  std::string buffer_;
  unsigned column_ = 1;  // where the next character stands
  char last_ = '\0';
  bool ok_ = true;
  double repeatingValue_ = 0.0;
  Text<32> repeatingText_;
  bool haveRepeating_ = false;
};

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_PAR_LINE_WRITER_H
