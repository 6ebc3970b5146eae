// Showing a pending engine error to the user.
#ifndef ZOOMREEL_SHELL_ERROR_REPORT_H
#define ZOOMREEL_SHELL_ERROR_REPORT_H

namespace zr {

// When the error state is set: its text and a line end into the message
// window, the state cleared, ErrorTone. TRUE when there was an error.
bool ReportPendingError();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_ERROR_REPORT_H
