#include "rendertool/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace zr::rendertool {
namespace {

TEST(ProgressTest, DurationsAndSizesReadNaturally) {
  const std::pair<double, const char*> durations[] = {
      {0.0, "0:00"},    {-3.0, "0:00"},      {7.9, "0:07"},
      {754.0, "12:34"}, {3723.5, "1:02:03"}, {360000.0, "100:00:00"}};
  for (const auto& [seconds, text] : durations) {
    EXPECT_EQ(FormatDuration(seconds), text) << seconds;
  }
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 bytes"},   {999, "999 bytes"},  {1000, "1.0 kB"},
      {4250, "4.2 kB"}, {3100000, "3.1 MB"}, {1800000000, "1.8 GB"}};
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(FormatBytes(bytes), text) << bytes;
  }
}

TEST(ProgressTest, TheLineShowsCountRateElapsedAndWhatIsLeft) {
  struct Case {
    JobProgress progress;
    const char* expected;
  };
  const Case cases[] = {
      {{194, 0, 0, 0.0}, "frames 0/194, 0.0 fps, elapsed 0:00"},
      {{194, 0, 20, 2.0}, "frames 20/194, 10.0 fps, elapsed 0:02, left 0:18"},
      // Skipped pictures count as done but not in the rate.
      {{100, 50, 10, 4.0}, "frames 60/100, 2.5 fps, elapsed 0:04, left 0:16"},
      {{10, 0, 10, 65.0}, "frames 10/10, 0.2 fps, elapsed 1:05, left 0:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.progress), c.expected);
  }
}

TEST(ProgressTest, SummaryNamesFolderCountSizesAndTime) {
  EXPECT_EQ(
      SummaryLine("out", {194, 0, 194, 4.0}, "320x200", 3100000),
      "out: 194 of 194 frames, 320x200, 3.1 MB, rendered 194 in 0:04 (48.5 fps)");
  EXPECT_EQ(SummaryLine("out", {194, 194, 0, 0.1}, "320x200", 3100000),
            "out: 194 of 194 frames (194 were there already), 320x200, 3.1 MB, "
            "rendered 0 in 0:00");
  EXPECT_EQ(
      SummaryLine("o", {9, 2, 3, 1.0}, "", 10),
      "o: 5 of 9 frames (2 were there already), 10 bytes, rendered 3 in 0:01 (3.0 fps)");
}

// The reporter's output for a run of updates, read back from a file.
std::string Output(ProgressStyle style,
                   const std::vector<JobProgress>& updates) {
  std::FILE* f = std::tmpfile();
  ProgressReporter reporter(f, style);
  for (const JobProgress& p : updates) reporter.Update(p);
  reporter.Finish(updates.back());
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

TEST(ProgressTest, StylesShowProgressTheirWay) {
  const std::vector<JobProgress> updates = {
      {100, 0, 0, 0.0},  {100, 0, 1, 0.1},  {100, 0, 9, 0.3},
      {100, 0, 50, 5.2}, {100, 0, 60, 6.0}, {100, 0, 100, 10.6}};
  EXPECT_EQ(Output(ProgressStyle::kNone, updates), "");
  // Plain lines: the first, then one each time five seconds have passed.
  EXPECT_EQ(Output(ProgressStyle::kLines, updates),
            "frames 0/100, 0.0 fps, elapsed 0:00\n"
            "frames 50/100, 9.6 fps, elapsed 0:05, left 0:06\n"
            "frames 100/100, 9.4 fps, elapsed 0:10, left 0:00\n");
  // A terminal: redrawn in place, a shorter line blanks out the longer one,
  // and the last one ends the line.
  const std::string term = Output(ProgressStyle::kTerminal, updates);
  EXPECT_EQ(term.front(), '\r');
  EXPECT_EQ(term.back(), '\n');
  EXPECT_EQ(term.find('\n'), term.size() - 1) << term;
  EXPECT_NE(term.find("\rframes 0/100, 0.0 fps, elapsed 0:00\r"),
            std::string::npos);
  EXPECT_NE(term.find("\rframes 100/100, 9.4 fps, elapsed 0:10, left 0:00\n"),
            std::string::npos);
  // The last state reaches a log even between two intervals, once.
  EXPECT_EQ(Output(ProgressStyle::kLines, {{5, 0, 0, 0.0}, {5, 0, 5, 0.5}}),
            "frames 0/5, 0.0 fps, elapsed 0:00\n"
            "frames 5/5, 10.0 fps, elapsed 0:00, left 0:00\n");
}

TEST(ProgressTest, APicturesLineShowsItsShareRoundedDown) {
  struct Case {
    std::uint64_t done, total;
    double seconds;
    const char* line;
    const char* drawing;  // DrawingText for two frames
  };
  const Case cases[] = {
      {0, 1000, 1.0, "E: 0% of the picture, elapsed 0:01",
       ", drawing 2 frames: 0%"},
      {375, 1000, 12.5, "E: 37% of the picture, elapsed 0:12",
       ", drawing 2 frames: 37%"},
      {999999, 1000000, 65.0, "E: 99% of the picture, elapsed 1:05",
       ", drawing 2 frames: 99%"},
      {1000, 1000, 2.0, "E: 100% of the picture, elapsed 0:02",
       ", drawing 2 frames: 100%"},
      // No count kept (a deep view): the time alone.
      {0, 0, 3.0, "E: drawing, elapsed 0:03", ", drawing 2 frames"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureProgressLine("E", c.done, c.total, c.seconds), c.line);
    EXPECT_EQ(DrawingText(2, c.done, c.total), c.drawing);
  }
  EXPECT_EQ(DrawingText(1, 1, 4), ", drawing 1 frame: 25%");
}

// The frames in flight join the whole-file line only once one of them has
// taken longer than a moment, summed over all of them; a frame leaves the
// count when it is done.
TEST(ProgressTest, FramesInFlightShowOnceOneTakesLong) {
  FramesDrawing drawing;
  const auto now = FramesDrawing::Clock::now();
  const auto later =
      now + std::chrono::milliseconds(
                static_cast<int>(kPictureProgressDelay * 1000) + 100);
  EXPECT_EQ(drawing.Text(later), "");
  render::RenderProgress first;
  first.total = 300;
  first.done = 200;
  {
    const FramesDrawing::Entry a(drawing, first);
    render::RenderProgress second;
    second.total = 100;
    const FramesDrawing::Entry b(drawing, second);
    EXPECT_EQ(drawing.Text(now), "");
    EXPECT_EQ(drawing.Text(later), ", drawing 2 frames: 50%");
  }
  EXPECT_EQ(drawing.Text(later), "");
}

// The display of one picture: nothing for a render that ends within the
// moment; past it, a line in the stream's style and the last state at the
// end.
TEST(ProgressTest, APicturesDisplayWaitsAMomentThenShowsItsLine) {
  auto shown = [](ProgressStyle style, double seconds) {
    std::FILE* f = std::tmpfile();
    render::RenderProgress progress;
    progress.total = 4;
    {
      PictureProgressDisplay display(f, style, "Long", progress);
      progress.done = 1;
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      progress.done = 4;
    }
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
  };
  EXPECT_EQ(shown(ProgressStyle::kLines, 0.0), "");
  const double past = kPictureProgressDelay + 0.3;
  EXPECT_EQ(shown(ProgressStyle::kNone, past), "");
  // The elapsed time depends on how busy the machine is; the rest does not.
  const std::string lines = shown(ProgressStyle::kLines, past);
  EXPECT_EQ(lines.rfind("Long: 25% of the picture, elapsed 0:0", 0), 0u)
      << lines;
  EXPECT_NE(lines.find("\nLong: 100% of the picture, elapsed 0:0"),
            std::string::npos)
      << lines;
  EXPECT_TRUE(lines.ends_with("\n")) << lines;
  const std::string term = shown(ProgressStyle::kTerminal, past);
  EXPECT_EQ(term.rfind("\rLong: 25% of the picture, elapsed 0:0", 0), 0u)
      << term;
  EXPECT_NE(term.find("\rLong: 100% of the picture, elapsed 0:0"),
            std::string::npos)
      << term;
  EXPECT_EQ(term.find('\n'), term.size() - 1) << term;
}

}  // namespace
}  // namespace zr::rendertool
