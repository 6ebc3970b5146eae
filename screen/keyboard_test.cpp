/*
 * Checks the order in which ReadKey and KeyWaiting consult the queue, the key source and the poll,
 * and what happens when no key can come or Ctrl-C does. The keyboard module holds its queue and
 * callbacks in globals, so the tests install scripted callbacks and clear that state around each
 * use. Counters filled by the callbacks show whether the screen was presented and which waits were
 * requested. The ending of the program is tested in child processes, the halt through an
 * exception.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "testing/halt_support.h"
#include "textio/halt.h"

namespace zr {
namespace {

// A key source that hands out a script; after it, the sentinel '#' marks
// that the queue was exhausted and the source was asked.
std::string script;
std::size_t scriptPos = 0;
// Snapshot of presentCalls from the moment the source was last asked, which lets a test prove that
// the screen went out before the key was fetched and not after.
int presentsBeforeLastKey = 0;
int presentCalls = 0;

void CountPresent() { ++presentCalls; }

// KeySource is a plain function pointer and can carry no state, so the script and its position
// live in globals.
char ScriptedKey() {
  presentsBeforeLastKey = presentCalls;
  if (scriptPos >= script.size()) return '#';
  return script[scriptPos++];
}

class KeyboardTest : public ::testing::Test {
 protected:
  // ClearKeyQueue also forgets a pending extended-key 0, so a test that stopped between the two
  // codes cannot make the next test's first key pass as a scan code.
  void SetUp() override {
    ClearKeyQueue();
    script.clear();
    scriptPos = 0;
    presentCalls = 0;
    presentsBeforeLastKey = 0;
    SetKeySource(ScriptedKey);
    SetPresentHook(CountPresent);
  }
  void TearDown() override {
    SetKeySource(nullptr);
    SetPresentHook(nullptr);
    ClearKeyQueue();
  }
};

// Every key up to the first one that had to come from the key source.
std::string ReadQueued() {
  std::string keys;
  // Needs ScriptedKey installed with its script used up, and queued text without '#', or the loop
  // would stop early.
  for (char key = ReadKey(); key != '#'; key = ReadKey()) keys += key;
  return keys;
}

TEST_F(KeyboardTest, QueuedKeysComeFirstInOrderThenTheKeySource) {
  script = "xy";
  QueueKeys("ab");
  QueueKeys("c");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  // Queued after two reads, yet it must still come out behind the c that is waiting.
  QueueKeys("d");
  EXPECT_EQ(ReadKey(), 'c');
  EXPECT_EQ(ReadKey(), 'd');
  EXPECT_EQ(presentCalls, 0);  // queued keys need no screen update
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(presentsBeforeLastKey, 1);  // the screen went out first
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(presentsBeforeLastKey, 2);
}

TEST_F(KeyboardTest, ClearKeyQueueDropsEveryQueuedKey) {
  QueueKeys("abc");
  ClearKeyQueue();
  EXPECT_EQ(ReadKey(), '#');
}

// Joining comes before stripping: "" and "x" first give " x", then "x", then Enter (0x1E) is
// added. Text of blanks alone queues nothing, not even the Enter.
TEST_F(KeyboardTest, CommandLineTextBecomesKeysFollowedByEnter) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"nothing", {}, ""},
      {"one argument with leading blanks", {"  abc def"}, "abc def\x1e"},
      {"arguments joined by blanks", {"  abc", "def"}, "abc def\x1e"},
      {"blanks only", {"   "}, ""},
      {"empty first argument", {"", "x"}, "x\x1e"},
      {"trailing blanks kept", {"a "}, "a \x1e"},
  };
  for (const Case& c : cases) {
    ClearKeyQueue();
    std::vector<std::string> storage = {"zoomreel"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    // These pointers refer into the strings of storage, so storage must not grow or change once
    // they are taken. The closing null mirrors main's argv and is not counted in argc.
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    QueueCommandLine(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(ReadQueued(), c.expected) << c.name;
  }
}

TEST_F(KeyboardTest, AScanCodeOfThreeIsNoBreak) {
  // The explicit length keeps the leading NUL, at which a plain literal would end. After that 0
  // the 3 is delivered as a scan code instead of ending the program, and the third read shows that
  // reading goes on.
  QueueKeys(std::string("\0\x03", 2));
  EXPECT_EQ(ReadKey(), '\0');
  EXPECT_EQ(ReadKey(), '\x03');
  EXPECT_EQ(ReadKey(), '#');
}

// A key poll that answers from a script of answers and records the waits
// it was asked for.
std::vector<int> pollWaits;
bool pollAnswer = false;
bool ScriptedPoll(int timeoutMs) {
  pollWaits.push_back(timeoutMs);
  return pollAnswer;
}

// The last row has a poll that would answer yes, yet the result is false: without a source there
// is nobody to deliver the key, so the poll is not even asked.
TEST_F(KeyboardTest, KeyWaitingAsksThePollOnlyWhenNothingIsQueued) {
  struct Case {
    const char* name;
    std::string queued;
    bool source;
    bool poll;
    bool pollAnswer;
    int timeoutMs;
    bool expected;
    std::vector<int> waits;  // what the poll was asked
  } cases[] = {
      {"queued key, no wait", "a", true, true, false, 40, true, {}},
      {"poll says a key came", "", true, true, true, 40, true, {40}},
      {"poll says none came", "", true, true, false, 40, false, {40}},
      {"negative wait asks for none", "", true, true, false, -5, false, {0}},
      {"source without poll is ready", "", true, false, false, 40, true, {}},
      {"no source, nothing queued", "", false, true, true, 40, false, {}},
  };
  for (const Case& c : cases) {
    ClearKeyQueue();
    QueueKeys(c.queued);
    SetKeySource(c.source ? ScriptedKey : nullptr);
    SetKeyPoll(c.poll ? ScriptedPoll : nullptr);
    pollWaits.clear();
    pollAnswer = c.pollAnswer;
    presentCalls = 0;
    EXPECT_EQ(KeyWaiting(c.timeoutMs), c.expected) << c.name;
    EXPECT_EQ(pollWaits, c.waits) << c.name;
    // The user sees the screen before any wait for a key.
    EXPECT_EQ(presentCalls, c.waits.empty() ? 0 : 1) << c.name;
    if (!c.queued.empty()) {
      // KeyWaiting must only look: the queued key is still there to be read.
      EXPECT_EQ(ReadKey(), c.queued[0]) << c.name;
    }
  }
  // TearDown leaves the poll alone, so it is removed here.
  SetKeyPoll(nullptr);
}

// Writes to stderr because that is the stream a death test matches its pattern against.
void ReportEnd() { std::fprintf(stderr, "end actions ran\n"); }

// Ctrl-C is tried from the key source and then from the queue, behind an ordinary key. Each block
// runs in a child process, so its end action, script and queued keys do not reach the other tests.
TEST(KeyboardDeathTest, CtrlCEndsTheProgramThroughTheEndActions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        AddEndAction(ReportEnd);
        script = std::string("\x03");
        scriptPos = 0;
        SetKeySource(ScriptedKey);
        ReadKey();
      },
      ::testing::ExitedWithCode(130), "end actions ran");
  EXPECT_EXIT(
      {
        AddEndAction(ReportEnd);
        QueueKeys("a\x03");
        ReadKey();
        ReadKey();
      },
      ::testing::ExitedWithCode(130), "end actions ran");
}

TEST(KeyboardHaltTest, NoKeyToComeIsAnOrderlyStop) {
  SetKeySource(nullptr);
  ClearKeyQueue();
  QueueKeys("k");
  // Must be alive during the reads below, so that the halt surfaces as HaltSignal and the test can
  // carry on.
  const ThrowOnHalt throwing;
  EXPECT_EQ(ReadKey(), 'k');
  // Compared as a difference, since earlier tests may already have raised the count.
  int halts = HaltCount();
  EXPECT_THROW(ReadKey(), HaltSignal);
  EXPECT_EQ(HaltCount(), halts + 1);
}

}  // namespace
}  // namespace zr
