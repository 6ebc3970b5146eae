/*
 * Turns counts of frames and picture parts into lines of text and decides when they reach the
 * terminal or a log. ProgressReporter does the writing and the pacing for whatever line it is
 * handed. PictureProgressDisplay feeds one from a thread of its own that polls the renderer's
 * counters, and its Finish joins that thread before the last line is written. FramesDrawing
 * gathers the counters of frames drawn at the same time, under a mutex, into a short text. The
 * summary at the end uses the same number formats.
 */
#include "rendertool/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zr::rendertool {
namespace {

constexpr double kTerminalInterval = 0.2;  // seconds between redraws
constexpr double kLinesInterval = 5.0;     // seconds between plain lines

std::string Fixed1(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// done of total (above 0) in whole percent, rounded down, so that 100%
// means done.
std::uint64_t Percent(std::uint64_t done, std::uint64_t total) {
  // Also keeps a count that runs past its total at 100, and a total of 0 away from the division.
  if (done >= total) return 100;
  // The cap at 99 guards against rounding: with very large counts the quotient in double can reach
  // 100 before the work is done.
  return std::min<std::uint64_t>(
      99, static_cast<std::uint64_t>(static_cast<double>(done) * 100.0 /
                                     static_cast<double>(total)));
}

}  // namespace

// Part seconds are dropped: 3725.9 becomes 3725 and gives 1:02:05, while 65 gives 1:05 without
// hours.
std::string FormatDuration(double seconds) {
  // Written as a negation so that a NaN becomes 0 as well, before the conversion to an integer.
  if (!(seconds > 0.0)) seconds = 0.0;
  const auto total = static_cast<unsigned long long>(std::floor(seconds));
  const unsigned long long h = total / 3600, m = total / 60 % 60,
                           s = total % 60;
  char buffer[48];
  if (h > 0) {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu", h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu", m, s);
  }
  return buffer;
}

std::string ProgressLine(const JobProgress& progress) {
  std::string line = "frames " + std::to_string(progress.Done()) + "/" +
                     std::to_string(progress.total);
  // Only frames rendered in this run count for the speed; frames that were there already took no
  // rendering time. With 20 rendered in 10 seconds and 40 of 100 done, the speed is 2.0 fps and
  // the 60 remaining frames give 0:30 left.
  const double fps =
      progress.seconds > 0.0
          ? static_cast<double>(progress.rendered) / progress.seconds
          : 0.0;
  line +=
      ", " + Fixed1(fps) + " fps, elapsed " + FormatDuration(progress.seconds);
  // Without a rendered frame there is no speed to estimate from, and the division would be by
  // zero.
  if (progress.rendered > 0 && fps > 0.0) {
    const double left =
        static_cast<double>(progress.total - progress.Done()) / fps;
    // Rounded up, so that 0.4 seconds left shows as 0:01 and not as 0:00.
    line += ", left " + FormatDuration(std::ceil(left));
  }
  return line;
}

ProgressStyle ProgressStyleFor(std::FILE* stream, bool quiet) {
  if (quiet) return ProgressStyle::kNone;
  return isatty(fileno(stream)) ? ProgressStyle::kTerminal
                                : ProgressStyle::kLines;
}

ProgressReporter::ProgressReporter(std::FILE* stream, ProgressStyle style)
    : stream_(stream), style_(style) {}

void ProgressReporter::Update(const JobProgress& progress) {
  Update(progress.seconds, ProgressLine(progress));
}

void ProgressReporter::Finish(const JobProgress& progress) {
  Finish(ProgressLine(progress));
}

// May be called as often as the caller likes: a line that comes too soon is dropped, not kept for
// later. On a terminal, after a line at 3.0 seconds one at 3.1 is dropped and one at 3.25 shown. A
// negative lastShown_ lets a line through at once.
void ProgressReporter::Update(double seconds, const std::string& line) {
  if (style_ == ProgressStyle::kNone) return;
  const double interval =
      style_ == ProgressStyle::kTerminal ? kTerminalInterval : kLinesInterval;
  if (lastShown_ >= 0.0 && seconds - lastShown_ < interval) return;
  Show(seconds, line);
}

