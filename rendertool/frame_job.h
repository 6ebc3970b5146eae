// The whole-file job: renders many independent frames to their picture
// files on all cores, skipping pictures that already exist, and stops early
// on request or at the first frame that fails.
//
// Frames are handed out in file order from one atomic counter to a set of
// workers. Rendering frames side by side keeps every core busy, including
// the single-threaded parts of a frame (building it, encoding the PNG), so
// each worker renders a frame with one thread while enough frames are left
// to start; towards the end, as fewer frames remain than workers, each new
// frame is given the threads the finished workers no longer use. A single
// frame thus gets every core, and a flight of many gets one core per frame.
#ifndef ZOOMREEL_RENDERTOOL_FRAME_JOB_H
#define ZOOMREEL_RENDERTOOL_FRAME_JOB_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zr::rendertool {

struct JobFrame {
  std::size_t position = 0;  // in the animation file, from 0
  std::string name;          // the entry's name
  std::string path;          // its picture file
  bool redo = false;         // a picture there does not match: render it again
};

enum class FrameSpread {
  kAuto,    // frames side by side, the last ones with the spare threads
  kWithin,  // one frame at a time with every thread
};

struct FrameJobOptions {
  unsigned threads = 0;  // 0: every core the machine has
  bool force = false;    // render frames whose picture exists too
  FrameSpread spread = FrameSpread::kAuto;
  // How long frames already started may take to end after a stop; when
  // they take longer, stopOverdue is called (once) from the waiting thread.
  std::chrono::milliseconds stopGrace{700};
  std::function<void()> stopOverdue;
};

// Renders one frame into frame.path with the given number of threads; FALSE
// with a one-line message ("path: reason") when it cannot. It may poll the
// stop flag and give up early, returning FALSE: the frame then counts as
// not done, and its picture must not exist.
using FrameRenderer = std::function<bool(const JobFrame& frame, unsigned threads,
                                         const std::atomic<bool>& stop,
                                         std::string& error)>;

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

// Renders the frames (skipping those whose file exists unless force) until
// all are done, one fails or `stop` is set. Frames that were rendering when
// the job ended are waited for, so every picture counted exists whole.
FrameJobResult RunFrameJob(const std::vector<JobFrame>& frames,
                           const FrameJobOptions& options,
                           const FrameRenderer& render,
                           const std::atomic<bool>& stop,
                           const ProgressSink& progress);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_FRAME_JOB_H
