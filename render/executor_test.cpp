// The render executor: every task once, no more at once than asked, the
// oldest batch first, and the ways a batch ends early.
#include "render/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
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
    const unsigned limit = c.concurrency == 0 ? HardwareThreads() : c.concurrency;
    // A slot beyond min(limit, tasks) is out of range: at() would throw.
    std::vector<std::atomic<bool>> slots(std::min<std::size_t>(limit, c.tasks));
    std::atomic<unsigned> now{0};
    std::atomic<unsigned> most{0};
    const Executor::Task task = [&](std::size_t i, unsigned slot) {
      EXPECT_FALSE(slots.at(slot).exchange(true)) << "slot " << slot << " held twice";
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
    EXPECT_LE(most.load(), limit) << c.tasks << " tasks at most " << c.concurrency;
  }
  EXPECT_GE(executor.Threads(), 8u) << "the executor grew to the largest concurrency asked";
}

// With one thread, a batch that arrives while another runs waits until the
// first is done: frames end in the order they started.
TEST(ExecutorTest, TheOldestBatchIsServedFirst) {
  Executor executor;
  std::mutex mutex;
  std::vector<char> order;
  std::atomic<bool> firstStarted{false};
  std::atomic<bool> secondQueued{false};
  const Executor::Task first = [&](std::size_t, unsigned) {
    firstStarted = true;
    while (!secondQueued.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::lock_guard lock(mutex);
    order.push_back('a');
  };
  const Executor::Task second = [&](std::size_t, unsigned) {
    const std::lock_guard lock(mutex);
    order.push_back('b');
  };
  std::thread other([&] {
    while (!firstStarted.load()) std::this_thread::yield();
    secondQueued = true;  // a moment early: the first batch's tasks sleep
    EXPECT_EQ(executor.Run(3, 1, second), TasksEnd::kDone);
  });
  EXPECT_EQ(executor.Run(4, 1, first), TasksEnd::kDone);
  other.join();
  EXPECT_EQ(std::string(order.begin(), order.end()), "aaaabbb");
}

TEST(ExecutorTest, AStopSkipsTheTasksNotStarted) {
  Executor executor;
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  const Executor::Task task = [&](std::size_t i, unsigned) {
    if (i == 10) stop = true;
    ++ran;
  };
  EXPECT_EQ(executor.Run(100000, 2, task, StopToken(&stop)), TasksEnd::kStopped);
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
  EXPECT_EQ(ran.load(), 3) << "one thread: nothing after the failing task";
  ran = 0;
  EXPECT_EQ(executor.Run(20, 2, [&](std::size_t, unsigned) { ++ran; }), TasksEnd::kDone);
  EXPECT_EQ(ran.load(), 20);
}

}  // namespace
}  // namespace zr::render
