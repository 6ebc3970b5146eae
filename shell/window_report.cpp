/*
 * Passes each Report call straight to the message window's free functions, keeping no state of its
 * own.
 */
#include "shell/window_report.h"

#include "screen/message_window.h"

namespace zr {

void WindowReport::Message(std::string_view text) { WriteText(text); }

void WindowReport::MessageKey(std::string_view key) { WriteTextKey(key); }

void WindowReport::Progress(std::uint16_t done, std::uint16_t total) {
  ShowProgress(done, total);
}

}  // namespace zr
