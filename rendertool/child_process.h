// Other programs (ffmpeg, GNU parallel, sh) run as child processes from an
// argument vector through posix_spawn: no shell reads our words, so a path
// with blanks or quotes reaches the program as it is.
#ifndef ZOOMREEL_RENDERTOOL_CHILD_PROCESS_H
#define ZOOMREEL_RENDERTOOL_CHILD_PROCESS_H

#include <atomic>
#include <string>
#include <vector>

namespace zr::rendertool {

// The full path of the program as the PATH environment variable finds it
// (a name holding a '/' is taken as it is); empty when there is none that
// can be executed.
std::string FindProgram(const std::string& name);

struct ChildOptions {
  std::string stdinPath;   // empty: /dev/null
  std::string outputPath;  // standard output and error; empty: inherited
  // Extra NAME=VALUE entries added to (or replacing in) the environment.
  std::vector<std::string> environment;
  // When set while the child runs, the child is sent stopSignal (SIGKILL a
  // second later) and the run counts as stopped.
  const std::atomic<bool>* stop = nullptr;
  int stopSignal = 15;  // SIGTERM
};

struct ChildResult {
  bool started = false;
  bool stopped = false;  // ended because `stop` was set
  int exitCode = -1;     // when it exited normally
  int signal = 0;        // when a signal ended it
  std::string error;     // why it could not start, or how it ended
  bool Succeeded() const { return started && !stopped && exitCode == 0; }
};

// Runs argv[0] (a path, or a name looked up in PATH) with the arguments and
// waits for it to end.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const ChildOptions& options = {});

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_CHILD_PROCESS_H
