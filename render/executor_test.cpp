// The render executor: every task once, no more at once than asked, the
// oldest batch first, and the ways a batch ends early.
#include "render/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace zr::render {
namespace {

TEST(ExecutorTest, EveryTaskRunsOnceWithinTheConcurrencyAsked) {
  const struct {
    std::size_t tasks;
    unsigned concurrency;
  } cases[] = {{1, 4}, {100, 1}, {100, 3}, {1000, 8}, {5, 0}};
  Executor executor;
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> runs(c.tasks);
    const unsigned limit =
        c.concurrency == 0 ? HardwareThreads() : c.concurrency;
    // A slot beyond min(limit, tasks) is out of range: at() would throw.
    std::vector<std::atomic<bool>> slots(std::min<std::size_t>(limit, c.tasks));
    std::atomic<unsigned> now{0};
    std::atomic<unsigned> most{0};
    const Executor::Task task = [&](std::size_t i, unsigned slot) {
      EXPECT_FALSE(slots.at(slot).exchange(true))
          << "slot " << slot << " held twice";
      const unsigned running = ++now;
      unsigned seen = most.load();
      while (running > seen && !most.compare_exchange_weak(seen, running)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      ++runs[i];
      --now;
      slots[slot] = false;
    };
    EXPECT_EQ(executor.Run(c.tasks, c.concurrency, task), TasksEnd::kDone);
    for (std::size_t i = 0; i < c.tasks; ++i) {
      ASSERT_EQ(runs[i].load(), 1) << c.tasks << " tasks, task " << i;
    }
    EXPECT_LE(most.load(), limit)
        << c.tasks << " tasks at most " << c.concurrency;
  }
  EXPECT_EQ(executor.Threads(), 7u)
      << "the executor grew to the largest concurrency asked, less the caller";
}

// Frames that follow each other closely, from several callers at once: a
// batch has ended whole when Run returns, its last task's last step
// included (the batch's memory, freed right after, is still being read
// otherwise, which the sanitizer build sees), and every caller gets its
// own batch's result.
TEST(ExecutorTest, ShortBatchesFromSeveralCallersEndWholeBeforeRunReturns) {
  Executor executor;
  constexpr int kCallers = 4;
  constexpr int kBatches = 300;
  constexpr std::size_t kTasks = 40;
  std::atomic<int> incomplete{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      for (int b = 0; b < kBatches; ++b) {
        auto ended = std::make_unique<std::atomic<std::size_t>>(0);
        const Executor::Task task = [&](std::size_t, unsigned) {
          ended->fetch_add(1);
        };
        EXPECT_EQ(executor.Run(kTasks, 0, task), TasksEnd::kDone);
        if (ended->load() != kTasks) ++incomplete;
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(incomplete.load(), 0);
}

// The executor's threads serve the oldest batch first, so frames end in
// the order they started; each caller helps with its own batch. With one
// executor thread and two batches, that thread runs the first batch's
// tasks until they are all handed out, although the second is waiting.
TEST(ExecutorTest, TheOldestBatchIsServedFirst) {
  Executor executor;
  const std::thread::id first = std::this_thread::get_id();
  std::atomic<std::thread::id> second{};
  std::mutex mutex;
  std::string byExecutor;  // the batches of the tasks executor threads ran
  std::atomic<bool> firstStarted{false};
  std::atomic<bool> secondQueued{false};
  auto note = [&](char batch) {
    const std::thread::id self = std::this_thread::get_id();
    if (self == first || self == second.load()) return;
    const std::lock_guard lock(mutex);
    byExecutor += batch;
  };
  // On a loaded machine the executor's thread may wake only after the two
  // callers have run every task themselves; the first caller's tasks wait
  // for it (for a while), so that the order it serves is always seen.
  std::atomic<bool> executorStarted{false};
  const Executor::Task older = [&](std::size_t, unsigned) {
    firstStarted = true;
    const std::thread::id self = std::this_thread::get_id();
    if (self != first && self != second.load()) executorStarted = true;
    while (!secondQueued.load()) std::this_thread::yield();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (self == first && !executorStarted.load() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    note('a');
  };
  const Executor::Task newer = [&](std::size_t, unsigned) {
    secondQueued = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    note('b');
  };
  std::thread other([&] {
    second = std::this_thread::get_id();
    while (!firstStarted.load()) std::this_thread::yield();
    EXPECT_EQ(executor.Run(40, 2, newer), TasksEnd::kDone);
  });
  EXPECT_EQ(executor.Run(40, 2, older), TasksEnd::kDone);
  other.join();
  EXPECT_EQ(executor.Threads(), 1u)
      << "concurrency 2 is the caller and one thread";
  const std::size_t lastA = byExecutor.rfind('a');
  const std::size_t firstB = byExecutor.find('b');
  EXPECT_TRUE(lastA == std::string::npos || firstB == std::string::npos ||
              lastA < firstB)
      << byExecutor;
  EXPECT_NE(lastA, std::string::npos)
      << "the executor's thread took part: " << byExecutor;
}

TEST(ExecutorTest, AStopSkipsTheTasksNotStarted) {
  Executor executor;
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  const Executor::Task task = [&](std::size_t i, unsigned) {
    if (i == 10) stop = true;
    ++ran;
  };
  EXPECT_EQ(executor.Run(100000, 2, task, StopToken(&stop)),
            TasksEnd::kStopped);
  EXPECT_GE(ran.load(), 11);
  EXPECT_LT(ran.load(), 1000);
  // A token set before the start runs nothing.
  ran = 0;
  EXPECT_EQ(executor.Run(50, 2, task, StopToken(&stop)), TasksEnd::kStopped);
  EXPECT_EQ(ran.load(), 0);
}

TEST(ExecutorTest, ATaskOutOfMemoryEndsTheBatchAndTheExecutorGoesOn) {
  Executor executor;
  std::atomic<int> ran{0};
  const Executor::Task task = [&](std::size_t i, unsigned) {
    if (i == 3) throw std::bad_alloc();
    ++ran;
  };
  EXPECT_EQ(executor.Run(100000, 1, task), TasksEnd::kOutOfMemory);
  EXPECT_EQ(ran.load(), 3) << "one at a time: nothing after the failing task";
  ran = 0;
  EXPECT_EQ(executor.Run(20, 2, [&](std::size_t, unsigned) { ++ran; }),
            TasksEnd::kDone);
  EXPECT_EQ(ran.load(), 20);
  // The same for tasks that may run twice.
  ran = 0;
  EXPECT_EQ(executor.RunRedoable(
                100000, 1,
                [&](std::size_t i, unsigned, Executor::Attempt& attempt) {
                  if (i == 3) throw std::bad_alloc();
                  if (attempt.Publish()) ++ran;
                }),
            TasksEnd::kOutOfMemory);
  EXPECT_EQ(ran.load(), 3);
}

// A redoable batch in which the first run of a task on one of the
// executor's threads straggles: it waits, without looking at its token,
// until the test lets it go on, as a thread taken off its core would.
struct Straggling {
  explicit Straggling(std::size_t tasks, unsigned slots)
      : runs(tasks), published(tasks), results(tasks, -1), busy(slots) {}
  // Waits (at most 10 s) for the test to let the straggler go on.
  void WaitForRelease() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!release.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  void AwaitStragglerEnd() {
    release = true;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stragglerEnded.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  std::thread::id caller = std::this_thread::get_id();
  std::vector<std::atomic<int>> runs;
  std::vector<std::atomic<int>> published;
  std::vector<int> results;             // written once published
  std::vector<std::atomic<bool>> busy;  // by slot
  std::atomic<bool> straggling{false};
  std::atomic<bool> release{false};
  std::atomic<bool> stragglerSawStop{false};
  std::atomic<bool> stragglerPublished{false};
  std::atomic<bool> stragglerEnded{false};
  std::atomic<std::size_t> stragglerTask{0};
  std::atomic<bool> stop{false};
};

// Runs task i of a Straggling batch; stopAfterStraggler: a run on the
// caller's thread sets the stop once the straggler waits.
void StragglingTask(Straggling& s, std::size_t i, unsigned slot,
                    Executor::Attempt& attempt, bool stopAfterStraggler) {
  EXPECT_FALSE(s.busy.at(slot).exchange(true)) << "slot " << slot;
  const int run = ++s.runs[i];
  if (run == 1 && std::this_thread::get_id() != s.caller &&
      !s.straggling.exchange(true)) {
    s.stragglerTask = i;
    s.WaitForRelease();
    s.stragglerSawStop = attempt.Stop().StopRequested();
    s.stragglerPublished = attempt.Publish();
    s.busy[slot] = false;
    s.stragglerEnded = true;
    return;
  }
  if (stopAfterStraggler && s.straggling.load() &&
      std::this_thread::get_id() == s.caller)
    s.stop = true;
  std::this_thread::sleep_for(std::chrono::microseconds(20));
  if (attempt.Publish()) {
    ++s.published[i];
    s.results[i] = static_cast<int>(i * i);
  }
  s.busy[slot] = false;
}

TEST(ExecutorTest, ARedoableBatchEndsWithoutWaitingForAStragglingRun) {
  Executor executor;
  constexpr std::size_t kTasks = 200;
  const auto s = std::make_shared<Straggling>(kTasks, 4);
  const TasksEnd end = executor.RunRedoable(
      kTasks, 4, [s](std::size_t i, unsigned slot, Executor::Attempt& attempt) {
        StragglingTask(*s, i, slot, attempt, false);
      });
  const bool endedFirst = s->stragglerEnded.load();
  s->AwaitStragglerEnd();
  EXPECT_EQ(end, TasksEnd::kDone);
  ASSERT_TRUE(s->straggling.load()) << "an executor thread ran a task";
  EXPECT_FALSE(endedFirst) << "Run waited for the straggler";
  for (std::size_t i = 0; i < kTasks; ++i) {
    EXPECT_EQ(s->published[i].load(), 1) << "task " << i;
    EXPECT_EQ(s->results[i], static_cast<int>(i * i)) << "task " << i;
  }
  EXPECT_EQ(s->runs[s->stragglerTask.load()].load(), 2)
      << "the straggler's task ran once more";
  EXPECT_TRUE(s->stragglerSawStop.load())
      << "its token tells a run that another has published the task";
  EXPECT_FALSE(s->stragglerPublished.load());
}

TEST(ExecutorTest, AStoppedRedoableBatchEndsWithoutWaitingForAStragglingRun) {
  Executor executor;
  constexpr std::size_t kTasks = 100000;
  const auto s = std::make_shared<Straggling>(kTasks, 3);
  const TasksEnd end = executor.RunRedoable(
      kTasks, 3,
      [s](std::size_t i, unsigned slot, Executor::Attempt& attempt) {
        StragglingTask(*s, i, slot, attempt, true);
      },
      StopToken(&s->stop));
  const bool endedFirst = s->stragglerEnded.load();
  int published = 0;
  for (const std::atomic<int>& p : s->published) published += p.load();
  s->AwaitStragglerEnd();
  EXPECT_EQ(end, TasksEnd::kStopped);
  EXPECT_FALSE(endedFirst) << "Run waited for the straggler";
  EXPECT_LT(published, 1000) << "the tasks not started were skipped";
  EXPECT_TRUE(s->stragglerSawStop.load());
  EXPECT_FALSE(s->stragglerPublished.load())
      << "nothing is published after a stopped batch has ended";
}

// A run that has published writes into the caller's memory: a stop does not
// end the batch before that run has ended.
TEST(ExecutorTest, AStoppedRedoableBatchWaitsForTheRunsWritingTheirResults) {
  Executor executor;
  const auto stop = std::make_shared<std::atomic<bool>>(false);
  const auto wrote = std::make_shared<std::atomic<bool>>(false);
  const TasksEnd end = executor.RunRedoable(
      100000, 3,
      [stop, wrote](std::size_t i, unsigned, Executor::Attempt& attempt) {
        if (!attempt.Publish() || i != 5) return;
        *stop = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        *wrote = true;
      },
      StopToken(stop.get()));
  EXPECT_EQ(end, TasksEnd::kStopped);
  EXPECT_TRUE(wrote->load());
}

}  // namespace
}  // namespace zr::render
