// 640x480 frames of one seahorse-valley view (a Misiurewicz point found by
// Newton's method in MPFR, as the tests find it) at 1e20, 1e100, 1e300 and
// 1e1000 with maxiter 20000, on all hardware threads. Counters: the
// reference orbit's length and the bytes of the orbits and their tables,
// the precision, and the share of iterations bilinear steps skipped. Run
// with --benchmark_repetitions for medians. threads:0 is all hardware
// threads.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "deep/deep_render.h"
#include "deep/deep_testing.h"

namespace zr::deep {
namespace {

const DeepView& Seahorse(const char* magnification) {
  static std::string x;
  static std::string y;
  if (x.empty()) {
    testing::MisiurewiczPoint("-0.7746724469356738", "0.1374292923409169", 22,
                              1, 3700, x, y);
  }
  static std::map<std::string, DeepView> views;
  DeepView& view = views[magnification];
  view.settings.name = magnification;
  view.settings.maxIterations = 20000;
  view.settings.width = 640;
  view.settings.height = 480;
  view.centreX = x;
  view.centreY = y;
  view.magnification = magnification;
  return view;
}

void BM_DeepFrame(benchmark::State& state, const char* magnification) {
  const DeepView& view = Seahorse(magnification);
  DeepStats stats;
  for (auto _ : state) {
    IndexedPicture picture;
    std::string error;
    if (!RenderDeep(view, DeepOptions{}, picture, &stats, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(picture.indices.data());
  }
  state.counters["ref_len"] = static_cast<double>(stats.referenceLength);
  state.counters["ref_bytes"] = static_cast<double>(stats.referenceBytes);
  state.counters["bits"] = static_cast<double>(stats.precisionBits);
  state.counters["skipped_share"] =
      static_cast<double>(stats.skipped) /
      static_cast<double>(stats.skipped + stats.steps);
}

// The centre of the seahorse-valley flight at 1e20, 320x240, maxiter
// 20000: the view FRACTINT's arbitrary precision takes minutes for on one
// core (scripts/deep_vs_fractint.sh times both), on all threads and on
// one, with the vector lanes and one pixel at a time (lanes:0, the
// baseline). Counters per pixel: single steps, bilinear steps, rebases.
void BM_FlightPoint(benchmark::State& state) {
  DeepView view;
  view.settings.maxIterations = 20000;
  view.settings.width = 320;
  view.settings.height = 240;
  std::string error;
  SetCentreMag(
      "-0.743643887037158704752191506114774/0.131825904205311970493132056385139/1e20",
      view, error);
  DeepOptions options;
  options.threads = static_cast<int>(state.range(0));
  options.lanes = state.range(1) != 0;
  DeepStats stats;
  for (auto _ : state) {
    IndexedPicture picture;
    if (!RenderDeep(view, options, picture, &stats, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(picture.indices.data());
  }
  state.counters["ref_len"] = static_cast<double>(stats.referenceLength);
  state.counters["ref_bytes"] = static_cast<double>(stats.referenceBytes);
  state.counters["skipped_share"] =
      static_cast<double>(stats.skipped) /
      static_cast<double>(stats.skipped + stats.steps);
  state.counters["steps_px"] = static_cast<double>(stats.steps) / stats.pixels;
  state.counters["bla_px"] = static_cast<double>(stats.blaSteps) / stats.pixels;
  state.counters["rebases_px"] =
      static_cast<double>(stats.rebases) / stats.pixels;
}

BENCHMARK(BM_FlightPoint)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"threads", "lanes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DeepFrame, 1e20, "1e20")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DeepFrame, 1e100, "1e100")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DeepFrame, 1e300, "1e300")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DeepFrame, 1e1000, "1e1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zr::deep

BENCHMARK_MAIN();
