// Frame calculation and smoothing on the longest animation the counters
// allow: 65,535 frames from two key frames, with positions in doubles and
// the same flight with its positions at the precision of a view 1e1000
// deep (3,400 bits), which is what a deep flight computes in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/records.h"
#include "core/report.h"
#include "engine/calculate.h"
#include "engine/smooth.h"

namespace zr {
namespace {

constexpr unsigned kFlightFrames = 65535;

// Two key frames 65,533.5 steps apart at a velocity of 0.01 percent: a zoom
// by about 700 with a small pan and turn, which makes 65,534 in-between
// frames after the first one.
KeyFrames BuildFlight(bool deep) {
  KeyFrames keys;
  keys.firstWidth = 4.0;
  keys.firstHeight = 3.0;
  const double v = 0.0001;
  const double zoomSteps = 65533.0;
  const double panSteps = 200.0;
  const double turnSteps = std::sqrt(65533.5 * 65533.5 - zoomSteps * zoomSteps -
                                     panSteps * panSteps);
  FrameNode first;
  first.centreX = -0.75;
  first.velocity = v * 100.0;
  keys.frames.Append(first);
  FrameNode last;
  last.size = std::exp(-zoomSteps * std::log(1.0 + v));
  last.centreX = -0.75 - panSteps * v * keys.firstWidth;
  last.angle = -turnSteps * v * 3.141592653589793;
  last.maxIter = 5000;
  keys.frames.Append(last);
  if (deep) {
    const long bits = PrecisionBitsFor(1000.0);
    for (FrameNode* key = keys.frames.Head(); key != nullptr; key = key->next) {
      SetDeepPosition(*key,
                      {BigReal(key->centreX, bits), BigReal(key->centreY, bits),
                       BigReal(key->size, bits)});
    }
  }
  return keys;
}

FrameList Calculate(const KeyFrames& keys, benchmark::State& state) {
  SilentReport quiet;
  FlightResult result = CalculateFlight(keys, FlightSettings{0.1}, quiet);
  if (result.failure.Failed() || result.frames.Size() != kFlightFrames) {
    state.SkipWithError("the flight does not have 65,535 frames");
  }
  return std::move(result.frames);
}

void BM_CalculateFrames(benchmark::State& state, bool deep) {
  const KeyFrames keys = BuildFlight(deep);
  std::size_t frames = 0;
  for (auto _ : state) {
    FrameList list = Calculate(keys, state);
    frames = list.Size();
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK_CAPTURE(BM_CalculateFrames, doubles, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateFrames, deep_1e1000, true)
    ->Unit(benchmark::kMillisecond);

// Smoothing with the environment as a multiple of the velocity of 10
// percent: 5 is the default setting, 99.9 the widest the editor accepts.
void BM_SmoothFrames(benchmark::State& state, double environmentSteps,
                     bool deep) {
  const KeyFrames keys = BuildFlight(deep);
  const SmoothSettings settings{0.1, environmentSteps * 0.1, 1.0};
  SilentReport quiet;
  long peakNodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FrameList frames = Calculate(keys, state);  // smoothing uses it up
    state.ResumeTiming();
    SmoothResult result = SmoothFlight(std::move(frames), settings, quiet);
    state.PauseTiming();
    if (result.failure.Failed() || result.smoothed.Size() != kFlightFrames) {
      state.SkipWithError("smoothing failed");
    }
    if (LiveNodeCount() > peakNodes) peakNodes = LiveNodeCount();
    result = SmoothResult();
    state.ResumeTiming();
  }
  // Key frames, the smoothed list and what the window kept of the frames.
  state.counters["nodes_after"] = static_cast<double>(peakNodes);
}
BENCHMARK_CAPTURE(BM_SmoothFrames, default_window, 5.0, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmoothFrames, widest_window, 99.9, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmoothFrames, default_window_deep_1e1000, 5.0, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
