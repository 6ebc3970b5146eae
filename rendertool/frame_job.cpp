/*
 * Renders a list of frames on a pool of threads, skipping pictures already on disk, and helps to
 * choose how many run at once. In RunFrameJob the workers draw indices from a shared counter,
 * while the calling thread reports progress and watches for a stop. One mutex guards the counts
 * and the first error; progress and overdue callbacks run without it. FrameTurns lets threads go
 * one after another in the order of their turn numbers.
 */
#include "rendertool/frame_job.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace zr::rendertool {
namespace {

bool PictureExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

unsigned AvailableThreads(unsigned requested) {
  if (requested > 0) return requested;
  // The library may return 0 when it cannot tell.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

std::uint64_t FrameBytes(int width, int height) {
  // Widened before multiplying, so large sizes do not overflow an int, and a negative size counts
  // as 0. A 1920x1080 frame comes to 2073600 * 4 + 1048576 = 9342976 bytes.
  const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(width, 0)) *
                               static_cast<std::uint64_t>(std::max(height, 0));
  // The indices, their copy for the file and the encoded file (at most
  // about the size of the indices, which the encoder's growing buffer may
  // briefly hold twice): four bytes a pixel, plus a megabyte.
  constexpr std::uint64_t kBytesPerPixel = 4;
  constexpr std::uint64_t kFixedBytes = 1u << 20;
  return pixels * kBytesPerPixel + kFixedBytes;
}

std::uint64_t MemoryForFrames() {
  std::uint64_t memory = UINT64_MAX;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) {
    memory = static_cast<std::uint64_t>(pages) *
             static_cast<std::uint64_t>(pageSize);
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      memory = std::min<std::uint64_t>(memory, limit.rlim_cur);
    }
  }
  // A quarter of the smallest of physical memory and the two process limits. When none of them is
  // known the result stays huge and sets no real bound.
  return memory / 4;
}

unsigned FramesWithinMemory(unsigned workers, std::uint64_t frameBytes,
                            std::uint64_t memory) {
  // With 100000000 bytes and frames of 9342976, 10 fit, so 16 workers become 10. The result is at
  // least 1 even when not one frame fits.
  const std::uint64_t fit = frameBytes > 0 ? memory / frameBytes : workers;
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(fit, 1, std::max(workers, 1u)));
}

bool FrameTurns::Wait(std::size_t turn, const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  // The stop is looked at a few times a second: it sets no condition.
  while (next_ != turn) {
    if (stop.load()) return false;
    passed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

void FrameTurns::Pass() {
  {
    const std::lock_guard lock(mutex_);
    ++next_;
  }
  // All are woken because each waits for a different number; waking one could pick a thread whose
  // turn it is not.
  passed_.notify_all();
}

FrameJobResult RunFrameJob(const std::vector<JobFrame>& frames,
                           const FrameJobOptions& options,
                           const FrameRenderer& render,
                           const std::atomic<bool>& stop,
                           const ProgressSink& progress) {
  const auto start = std::chrono::steady_clock::now();
  FrameJobResult result;
  result.progress.total = frames.size();

  std::vector<const JobFrame*> todo;
  for (const JobFrame& frame : frames) {
    if (!options.force && !frame.redo && PictureExists(frame.path)) {
      ++result.progress.skipped;
    } else {
      todo.push_back(&frame);
    }
  }

  // Zero when every picture is skipped; then no thread starts and only the final progress is
  // reported.
  const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(
      AvailableThreads(options.framesInFlight), todo.size()));

  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> quit{false};  // a failure or a stop: start no more frames
  std::size_t rendered = 0;
  unsigned running = 0;  // workers that have not ended
  bool failed = false;
  std::string error;

  auto work = [&] {
    for (;;) {
      if (quit.load() || stop.load()) break;
      // Each index goes to exactly one worker, in rising order.
      const std::size_t i = next.fetch_add(1);
      if (i >= todo.size()) break;
      std::string frameError;
      bool ok = false;
      JobFrame frame = *todo[i];
      // Turns count the frames to render, without gaps for skipped ones: if frames 0 and 2 of four
      // exist, frames 1 and 3 get turns 0 and 1.
      frame.turn = i;
      try {
        ok = render(frame, stop, frameError);
      } catch (const std::bad_alloc&) {
        frameError = todo[i]->path + ": out of memory";
      }
      std::lock_guard lock(mutex);
      if (ok) {
        ++rendered;
      } else if (!stop.load() && !failed) {
        failed = true;
        error = frameError;
        quit = true;
      }
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
  };

  auto snapshot = [&] {
    JobProgress p = result.progress;
    p.rendered = rendered;
    p.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    return p;
  };

  std::vector<std::jthread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    {
      std::lock_guard lock(mutex);
      // Counted before the thread exists, so that a worker ending at once cannot lower the count
      // first.
      ++running;
    }
    bool started = false;
    try {
      pool.emplace_back(work);
      started = true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    // The job goes on with the threads it already has.
    if (!started) {
      std::lock_guard lock(mutex);
      --running;
      break;
    }
  }
  // Not even one thread could be started, so the calling thread does the work itself. work()
  // lowers running at its end, hence the 1.
  if (pool.empty() && workers > 0) {
    running = 1;
    work();
  }

  {
    std::unique_lock lock(mutex);
    auto stopSeen = std::chrono::steady_clock::time_point::max();
    bool overdueCalled = false;
    while (running > 0) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      if (stop.load() &&
          stopSeen == std::chrono::steady_clock::time_point::max()) {
        stopSeen = std::chrono::steady_clock::now();
      }
      if (running > 0 && !overdueCalled && options.stopOverdue &&
          std::chrono::steady_clock::now() - stopSeen > options.stopGrace) {
        overdueCalled = true;
        const JobProgress p = snapshot();
        lock.unlock();
        if (progress) progress(p);
        options.stopOverdue();
        lock.lock();
        // Workers may have ended while the lock was open, so running is checked again before the
        // next wait.
        continue;
      }
      if (progress) {
        const JobProgress p = snapshot();
        lock.unlock();
        progress(p);
        lock.lock();
      }
    }
  }
  // Joins the workers, after which their results can be read without the lock.
  pool.clear();

  result.progress = snapshot();
  result.failed = failed;
  result.error = error;
  // A stop that arrives when all frames are done does not count, and a failure takes precedence
  // over it.
  result.stopped =
      !failed && stop.load() && result.progress.Done() < frames.size();
  if (progress) progress(result.progress);
  return result;
}

}  // namespace zr::rendertool
