#include "rendertool/frame_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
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
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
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

  const unsigned threads = AvailableThreads(options.threads);
  const unsigned workers =
      options.spread == FrameSpread::kWithin
          ? 1u
          : static_cast<unsigned>(std::min<std::size_t>(threads, todo.size()));

  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> quit{false};  // a failure or a stop: start no more frames
  std::size_t rendered = 0;
  unsigned running = workers;
  bool failed = false;
  std::string error;

  auto work = [&] {
    for (;;) {
      if (quit.load() || stop.load()) break;
      const std::size_t i = next.fetch_add(1);
      if (i >= todo.size()) break;
      // Frames not yet started, this one included: once they are fewer
      // than the workers, the idle workers' threads go to them.
      const std::size_t left = todo.size() - i;
      const unsigned share =
          options.spread == FrameSpread::kWithin
              ? threads
              : std::max(1u, static_cast<unsigned>(
                                 threads / std::min<std::size_t>(workers, left)));
      std::string frameError;
      const bool ok = render(*todo[i], share, stop, frameError);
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
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                    .count();
    return p;
  };

  std::vector<std::jthread> pool;
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);

  {
    std::unique_lock lock(mutex);
    auto stopSeen = std::chrono::steady_clock::time_point::max();
    bool overdueCalled = false;
    while (running > 0) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      if (stop.load() && stopSeen == std::chrono::steady_clock::time_point::max()) {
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
  pool.clear();

  result.progress = snapshot();
  result.failed = failed;
  result.error = error;
  result.stopped = !failed && stop.load() && result.progress.Done() < frames.size();
  if (progress) progress(result.progress);
  return result;
}

}  // namespace zr::rendertool
