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
  const Task* task = nullptr;
  StopToken stop;
  // Tasks handed out; once it reaches count (or is set to count to close
  // the batch) no task starts any more.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> outOfMemory{false};
  // Under the executor's mutex:
  unsigned joined = 0;  // threads that joined, the caller included: slots used
  // Threads still taking its tasks: raised under the mutex as a thread
  // joins, lowered without it as the thread leaves (TakeTasks).
  std::atomic<unsigned> inside{0};

  bool Open() const { return next.load(std::memory_order_relaxed) < count; }
  bool Closed() const {
    return !Open() && inside.load(std::memory_order_acquire) == 0;
  }
  void Close() { next.store(count, std::memory_order_relaxed); }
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

Executor::Batch* Executor::Join(unsigned& slot) {
  for (Batch* batch : batches_) {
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

bool Executor::TakeTasks(Batch& batch, unsigned slot) {
  for (;;) {
    if (batch.stop.StopRequested()) {
      batch.stopped.store(true, std::memory_order_relaxed);
      batch.Close();
      break;
    }
    const std::size_t index =
        batch.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= batch.count) break;
    try {
      (*batch.task)(index, slot);
    } catch (const std::bad_alloc&) {
      batch.outOfMemory.store(true, std::memory_order_relaxed);
      batch.Close();
      break;
    }
  }
  // The batch is closed now, so no thread joins it any more; after this
  // the caller may end it at once, and nothing here touches it again.
  return batch.inside.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void Executor::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    unsigned slot = 0;
    Batch* batch = nullptr;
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
        ++sleeping_;
        work_.wait(lock, [&] { return quit_ || arrivals_.load() != seen; });
        --sleeping_;
      }
    }
    if (batch == nullptr) return;
    lock.unlock();
    const bool last = TakeTasks(*batch, slot);
    Acquire(lock);
    // Under the lock, so that a caller that found threads still inside and
    // is about to wait cannot miss it.
    if (last) ended_.notify_all();
  }
}

TasksEnd Executor::Run(std::size_t count, unsigned concurrency,
                       const Task& task, StopToken stop) {
  if (count == 0)
    return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  Batch batch;
  batch.count = count;
  batch.limit = Slots(count, concurrency);
  batch.task = &task;
  batch.stop = stop;
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  // The caller is one of the batch's threads, so the executor needs one
  // fewer; with none at all, the caller does every task.
  StartThreads(batch.limit - 1);
  batches_.push_back(&batch);
  arrivals_.fetch_add(1, std::memory_order_relaxed);
  // Only as many threads as the batch can use besides the caller: on a
  // busy machine every thread woken for nothing takes a core from one
  // that works.
  const unsigned wake = std::min(sleeping_, batch.limit - 1);
  const bool wakeAll = wake == sleeping_;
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
  if (joined) TakeTasks(batch, slot);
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
  batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
  if (batch.outOfMemory.load()) return TasksEnd::kOutOfMemory;
  // A task that watches the token may have ended early without a sign.
  return batch.stopped.load() || stop.StopRequested() ? TasksEnd::kStopped
                                                      : TasksEnd::kDone;
}

}  // namespace zr::render
