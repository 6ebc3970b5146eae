/*
 * Forks a child onto a pseudo-terminal and talks to it through two descriptors: the terminal's
 * master side, which carries keys in and screen output out, and a pipe on which the child reports
 * finished screens. Output is gathered in one growing string by Drain, which the waiting methods
 * call so that the child does not stall on a full terminal. Two separate positions in that string
 * mark what NextStep has counted and what WaitForOutput has searched. Start must come first;
 * before it the other methods return failure.
 */
#include "e2e/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace zr::e2e {
namespace {

// The steady clock keeps deadlines right when the system time is changed.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PtyProgram::~PtyProgram() {
  // pid_ is positive only while the child has not been reaped; the wait after the kill leaves no
  // zombie behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (sync_ >= 0) close(sync_);
}

bool PtyProgram::Start(const std::string& program, const std::string& term,
                       const std::string& locale, const std::string& dir) {
  int syncPipe[2];
  if (pipe(syncPipe) != 0) return false;
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  size.ws_xpixel = static_cast<unsigned short>(pixelWidth_);
  size.ws_ypixel = static_cast<unsigned short>(pixelHeight_);
  int master = -1;
  // The size is handed over with the fork, so the child finds 25 rows and 80 columns from its
  // first query.
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    close(syncPipe[0]);
    close(syncPipe[1]);
    return false;
  }
  if (pid == 0) {
    close(syncPipe[0]);
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // buffers.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    unsetenv("ESCDELAY");
    // The pipe's write end stays open across exec, and the variable tells the program its number.
    setenv("ZR_DEMO_SYNC_FD", std::to_string(syncPipe[1]).c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held a write end too, the pipe would never report its end after the child is
  // gone.
  close(syncPipe[1]);
  pid_ = pid;
  master_ = master;
  sync_ = syncPipe[0];
  // Drain reads until nothing is left, which on a blocking descriptor would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

// Reads whatever the terminal has received; FALSE once the program's side
// of the terminal is closed.
bool PtyProgram::Drain() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // Nothing to read now, or an interrupted read: the terminal is still open and the caller may
    // try again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
  }
}

long PtyProgram::NextStep(int timeoutMs) {
  if (pid_ < 0) return -1;
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    // Output is read while waiting, so that a large screen never fills the
    // terminal's buffer and stalls the program before it reports.
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {sync_, POLLIN, 0}};
    long long left = deadline - NowMs();
    if (left < 0) return -1;
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) return -1;
    if (fds[0].revents & (POLLIN | POLLHUP)) Drain();
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char c;
      ssize_t n = read(sync_, &c, 1);
      if (n <= 0) return -1;
      // A report is a whole line, so the letters of "ready" are passed over and only the newline
      // ends the step.
      if (c == '\n') {
        // Everything written before the report is in the terminal by now.
        Drain();
        // With 3000 bytes counted before and 5000 now, the step is 2000 bytes.
        long bytes = static_cast<long>(output_.size() - counted_);
        counted_ = output_.size();
        return bytes;
      }
    }
  }
}

bool PtyProgram::WaitForOutput(std::string_view text, int timeoutMs) {
  if (pid_ < 0) return false;
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    const bool open = Drain();
    const std::size_t at = output_.find(text, searched_);
    if (at != std::string::npos) {
      // The next search starts behind this match, so a text shown twice must arrive twice to be
      // found twice.
      searched_ = at + text.size();
      return true;
    }
    const long long left = deadline - NowMs();
    // Checked after the search, so that text in the last output still counts.
    if (!open || left <= 0) return false;
    struct pollfd fd = {master_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left < 20 ? left : 20));
  }
}

bool PtyProgram::Send(std::string_view bytes) {
  if (master_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    // A write may take only part of the bytes; the loop goes on from there.
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return true;
}

int PtyProgram::WaitForExit(int timeoutMs) {
  if (pid_ < 0) return -1;
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    Drain();
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Forgetting the reaped process keeps the destructor from killing another that got the same
      // number.
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return -1;
    }
    // On timeout pid_ stays set, and the destructor ends the program.
    if (NowMs() >= deadline) return -1;
    struct pollfd fd = {master_, POLLIN, 0};
    poll(&fd, 1, 20);
  }
}

}  // namespace zr::e2e
