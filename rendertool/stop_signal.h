// Ctrl-C (SIGINT) and SIGTERM as a request to stop: the handler only sets
// a flag, which the render job and the child processes watch, so the
// program ends at a safe point with its files whole.
#ifndef ZOOMREEL_RENDERTOOL_STOP_SIGNAL_H
#define ZOOMREEL_RENDERTOOL_STOP_SIGNAL_H

#include <atomic>

namespace zr::rendertool {

// Installs the handlers. A second signal while a stop is pending ends the
// program at once with 128 + signal, after calling urgentCleanup (which
// must be safe in a signal handler: it removes temporary files).
void InstallStopSignals(void (*urgentCleanup)() = nullptr);

// Set once a stop was asked for.
const std::atomic<bool>& StopRequested();

// The signal that asked for the stop, 0 when none; for the exit code
// 128 + signal that shells expect.
int StopSignal();

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_STOP_SIGNAL_H
