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
//
// A thread the system takes off its core in the middle of a task (another
// process wants it) would hold the whole batch back until it is given a
// core again, milliseconds later. A batch whose tasks may run twice
// (RunRedoable) does not wait for it: a thread that has no task left to
// start runs a task that has been running far longer than tasks take, into
// its own memory, and whichever run ends first publishes the task's
// results; the batch ends when every task is published, while the
// overtaken run may still be computing.
#ifndef ZOOMREEL_RENDER_EXECUTOR_H
#define ZOOMREEL_RENDER_EXECUTOR_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  struct Batch;

 public:
  // One task of a batch, given its index and a slot: a number below
  // min(concurrency, count) that no other task of the batch running at the
  // same time holds, so that the caller can give each slot its own scratch
  // memory, allocated before the batch (a thread that never allocates
  // costs the process no memory arena of its own).
  using Task = std::function<void(std::size_t index, unsigned slot)>;

  // One run of a task of a RunRedoable batch.
  class Attempt {
   public:
    // What the run watches: the batch's stop, and the task published by
    // another run (this run's results are not wanted then).
    StopToken Stop() const { return stop_; }
    // True for exactly one run of the task, which then writes its results
    // where the caller sees them; false: the run must write nothing and
    // return. Call it once, when the results are in the slot's memory.
    bool Publish();

   private:
    friend class Executor;
    Batch* batch_ = nullptr;
    std::size_t index_ = 0;
    StopToken stop_;
    bool published_ = false;
  };
  // A task of a RunRedoable batch. Two runs of it may be under way at once
  // (in different slots), and one may still be running after the batch has
  // ended: the task must keep alive whatever it reads (it is kept until its
  // last run has ended), computes in its slot's memory, and touches the
  // caller's memory only once Publish has returned true.
  using RedoableTask =
      std::function<void(std::size_t index, unsigned slot, Attempt& attempt)>;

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

  // As Run, for tasks whose results do not depend on which thread runs
  // them nor when: a task that runs far longer than the batch's tasks take
  // is run again by a thread that has nothing else to do, and Run returns
  // once every task has been published (or, stopped, once no run is writing
  // its results). The caller's stop is watched by the caller, which passes
  // it on to the other threads' runs: a run after the batch's end must not
  // read the caller's flag.
  TasksEnd RunRedoable(std::size_t count, unsigned concurrency,
                       RedoableTask task, StopToken stop = {});

  // Wakes sleeping threads, as many as a batch at this concurrency could
  // use besides the caller, to watch for a batch a while: a caller that
  // will queue one after some work of its own calls it first, so that the
  // wake-ups overlap that work. Cheap when no thread sleeps.
  void Wake(unsigned concurrency);

  // The slots a batch of count tasks at the given concurrency uses: tasks
  // get slots 0 to Slots(count, concurrency) - 1.
  static unsigned Slots(std::size_t count, unsigned concurrency);

  // The threads started so far.
  unsigned Threads();

 private:
  using BatchPtr = std::shared_ptr<Batch>;

  TasksEnd RunBatch(const BatchPtr& batch);
  // Starts threads until there are `wanted`; returns how many there are.
  unsigned StartThreads(unsigned wanted);
  void Work();
  // Joins the oldest batch that has tasks left and room for one more
  // thread, with the slot it gets; null when there is none.
  BatchPtr Join(unsigned& slot);
  // Joins batch if it has tasks left and room for one more thread.
  bool JoinBatch(Batch& batch, unsigned& slot);
  // Runs tasks of a joined batch, without the lock, until it has none left
  // (or is stopped), and leaves it; true when it was the last thread in it.
  // The caller of Run passes caller = true.
  bool TakeTasks(Batch& batch, unsigned slot, bool caller);
  // Runs task index of the batch.
  void RunTask(Batch& batch, std::size_t index, unsigned slot, bool caller);
  // A task of a redoable batch that has run far longer than its tasks
  // take, marked as run again; the batch's count when there is none. The
  // caller of Run waits longer before it runs a task again.
  static std::size_t Straggler(Batch& batch, bool caller);
  // Takes the lock, trying a while before sleeping on it.
  static void Acquire(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable ended_;  // a batch's last thread left it
  std::vector<BatchPtr> batches_;  // oldest first
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> arrivals_{0};  // batches queued so far
  // Threads waiting on work_; changed under the mutex.
  std::atomic<unsigned> sleeping_{0};
  bool quit_ = false;
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_EXECUTOR_H
