#include "rendertool/progress.h"

#include <unistd.h>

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

}  // namespace

std::string FormatDuration(double seconds) {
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
  const double fps =
      progress.seconds > 0.0
          ? static_cast<double>(progress.rendered) / progress.seconds
          : 0.0;
  line +=
      ", " + Fixed1(fps) + " fps, elapsed " + FormatDuration(progress.seconds);
  if (progress.rendered > 0 && fps > 0.0) {
    const double left =
        static_cast<double>(progress.total - progress.Done()) / fps;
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
  if (style_ == ProgressStyle::kNone) return;
  const double interval =
      style_ == ProgressStyle::kTerminal ? kTerminalInterval : kLinesInterval;
  if (lastShown_ >= 0.0 && progress.seconds - lastShown_ < interval) return;
  Show(progress);
}

void ProgressReporter::Finish(const JobProgress& progress) {
  if (style_ == ProgressStyle::kNone) return;
  // A log gets no second copy of the line it has just had.
  if (style_ == ProgressStyle::kTerminal ||
      lastLine_ != ProgressLine(progress)) {
    Show(progress);
  }
  if (style_ == ProgressStyle::kTerminal) std::fputc('\n', stream_);
  std::fflush(stream_);
}

void ProgressReporter::Show(const JobProgress& progress) {
  const std::string line = ProgressLine(progress);
  if (style_ == ProgressStyle::kTerminal) {
    std::string padded = line;
    if (padded.size() < lastWidth_)
      padded.append(lastWidth_ - padded.size(), ' ');
    std::fprintf(stream_, "\r%s", padded.c_str());
    lastWidth_ = line.size();
  } else {
    std::fprintf(stream_, "%s\n", line.c_str());
  }
  lastLine_ = line;
  std::fflush(stream_);
  lastShown_ = progress.seconds;
}

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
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
  if (progress.rendered > 0 && progress.seconds > 0.0) {
    line += " (" +
            Fixed1(static_cast<double>(progress.rendered) / progress.seconds) +
            " fps)";
  }
  return line;
}

}  // namespace zr::rendertool
