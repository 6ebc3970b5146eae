// Whole frames of the demo flight at 640x480 through BuildView and
// RenderPicture: exact and fast mode, on all hardware threads and on one,
// with the vector row kernels and with the per-pixel loops. After the runs
// a summary gives, per frame and mode, the time on all threads, the
// pixel-iterations per second, the speed-up of all threads over one, the
// speed-up of the vector kernels over the per-pixel loops on one thread, and
// the share of pixels computed in long double, the share of pixels proven
// inside early, the share of the outcomes' iterations that shortcuts left
// out, the speed-up of the shortcuts over the same render without them
// (all threads), the CPU milliseconds of the all-threads render and the
// ratio of CPU time without fast mode's guesses to CPU time with them. "cores got" is the CPU time
// of all threads over the wall time of the all-threads render: on a shared
// machine it shows how much of the hardware the render really had. Times
// are medians when the benchmark runs with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "par/par_text.h"
#include "render/orbit_row.h"
#include "render/render.h"

namespace zr::render {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const char* const kFrames[] = {"APR00000", "APR00100", "APR00140", "APR00150",
                               "APR00193"};

// The source tree, from this file's own path: the animation file sits in
// e2e/expected beside the end-to-end tests that check it.
std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
  return file;
}

// The frames' views, built once; empty with a message on stderr when the
// animation file cannot be read.
std::map<std::string, View> LoadViews() {
  std::map<std::string, View> views;
  const std::string folder = SourceFolder() + "/e2e/expected";
  std::ifstream in(folder + "/ANIMATIO.PAR", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  if (!in || !ReadParEntries(bytes.str(), entries, failure)) {
    std::fprintf(stderr, "cannot read %s/ANIMATIO.PAR\n", folder.c_str());
    return views;
  }
  ViewSource source;
  source.parFolder = folder;
  for (const ParTextEntry& entry : entries) {
    for (const char* frame : kFrames) {
      if (entry.entry.name.Str() != frame) continue;
      View view;
      std::string error;
      if (!BuildView(entry.entry, source, view, nullptr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        continue;
      }
      view.width = kWidth;
      view.height = kHeight;
      views[frame] = view;
    }
  }
  return views;
}

const std::map<std::string, View>& Views() {
  static const std::map<std::string, View> views = LoadViews();
  return views;
}

struct Variant {
  const char* label;
  RowKernel kernel;
  bool allThreads;
  bool shortcuts;
  bool guesses;  // fast mode's guesses (RenderOptions::guesses)
};

const Variant kVariants[] = {
    {"vector/all-threads", RowKernel::kVector, true, true, true},
    {"vector/one-thread", RowKernel::kVector, false, true, true},
    {"scalar/one-thread", RowKernel::kScalar, false, true, true},
    {"vector/all-threads/no-shortcuts", RowKernel::kVector, true, false, false},
    {"vector/all-threads/no-guesses", RowKernel::kVector, true, true, false},
};

struct Mode {
  const char* label;
  RenderMode mode;
};

const Mode kModes[] = {{"exact", RenderMode::kExact},
                       {"fast", RenderMode::kFast}};

// What one benchmark's last render counted, by benchmark name.
std::map<std::string, RenderStats>& LastStats() {
  static std::map<std::string, RenderStats> stats;
  return stats;
}

void RenderFrame(benchmark::State& state, const std::string& name,
                 const View& view, RenderMode mode, const Variant& variant) {
  RenderOptions options;
  options.mode = mode;
  options.threads = variant.allThreads ? 0 : 1;
  options.shortcuts = variant.shortcuts;
  options.guesses = variant.guesses;
  SetRowKernel(variant.kernel);
  IndexedPicture picture;
  RenderStats stats;
  std::string error;
  for (auto _ : state) {
    if (!RenderPicture(view, options, picture, &stats, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(picture.indices.data());
  }
  SetRowKernel(RowKernel::kVector);
  LastStats()[name] = stats;
  const double iterations = static_cast<double>(stats.iterations);
  state.counters["pixel_it/s"] = benchmark::Counter(
      iterations, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["long_double_%"] =
      stats.pixels > 0 ? 100.0 * static_cast<double>(stats.extendedPixels) /
                             static_cast<double>(stats.pixels)
                       : 0.0;
  state.counters["double_double_%"] =
      stats.pixels > 0 ? 100.0 * static_cast<double>(stats.precisePixels) /
                             static_cast<double>(stats.pixels)
                       : 0.0;
  state.counters["proven_%"] =
      stats.pixels > 0 ? 100.0 * static_cast<double>(stats.provenInside) /
                             static_cast<double>(stats.pixels)
                       : 0.0;
  state.counters["saved_%"] =
      stats.iterations > 0
          ? 100.0 * static_cast<double>(stats.skippedIterations) /
                static_cast<double>(stats.iterations)
          : 0.0;
}

std::string NameOf(const char* frame, const Mode& mode,
                   const Variant& variant) {
  return std::string("Frame/") + frame + "/" + mode.label + "/" + variant.label;
}

// Keeps every result's real time (the median when there are repetitions)
// for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          medians_[name] = {run.GetAdjustedRealTime(),
                            run.GetAdjustedCPUTime()};
        }
      } else if (!run.error_occurred) {
        singles_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  struct Times {
    double real =
        -1.0;  // milliseconds; negative when the benchmark did not run
    double cpu = -1.0;
  };

  Times TimesOf(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    if (auto s = singles_.find(name); s != singles_.end()) return s->second;
    return {};
  }

 private:
  std::map<std::string, Times> medians_;
  std::map<std::string, Times> singles_;
};

double LoadAverage() {
  double load = -1.0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1.0;
    std::fclose(f);
  }
  return load;
}

void PrintSummary(const SummaryReporter& reporter, double loadBefore) {
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("\nSummary at %dx%d, %u hardware threads, kernels for %s", kWidth,
              kHeight, cores, RowKernelTargetName(ActiveRowKernelTarget()));
  std::printf(", load average %.1f before and %.1f after\n", loadBefore,
              LoadAverage());
  std::printf("%-9s %-6s %8s %12s %18s %10s %16s %12s %8s %8s %12s %9s %12s\n",
              "frame", "mode", "ms", "Mpixel-it/s", "threads x (/core)",
              "cores got", "vector x scalar", "long double", "proven", "saved",
              "x without", "cpu ms", "cpu x guess");
  for (const char* frame : kFrames) {
    for (const Mode& mode : kModes) {
      const std::string all = NameOf(frame, mode, kVariants[0]);
      const SummaryReporter::Times timesAll = reporter.TimesOf(all);
      const double msAll = timesAll.real;
      const double msOne =
          reporter.TimesOf(NameOf(frame, mode, kVariants[1])).real;
      const double msScalar =
          reporter.TimesOf(NameOf(frame, mode, kVariants[2])).real;
      const double msPlain =
          reporter.TimesOf(NameOf(frame, mode, kVariants[3])).real;
      const double cpuNoGuess =
          reporter.TimesOf(NameOf(frame, mode, kVariants[4])).cpu;
      if (msAll <= 0) continue;
      const RenderStats& stats = LastStats()[all];
      const double rate = static_cast<double>(stats.iterations) / (msAll * 1e3);
      const double share =
          stats.pixels > 0 ? 100.0 * static_cast<double>(stats.extendedPixels) /
                                 static_cast<double>(stats.pixels)
                           : 0.0;
      char threads[32] = "-";
      if (msOne > 0) {
        std::snprintf(threads, sizeof threads, "%.1f (%.2f)", msOne / msAll,
                      msOne / msAll / cores);
      }
      char vector[32] = "-";
      if (msOne > 0 && msScalar > 0)
        std::snprintf(vector, sizeof vector, "%.1f", msScalar / msOne);
      const double proven =
          stats.pixels > 0 ? 100.0 * static_cast<double>(stats.provenInside) /
                                 static_cast<double>(stats.pixels)
                           : 0.0;
      const double saved =
          stats.iterations > 0
              ? 100.0 * static_cast<double>(stats.skippedIterations) /
                    static_cast<double>(stats.iterations)
              : 0.0;
      char plain[32] = "-";
      if (msPlain > 0)
        std::snprintf(plain, sizeof plain, "%.2f", msPlain / msAll);
      char guess[32] = "-";
      if (cpuNoGuess > 0 && timesAll.cpu > 0)
        std::snprintf(guess, sizeof guess, "%.2f", cpuNoGuess / timesAll.cpu);
      std::printf(
          "%-9s %-6s %8.1f %12.0f %18s %10.1f %16s %11.2f%% %7.1f%% %7.1f%% "
          "%12s %9.1f %12s\n",
          frame, mode.label, msAll, rate, threads, timesAll.cpu / msAll, vector,
          share, proven, saved, plain, timesAll.cpu, guess);
    }
  }
}

}  // namespace
}  // namespace zr::render

int main(int argc, char** argv) {
  using namespace zr::render;  // NOLINT(google-build-using-namespace)
  const double loadBefore = LoadAverage();
  for (const char* frame : kFrames) {
    const auto view = Views().find(frame);
    if (view == Views().end()) {
      std::fprintf(stderr, "frame %s is not in the animation file\n", frame);
      return 1;
    }
    for (const Mode& mode : kModes) {
      for (const Variant& variant : kVariants) {
        const std::string name = NameOf(frame, mode, variant);
        auto* bench = benchmark::RegisterBenchmark(
            name.c_str(), [name, &view = view->second, &mode,
                           &variant](benchmark::State& state) {
              RenderFrame(state, name, view, mode.mode, variant);
            });
        bench->UseRealTime()->Unit(benchmark::kMillisecond);
        // CPU time of all threads, to see how many cores the machine gave.
        if (variant.allThreads) bench->MeasureProcessCPUTime();
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter, loadBefore);
  benchmark::Shutdown();
  return 0;
}