void ProgressReporter::Finish(const std::string& line) {
  if (style_ == ProgressStyle::kNone) return;
  // A log gets no second copy of the line it has just had.
  if (style_ == ProgressStyle::kTerminal || lastLine_ != line) {
    // Not subject to the interval, so the final state appears even right after an update.
    Show(lastShown_, line);
  }
  // The terminal line has no line break until now; without it the next output would continue on
  // the same line.
  if (style_ == ProgressStyle::kTerminal) std::fputc('\n', stream_);
  std::fflush(stream_);
}

void ProgressReporter::Show(double seconds, const std::string& line) {
  if (style_ == ProgressStyle::kTerminal) {
    std::string padded = line;
    // The carriage return moves to the start of the line but erases nothing, so a shorter line
    // needs blanks over the tail of the longer one: 36 characters after 40 get 4 blanks.
    if (padded.size() < lastWidth_)
      padded.append(lastWidth_ - padded.size(), ' ');
    std::fprintf(stream_, "\r%s", padded.c_str());
    // The width without the blanks is enough, as they have already cleared the rest.
    lastWidth_ = line.size();
  } else {
    std::fprintf(stream_, "%s\n", line.c_str());
  }
  lastLine_ = line;
  std::fflush(stream_);
  lastShown_ = seconds;
}

std::string PictureProgressLine(const std::string& name, std::uint64_t done,
                                std::uint64_t total, double seconds) {
  // A picture drawn without a count (a deep view) shows its time alone.
  if (total == 0) return name + ": drawing, elapsed " + FormatDuration(seconds);
  return name + ": " + std::to_string(Percent(done, total)) +
         "% of the picture, elapsed " + FormatDuration(seconds);
}

// Starts with a comma, to be put behind other text: 2 frames with 30 of 120 done give ", drawing 2
// frames: 25%".
std::string DrawingText(std::size_t frames, std::uint64_t done,
                        std::uint64_t total) {
  std::string text = ", drawing " + std::to_string(frames) +
                     (frames == 1 ? " frame" : " frames");
  if (total == 0) return text;
  return text + ": " + std::to_string(Percent(done, total)) + "%";
}

PictureProgressDisplay::PictureProgressDisplay(
    std::FILE* stream, ProgressStyle style, std::string name,
    const render::RenderProgress& progress)
    : reporter_(stream, style),
      name_(std::move(name)),
      progress_(progress),
      start_(std::chrono::steady_clock::now()) {
  // Started last, when the members set above are ready for Watch. The thread uses this object and
  // the renderer's counters, so both must live until Finish has joined it.
  if (style != ProgressStyle::kNone) thread_ = std::thread([this] { Watch(); });
}

// A std::thread destroyed while still joinable ends the program, so leaving early must join too.
PictureProgressDisplay::~PictureProgressDisplay() { Finish(); }

void PictureProgressDisplay::Finish() {
  // Nothing to do when no thread was started or an earlier call has joined it, which makes a
  // second call harmless.
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, so that Watch cannot test the flag, miss the change and then sleep
    // through the wake-up. The lock has to be released before the join, because Watch needs it to
    // return from its wait.
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // Runs after the join, so the reporter is never used by two threads at once.
  if (reporter_.Shown()) reporter_.Finish(Line(Seconds()));
}

double PictureProgressDisplay::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       start_)
      .count();
}

std::string PictureProgressDisplay::Line(double seconds) const {
  // The two counters are read one after the other and need not belong to the same moment, which is
  // good enough for a display.
  return PictureProgressLine(
      name_, progress_.done.load(std::memory_order_relaxed),
      progress_.total.load(std::memory_order_relaxed), seconds);
}

