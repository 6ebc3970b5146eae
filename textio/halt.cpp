/*
 * Ends the process through _Exit after running the registered actions. Both halts go through Stop,
 * which counts, calls the hook, runs the actions and writes its messages; EndProgram only runs the
 * actions and flushes. The done flags are shared, so a nested end carries on where the outer one
 * was.
 */
#include "textio/halt.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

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
    // Set before the call, so that an action which itself halts is not entered again.
    endActionDone[i] = true;
    endActions[i]();
  }
}

void SetHaltHook(HaltHook hook) { haltHook = hook; }

int HaltCount() { return haltCount; }

namespace {

[[noreturn]] void Stop(std::string_view reason) {
  // Counted before the hook, which may leave by an exception.
  ++haltCount;
  if (haltHook) haltHook();
  RunEndActions();
  // After the terminal is restored the messages must reach the user's
  // screen: the reason first, then the halt text.
  std::fflush(stdout);
  std::fflush(stderr);
  if (!reason.empty()) {
    ssize_t ignored = write(STDERR_FILENO, reason.data(), reason.size());
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
  }
  static const char kMessage[] = "\n===>  HALT called\n";
  // Written past stdio, whose buffers _Exit need not flush.
  ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  std::_Exit(2);
}

}  // namespace

void Halt() { Stop({}); }

void HaltWithReason(std::string_view reason) { Stop(reason); }

void EndProgram(int exitCode) {
  RunEndActions();
  std::fflush(stdout);
  std::_Exit(exitCode);
}

}  // namespace zr
