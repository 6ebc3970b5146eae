// A Report for tests: it keeps what a step said, as text, and every
// progress call.
#ifndef ZOOMREEL_TESTING_RECORDING_REPORT_H
#define ZOOMREEL_TESTING_RECORDING_REPORT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/report.h"
#include "lang/language.h"
#include "textio/text.h"

namespace zr {

class RecordingReport : public Report {
 public:
  // The text up to its first NUL, each line end as '\n'.
  void Message(std::string_view text) override {
    for (char c : text) {
      if (c == '\0') break;
      text_ += c == kLineEnd ? '\n' : c;
    }
  }
  // The language text of the key (as loaded), like a message.
  void MessageKey(std::string_view key) override { Message(LangText(key)); }
  void Progress(std::uint16_t done, std::uint16_t total) override {
    progress_.emplace_back(done, total);
  }

  // Everything said so far.
  const std::string& Text() const { return text_; }
  // The progress calls in order, as (done, total).
  const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ProgressCalls()
      const {
    return progress_;
  }

 private:
  std::string text_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> progress_;
};

}  // namespace zr

#endif  // ZOOMREEL_TESTING_RECORDING_REPORT_H
