// 640x480 frames of one seahorse-valley view (a Misiurewicz point found by
// Newton's method in MPFR, as the tests find it) at 1e20, 1e100, 1e300 and
// 1e1000 with maxiter 20000, on all hardware threads, and a flight along it
// from 1 to 1e100. Counters: the reference orbit's length, the bytes of the
// orbits and their tables (and of each orbit), the precision, and the
// share of iterations bilinear steps skipped. Run with
// --benchmark_repetitions for medians. threads:0 is all hardware threads.
// BM_PowerFrame: a manzpower frame of power 3 at 1e30, the same size and
// maxiter, centred on a Misiurewicz point of z^3 + c. BM_FlightFrame: deep
// frames of the demo flight, still within doubles, drawn by the built-in
// renderer and by this one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deep/deep_render.h"
#include "deep/deep_testing.h"
#include "deep/entry_render.h"
#include "deep/reference.h"
#include "par/par_text.h"
#include "render/escape_types.h"
#include "render/render.h"

namespace zr::deep {
namespace {

const std::string& SeahorseCentre(bool imaginary) {
  static std::string x;
  static std::string y;
  if (x.empty()) {
    testing::MisiurewiczPoint("-0.7746724469356738", "0.1374292923409169", 22,
                              1, 3700, x, y);
  }
  return imaginary ? y : x;
}

// Bytes of one reference orbit with its tables and lane copies, and of its
// values alone.
void OrbitCounters(benchmark::State& state, const DeepStats& stats) {
  const double orbits =
      static_cast<double>(std::max<std::size_t>(stats.orbits, 1));
  state.counters["bytes_per_orbit"] =
      static_cast<double>(stats.referenceBytes) / orbits;
  state.counters["value_bytes_per_orbit"] =
      static_cast<double>(stats.orbitValueBytes) / orbits;
}

// The reference orbit's length and bytes, the share of iterations bilinear
// steps stood for, and single steps, bilinear steps and rebases per pixel.
void StepCounters(benchmark::State& state, const DeepStats& stats) {
  const double pixels = static_cast<double>(stats.pixels);
  state.counters["ref_len"] = static_cast<double>(stats.referenceLength);
  state.counters["skipped_share"] =
      static_cast<double>(stats.skipped) /
      static_cast<double>(stats.skipped + stats.steps);
  state.counters["steps_px"] = static_cast<double>(stats.steps) / pixels;
  state.counters["bla_px"] = static_cast<double>(stats.blaSteps) / pixels;
  state.counters["rebases_px"] = static_cast<double>(stats.rebases) / pixels;
  OrbitCounters(state, stats);
}

// Times RenderDeep of view with options; FALSE, the benchmark skipped
// with the renderer's message, when it cannot draw it.
bool TimeRenders(benchmark::State& state, const DeepView& view,
                 const DeepOptions& options, DeepStats& stats) {
  for (auto _ : state) {
    IndexedPicture picture;
    std::string error;
    if (!RenderDeep(view, options, picture, &stats, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    benchmark::DoNotOptimize(picture.indices.data());
  }
  return true;
}

const DeepView& Seahorse(const char* magnification) {
  const std::string& x = SeahorseCentre(false);
  const std::string& y = SeahorseCentre(true);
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
  if (!TimeRenders(state, view, DeepOptions{}, stats)) return;
  state.counters["ref_len"] = static_cast<double>(stats.referenceLength);
  state.counters["ref_bytes"] = static_cast<double>(stats.referenceBytes);
  state.counters["bits"] = static_cast<double>(stats.precisionBits);
  state.counters["skipped_share"] =
      static_cast<double>(stats.skipped) /
      static_cast<double>(stats.skipped + stats.steps);
  OrbitCounters(state, stats);
}

// A flight of 1000 frames zooming from magnification 1 to 1e100 onto the
// seahorse-valley point, each frame 10^(1/10) deeper than the one before
// (frame k at 10^(100 k / 999)), 640x480, maxiter 20000, each frame built
// and drawn as the render tool draws a flight's entry: with doubles while
// they hold the view, by the deep renderer past that, reference orbits
// kept from frame to frame. Every 10th frame is drawn (frames 9, 19, ...,
// 999, the last at 1e100), the kept orbits dropped before each run:
// fps counts the frames drawn, and a whole flight takes about ten times
// as long. Counters: frames drawn with doubles and deep, the median of
// each kind's milliseconds, and the bytes of the 1e100 frame's reference
// orbit.
void BM_Flight1e100(benchmark::State& state) {
  constexpr int kFrames = 1000;
  constexpr int kEvery = 10;
  std::vector<ParEntry> entries;
  for (int k = kEvery - 1; k < kFrames; k += kEvery) {
    char magnification[32];
    std::snprintf(magnification, sizeof magnification, "%.17g",
                  std::pow(10.0, 100.0 * k / (kFrames - 1)));
    if (k == kFrames - 1)
      std::snprintf(magnification, sizeof magnification, "1e100");
    const std::string text =
        "F" + std::to_string(k) +
        " { type=mandel maxiter=20000 center-mag=" + SeahorseCentre(false) +
        "/" + SeahorseCentre(true) + "/" + magnification + " }\n";
    std::vector<ParEntry> one;
    if (!ReadParText(text, one) || one.size() != 1) {
      state.SkipWithError("a frame's entry does not read");
      return;
    }
    entries.push_back(one[0]);
  }
  std::vector<double> plainMs, deepMs;
  DeepStats last;
  for (auto _ : state) {
    ForgetKeptOrbits();
    plainMs.clear();
    deepMs.clear();
    for (const ParEntry& entry : entries) {
      const auto start = std::chrono::steady_clock::now();
      EntryView view;
      IndexedPicture picture;
      std::string error;
      bool drawn = BuildEntryView(entry, {}, 640, 480, view, nullptr, error);
      if (drawn && view.view.deep) {
        drawn = RenderDeep(view.deepView, DeepOptions{}, picture, &last, error);
      } else if (drawn) {
        drawn = render::RenderPicture(view.view, render::RenderOptions{},
                                      picture, nullptr, error);
      }
      if (!drawn) {
        state.SkipWithError(error.c_str());
        return;
      }
      benchmark::DoNotOptimize(picture.indices.data());
      const double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
      (view.view.deep ? deepMs : plainMs).push_back(ms);
    }
  }
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(entries.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames_drawn"] = static_cast<double>(entries.size());
  state.counters["double_frames"] = static_cast<double>(plainMs.size());
  state.counters["deep_frames"] = static_cast<double>(deepMs.size());
  state.counters["double_ms_median"] = median(plainMs);
  state.counters["deep_ms_median"] = median(deepMs);
  OrbitCounters(state, last);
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
  if (!TimeRenders(state, view, options, stats)) return;
  state.counters["ref_bytes"] = static_cast<double>(stats.referenceBytes);
  StepCounters(state, stats);
}

// manzpower, params=0/0/3, 640x480, maxiter 20000, at 1e30 on the
// Misiurewicz point of z^3 + c near 0.6134 - 0.6009i (its critical orbit
// lands on a repelling fixed point after 12 steps), on all threads and on
// one, with the vector lanes and one pixel at a time (lanes:0, the
// baseline). Counters per pixel: single steps, bilinear steps, the
// iterations they stand for, rebases.
void BM_PowerFrame(benchmark::State& state) {
  DeepView view;
  render::View& s = view.settings;
  s.name = "manzpower";
  s.type = render::FractalType::kBuiltIn;
  s.builtIn = render::FindBuiltInType("manzpower");
  s.params[2] = 3;
  s.maxIterations = 20000;
  s.width = 640;
  s.height = 480;
  testing::MisiurewiczPoint("0.61337816486633775", "-0.60093637150578481", 12,
                            1, 400, view.centreX, view.centreY, 3);
  view.magnification = "1e30";
  DeepOptions options;
  options.threads = static_cast<int>(state.range(0));
  options.lanes = state.range(1) != 0;
  DeepStats stats;
  if (!TimeRenders(state, view, options, stats)) return;
  state.counters["iterations_px"] =
      static_cast<double>(stats.steps + stats.skipped) /
      static_cast<double>(stats.pixels);
  StepCounters(state, stats);
}

// Frames 130, 150, 170 and 193 of the demo flight (e2e/expected/
// ANIMATIO.PAR, magnification 7e5 to 1.4e8, maxiter 2571 to 6033), still
// within double precision, at 640x480 on one thread: by the built-in
// renderer in exact mode (how:0, the baseline) and in fast mode with its
// guesses (how:1), and by this renderer from the same corners (how:2; how:3
// and how:4 with looser bilinear steps, 2^-24 and 2^-12), its reference
// orbit computed each time. The CPU column is the process time. Counters:
// equal_%, the share of pixels equal to exact mode's; for this renderer
// skipped_%, the share of iterations bilinear steps stood for, single
// steps and rebases per pixel, and the reference orbit's length. At these
// depths a pixel's delta is too large for a bilinear step within the
// default tolerance, and every pixel is computed: this renderer costs
// more than exact mode there, and far more than fast mode.
bool FlightFrame(const std::string& name, EntryView& out) {
  std::string folder = __FILE__;
  for (int up = 0; up < 2; ++up)
    folder = folder.substr(0, folder.find_last_of('/'));
  folder += "/e2e/expected";
  std::ifstream in(folder + "/ANIMATIO.PAR", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  if (!in || !ReadParEntries(bytes.str(), entries, failure)) return false;
  render::ViewSource source;
  source.parFolder = folder;
  for (const ParTextEntry& entry : entries) {
    if (entry.entry.name.Str() != name) continue;
    std::string error;
    if (!BuildEntryView(entry.entry, source, 640, 480, out, nullptr, error))
      return false;
    std::string corners;
    for (const std::string& item : entry.entry.cornersItems)
      corners += (corners.empty() ? "" : "/") + item;
    if (!SetCorners(corners, out.deepView, error)) return false;
    out.deepView.settings = out.view;
    return true;
  }
  return false;
}

bool DrawFlightFrame(const EntryView& view, int how, IndexedPicture& picture,
                     DeepStats* stats) {
  std::string error;
  if (how >= 2) {
    ForgetKeptOrbits();
    DeepOptions options;
    options.threads = 1;
    if (how == 3) options.blaEpsilon = 0x1p-24;
    if (how == 4) options.blaEpsilon = 0x1p-12;
    return RenderDeep(view.deepView, options, picture, stats, error);
  }
  render::RenderOptions options;
  options.threads = 1;
  options.mode =
      how == 0 ? render::RenderMode::kExact : render::RenderMode::kFast;
  return render::RenderPicture(view.view, options, picture, nullptr, error);
}

void BM_FlightFrame(benchmark::State& state) {
  EntryView view;
  const std::string name = "APR00" + std::to_string(state.range(0));
  if (!FlightFrame(name, view)) {
    state.SkipWithError("the frame cannot be built");
    return;
  }
  const int how = static_cast<int>(state.range(1));
  IndexedPicture picture;
  DeepStats stats;
  for (auto _ : state) {
    if (!DrawFlightFrame(view, how, picture, &stats)) {
      state.SkipWithError("the frame cannot be drawn");
      return;
    }
    benchmark::DoNotOptimize(picture.indices.data());
  }
  IndexedPicture exact;
  if (!DrawFlightFrame(view, 0, exact, nullptr)) return;
  state.counters["equal_%"] = 100.0 * testing::Agreement(exact, picture);
  if (how < 2) return;
  const double pixels = static_cast<double>(stats.pixels);
  state.counters["skipped_%"] =
      100.0 * static_cast<double>(stats.skipped) /
      static_cast<double>(stats.skipped + stats.steps);
  state.counters["steps_px"] = static_cast<double>(stats.steps) / pixels;
  state.counters["rebases_px"] = static_cast<double>(stats.rebases) / pixels;
  state.counters["ref_len"] = static_cast<double>(stats.referenceLength);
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
BENCHMARK(BM_PowerFrame)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->ArgNames({"threads", "lanes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FlightFrame)
    ->ArgsProduct({{130, 150, 170, 193}, {0, 1, 2, 3, 4}})
    ->ArgNames({"frame", "how"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flight1e100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zr::deep

BENCHMARK_MAIN();
