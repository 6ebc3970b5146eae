// What a whole-file render tells the user while it runs and when it ends.
//
// On a terminal one line is redrawn in place (carriage return, the line,
// blanks over what is left of a longer one); elsewhere, a log or a pipe
// gets plain lines, a few seconds apart, that read well one below another.
#ifndef ZOOMREEL_RENDERTOOL_PROGRESS_H
#define ZOOMREEL_RENDERTOOL_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/render.h"
#include "rendertool/frame_job.h"

namespace zr::rendertool {

// "0:07", "12:34", "1:02:03"; whole seconds, rounded down.
std::string FormatDuration(double seconds);

// "frames 37/194, 12.3 fps, elapsed 0:03, left 0:13". The rate counts the
// pictures this run rendered; the estimate is left out until one is.
std::string ProgressLine(const JobProgress& progress);

enum class ProgressStyle {
  kNone,      // --quiet
  kTerminal,  // one line redrawn in place
  kLines,     // a plain line every few seconds
};

// kTerminal when the stream is a terminal, kLines otherwise; kNone when
// quiet.
ProgressStyle ProgressStyleFor(std::FILE* stream, bool quiet);

class ProgressReporter {
 public:
  ProgressReporter(std::FILE* stream, ProgressStyle style);
  // Shows the progress if its time has come (a terminal a few times a
  // second, plain lines every few seconds).
  void Update(const JobProgress& progress);
  // Shows the last state and ends the redrawn line, so that what follows
  // starts on a line of its own.
  void Finish(const JobProgress& progress);
  // The same for a line of any progress, seconds after its start.
  void Update(double seconds, const std::string& line);
  void Finish(const std::string& line);
  // True once a line was shown.
  bool Shown() const { return lastShown_ >= 0.0; }

 private:
  void Show(double seconds, const std::string& line);
  std::FILE* stream_;
  ProgressStyle style_;
  double lastShown_ = -1.0;
  std::size_t lastWidth_ = 0;
  std::string lastLine_;
};

// "APR00000: 37% of the picture, elapsed 0:12": done of total pixels,
// rounded down (100% only when all are done); with total 0 (a render that
// keeps no count) "APR00000: drawing, elapsed 0:12".
std::string PictureProgressLine(const std::string& name, std::uint64_t done,
                                std::uint64_t total, double seconds);

// ", drawing 3 frames: 41%": how far the frames in flight are, for the
// whole-file line; done and total summed over them.
std::string DrawingText(std::size_t frames, std::uint64_t done,
                        std::uint64_t total);

// How long a picture renders before its progress is shown: a render that
// ends sooner leaves its output as it always was.
inline constexpr double kPictureProgressDelay = 1.0;  // seconds

// Shows one picture's progress on a stream while it renders, from a thread
// of its own: nothing for the first kPictureProgressDelay seconds, then
// PictureProgressLine in the given style. Ending it (Finish or the
// destructor) stops the thread and, if a line was shown, shows the last
// state and ends the line.
class PictureProgressDisplay {
 public:
  PictureProgressDisplay(std::FILE* stream, ProgressStyle style,
                         std::string name,
                         const render::RenderProgress& progress);
  ~PictureProgressDisplay();
  PictureProgressDisplay(const PictureProgressDisplay&) = delete;
  PictureProgressDisplay& operator=(const PictureProgressDisplay&) = delete;
  void Finish();

 private:
  void Watch();
  double Seconds() const;  // since the display started
  std::string Line(double seconds) const;
  ProgressReporter reporter_;
  std::string name_;
  const render::RenderProgress& progress_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

// The pictures a whole-file job is drawing, for its progress line: the
// frame workers enter theirs while they draw them, and the job's thread
// asks for the text.
class FramesDrawing {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts progress among the pictures drawn for as long as it lives.
  class Entry {
   public:
    Entry(FramesDrawing& drawing, const render::RenderProgress& progress);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    FramesDrawing& drawing_;
    const render::RenderProgress& progress_;
  };

  // DrawingText of the pictures drawn at `now`, once one of them has been
  // drawn longer than kPictureProgressDelay (short frames leave the line
  // as it always was); "" before that and with none.
  std::string Text(Clock::time_point now = Clock::now()) const;

 private:
  struct Drawn {
    const render::RenderProgress* progress;
    Clock::time_point since;
  };
  mutable std::mutex mutex_;
  std::vector<Drawn> drawn_;
};

// What the job left: "DIR: 194 of 194 frames (12 were there), 320x200,
// 3.1 MB, in 0:04 (46.2 fps)"; sizeText names the picture sizes, bytes the
// pictures' total size on disk, redone how many of the pictures rendered
// replaced ones that did not match their frames.
std::string SummaryLine(const std::string& folder, const JobProgress& progress,
                        const std::string& sizeText, std::uint64_t bytes,
                        std::size_t redone = 0);

// "812 bytes", "4.2 kB", "3.1 MB", "1.8 GB" (powers of 1000).
std::string FormatBytes(std::uint64_t bytes);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_PROGRESS_H
