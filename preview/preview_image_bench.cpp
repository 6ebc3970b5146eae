// One preview frame for a terminal that shows images, for every frame of
// the smoothed demo flight: rendered at the pixels of 80 x 24 cells of
// 8 x 16 (640 x 384), then encoded as the kitty PNG image or as sixel. The
// half-block frame (80 x 48 pixels at scale 2, drawn into the grid) is the
// baseline, measured in the same run. Medians and worst in milliseconds,
// and the median bytes an image sends.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/frame_picture.h"
#include "screen/terminal_image.h"
#include "testing/demo_flight.h"

namespace zr {
namespace {

enum Kind { kHalfBlocks, kKitty, kSixel };

std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
  return file;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ImageFrame(benchmark::State& state) {
  char folder[] = "/tmp/zr-image-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const DemoFlight demo = MakeDemoFlight(SourceFolder(), true);
  const FrameList& smoothed = demo.lists.smoothed;
  if (smoothed.Empty()) {
    state.SkipWithError("the demo flight could not be made");
    return;
  }
  const auto kind = static_cast<Kind>(state.range(0));
  PreviewSize size;
  if (kind != kHalfBlocks) {
    size.width = 640;
    size.height = 384;
    size.scale = 1;
  }
  std::vector<double> renderMs;
  std::vector<double> encodeMs;
  std::vector<double> totalMs;
  std::vector<double> bytes;
  for (auto _ : state) {
    for (std::size_t k = 0; k < smoothed.Size(); ++k) {
      const auto start = std::chrono::steady_clock::now();
      FramePicture picture;
      std::string error;
      if (!RenderFramePicture(smoothed.Head(), k, demo.entries, size, picture,
                              error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      const auto rendered = std::chrono::steady_clock::now();
      std::string sent;
      if (kind == kHalfBlocks) {
        DrawPicture(0, 0, size.width, size.height / 2, picture.pixels);
      } else if (kind == kKitty) {
        sent = EncodeKittyImage(1, size.width, size.height, picture.pixels, 80,
                                24);
      } else {
        sent = EncodeSixelImage(size.width, size.height, picture.pixels);
      }
      const auto done = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(sent);
      using Ms = std::chrono::duration<double, std::milli>;
      renderMs.push_back(Ms(rendered - start).count());
      encodeMs.push_back(Ms(done - rendered).count());
      totalMs.push_back(Ms(done - start).count());
      bytes.push_back(static_cast<double>(sent.size()));
    }
  }
  state.counters["frames"] = static_cast<double>(totalMs.size());
  state.counters["render_median_ms"] = Median(renderMs);
  state.counters["encode_median_ms"] = Median(encodeMs);
  state.counters["median_ms"] = Median(totalMs);
  state.counters["worst_ms"] =
      *std::max_element(totalMs.begin(), totalMs.end());
  state.counters["median_bytes"] = Median(bytes);
  ResetProgramState();
  std::filesystem::current_path("/tmp");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ImageFrame)
    ->ArgName("kind")  // 0 half blocks, 1 kitty, 2 sixel
    ->Arg(kHalfBlocks)
    ->Arg(kKitty)
    ->Arg(kSixel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
