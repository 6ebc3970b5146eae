// The render executor: one set of threads for the whole process, to which
// every render hands its rows as tasks.
//
// A single picture, the frames of a whole-file job and the preview's
// frames all go through the same threads, so a process never holds more
// render threads than one set, and a frame that starts while others are
// still being drawn queues its rows behind theirs: the oldest batch is
// served first, so frames end in the order they started, and the last
// frames of a job get every thread. Threads are started when first needed
// and kept until the process ends.
#ifndef ZOOMREEL_RENDER_EXECUTOR_H
#define ZOOMREEL_RENDER_EXECUTOR_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "render/stop_token.h"

namespace zr::render {

// The most threads an executor starts, whatever is asked for.
inline constexpr unsigned kMaxExecutorThreads = 1024;

// The number of threads "0: one per hardware thread" stands for (at least
// 1), as the system gave it at the first call.
unsigned HardwareThreads();

// How a batch of tasks ended.
enum class TasksEnd {
  kDone,         // every task ran
  kStopped,      // the stop token was set before the batch ended: tasks not
                 // yet started were skipped, and tasks that watch the token
                 // may have ended early
  kOutOfMemory,  // a task threw std::bad_alloc; tasks not yet started were skipped
};

class Executor {
 public:
  // One task of a batch, given its index and a slot: a number below
  // min(concurrency, count) that no other task of the batch running at the
  // same time holds, so that the caller can give each slot its own scratch
  // memory, allocated before the batch (a thread that never allocates
  // costs the process no memory arena of its own).
  using Task = std::function<void(std::size_t index, unsigned slot)>;

  // An executor without threads; they start with the first Run.
  Executor() = default;
  // Ends the threads once the tasks they run have ended.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // The process-wide executor every render uses.
  static Executor& Shared();

  // Runs task(0) ... task(count - 1) on the calling thread and the
  // executor's threads, at most `concurrency` at once (0:
  // HardwareThreads()); the executor starts threads until it has that many
  // less the caller, as far as the system lets it (with none, the caller
  // runs every task). Returns once every task that started has ended. A
  // task must not call Run of the same executor. Safe to call from several
  // threads: the executor's threads serve batches in the order they
  // arrived.
  TasksEnd Run(std::size_t count, unsigned concurrency, const Task& task,
               StopToken stop = {});

  // The slots a batch of count tasks at the given concurrency uses: tasks
  // get slots 0 to Slots(count, concurrency) - 1.
  static unsigned Slots(std::size_t count, unsigned concurrency);

  // The threads started so far.
  unsigned Threads();

 private:
  struct Batch;

  // Starts threads until there are `wanted`; returns how many there are.
  unsigned StartThreads(unsigned wanted);
  void Work();
  // Joins the oldest batch that has tasks left and room for one more
  // thread, with the slot it gets; null when there is none.
  Batch* Join(unsigned& slot);
  // Joins batch if it has tasks left and room for one more thread.
  bool JoinBatch(Batch& batch, unsigned& slot);
  // Runs tasks of a joined batch, without the lock, until it has none left
  // (or is stopped), and leaves it; true when it was the last thread in it.
  static bool TakeTasks(Batch& batch, unsigned slot);
  // Takes the lock, trying a while before sleeping on it.
  static void Acquire(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable ended_;  // a batch's last thread left it
  std::vector<Batch*> batches_;    // oldest first
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> arrivals_{0};  // batches queued so far
  unsigned sleeping_ = 0;                   // threads waiting on work_
  bool quit_ = false;
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_EXECUTOR_H
