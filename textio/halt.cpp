#include "textio/halt.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zr {
namespace {

constexpr int kMaxEndActions = 16;
EndAction endActions[kMaxEndActions];
bool endActionDone[kMaxEndActions];
int endActionCount = 0;
HaltHook haltHook = nullptr;
int haltCount = 0;

}  // namespace

void AddEndAction(EndAction action) {
  for (int i = 0; i < endActionCount; ++i) {
    if (endActions[i] == action) return;
  }
  if (endActionCount < kMaxEndActions) {
    endActionDone[endActionCount] = false;
    endActions[endActionCount++] = action;
  }
}

void RunEndActions() {
  for (int i = endActionCount - 1; i >= 0; --i) {
    if (endActionDone[i]) continue;
    endActionDone[i] = true;
    endActions[i]();
  }
}

void SetHaltHook(HaltHook hook) { haltHook = hook; }

int HaltCount() { return haltCount; }

void Halt() {
  ++haltCount;
  if (haltHook) haltHook();
  RunEndActions();
  // After the terminal is restored the message must reach the user's screen.
  static const char kMessage[] = "\n===>  HALT called\n";
  std::fflush(stdout);
  ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  std::_Exit(2);
}

void EndProgram(int exitCode) {
  RunEndActions();
  std::fflush(stdout);
  std::_Exit(exitCode);
}

}  // namespace zr
