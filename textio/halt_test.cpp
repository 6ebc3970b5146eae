/*
 * Checks Halt and EndProgram mostly in death-test children, by exit code and output. A child sends
 * its standard output to standard error, which EXPECT_EXIT matches, or to a file that the parent
 * reads afterwards. Actions and hooks set in a child end with it; the one test that halts in the
 * test process itself installs a throwing hook and removes it again.
 */
#include "textio/halt.h"
#include "testing/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace zr {
namespace {

// Death tests see only standard error; these children send standard output
// there (or into a file) so that the message of the orderly stop is checked
// where the user would see it.
void StdoutToStderr() {
  // Text still buffered must leave by the old descriptor, or it would turn up in the output under
  // test.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

void StdoutToFile(const char* path) {
  std::fflush(stdout);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
}

// Through stdio, so the stop must flush it before its own message.
void OlderAction() { std::printf("older\n"); }
void NewerAction() {
  static const char kText[] = "newer\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof kText - 1);
  (void)ignored;
}
void HaltingAction() {
  static const char kText[] = "halting\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  Halt();
}

TEST(HaltDeathTest, PrintsMessageAndExitsWithTwo) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        Halt();
      },
      ::testing::ExitedWithCode(2), "^\n===>  HALT called\n$");
}

TEST(HaltDeathTest, RunsEndActionsNewestFirstOnceBeforeMessage) {
  const char* path = "halt_test_actions.txt";
  // The empty pattern accepts any standard error; what counts here is the file.
  EXPECT_EXIT(
      {
        StdoutToFile(path);
        AddEndAction(OlderAction);
        AddEndAction(NewerAction);
        AddEndAction(OlderAction);  // a second registration is ignored
        Halt();
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadFile(path), "newer\nolder\n\n===>  HALT called\n");
  std::remove(path);
}

TEST(HaltDeathTest, HaltFromInsideAnEndActionRunsEveryActionOnce) {
  const char* path = "halt_test_nested.txt";
  // HaltingAction runs first and halts again. The nested run skips it as done, runs OlderAction,
  // prints the message and exits, so the outer Halt never prints a second one.
  EXPECT_EXIT(
      {
        StdoutToFile(path);
        AddEndAction(OlderAction);
        AddEndAction(HaltingAction);
        Halt();
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadFile(path), "halting\nolder\n\n===>  HALT called\n");
  std::remove(path);
}

TEST(HaltDeathTest, EndProgramRunsActionsAndPrintsNothing) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        AddEndAction(OlderAction);
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "^older\n$");
  // This child starts without OlderAction, which only the first child registered.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST(HaltDeathTest, EndProgramPassesExitCode) {
  EXPECT_EXIT(EndProgram(3), ::testing::ExitedWithCode(3), "");
}

TEST(HaltDeathTest, HookThatReturnsStillStops) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        SetHaltHook([] {});
        Halt();
      },
      ::testing::ExitedWithCode(2), "^\n===>  HALT called\n$");
}

struct HaltSeen {};
// The exception leaves Stop before the end actions and _Exit, so the test process goes on.
void ThrowingHook() { throw HaltSeen{}; }

TEST(Halt, HookTakesThePlaceOfTheStopAndIsCounted) {
  // The count has no reset, so only its growth is checked.
  const int before = HaltCount();
  SetHaltHook(ThrowingHook);
  bool caught = false;
  try {
    Halt();
  } catch (const HaltSeen&) {
    caught = true;
  }
  SetHaltHook(nullptr);
  EXPECT_TRUE(caught);
  EXPECT_EQ(HaltCount(), before + 1);
}

}  // namespace
}  // namespace zr
