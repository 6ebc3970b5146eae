// What a whole-file render tells the user while it runs and when it ends.
//
// On a terminal one line is redrawn in place (carriage return, the line,
// blanks over what is left of a longer one); elsewhere, a log or a pipe
// gets plain lines, a few seconds apart, that read well one below another.
#ifndef ZOOMREEL_RENDERTOOL_PROGRESS_H
#define ZOOMREEL_RENDERTOOL_PROGRESS_H

#include <cstdint>
#include <cstdio>
#include <string>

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

 private:
  void Show(const JobProgress& progress);
  std::FILE* stream_;
  ProgressStyle style_;
  double lastShown_ = -1.0;
  std::size_t lastWidth_ = 0;
  std::string lastLine_;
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
