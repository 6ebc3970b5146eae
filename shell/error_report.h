// Showing a pending engine error to the user.
#ifndef ZOOMREEL_SHELL_ERROR_REPORT_H
#define ZOOMREEL_SHELL_ERROR_REPORT_H

namespace zr {

// When the error state is set: its text and a line end into the message
// window, the state cleared, ErrorTone. TRUE when there was an error.
bool ReportPendingError();

// After a source file that was not read (its reason is in the window
// already): a pending error, ErrorTone, and the status line says so until
// the next key.
void ReportSourceNotRead();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_ERROR_REPORT_H
