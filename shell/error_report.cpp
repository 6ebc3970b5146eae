#include "shell/error_report.h"

#include "core/error_state.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/sound.h"

namespace zr {

bool ReportPendingError() {
  if (!ErrorFlag) return false;
  WriteText(ErrorText);
  WriteText(std::string_view(&kLineEnd, 1));
  ClearError();
  ErrorTone();
  return true;
}

void ReportSourceNotRead() {
  if (!ReportPendingError()) ErrorTone();
  ShowStatusUntilKey(kSourceNotReadKey);
}

}  // namespace zr
