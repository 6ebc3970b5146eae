/*
 * Calls the setters and reset functions of the other modules one after another, because what a
 * test changes there would otherwise last into the next test.
 */
#include "testing/program_state.h"

#include "core/frame_list.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/program_flight.h"
#include "shell/settings_lines.h"
#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr {

void ResetProgramState() {
  SetHaltHook(nullptr);
  SetWriteFailureAfter(-1);
  SetAllocationLimit(-1);

  ClearError();
  EmptyProgramFlight();
  SetDefaultSettings();
  quitFlag = false;
  lastKey = '\0';

  ClearKeyQueue();
  SetKeySource(nullptr);
  SetKeyPoll(nullptr);
  SetSoundPlayer(nullptr);
  SetPresentHook(nullptr);
  InitScreen();
  SetPaging(false);
  ResetProgress();
  // Needs the blank screen from InitScreen; edges 0,15 and 79,23 enclose rows 16 to 22.
  OpenMessageWindow(0, 15, 79, 23);
}

}  // namespace zr
