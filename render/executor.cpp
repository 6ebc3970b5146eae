// The render executor; see executor.h.
//
// One mutex guards the queue of batches; a thread takes one task at a time
// under it, which costs far less than a row of pixels. A stop is seen in
// two places: a thread looking for work closes a stopped batch, and the
// caller, who waits with a short timeout because a signal handler cannot
// wake it, closes it too.
#include "render/executor.h"

#include <algorithm>
#include <chrono>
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

bool Executor::StartThreads(unsigned wanted) {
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
  return !threads_.empty();
}

Executor::Batch* Executor::Claim(std::size_t& index, unsigned& slot) {
  for (Batch* batch : batches_) {
    if (batch->next >= batch->count) continue;
    if (batch->stop.StopRequested()) {
      batch->next = batch->count;
      batch->stopped = true;
      if (batch->running == 0) batch->ended.notify_one();
      continue;
    }
    if (batch->running >= batch->limit) continue;
    index = batch->next++;
    ++batch->running;
    slot = batch->freeSlots.back();
    batch->freeSlots.pop_back();
    return batch;
  }
  return nullptr;
}

void Executor::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::size_t index = 0;
    unsigned slot = 0;
    Batch* batch = nullptr;
    while (!quit_ && (batch = Claim(index, slot)) == nullptr) work_.wait(lock);
    if (batch == nullptr) return;
    lock.unlock();
    bool outOfMemory = false;
    try {
      (*batch->task)(index, slot);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    lock.lock();
    --batch->running;
    batch->freeSlots.push_back(slot);  // within its capacity: no allocation
    if (outOfMemory) {
      batch->outOfMemory = true;
      batch->next = batch->count;
    }
    if (batch->Closed()) batch->ended.notify_one();
  }
}

TasksEnd Executor::Run(std::size_t count, unsigned concurrency, const Task& task,
                       StopToken stop) {
  if (count == 0) return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  const unsigned limit = std::min(concurrency == 0 ? HardwareThreads() : concurrency,
                                  kMaxExecutorThreads);
  std::unique_lock lock(mutex_);
  if (!StartThreads(limit)) {
    lock.unlock();
    for (std::size_t i = 0; i < count; ++i) {
      if (stop.StopRequested()) return TasksEnd::kStopped;
      try {
        task(i, 0);
      } catch (const std::bad_alloc&) {
        return TasksEnd::kOutOfMemory;
      }
    }
    return stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
  }
  Batch batch;
  batch.count = count;
  batch.limit = Slots(count, concurrency);
  for (unsigned slot = batch.limit; slot-- > 0;) batch.freeSlots.push_back(slot);
  batch.task = &task;
  batch.stop = stop;
  batches_.push_back(&batch);
  lock.unlock();
  work_.notify_all();
  lock.lock();
  while (!batch.Closed()) {
    batch.ended.wait_for(lock, kStopPoll);
    if (batch.next < batch.count && stop.StopRequested()) {
      batch.next = batch.count;
      batch.stopped = true;
    }
  }
  batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
  if (batch.outOfMemory) return TasksEnd::kOutOfMemory;
  // A task that watches the token may have ended early without a sign.
  return batch.stopped || stop.StopRequested() ? TasksEnd::kStopped : TasksEnd::kDone;
}

}  // namespace zr::render
