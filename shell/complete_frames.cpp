#include "shell/complete_frames.h"

#include "engine/calculate.h"
#include "engine/error_state.h"
#include "engine/frame_list.h"
#include "engine/smooth.h"
#include "par/records.h"
#include "par/source_reader.h"

namespace zr {

void EnsureCompleteFrames() {
  if (!FramesConsumed()) return;
  ReadSourcePar();
  if (!ErrorFlag && keyFrameCount != 0) CalculateFrames();
  // The read has emptied `frames` (it is whole again); a failed calculation
  // leaves a part of it.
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
