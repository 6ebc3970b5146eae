// The render executor; see executor.h.
//
// One mutex guards the queue of batches; a thread takes one task at a time
// under it, which costs far less than a row of pixels. The caller of Run
// works on its own batch too, and waits only for the tasks others still
// run. A stop is seen in two places: a thread looking for work closes a
// stopped batch, and so does the caller, who waits with a short timeout
// because a signal handler cannot wake it.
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
  std::size_t next = 0;  // tasks handed out (or skipped, once closed)
  unsigned running = 0;
  bool stopped = false;
  bool outOfMemory = false;
  std::vector<unsigned> freeSlots;  // allocated by the caller
  std::condition_variable ended;

  bool Closed() const { return next >= count && running == 0; }
};

namespace {

// How often a waiting caller looks at its stop token.
constexpr auto kStopPoll = std::chrono::milliseconds(5);
// How long a thread without work watches for a new batch before it sleeps.
constexpr auto kIdleSpin = std::chrono::microseconds(200);

}  // namespace

unsigned HardwareThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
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
  const unsigned limit = std::min(concurrency == 0 ? HardwareThreads() : concurrency,
                                  kMaxExecutorThreads);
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

Executor::Batch* Executor::Claim(std::size_t& index, unsigned& slot) {
  for (Batch* batch : batches_) {
    if (TakeTask(*batch, index, slot)) return batch;
  }
  return nullptr;
}

bool Executor::TakeTask(Batch& batch, std::size_t& index, unsigned& slot) {
  if (batch.next >= batch.count) return false;
  if (batch.stop.StopRequested()) {
    batch.next = batch.count;
    batch.stopped = true;
    if (batch.running == 0) batch.ended.notify_one();
    return false;
  }
  if (batch.running >= batch.limit) return false;
  index = batch.next++;
  ++batch.running;
  slot = batch.freeSlots.back();
  batch.freeSlots.pop_back();
  return true;
}

void Executor::RunTask(std::unique_lock<std::mutex>& lock, Batch& batch, std::size_t index,
                       unsigned slot) {
  lock.unlock();
  bool outOfMemory = false;
  try {
    (*batch.task)(index, slot);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  lock.lock();
  --batch.running;
  batch.freeSlots.push_back(slot);  // within its capacity: no allocation
  if (outOfMemory) {
    batch.outOfMemory = true;
    batch.next = batch.count;
  }
  // The caller may be waiting for the end, or for a free slot to help in.
  if (batch.Closed() || batch.next < batch.count) batch.ended.notify_one();
}

void Executor::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::size_t index = 0;
    unsigned slot = 0;
    Batch* batch = nullptr;
    while (!quit_ && (batch = Claim(index, slot)) == nullptr) {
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
      lock.lock();
      if (!quit_ && arrivals_.load(std::memory_order_relaxed) == seen) {
        ++sleeping_;
        work_.wait(lock, [&] { return quit_ || arrivals_.load() != seen; });
        --sleeping_;
      }
    }
    if (batch == nullptr) return;
    RunTask(lock, *batch, index, slot);
  }
}

TasksEnd Executor::Run(std::size_t count, unsigned concurrency, const Task& task,
                       StopToken stop) {
  if (count == 0) return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  Batch batch;
  batch.count = count;
  batch.limit = Slots(count, concurrency);
  batch.task = &task;
  batch.stop = stop;
  batch.freeSlots.reserve(batch.limit);
  for (unsigned slot = batch.limit; slot-- > 0;) batch.freeSlots.push_back(slot);
  std::unique_lock lock(mutex_);
  // The caller is one of the batch's threads, so the executor needs one
  // fewer; with none at all, the caller does every task.
  StartThreads(batch.limit - 1);
  batches_.push_back(&batch);
  arrivals_.fetch_add(1, std::memory_order_relaxed);
  // Only as many threads as the batch can use besides the caller: on a
  // busy machine every thread woken for nothing takes a core from one
  // that works.
  const unsigned wake = std::min(sleeping_, batch.limit - 1);
  lock.unlock();
  for (unsigned k = 0; k < wake; ++k) work_.notify_one();
  lock.lock();
  while (!batch.Closed()) {
    std::size_t index = 0;
    unsigned slot = 0;
    if (TakeTask(batch, index, slot)) {
      RunTask(lock, batch, index, slot);
      continue;
    }
    if (batch.next < batch.count && stop.StopRequested()) {
      batch.next = batch.count;
      batch.stopped = true;
      continue;
    }
    // A signal handler cannot wake the caller: it looks at the token now
    // and then.
    batch.ended.wait_for(lock, kStopPoll);
  }
  batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
  if (batch.outOfMemory) return TasksEnd::kOutOfMemory;
  // A task that watches the token may have ended early without a sign.
  return batch.stopped || stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
}

}  // namespace zr::render