void PictureProgressDisplay::Watch() {
  std::unique_lock lock(mutex_);
  const auto first =
      start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(kPictureProgressDelay));
  // A picture finished within the delay never shows a line. The condition also covers wake-ups
  // without a cause.
  if (wake_.wait_until(lock, first, [this] { return ending_; })) return;
  // The reporter keeps to its style's pace; looking a few times a second
  // is enough for either.
  constexpr auto kLook = std::chrono::milliseconds(100);
  // The first line comes as soon as the delay is over. The mutex is held while a line is written
  // and released during each wait, where Finish can set the flag.
  do {
    reporter_.Update(Seconds(), Line(Seconds()));
  } while (!wake_.wait_for(lock, kLook, [this] { return ending_; }));
}

FramesDrawing::Entry::Entry(FramesDrawing& drawing,
                            const render::RenderProgress& progress)
    : drawing_(drawing), progress_(progress) {
  const std::lock_guard lock(drawing_.mutex_);
  // The address of the counters is kept and later identifies the entry, so they must outlive it,
  // and each live Entry needs counters of its own.
  drawing_.drawn_.push_back({&progress_, Clock::now()});
}

FramesDrawing::Entry::~Entry() {
  const std::lock_guard lock(drawing_.mutex_);
  std::erase_if(drawing_.drawn_,
                [&](const Drawn& d) { return d.progress == &progress_; });
}

// Empty until at least one frame has been drawing for the delay; then all frames count, also those
// just begun. The percentage comes from the sums: 50 of 100 and 10 of 300 give 60 of 400, so 15%.
// A frame whose total is still 0 adds to the number of frames but not to the total.
std::string FramesDrawing::Text(Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  bool long_ = false;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  for (const Drawn& d : drawn_) {
    long_ = long_ || std::chrono::duration<double>(now - d.since).count() >=
                         kPictureProgressDelay;
    done += d.progress->done.load(std::memory_order_relaxed);
    total += d.progress->total.load(std::memory_order_relaxed);
  }
  if (!long_) return "";
  return DrawingText(drawn_.size(), done, total);
}

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  // The first pass of the loop always happens, since smaller values have returned above, so units
  // is not read at -1. 1500 gives 1.5 kB; beyond TB the number just grows.
  int unit = -1;
  while (value >= 1000.0 && unit < 3) {
    value /= 1000.0;
    ++unit;
  }
  return Fixed1(value) + " " + units[unit];
}

std::string SummaryLine(const std::string& folder, const JobProgress& progress,
                        const std::string& sizeText, std::uint64_t bytes,
                        std::size_t redone) {
  std::string line = folder + ": " + std::to_string(progress.Done()) + " of " +
                     std::to_string(progress.total) + " frames";
  // The wording depends on both counts: with 6 skipped and 1 redone the brackets read "6 were
  // there already; 1 more was there but did not match and was rendered again". Without skipped
  // frames the "more" is left out.
  const std::string redoneText =
      std::to_string(redone) + (progress.skipped > 0 ? " more" : "") +
      (redone == 1 ? " was" : " were") + " there but did not match and " +
      (redone == 1 ? "was" : "were") + " rendered again";
  if (progress.skipped > 0) {
    line += " (" + std::to_string(progress.skipped) + " were there already" +
            (redone > 0 ? "; " + redoneText : "") + ")";
  } else if (redone > 0) {
    line += " (" + redoneText + ")";
  }
  if (!sizeText.empty()) line += ", " + sizeText;
  line += ", " + FormatBytes(bytes);
  line += ", rendered " + std::to_string(progress.rendered) + " in " +
          FormatDuration(progress.seconds);
  // A run that rendered nothing shows no speed, which also avoids dividing by zero.
  if (progress.rendered > 0 && progress.seconds > 0.0) {
    line += " (" +
            Fixed1(static_cast<double>(progress.rendered) / progress.seconds) +
            " fps)";
  }
  return line;
}

}  // namespace zr::rendertool
