// The program's Report: what the steps say goes into the message window,
// their progress onto the progress bar.
#ifndef ZOOMREEL_SHELL_WINDOW_REPORT_H
#define ZOOMREEL_SHELL_WINDOW_REPORT_H

#include <cstdint>
#include <string_view>

#include "core/report.h"

namespace zr {

class WindowReport : public Report {
 public:
  // WriteText, WriteTextKey and ShowProgress of the message window.
  void Message(std::string_view text) override;
  void MessageKey(std::string_view key) override;
  void Progress(std::uint16_t done, std::uint16_t total) override;
};

}  // namespace zr

#endif  // ZOOMREEL_SHELL_WINDOW_REPORT_H
