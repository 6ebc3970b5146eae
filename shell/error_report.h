// The pending error of a step, and showing it to the user.
#ifndef ZOOMREEL_SHELL_ERROR_REPORT_H
#define ZOOMREEL_SHELL_ERROR_REPORT_H

#include <string_view>

#include "core/report.h"
#include "textio/text.h"

namespace zr {

// The error a step returned, kept until the main menu shows it.
extern bool ErrorFlag;
extern Text<80> ErrorText;
// ErrorText := text (cut to 80), ErrorFlag := TRUE.
void RaiseError(std::string_view text);
// A step's failure as the pending error: its lead, then the language text
// of its key. Nothing when it is no failure.
void RaiseFailure(const StepFailure& failure);
// ErrorFlag := FALSE, ErrorText := "".
void ClearError();

// When the error state is set: its text and a line end into the message
// window, the state cleared, ErrorTone. TRUE when there was an error.
bool ReportPendingError();

// After a source file that was not read (its reason is in the window
// already): a pending error, ErrorTone, and the status line says so until
// the next key.
void ReportSourceNotRead();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_ERROR_REPORT_H
