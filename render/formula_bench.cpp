// A formula equal to a built-in type against that type: z = z*z + pixel
// (a frm: entry) and type=mandel over the same views at 640x480 on all
// hardware threads and on one (which other work on the machine disturbs
// less), in exact and in fast mode. After the runs a summary
// gives each pair's times and the formula's time over the built-in type's
// (medians when the benchmark runs with --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "par/par_text.h"
#include "render/render.h"

namespace zr::render {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The views: the whole set and a zoom into seahorse valley. Mirrored
// copies would halve the built-in type's work on the whole set, so
// symmetry is off there for both.
struct Scene {
  const char* name;
  const char* keys;
};
const Scene kScenes[] = {
    {"whole", "corners=-2.5/1.5/-1.5/1.5 maxiter=500 symmetry=none"},
    {"seahorse", "corners=-0.76/-0.74/0.0925/0.1075 maxiter=1000"},
};

const char kFormula[] =
    "frm:ZrSquare {\n  z = 0:\n  z = z*z + pixel\n  |z| <= 4\n}\n";

struct Mode {
  const char* label;
  RenderMode mode;
};
const Mode kModes[] = {{"exact", RenderMode::kExact},
                       {"fast", RenderMode::kFast}};

const char* const kTypes[] = {"mandel", "formula"};

// 0: one per hardware thread.
const int kThreadCounts[] = {0, 1};

// The view of a scene drawn as a built-in type or as the formula; false
// with a message on stderr when it cannot be built.
bool MakeView(const Scene& scene, const std::string& type, View& view) {
  const std::string typeKeys =
      type == "mandel" ? "type=mandel" : "type=formula formulaname=ZrSquare";
  const std::string text = std::string("bench {\n  reset=2004 ") + typeKeys +
                           " " + scene.keys + " inside=0\n}\n" + kFormula;
  std::vector<ParTextEntry> entries;
  std::vector<ParDefinition> definitions;
  ParTextFailure failure;
  if (!ReadParEntries(text, entries, failure, &definitions) ||
      entries.size() != 1) {
    std::fprintf(stderr, "%s: the entry does not read\n", scene.name);
    return false;
  }
  std::vector<FormulaDefinition> formulas;
  for (const ParDefinition& d : definitions)
    formulas.push_back({d.text, d.line});
  ViewSource source;
  source.parFormulas = &formulas;
  std::string error;
  if (!BuildView(entries[0].entry, source, view, nullptr, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  view.width = kWidth;
  view.height = kHeight;
  return true;
}

std::string NameOf(const Scene& scene, const Mode& mode, const char* type,
                   int threads) {
  return std::string("Square/") + scene.name + "/" + mode.label + "/" + type +
         (threads == 0 ? "" : "/threads:" + std::to_string(threads));
}

void RenderView(benchmark::State& state, const View& view, RenderMode mode,
                int threads) {
  RenderOptions options;
  options.mode = mode;
  options.threads = threads;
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
  state.counters["pixel_it/s"] =
      benchmark::Counter(static_cast<double>(stats.iterations),
                         benchmark::Counter::kIsIterationInvariantRate);
  // What the shortcuts and guesses leave to compute: pixels computed, and
  // the orbit steps left out of inside pixels.
  state.counters["computed"] = static_cast<double>(stats.pixels);
  state.counters["skipped"] = static_cast<double>(stats.skippedIterations);
}

// Keeps every result's real time, the median when there are repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median")
          medians_[name] = run.GetAdjustedRealTime();
      } else if (!run.error_occurred) {
        singles_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Milliseconds; negative when the benchmark did not run.
  double TimeOf(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    if (auto s = singles_.find(name); s != singles_.end()) return s->second;
    return -1.0;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

void PrintSummary(const SummaryReporter& reporter) {
  std::printf("\nz = z*z + pixel against type=mandel at %dx%d\n", kWidth,
              kHeight);
  std::printf("%-9s %-6s %-8s %12s %12s %18s\n", "view", "mode", "threads",
              "mandel ms", "formula ms", "formula / mandel");
  for (const int threads : kThreadCounts) {
    for (const Scene& scene : kScenes) {
      for (const Mode& mode : kModes) {
        const double builtIn =
            reporter.TimeOf(NameOf(scene, mode, "mandel", threads));
        const double formula =
            reporter.TimeOf(NameOf(scene, mode, "formula", threads));
        if (builtIn <= 0 || formula <= 0) continue;
        std::printf("%-9s %-6s %-8s %12.1f %12.1f %18.1f\n", scene.name,
                    mode.label, threads == 0 ? "all" : "1", builtIn, formula,
                    formula / builtIn);
      }
    }
  }
}

}  // namespace
}  // namespace zr::render

int main(int argc, char** argv) {
  using namespace zr::render;  // NOLINT(google-build-using-namespace)
  static std::map<std::string, View> views;
  for (const int threads : kThreadCounts) {
    for (const Scene& scene : kScenes) {
      for (const char* type : kTypes) {
        View view;
        if (!MakeView(scene, type, view)) return 1;
        for (const Mode& mode : kModes) {
          const std::string name = NameOf(scene, mode, type, threads);
          views[name] = view;
          const RenderMode m = mode.mode;
          benchmark::RegisterBenchmark(
              name.c_str(),
              [&view = views[name], m, threads](benchmark::State& state) {
                RenderView(state, view, m, threads);
              })
              ->UseRealTime()
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
