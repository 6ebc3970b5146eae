// The whole demo flight (the 194 frames of e2e/expected/ANIMATIO.PAR)
// through RenderPicture, one frame after another on all cores, no files
// written: the CPU-seconds of all threads (the "CPU" column, process time)
// and frames per second, at 640x480 and 1920x1080, in exact and fast mode,
// with the shortcuts and guesses and, as the baseline of the same run,
// without them, fast mode with them also on one core; fast mode also
// drawing each frame from the one before
// (reuse=1, RenderPictureAfter), with the share of pixels taken from it
// (reused_%) and of those whose orbit went on from it (continued_%). The last benchmark is no timing: it renders every frame at
// 640x480 in exact mode, in fast mode and in fast mode from the frame
// before, and gives for both fast ways the share of pixels of the worst
// frame where they equal exact mode (worst_equal_%, reuse_worst_equal_%).
// Run with
// --benchmark_repetitions=3 --benchmark_report_aggregates_only=true for
// medians; the load average is printed at the start and the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "par/par_text.h"
#include "render/render.h"
#include "render/reuse.h"

namespace zr::render {
namespace {

std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
  return file;
}

// Every frame's view, built once; empty with a message on stderr when the
// animation file cannot be read.
const std::vector<View>& Flight() {
  static const std::vector<View> views = [] {
    std::vector<View> out;
    const std::string folder = SourceFolder() + "/e2e/expected";
    std::ifstream in(folder + "/ANIMATIO.PAR", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<ParTextEntry> entries;
    ParTextFailure failure;
    if (!in || !ReadParEntries(bytes.str(), entries, failure)) {
      std::fprintf(stderr, "cannot read %s/ANIMATIO.PAR\n", folder.c_str());
      return out;
    }
    ViewSource source;
    source.parFolder = folder;
    for (const ParTextEntry& entry : entries) {
      if (entry.entry.name.Str() == "comment") continue;
      View view;
      std::string error;
      if (!BuildView(entry.entry, source, view, nullptr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        continue;
      }
      out.push_back(view);
    }
    return out;
  }();
  return views;
}

double LoadAverage() {
  double load = -1.0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1.0;
    std::fclose(f);
  }
  return load;
}

// {width, height, mode (0 exact, 1 fast), shortcuts and guesses (0 off, 1 on),
// reuse of the frame before (0 off, 1 on), threads (0 all, else as many)}
void BM_Flight(benchmark::State& state) {
  const std::vector<View>& flight = Flight();
  if (flight.size() != 194) {
    state.SkipWithError("the demo flight could not be read");
    return;
  }
  RenderOptions options;
  options.mode = state.range(2) == 0 ? RenderMode::kExact : RenderMode::kFast;
  options.shortcuts = options.guesses = state.range(3) != 0;
  const bool reuse = state.range(4) != 0;
  options.threads = static_cast<int>(state.range(5));
  RenderStats total;
  for (auto _ : state) {
    total = RenderStats{};
    FrameMemory previous;
    FrameMemory memory;
    for (View view : flight) {
      view.width = static_cast<int>(state.range(0));
      view.height = static_cast<int>(state.range(1));
      IndexedPicture picture;
      RenderStats stats;
      std::string error;
      const bool drawn =
          reuse ? RenderPictureAfter(view, options, previous, picture, memory,
                                     &stats, error)
                : RenderPicture(view, options, picture, &stats, error);
      if (!drawn) {
        state.SkipWithError(error.c_str());
        return;
      }
      std::swap(previous, memory);
      total.pixels += stats.pixels;
      total.iterations += stats.iterations;
      total.provenInside += stats.provenInside;
      total.skippedIterations += stats.skippedIterations;
      total.guessedPixels += stats.guessedPixels;
      total.reusedPixels += stats.reusedPixels;
      total.continuedPixels += stats.continuedPixels;
    }
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(flight.size()) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  const double pixels = static_cast<double>(total.pixels);
  state.counters["ended_early_%"] =
      pixels > 0 ? 100.0 * static_cast<double>(total.provenInside) / pixels
                 : 0.0;
  const double all = pixels + static_cast<double>(total.guessedPixels) +
                     static_cast<double>(total.reusedPixels);
  state.counters["guessed_%"] =
      all > 0 ? 100.0 * static_cast<double>(total.guessedPixels) / all : 0.0;
  state.counters["reused_%"] =
      all > 0 ? 100.0 * static_cast<double>(total.reusedPixels) / all : 0.0;
  state.counters["load"] = LoadAverage();
  state.counters["continued_%"] =
      all > 0 ? 100.0 * static_cast<double>(total.continuedPixels) / all : 0.0;
}

BENCHMARK(BM_Flight)
    ->ArgNames({"w", "h", "fast", "shortcuts", "reuse", "threads"})
    ->Args({640, 480, 1, 0, 0, 0})
    ->Args({640, 480, 1, 1, 0, 0})
    ->Args({640, 480, 1, 1, 1, 0})
    // One core, as the CPU time of a one-core renderer is measured.
    ->Args({640, 480, 1, 1, 0, 1})
    ->Args({640, 480, 1, 1, 1, 1})
    ->Args({640, 480, 0, 0, 0, 0})
    ->Args({640, 480, 0, 1, 0, 0})
    ->Args({1920, 1080, 1, 0, 0, 0})
    ->Args({1920, 1080, 1, 1, 0, 0})
    ->Args({1920, 1080, 1, 1, 1, 0})
    ->Args({1920, 1080, 0, 0, 0, 0})
    ->Args({1920, 1080, 0, 1, 0, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

// The share of equal pixels of a frame.
double Equal(const IndexedPicture& a, const IndexedPicture& b) {
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.indices.size(); ++i)
    same += a.indices[i] == b.indices[i] ? 1 : 0;
  return 100.0 * static_cast<double>(same) /
         static_cast<double>(a.indices.size());
}

// The share of equal pixels in the frame where fast mode (with its
// guesses) and exact mode agree least, at 640x480, and the frame's number
// in the flight as worst_frame; the same for fast mode drawing each frame
// from the one before (reuse_worst_equal_%, reuse_worst_frame).
void BM_FastAgreement(benchmark::State& state) {
  const std::vector<View>& flight = Flight();
  double worst = 100.0;
  std::size_t worstFrame = 0;
  double reuseWorst = 100.0;
  std::size_t reuseWorstFrame = 0;
  for (auto _ : state) {
    FrameMemory previous;
    FrameMemory memory;
    for (std::size_t f = 0; f < flight.size(); ++f) {
      View view = flight[f];
      view.width = 640;
      view.height = 480;
      IndexedPicture exact;
      IndexedPicture fast;
      std::string error;
      RenderOptions options;
      if (!RenderPicture(view, options, exact, nullptr, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      options.mode = RenderMode::kFast;
      if (!RenderPicture(view, options, fast, nullptr, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      IndexedPicture reused;
      if (!RenderPictureAfter(view, options, previous, reused, memory, nullptr,
                              error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      std::swap(previous, memory);
      const double share = Equal(exact, fast);
      if (share < worst) {
        worst = share;
        worstFrame = f;
      }
      const double reuseShare = Equal(exact, reused);
      if (reuseShare < reuseWorst) {
        reuseWorst = reuseShare;
        reuseWorstFrame = f;
      }
    }
  }
  state.counters["worst_equal_%"] = worst;
  state.counters["worst_frame"] = static_cast<double>(worstFrame);
  state.counters["reuse_worst_equal_%"] = reuseWorst;
  state.counters["reuse_worst_frame"] = static_cast<double>(reuseWorstFrame);
}

BENCHMARK(BM_FastAgreement)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zr::render

int main(int argc, char** argv) {
  std::printf("load average %.2f at the start\n", zr::render::LoadAverage());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("load average %.2f at the end\n", zr::render::LoadAverage());
  benchmark::Shutdown();
  return 0;
}
