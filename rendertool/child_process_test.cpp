/*
 * Runs real programs, mainly sh and sleep, through FindProgram and RunChild and checks what comes
 * back. The cases cover the search, the ways a child can end, the redirected files and
 * environment, refused output paths and the stop flag.
 */
#include "rendertool/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcessTest, ProgramsAreFoundOnThePath) {
  const std::string sh = FindProgram("sh");
  ASSERT_FALSE(sh.empty());
  // The search may find sh under another folder that links to the same file, so the files are
  // compared and not the paths.
  EXPECT_TRUE(fs::equivalent(sh, "/bin/sh")) << sh;
  EXPECT_EQ(FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(FindProgram("no-such-program-zr"), "");
  EXPECT_EQ(FindProgram("/etc/passwd"), "") << "not executable";
  EXPECT_EQ(FindProgram(""), "");
}

TEST(ChildProcessTest, OutcomesAreReported) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool started;
    int exitCode;
    int signal;
  };
  const Case cases[] = {
      {"success", {"sh", "-c", "exit 0"}, true, 0, 0},
      {"exit code", {"sh", "-c", "exit 3"}, true, 3, 0},
      {"killed", {"sh", "-c", "kill -9 $$"}, true, -1, 9},
      {"missing program", {"no-such-program-zr"}, false, -1, 0},
  };
  for (const Case& c : cases) {
    const ChildResult r = RunChild(c.argv);
    EXPECT_EQ(r.started, c.started) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.signal, c.signal) << c.name;
    EXPECT_EQ(r.Succeeded(), c.exitCode == 0) << c.name;
    if (!r.Succeeded()) {
      EXPECT_FALSE(r.error.empty()) << c.name;
    }
  }
}

TEST(ChildProcessTest, InputOutputAndEnvironmentReachTheChild) {
  const fs::path in = fs::absolute("child in.txt");
  const fs::path out = fs::absolute("child out.txt");
  WriteFile(in, "from the file\n");
  WriteFile(out, "old text that must go\n");
  ChildOptions options;
  options.stdinPath = in.string();
  options.outputPath = out.string();
  // The first value holds blanks and quotes that must arrive unsplit; the second replaces a
  // variable that is normally set already.
  options.environment = {"ZR_CHILD_VALUE=a b 'c'", "HOME=/nowhere"};
  const ChildResult r = RunChild(
      {"sh", "-c", "cat; echo \"$ZR_CHILD_VALUE $HOME\"; echo err >&2"},
      options);
  EXPECT_TRUE(r.Succeeded()) << r.error;
  // The error line comes last in the same file, which shows that both streams write through one
  // offset.
  EXPECT_EQ(ReadFile(out), "from the file\na b 'c' /nowhere\nerr\n");
  fs::remove(in);
  fs::remove(out);
}

// A FIFO at the output's name would hold the child at its open for ever,
// and a folder cannot take it: the child is not started.
TEST(ChildProcessTest, OutputThatIsNotARegularFileIsRefusedBeforeTheStart) {
  const fs::path fifo = fs::absolute("child output fifo");
  // mkfifo fails when the name exists, so a leftover of an earlier run has to go first.
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = fs::absolute("child output folder");
  fs::create_directories(folder);
  for (const fs::path& path : {fifo, folder}) {
    ChildOptions options;
    options.outputPath = path.string();
    const ChildResult r = RunChild({"sh", "-c", "echo x"}, options);
    EXPECT_FALSE(r.started) << path;
    EXPECT_NE(r.error.find("is not a regular file"), std::string::npos)
        << r.error;
  }
  fs::remove(fifo);
  // This removes an empty folder only, which it is as long as no child wrote there.
  fs::remove(folder);
}

TEST(ChildProcessTest, AStopEndsTheChildQuickly) {
  std::atomic<bool> stop{false};
  ChildOptions options;
  options.stop = &stop;
  // Declared after the flag, so the thread is joined before the flag goes away. The delay lets the
  // child start first, so that the stop meets a running program.
  std::jthread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const ChildResult r = RunChild({"sleep", "30"}, options);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.Succeeded());
  // The bound is wide for slow machines: the stop comes after 100 ms, and a child that ignored the
  // first signal would get SIGKILL about a second later.
  EXPECT_LT(took, std::chrono::seconds(10))
      << "the child did not wait its 30 s";
}

}  // namespace
}  // namespace zr::rendertool
