// The whole-file job: renders many independent frames to their picture
// files, skipping pictures that already exist, and stops early on request
// or at the first frame that fails.
//
// Frames are handed out in file order from one atomic counter to a few
// frame workers, each holding one frame in flight: it renders the frame
// (whose rows go to the shared render executor, queued behind the rows of
// the frames started before it), then encodes and writes the picture while
// the executor's threads go on with the other frames' rows. Every core thus
// works on whatever rows are queued, the last frames included; the workers
// only keep enough frames in flight that the single-threaded parts of a
// frame (building it, encoding and writing the PNG) overlap the rows.
#ifndef ZOOMREEL_RENDERTOOL_FRAME_JOB_H
#define ZOOMREEL_RENDERTOOL_FRAME_JOB_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zr::rendertool {

struct JobFrame {
  std::size_t position = 0;  // in the animation file, from 0
  std::string name;          // the entry's name
  std::string path;          // its picture file
  bool redo = false;         // a picture there does not match: render it again
  // Set by RunFrameJob for the renderer: the frame's place among those this
  // run renders (the pictures it skips not counted), from 0.
  std::size_t turn = 0;
};

// Frames drawn strictly one after another, each from the one before, while
// the rest of their work (building the view, writing the picture) overlaps:
// a frame waits for its turn, draws, and passes on to the next turn.
class FrameTurns {
 public:
  // Returns once every turn before this one has passed: TRUE; FALSE when
  // stop was set first (the frame must not pass then).
  bool Wait(std::size_t turn, const std::atomic<bool>& stop);
  // The turn that Wait let through is over.
  void Pass();

 private:
  std::mutex mutex_;
  std::condition_variable passed_;
  std::size_t next_ = 0;
};

struct FrameJobOptions {
  // Frames rendered and written at once (0: one per core the machine has).
  unsigned framesInFlight = 0;
  bool force = false;  // render frames whose picture exists too
  // How long frames already started may take to end after a stop; when
  // they take longer, stopOverdue is called (once) from the waiting thread.
  std::chrono::milliseconds stopGrace{700};
  std::function<void()> stopOverdue;
};

// Renders one frame into frame.path; FALSE with a one-line message
// ("path: reason") when it cannot. It may poll the stop flag and give up
// early, returning FALSE: the frame then counts as not done, and its
// picture must not exist. Running out of memory (std::bad_alloc) counts as
// a failure "path: out of memory".
using FrameRenderer = std::function<bool(
    const JobFrame& frame, const std::atomic<bool>& stop, std::string& error)>;

struct JobProgress {
  std::size_t total = 0;     // frames selected
  std::size_t skipped = 0;   // pictures that were there before
  std::size_t rendered = 0;  // pictures written by this run
  double seconds = 0.0;      // since the job started
  std::size_t Done() const { return skipped + rendered; }
};

// Called from the thread that runs the job, a few times a second and once
// at the end.
using ProgressSink = std::function<void(const JobProgress& progress)>;

struct FrameJobResult {
  JobProgress progress;
  bool stopped = false;  // the stop flag ended the job early
  bool failed = false;   // a frame failed; error says which and why
  std::string error;
  bool Complete() const { return !stopped && !failed; }
};

// The number of threads "0: every core" stands for.
unsigned AvailableThreads(unsigned requested);

// The bytes a frame of width x height holds at most while it is in flight:
// its indices, the copy the picture file is made from and the encoded
// file, with room for the rest.
std::uint64_t FrameBytes(int width, int height);

// The memory the frames in flight may take: a quarter of the smallest of
// the machine's memory and the process's address-space and data limits
// (the rest is for threads, the views and the system).
std::uint64_t MemoryForFrames();

// How many frames of frameBytes each may be in flight: one per worker, as
// many as `memory` holds, and at least one.
unsigned FramesWithinMemory(unsigned workers, std::uint64_t frameBytes,
                            std::uint64_t memory);

// Renders the frames (skipping those whose file exists unless force) until
// all are done, one fails or `stop` is set. Frames that were rendering when
// the job ended are waited for, so every picture counted exists whole. A
// worker thread that cannot start leaves fewer frames in flight (none:
// the calling thread renders them, without progress reports).
FrameJobResult RunFrameJob(const std::vector<JobFrame>& frames,
                           const FrameJobOptions& options,
                           const FrameRenderer& render,
                           const std::atomic<bool>& stop,
                           const ProgressSink& progress);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_FRAME_JOB_H
