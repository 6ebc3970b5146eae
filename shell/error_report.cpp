/*
 * Keeps one pending error, a flag with its text, between the step that fails and the menu that
 * shows it. A second raise replaces the first, so just the newest text is reported.
 */
#include "shell/error_report.h"

#include <string>

#include "lang/language.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/sound.h"

namespace zr {

bool ErrorFlag = false;
Text<80> ErrorText;

void RaiseError(std::string_view text) {
  ErrorText.Assign(text);
  ErrorFlag = true;
}

void RaiseFailure(const StepFailure& failure) {
  if (!failure.Failed()) return;
  std::string text = failure.lead;
  if (!failure.key.empty()) text += LangText(failure.key);
  RaiseError(text);
}

void ClearError() {
  ErrorFlag = false;
  ErrorText.Clear();
}

bool ReportPendingError() {
  if (!ErrorFlag) return false;
  WriteText(ErrorText);
  WriteText(std::string_view(&kLineEnd, 1));
  ClearError();
  ErrorTone();
  return true;
}

void ReportSourceNotRead() {
  // ReportPendingError sounds the tone itself when it had an error, so one tone is heard either
  // way.
  if (!ReportPendingError()) ErrorTone();
  ShowStatusUntilKey(kSourceNotReadKey);
}

}  // namespace zr
