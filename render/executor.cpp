// The render executor; see executor.h.
//
// A thread joins a batch once (under the one mutex that guards the queue),
// gets the batch's next free slot, and then takes the batch's tasks one
// after another from an atomic counter, without the lock, until none is
// left; rows are short (tens of microseconds in a cheap frame), so a lock
// per task would have the threads queueing for it. At most `limit` threads
// ever join a batch: a thread leaves only when the batch has no task left,
// so no later thread would need its slot. A thread leaves without the
// lock: the count of threads inside is atomic, and the last one out wakes
// a waiting caller. The caller of Run joins its own batch first, and then
// waits only for the threads still in it. A stop is
// seen in two places: a thread between two tasks closes a stopped batch,
// and so does the caller, who waits with a short timeout because a signal
// handler cannot wake it.
#include "render/executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <system_error>

namespace zr::render {

struct Executor::Batch {
  std::size_t count = 0;
  unsigned limit = 1;
  const Task* task = nullptr;  // Run's
  RedoableTask redoable;       // RunRedoable's
  bool redo = false;
  std::uint64_t arrival = 0;  // the executor's arrivals once it was queued
  StopToken stop;             // the caller's
  // Tasks handed out; once it reaches count (or is set to count to close
  // the batch) no task starts any more. Each thread changes it once a
  // task: a cache line of its own.
  alignas(64) std::atomic<std::size_t> next{0};
  alignas(64) std::atomic<bool> stopped{false};
  std::atomic<bool> outOfMemory{false};
  // Under the executor's mutex:
  unsigned joined = 0;  // threads that joined, the caller included: slots used
  // Threads still taking its tasks: raised under the mutex as a thread
  // joins, lowered without it as the thread leaves (TakeTasks).
  std::atomic<unsigned> inside{0};

  // A redoable batch's runs of other threads than the caller's watch this
  // flag in place of the caller's token, which the caller passes on: the
  // caller's flag may be gone once Run has returned.
  std::atomic<bool> halt{false};
  std::atomic<std::size_t> oldest{0};  // the tasks before it are published
  // A redoable batch's tasks, each on a cache line of its own: the threads
  // running neighbouring tasks would pass a shared line to and fro.
  struct alignas(64) TaskState {
    std::atomic<std::int64_t> started{0};  // the last run's start; ns
    std::atomic<bool> done{false};         // published
    // kOpen, kWriting (a run writes its results into the caller's memory,
    // which a stopped caller waits for), kWritten.
    std::atomic<std::uint8_t> claim{0};
    std::atomic<std::uint8_t> runs{0};  // begun or marked to begin
  };
  std::unique_ptr<TaskState[]> tasks;
  alignas(64) std::atomic<std::size_t> published{0};
  // How long each slot's published runs took, to tell a straggler; each
  // changed by its slot's thread alone.
  struct alignas(64) SlotTimes {
    std::atomic<std::int64_t> spent{0};  // ns
    std::atomic<std::size_t> timed{0};
  };
  std::unique_ptr<SlotTimes[]> times;

