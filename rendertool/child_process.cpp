/*
 * Starts another program with posix_spawn and waits for its end, turning each outcome into a
 * ChildResult. RunChild resolves the program, refuses an unsuitable output path, sets up the
 * child's files, signals and environment, spawns it, then loops on waitpid. A failure before the
 * spawn returns with started still false and a reason in error. When a stop flag is given, the
 * same loop that waits also sends the signals, so a stopped child is still waited for and reaped.
 */
#include "rendertool/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace zr::rendertool {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The current environment with the extra entries put in place.
std::vector<std::string> MergedEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    // An entry without '=' counts as a name as a whole, since find then gives npos and substr
    // takes everything.
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) {
      if (x.substr(0, x.find('=')) == name) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the given strings, so these must outlive the array and stay unchanged
// while it is in use. The closing null is how exec-style calls find the end of the list.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) {
    return IsExecutableFile(name) ? name : "";
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a colon at the end count as one more, empty entry, which means the current folder.
  // With "/a:" the first round takes "/a" and sets start to 3, the size; the second takes the
  // empty rest and looks in ".".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = std::string(".");
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

ChildResult RunChild(const std::vector<std::string>& argv,
                     const ChildOptions& options) {
  ChildResult result;
  if (argv.empty()) {
    result.error = "no program to run";
    return result;
  }
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) {
    result.error = argv[0] + ": program not found";
    return result;
  }
  // The child would block opening a FIFO there, and write into a device:
  // only a regular file (or none yet) takes its output.
  struct stat outputInfo {};
  if (!options.outputPath.empty() &&
      ::stat(options.outputPath.c_str(), &outputInfo) == 0 &&
      !S_ISREG(outputInfo.st_mode)) {
    result.error = options.outputPath + ": is not a regular file";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in =
      options.stdinPath.empty() ? "/dev/null" : options.stdinPath;
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (!options.outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // This must follow the open of descriptor 1. Both descriptors then share one file offset, so
    // error text lands after earlier output instead of over it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The child starts with default signal handling whatever this process
  // installed, so that a stop reaches it as it would from the terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A blocked signal stays blocked across exec, so without the empty mask a stop signal could stay
  // pending in the child.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The two sets above have no effect unless their flags are given.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // A copy, because PointerArray needs strings it can point into as writable. The child still sees
  // argv[0] as the caller wrote it, not the path found.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.environment);
  std::vector<char*> argp = PointerArray(args);
  std::vector<char*> envp = PointerArray(env);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                             argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno is not looked at here.
  if (rc != 0) {
    result.error = program + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;

  int status = 0;
  bool terminated = false;
  // The largest time point means that no SIGKILL is due. A stop sets it one second ahead, and
  // sending SIGKILL puts it back so that the signal goes out once.
  auto killAt = std::chrono::steady_clock::time_point::max();
  for (;;) {
    // Without a stop flag the call blocks until the child ends; with one it returns 0 at once
    // while the child runs, and the loop polls every 2 ms.
    const pid_t w =
        waitpid(pid, &status, options.stop != nullptr ? WNOHANG : 0);
    if (w == pid) break;
    // An interrupted wait is simply tried again.
    if (w < 0 && errno != EINTR) {
      result.error = program + ": " + std::strerror(errno);
      return result;
    }
    if (options.stop != nullptr) {
      if (options.stop->load() && !terminated) {
        kill(pid, options.stopSignal);
        terminated = true;
        result.stopped = true;
        killAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      } else if (terminated && std::chrono::steady_clock::now() > killAt) {
        kill(pid, SIGKILL);
        killAt = std::chrono::steady_clock::time_point::max();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
    if (result.exitCode != 0) {
      result.error =
          argv[0] + " ended with exit code " + std::to_string(result.exitCode);
    }
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.error = argv[0] + " was ended by signal " +
                   std::to_string(result.signal) + " (" +
                   strsignal(result.signal) + ")";
  }
  // Replaces the exit code or signal text, as the stop is the real cause. Even a child that
  // answers the stop signal with exit code 0 does not count as succeeded.
  if (result.stopped) result.error = argv[0] + " was stopped";
  return result;
}

}  // namespace zr::rendertool
