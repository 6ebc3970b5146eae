// Frames per second of the whole demo flight (194 entries of
// e2e/expected/ANIMATIO.PAR) as zoomreel-render renders it: every frame
// built, rendered on all cores and written as a PNG file, at 640x480 and
// 1920x1080, in exact and fast mode. Several frames are in flight at once
// (the tool's way: their rows share the render executor's threads) and,
// for comparison, one at a time, whose encoding and writing then leave
// the threads idle. Each run renders the flight once; add
// --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/png_file.h"
#include "render/render.h"
#include "rendertool/entry_view.h"
#include "rendertool/frame_job.h"
#include "rendertool/par_file.h"
#include "rendertool/picture_paths.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
  return file;
}

const std::vector<ParFileEntry>& Flight() {
  static const std::vector<ParFileEntry> frames = [] {
    std::vector<ParFileEntry> entries, out;
    std::string error;
    if (!ReadParFileEntries(SourceFolder() + "/e2e/expected/ANIMATIO.PAR",
                            entries, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
    }
    for (ParFileEntry& e : entries) {
      if (e.name != "comment") out.push_back(std::move(e));
    }
    return out;
  }();
  return frames;
}

void BM_WholeFlight(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const render::RenderMode mode = state.range(2) == 0
                                      ? render::RenderMode::kExact
                                      : render::RenderMode::kFast;
  const bool oneAtATime = state.range(3) != 0;
  const auto& flight = Flight();
  if (flight.size() != 194) {
    state.SkipWithError("the demo flight could not be read");
    return;
  }
  ToolRequest request;
  request.width = width;
  request.height = height;
  std::vector<deep::EntryView> views(flight.size());
  std::string error;
  for (std::size_t i = 0; i < flight.size(); ++i) {
    if (!BuildEntryView(flight[i], request, SourceFolder() + "/e2e/expected",
                        views[i], nullptr, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const fs::path dir = fs::temp_directory_path() /
                       ("zr-flight-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<JobFrame> frames;
  for (std::size_t i = 0; i < flight.size(); ++i) {
    const std::string name = flight[i].name;
    frames.push_back({i, name, (dir / (name + ".png")).string()});
  }
  const FrameRenderer render = [&](const JobFrame& frame,
                                   const std::atomic<bool>& stop,
                                   std::string& frameError) {
    render::RenderOptions options;
    options.mode = mode;
    options.stop = render::StopToken(&stop);
    IndexedPicture picture;
    return deep::RenderEntryView(views[frame.position], options, picture,
                                 frameError) &&
           WritePngFile(
               frame.path, picture,
               PictureTexts(frame.name, flight[frame.position].text, mode),
               frameError);
  };
  FrameJobOptions options;
  options.force = true;
  if (oneAtATime) options.framesInFlight = 1;
  std::atomic<bool> stop{false};
  double seconds = 0.0;
  for (auto _ : state) {
    const FrameJobResult result =
        RunFrameJob(frames, options, render, stop, nullptr);
    if (!result.Complete()) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    seconds += result.progress.seconds;
    state.SetIterationTime(result.progress.seconds);
  }
  fs::remove_all(dir);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames.size()) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["threads"] = AvailableThreads(0);
  state.SetLabel(
      std::string(mode == render::RenderMode::kExact ? "exact" : "fast") +
      (oneAtATime ? ", one frame at a time" : ", frames side by side"));
}

// {width, height, mode (0 exact, 1 fast), spread (0 side by side, 1 one at a time)}
BENCHMARK(BM_WholeFlight)
    ->ArgNames({"w", "h", "fast", "within"})
    ->Args({640, 480, 0, 0})
    ->Args({640, 480, 1, 0})
    ->Args({640, 480, 0, 1})
    ->Args({640, 480, 1, 1})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zr::rendertool

BENCHMARK_MAIN();
