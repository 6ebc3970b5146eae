/*
 * Keeps the latest error in two globals; a new one replaces the old.
 */
#include "core/error_state.h"

namespace zr {

bool ErrorFlag = false;
Text<80> ErrorText;

void RaiseError(std::string_view text) {
  ErrorText.Assign(text);
  ErrorFlag = true;
}

void ClearError() {
  ErrorFlag = false;
  ErrorText.Clear();
}

}  // namespace zr
