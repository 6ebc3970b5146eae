#include "testing/program_state.h"

#include "core/error_state.h"
#include "core/frame_list.h"
#include "palette/palette.h"
#include "core/records.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "settings/settings.h"
#include "shell/settings_lines.h"
#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr {

void ResetProgramState() {
  SetHaltHook(nullptr);
  SetWriteFailureAfter(-1);

  ClearError();
  SetAllocationLimit(-1);
  EmptyAllLists();
  firstWidth = 0.0;
  firstHeight = 0.0;
  firstEntry = ParEntry{};
  colorRotationUsed = false;

  SetDefaultSettings();
  InitPalette();

  ClearKeyQueue();
  SetKeySource(nullptr);
  SetKeyPoll(nullptr);
  SetSoundPlayer(nullptr);
  SetPresentHook(nullptr);
  quitFlag = false;
  lastKey = '\0';

  InitScreen();
  SetPaging(false);
  ResetProgress();
  OpenMessageWindow(0, 15, 79, 23);
}

}  // namespace zr
