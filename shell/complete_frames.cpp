#include "shell/complete_frames.h"

#include "engine/smooth.h"
#include "lang/language.h"
#include "par/source_reader.h"
#include "shell/error_report.h"
#include "shell/program_flight.h"

namespace zr {

void EnsureCompleteFrames() {
  if (!programFlight.frames.UsedUp()) return;
  // The frames are made from the source file as it is now, as a
  // calculation from the menu would make them; a file that cannot be read
  // now fails the step.
  if (ReadSourceFile() != SourceRead::kRead && !ErrorFlag) {
    RaiseError(LangText(kSourceNotReadKey));
  }
  if (!ErrorFlag && !programFlight.keys.frames.Empty()) {
    CalculateProgramFrames();
  }
  // A read whole has emptied the frame list (it is whole again); a failed
  // read leaves the used-up one.
  if (ErrorFlag) programFlight.frames.Clear();
}

void SmoothCompleteFrames() {
  if (programFlight.frames.UsedUp() &&
      SmoothingSettingsUsable(CurrentSmoothSettings())) {
    EnsureCompleteFrames();
    if (ErrorFlag) {
      programFlight.smoothed.Clear();
      return;
    }
  }
  SmoothProgramFrames();
}

}  // namespace zr
