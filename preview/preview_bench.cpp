// One preview frame, rendered and drawn into the grid, for every frame of
// the smoothed demo flight: the median and the worst milliseconds per
// frame. Playback at 25 fps wants every frame within 15 ms. Scale 2 is the
// preview's own (twice the pixels each way, averaged), scale 1 for
// comparison; threads 0 is one per hardware thread, as the preview renders.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/frame_picture.h"
#include "testing/demo_flight.h"

namespace zr {
namespace {

std::string SourceFolder() {
  std::string file = __FILE__;
  for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
  return file;
}

void BM_PreviewFrame(benchmark::State& state) {
  char folder[] = "/tmp/zr-preview-bench-XXXXXX";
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
  PreviewSize size;
  size.scale = static_cast<int>(state.range(0));
  size.threads = static_cast<int>(state.range(1));
  std::vector<double> ms;
  // Every frame of every pass counts for the median and the worst.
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
      DrawPicture(0, 0, size.width, size.height / 2, picture.pixels);
      ms.push_back(std::chrono::duration<double, std::milli>(
                       std::chrono::steady_clock::now() - start)
                       .count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  ResetProgramState();
  std::filesystem::current_path("/tmp");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PreviewFrame)
    ->ArgNames({"scale", "threads"})
    ->Args({2, 0})
    ->Args({2, 4})
    ->Args({2, 2})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
