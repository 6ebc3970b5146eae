// Runs a program on a pseudo-terminal of its own and counts the bytes it
// sends to the terminal, in steps that the program marks itself: it writes
// a line to the descriptor named by ZR_DEMO_SYNC_FD each time its output is
// complete and it waits for a key.
#ifndef ZOOMREEL_E2E_PTY_RUNNER_H
#define ZOOMREEL_E2E_PTY_RUNNER_H

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zr::e2e {

class PtyProgram {
 public:
  PtyProgram() = default;
  ~PtyProgram();  // kills the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // The size in pixels the pseudo-terminal reports for its 80x25 cells
  // (none at first); for programs started after.
  void SetPixelSize(int width, int height) {
    pixelWidth_ = width;
    pixelHeight_ = height;
  }

  // Starts the program on an 80x25 pseudo-terminal with TERM and LC_ALL set
  // as given, in folder `dir` (empty: the current one). FALSE when it could
  // not be started.
  bool Start(const std::string& program, const std::string& term,
             const std::string& locale = "C.UTF-8",
             const std::string& dir = "");

  // Waits until the program reports its output complete; returns the bytes
  // it sent to the terminal since the last step, or -1 on timeout or end.
  long NextStep(int timeoutMs = 5000);

  // Waits until the terminal output holds `text` after what earlier calls
  // found; FALSE on timeout or end.
  bool WaitForOutput(std::string_view text, int timeoutMs = 5000);

  // Types bytes at the program.
  bool Send(std::string_view bytes);

  // Waits for the end; the exit code, or -1 (killed or timeout).
  int WaitForExit(int timeoutMs = 5000);

  // All terminal output seen so far.
  const std::string& Output() const { return output_; }

 private:
  bool Drain();

  pid_t pid_ = -1;
  int master_ = -1;
  int sync_ = -1;
  std::string output_;
  std::size_t counted_ = 0;
  std::size_t searched_ = 0;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
};

}  // namespace zr::e2e

#endif  // ZOOMREEL_E2E_PTY_RUNNER_H
