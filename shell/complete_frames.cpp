#include "shell/complete_frames.h"

#include "engine/calculate.h"
#include "core/error_state.h"
#include "core/frame_list.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "core/records.h"
#include "par/source_reader.h"

namespace zr {

void EnsureCompleteFrames() {
  if (!FramesConsumed()) return;
  // The key frames' hold counts were used up by the calculation before, so
  // they are read again; a file that cannot be read now fails the step.
  if (ReadSourcePar() != SourceRead::kRead && !ErrorFlag) {
    RaiseError(LangText(kSourceNotReadKey));
  }
  if (!ErrorFlag && keyFrameCount != 0) CalculateFrames();
  // The read has emptied `frames` (it is whole again); a failed read or
  // calculation leaves a part of it.
  if (ErrorFlag) EmptyFrames();
}

void SmoothCompleteFrames() {
  if (FramesConsumed() && SmoothingSettingsUsable()) {
    EnsureCompleteFrames();
    if (ErrorFlag) {
      EmptySmoothedFrames();
      return;
    }
  }
  SmoothFrames();
}

}  // namespace zr
