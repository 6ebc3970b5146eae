/*
 * Records the first SIGINT or SIGTERM in lock-free atomics for other code to poll, and exits on
 * the second.
 */
#include "rendertool/stop_signal.h"

#include <signal.h>
#include <unistd.h>

namespace zr::rendertool {
namespace {

std::atomic<bool> stopFlag{false};
std::atomic<int> stopSignal{0};
void (*cleanup)() = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free flags");

void OnStopSignal(int signal) {
  // exchange returns the old value, so true means an earlier signal already asked to stop.
  if (stopFlag.exchange(true)) {
    if (cleanup != nullptr) cleanup();
    _exit(128 + signal);
  }
  stopSignal = signal;
}

}  // namespace

void InstallStopSignals(void (*urgentCleanup)()) {
  // Set before the handlers are installed, so a signal arriving at once finds it.
  cleanup = urgentCleanup;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return stopFlag; }

int StopSignal() { return stopSignal.load(); }

}  // namespace zr::rendertool
