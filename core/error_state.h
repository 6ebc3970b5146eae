// The pending error that the engine reports to the main menu.
#ifndef ZOOMREEL_CORE_ERROR_STATE_H
#define ZOOMREEL_CORE_ERROR_STATE_H

#include <string_view>

#include "textio/text.h"

namespace zr {

extern bool ErrorFlag;
extern Text<80> ErrorText;

// ErrorText := text (cut to 80), ErrorFlag := TRUE.
void RaiseError(std::string_view text);
// ErrorFlag := FALSE, ErrorText := "".
void ClearError();

}  // namespace zr

#endif  // ZOOMREEL_CORE_ERROR_STATE_H
