// Frame calculation and smoothing on the longest animation the counters
// allow: 65,535 frames from two key frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "engine/calculate.h"
#include "core/error_state.h"
#include "core/frame_list.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "core/records.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace zr {
namespace {

constexpr unsigned kFlightFrames = 65535;

void PrepareProgram() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const char* name = "engine_bench.lng";
  if (std::FILE* f = std::fopen(name, "wb")) {
    std::fputs("FRAMES_CALC \" frames calculated\"\r\n", f);
    std::fclose(f);
  }
  LoadLanguage(name, 10000);
  std::remove(name);
  InitScreen();
  OpenMessageWindow(0, 15, 79, 23);
}

// Two key frames 65,533.5 steps apart at a velocity of 0.01 percent: a zoom
// by about 700 with a small pan and turn, which makes 65,534 in-between
// frames after the first one.
void BuildFlight() {
  EmptyKeyFrames();
  firstWidth = 4.0;
  firstHeight = 3.0;
  const double v = 0.0001;
  const double zoomSteps = 65533.0;
  const double panSteps = 200.0;
  const double turnSteps = std::sqrt(65533.5 * 65533.5 - zoomSteps * zoomSteps -
                                     panSteps * panSteps);
  FrameNode* last = nullptr;
  AppendNode(last);
  keyFrames = last;
  CopyNode(FrameNode(), *last);
  last->centreX = -0.75;
  last->velocity = v * 100.0;
  AppendNode(last);
  CopyNode(FrameNode(), *last);
  last->size = std::exp(-zoomSteps * std::log(1.0 + v));
  last->centreX = -0.75 - panSteps * v * firstWidth;
  last->angle = -turnSteps * v * 3.141592653589793;
  last->maxIter = 5000;
  keyFrameCount = 2;
}

void CalculateFlight(benchmark::State& state) {
  ClearError();
  CalculateFrames();
  if (ErrorFlag || framesAdded + 1u != kFlightFrames) {
    state.SkipWithError("the flight does not have 65,535 frames");
  }
}

void BM_CalculateFrames(benchmark::State& state) {
  PrepareProgram();
  Settings.AnimationVelocityValue = 0.1;
  BuildFlight();
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFrames();
    state.ResumeTiming();
    CalculateFlight(state);
  }
  state.counters["frames"] = framesAdded + 1.0;
  EmptyAllLists();
}
BENCHMARK(BM_CalculateFrames)->Unit(benchmark::kMillisecond);

// Smoothing with the environment as a multiple of the velocity of 10
// percent: 5 is the default setting, 99.9 the widest the editor accepts.
void BM_SmoothFrames(benchmark::State& state, double environmentSteps) {
  PrepareProgram();
  Settings.AnimationVelocityValue = 0.1;
  Settings.SmoothingEnviromentValue = environmentSteps * 0.1;
  Settings.SmoothingFaktorValue = 1.0;
  BuildFlight();
  long peakNodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptySmoothedFrames();
    CalculateFlight(state);  // smoothing consumes the frame list
    state.ResumeTiming();
    SmoothFrames();
    state.PauseTiming();
    if (ErrorFlag || smoothedCount != kFlightFrames) {
      state.SkipWithError("smoothing failed");
    }
    if (LiveNodeCount() > peakNodes) peakNodes = LiveNodeCount();
    state.ResumeTiming();
  }
  // Key frames, the smoothed list and what the window kept of `frames`.
  state.counters["nodes_after"] = static_cast<double>(peakNodes);
  EmptyAllLists();
}
BENCHMARK_CAPTURE(BM_SmoothFrames, default_window, 5.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmoothFrames, widest_window, 99.9)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