  bool Open() const { return next.load(std::memory_order_relaxed) < count; }
  bool Closed() const {
    return !Open() && inside.load(std::memory_order_acquire) == 0;
  }
  void Close() { next.store(count, std::memory_order_relaxed); }
  // Ends a redoable batch early: no task starts any more, the other
  // threads' runs see halt, and no run publishes any more.
  void Halt(std::atomic<bool>& why) {
    why.store(true, std::memory_order_relaxed);
    halt.store(true);
    Close();
  }
};

namespace {

// How often a waiting caller looks at its stop token.
constexpr auto kStopPoll = std::chrono::milliseconds(5);
// How long a thread without work watches for a new batch before it sleeps.
constexpr auto kIdleSpin = std::chrono::microseconds(200);
// How long a caller whose batch has no task left to start watches the
// other threads end theirs before it sleeps: they end within about one
// task, and being woken would add a wake-up to the end of every picture.
constexpr auto kEndSpin = std::chrono::microseconds(200);
// How often a thread tries the executor's lock before it sleeps on it: the
// lock guards a few reads and writes, and a thread put to sleep on it
// would take a wake-up to get it, while a new batch has every idle thread
// reach for it at once.
constexpr int kLockSpins = 200;

// A run of a redoable batch's task is run again when it has been under way
// this many times as long as the batch's published runs took on average,
// and at least kLeastStraggle: a thread taken off its core by another
// process is away for milliseconds, while the tasks of one picture differ
// in cost by a few times. Set lower, threads would run the last tasks of
// an unloaded picture twice to no use.
constexpr std::int64_t kStraggleFactor = 4;
constexpr std::int64_t kLeastStraggle = 100'000;  // ns
// The caller runs a straggler again only when it is later still: a run
// whose task another run has published ends at the row kernel's next look
// at its token, up to a few hundred microseconds on, and a caller held so
// would end the picture that much later.
constexpr std::int64_t kCallerStraggleFactor = 8;
constexpr std::int64_t kCallerLeastStraggle = 1'000'000;  // ns
// How long the threads of a redoable batch that has no task left to start
// watch for stragglers without sleeping: on a loaded machine a sleeping
// thread is given its core back a scheduler slice (milliseconds) after it
// is woken, so the caller watches its batch to the end, for a long frame
// up to kCallerWatch and then now and then, at kStragglerPoll; the
// executor's threads watch for kThreadWatch, or until a new batch comes.
constexpr auto kCallerWatch = std::chrono::milliseconds(20);
constexpr auto kThreadWatch = std::chrono::milliseconds(2);
constexpr auto kStragglerPoll = std::chrono::microseconds(500);
// The caller's pauses between two looks for a straggler.
constexpr int kWatchPauses = 64;

constexpr std::uint8_t kOpen = 0;
constexpr std::uint8_t kWriting = 1;
constexpr std::uint8_t kWritten = 2;

std::int64_t Nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A short pause for a thread that waits without sleeping.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

unsigned HardwareThreads() {
  // Asked once: the C library reads it from a system file each time, which
  // cost every picture tens of microseconds before its rows began.
  static const unsigned cores =
      std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

Executor::~Executor() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

Executor& Executor::Shared() {
  // Never destroyed: its threads wait for work until the process ends, and
  // no exit path has to join them.
  static Executor* const shared = new Executor();
  return *shared;
}

unsigned Executor::Slots(std::size_t count, unsigned concurrency) {
  const unsigned limit = std::min(
      concurrency == 0 ? HardwareThreads() : concurrency, kMaxExecutorThreads);
  return static_cast<unsigned>(std::min<std::size_t>(limit, count));
}

unsigned Executor::Threads() {
  const std::lock_guard lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

unsigned Executor::StartThreads(unsigned wanted) {
  wanted = std::min(wanted, kMaxExecutorThreads);
  // Under the lock: two callers must not both start the missing threads.
  // A thread that cannot start (no memory for its stack, a process limit)
  // leaves the executor with fewer threads, not a failed render.
  while (threads_.size() < wanted) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return static_cast<unsigned>(threads_.size());
}

void Executor::Wake(unsigned concurrency) {
  const unsigned limit = std::min(
      concurrency == 0 ? HardwareThreads() : concurrency, kMaxExecutorThreads);
  if (limit <= 1 || sleeping_.load(std::memory_order_relaxed) == 0) return;
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  const unsigned sleeping = sleeping_.load(std::memory_order_relaxed);
  const unsigned wake = std::min(sleeping, limit - 1);
  if (wake == 0) return;
  // Seen as a batch's arrival: the threads woken find none and watch for
  // one (kIdleSpin) before they sleep again.
  arrivals_.fetch_add(1, std::memory_order_relaxed);
  lock.unlock();
  if (wake == sleeping) {
    work_.notify_all();
  } else {
    for (unsigned k = 0; k < wake; ++k) work_.notify_one();
  }
}

Executor::BatchPtr Executor::Join(unsigned& slot) {
  for (const BatchPtr& batch : batches_) {
    if (JoinBatch(*batch, slot)) return batch;
  }
  return nullptr;
}

void Executor::Acquire(std::unique_lock<std::mutex>& lock) {
  for (int tries = 0; tries < kLockSpins; ++tries) {
    if (lock.try_lock()) return;
    Relax();
  }
  lock.lock();
}

bool Executor::JoinBatch(Batch& batch, unsigned& slot) {
  if (!batch.Open() || batch.joined >= batch.limit) return false;
  slot = batch.joined++;
  ++batch.inside;
  return true;
}

bool Executor::Attempt::Publish() {
  Batch& batch = *batch_;
  std::atomic<std::uint8_t>& claim = batch.tasks[index_].claim;
  std::uint8_t open = kOpen;
  if (!claim.compare_exchange_strong(open, kWriting)) return false;
  // Claimed before the halt is looked at: a stopped caller sets halt and
  // then waits for the tasks being written, so either it waits for this
  // run or this run sees the halt.
  if (batch.halt.load()) {
    claim.store(kOpen);
    return false;
  }
  published_ = true;
  return true;
}

void Executor::RunTask(Batch& batch, std::size_t index, unsigned slot,
                       bool caller) {
  if (!batch.redo) {
    try {
      (*batch.task)(index, slot);
    } catch (const std::bad_alloc&) {
      batch.outOfMemory.store(true, std::memory_order_relaxed);
      batch.Close();
    }
    return;
  }
  Batch::TaskState& state = batch.tasks[index];
  const std::int64_t start = Nanoseconds();
  state.started.store(start, std::memory_order_relaxed);
  Attempt attempt;
  attempt.batch_ = &batch;
  attempt.index_ = index;
  // The caller's flag is read by the caller's runs alone (see Batch::halt).
  attempt.stop_ = caller ? batch.stop.With(&state.done)
                         : StopToken(&batch.halt, &state.done);
  bool outOfMemory = false;
  try {
    batch.redoable(index, slot, attempt);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  bool counts = attempt.published_;
  if (!counts && !outOfMemory && !attempt.stop_.StopRequested()) {
    // The run ended without results to write: the task is done all the
    // same, unless another run has published it.
    std::uint8_t open = kOpen;
    counts = state.claim.compare_exchange_strong(open, kWritten);
  }
  if (counts) {
    state.done.store(true, std::memory_order_release);
    state.claim.store(kWritten);
    Batch::SlotTimes& times = batch.times[slot];
    times.spent.store(
        times.spent.load(std::memory_order_relaxed) + (Nanoseconds() - start),
        std::memory_order_relaxed);
    times.timed.store(times.timed.load(std::memory_order_relaxed) + 1,
                      std::memory_order_relaxed);
    if (batch.published.fetch_add(1, std::memory_order_acq_rel) + 1 ==
        batch.count) {
      // Under the lock, so that a caller about to wait cannot miss it.
      { const std::lock_guard lock(mutex_); }
      ended_.notify_all();
    }
  }
  if (outOfMemory) batch.Halt(batch.outOfMemory);
}

std::size_t Executor::Straggler(Batch& batch, bool caller) {
  std::int64_t spent = 0;
  std::size_t timed = 0;
  for (unsigned slot = 0; slot < batch.limit; ++slot) {
    spent += batch.times[slot].spent.load(std::memory_order_relaxed);
    timed += batch.times[slot].timed.load(std::memory_order_relaxed);
  }
  if (timed == 0) return batch.count;
  const std::int64_t mean = spent / static_cast<std::int64_t>(timed);
  const std::int64_t limit =
      caller ? std::max(kCallerLeastStraggle, kCallerStraggleFactor * mean)
             : std::max(kLeastStraggle, kStraggleFactor * mean);
  const std::size_t handed =
      std::min(batch.next.load(std::memory_order_relaxed), batch.count);
  const std::int64_t now = Nanoseconds();
  std::size_t t = batch.oldest.load(std::memory_order_relaxed);
  while (t < handed && batch.tasks[t].done.load(std::memory_order_relaxed)) ++t;
  batch.oldest.store(t, std::memory_order_relaxed);
  for (; t < handed; ++t) {
    Batch::TaskState& state = batch.tasks[t];
    if (state.claim.load(std::memory_order_relaxed) != kOpen) continue;
    std::uint8_t runs = state.runs.load(std::memory_order_relaxed);
    if (runs >= 2) continue;
    std::int64_t started = state.started.load(std::memory_order_relaxed);
    if (started == 0) {
      // Handed out but not begun (its thread was taken off its core in
      // between): timed from now.
      state.started.compare_exchange_strong(started, now);
      continue;
    }
    if (now - started < limit) continue;
    if (state.runs.compare_exchange_strong(runs, runs + 1)) return t;
  }
  return batch.count;
}

bool Executor::TakeTasks(Batch& batch, unsigned slot, bool caller) {
  for (;;) {
    if (batch.redo && !caller) {
      if (batch.halt.load(std::memory_order_relaxed)) break;
    } else if (batch.stop.StopRequested()) {
      if (batch.redo) {
        batch.Halt(batch.stopped);
      } else {
        batch.stopped.store(true, std::memory_order_relaxed);
        batch.Close();
      }
      break;
    }
    const std::size_t index =
        batch.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= batch.count) break;
    if (batch.redo) batch.tasks[index].runs.fetch_add(1);
    RunTask(batch, index, slot, caller);
    if (batch.outOfMemory.load(std::memory_order_relaxed)) break;
  }
  // Nothing left to start: a thread of the executor watches for a
  // straggler to run again a while, unless a later batch may want it (the
  // caller watches on; an older batch with tasks to start would have been
  // joined first).
  if (batch.redo && !caller) {
    const std::uint64_t seen = batch.arrival;
    const auto until = std::chrono::steady_clock::now() + kThreadWatch;
    while (!batch.halt.load(std::memory_order_relaxed) &&
           batch.published.load(std::memory_order_relaxed) < batch.count &&
           arrivals_.load(std::memory_order_relaxed) == seen &&
           std::chrono::steady_clock::now() < until) {
      const std::size_t again = Straggler(batch, false);
      if (again < batch.count) {
        RunTask(batch, again, slot, false);
      } else {
        // Yields: a straggler of this batch may be waiting for this core.
        std::this_thread::yield();
      }
    }
  }
  // The batch is closed now, so no thread joins it any more; after this
  // the caller of Run may end a batch of Run's at once, and nothing here
  // touches such a batch again (a redoable batch is kept by its threads).
  return batch.inside.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void Executor::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    unsigned slot = 0;
    BatchPtr batch;
    while (!quit_ && (batch = Join(slot)) == nullptr) {
      // Before sleeping, watch for a new batch a little while: frames
      // often follow each other closely, and waking a sleeping thread
      // costs more than a cheap frame's rows.
      const std::uint64_t seen = arrivals_.load(std::memory_order_relaxed);
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kIdleSpin;
      while (arrivals_.load(std::memory_order_relaxed) == seen &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      Acquire(lock);
      if (!quit_ && arrivals_.load(std::memory_order_relaxed) == seen) {
        sleeping_.fetch_add(1, std::memory_order_relaxed);
        work_.wait(lock, [&] { return quit_ || arrivals_.load() != seen; });
        sleeping_.fetch_sub(1, std::memory_order_relaxed);
      }
    }
    if (batch == nullptr) return;
    lock.unlock();
    const bool last = TakeTasks(*batch, slot, false);
    const bool redo = batch->redo;
    // A redoable batch may end here, without the lock.
    batch.reset();
    Acquire(lock);
    // Under the lock, so that a caller that found threads still inside and
    // is about to wait cannot miss it.
    if (last && !redo) ended_.notify_all();
  }
}

TasksEnd Executor::Run(std::size_t count, unsigned concurrency,
                       const Task& task, StopToken stop) {
  if (count == 0)
    return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  const BatchPtr batch = std::make_shared<Batch>();
  batch->count = count;
  batch->limit = Slots(count, concurrency);
  batch->task = &task;
  batch->stop = stop;
  return RunBatch(batch);
}

TasksEnd Executor::RunRedoable(std::size_t count, unsigned concurrency,
                               RedoableTask task, StopToken stop) {
  if (count == 0)
    return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  const BatchPtr batch = std::make_shared<Batch>();
  batch->count = count;
  batch->limit = Slots(count, concurrency);
  batch->redoable = std::move(task);
  batch->redo = true;
  batch->stop = stop;
  batch->tasks = std::make_unique<Batch::TaskState[]>(count);
  batch->times = std::make_unique<Batch::SlotTimes[]>(batch->limit);
  return RunBatch(batch);
}

TasksEnd Executor::RunBatch(const BatchPtr& shared) {
  Batch& batch = *shared;
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  // The caller is one of the batch's threads, so the executor needs one
  // fewer; with none at all, the caller does every task.
  StartThreads(batch.limit - 1);
  batches_.push_back(shared);
  batch.arrival = arrivals_.fetch_add(1, std::memory_order_relaxed) + 1;
  // Only as many threads as the batch can use besides the caller: on a
  // busy machine every thread woken for nothing takes a core from one
  // that works.
  const unsigned sleeping = sleeping_.load(std::memory_order_relaxed);
  const unsigned wake = std::min(sleeping, batch.limit - 1);
  const bool wakeAll = wake == sleeping;
  unsigned slot = 0;
  const bool joined = JoinBatch(batch, slot);
  lock.unlock();
  // One call wakes every sleeper; one call per sleeper would keep the
  // caller from its own tasks.
  if (wake > 0 && wakeAll) {
    work_.notify_all();
  } else {
    for (unsigned k = 0; k < wake; ++k) work_.notify_one();
  }
  if (joined) TakeTasks(batch, slot, true);
  const StopToken stop = batch.stop;
  if (batch.redo) {
    // Every task published, or stopped with no run writing: the runs still
    // under way read only what the batch keeps.
    const std::size_t count = batch.count;
    auto finished = [&] {
      return batch.published.load(std::memory_order_acquire) == count ||
             batch.halt.load();
    };
    const auto watchUntil = std::chrono::steady_clock::now() + kCallerWatch;
    while (!finished()) {
      if (stop.StopRequested()) {
        batch.Halt(batch.stopped);
        break;
      }
      if (joined) {
        const std::size_t again = Straggler(batch, true);
        if (again < count) {
          RunTask(batch, again, slot, true);
          continue;
        }
      }
      // Watch the others end their last tasks rather than be woken, which
      // would add a wake-up to the end of every picture; a long frame's
      // end is then waited for asleep, looking for stragglers and at the
      // token now and then.
      if (std::chrono::steady_clock::now() < watchUntil) {
        for (int k = 0; k < kWatchPauses && !finished(); ++k) Relax();
        continue;
      }
      Acquire(lock);
      ended_.wait_for(lock, kStragglerPoll, finished);
      lock.unlock();
    }
    for (std::size_t t = 0; t < count; ++t) {
      while (batch.tasks[t].claim.load() == kWriting) std::this_thread::yield();
    }
    Acquire(lock);
  } else {
    // The threads still inside end their last tasks within about a task's
    // time: watch them for that long rather than be woken, which would add
    // a wake-up to the end of every picture.
    const auto until = std::chrono::steady_clock::now() + kEndSpin;
    while (!batch.Open() && batch.inside.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < until) {
      Relax();
    }
    Acquire(lock);
    while (!batch.Closed()) {
      if (batch.Open() && stop.StopRequested()) {
        batch.stopped.store(true, std::memory_order_relaxed);
        batch.Close();
        continue;
      }
      // A signal handler cannot wake the caller: it looks at the token now
      // and then.
      ended_.wait_for(lock, kStopPoll);
    }
  }
  batches_.erase(std::find(batches_.begin(), batches_.end(), shared));
  lock.unlock();
  if (batch.outOfMemory.load()) return TasksEnd::kOutOfMemory;
  // A task that watches the token may have ended early without a sign.
  return batch.stopped.load() || stop.StopRequested() ? TasksEnd::kStopped
                                                      : TasksEnd::kDone;
}

}  // namespace zr::render
