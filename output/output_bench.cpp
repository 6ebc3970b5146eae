// Saving the largest animation the program can hold: 65,535 frames, each
// with its own rotation of a 256-colour map, about 80 MB in the two files.
// The same bytes written in one buffered write give the floor that the
// writer is measured against.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/frame_list.h"
#include "core/records.h"
#include "core/report.h"
#include "output/animation_writer.h"
#include "textio/text_file.h"

namespace zr {
namespace {

constexpr unsigned kFrames = 65535;
const char kParName[] = "output_bench_animation.par";
const char kBatName[] = "output_bench_animation.bat";
const char kMapName[] = "output_bench_colours.map";
const char kPlainName[] = "output_bench_plain.bin";

FrameList benchFrames;
AnimationSettings benchSettings;

bool Save() {
  SilentReport quiet;
  return WriteAnimation(benchFrames, benchSettings, quiet);
}

void PrepareAnimation() {
  if (!benchFrames.Empty()) return;
  std::ofstream map(kMapName, std::ios::binary);
  for (int i = 0; i < 256; ++i) {
    map << (i * 7) % 256 << ' ' << (i * 3) % 256 << ' ' << 255 - i << '\n';
  }
  map.close();
  // The program's default settings, the colours of the map rotating.
  benchSettings.aniParName = kParName;
  benchSettings.batName = kBatName;
  benchSettings.picPath = "C:\\FRACTINT";
  benchSettings.sourceName = "APROACH.PAR";
  benchSettings.velocityText = "10.0";
  benchSettings.environmentText = "50.0";
  benchSettings.factorText = "1.0";
  EntrySettings& entries = benchSettings.entries;
  entries.picName = "APR";
  entries.fracType = "MANDEL";
  entries.addPar = "reset";
  entries.videoMode = "F3";
  entries.colors = std::string("@") + kMapName;
  entries.firstWidth = 4.0;
  entries.firstHeight = 3.0;
  entries.rotateColors = true;
  // A zoom into the seahorse valley, turning and cycling as it goes.
  for (unsigned i = 0; i < kFrames; ++i) {
    FrameNode node;
    const double t = static_cast<double>(i) / kFrames;
    node.centreX = -0.5 + t * (-0.243643887037);
    node.centreY = t * 0.131825904205;
    node.size = std::exp(-12.0 * t);
    node.angle = 6.0 * t;
    node.maxIter = static_cast<std::uint16_t>(150 + i / 16);
    node.bailout = 4.0;
    node.colorRotation = 0.37 * i;
    node.SetKeyFrame(i % 1000 == 0);
    benchFrames.Append(node);
  }
}

std::string ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_WriteAnimation(benchmark::State& state) {
  PrepareAnimation();
  for (auto _ : state) {
    if (!Save()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  const double bytes = static_cast<double>(ReadBytes(kParName).size() +
                                           ReadBytes(kBatName).size());
  state.counters["MB"] = bytes / 1e6;
  state.SetBytesProcessed(static_cast<long long>(bytes) *
                          static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_WriteAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the bytes of both files in one buffered write each. With
// fsync:1 each goes the way the writer's files go: a new file, flushed and
// synced, then renamed over its target.
void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
  PrepareAnimation();
  if (!CanOpenForReading(kParName)) Save();
  const std::string par = ReadBytes(kParName);
  const std::string bat = ReadBytes(kBatName);
  const bool sync = state.range(0) != 0;
  const std::string temporary = std::string(kPlainName) + ".new";
  for (auto _ : state) {
    for (const std::string* bytes : {&par, &bat}) {
      std::remove(temporary.c_str());
      std::FILE* f = std::fopen(temporary.c_str(), "wb");
      if (f == nullptr) {
        state.SkipWithError("cannot create the file");
        return;
      }
      std::fwrite(bytes->data(), 1, bytes->size(), f);
      std::fflush(f);
      if (sync) fsync(fileno(f));
      std::fclose(f);
      std::rename(temporary.c_str(), kPlainName);
    }
  }
  std::remove(kPlainName);
  state.SetBytesProcessed(static_cast<long long>(par.size() + bat.size()) *
                          static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("fsync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 80 MB of output do not stay in the build folder.
void RemoveBenchFiles() {
  for (const char* name : {kParName, kBatName, kMapName, kPlainName}) {
    std::remove(name);
  }
}

}  // namespace
}  // namespace zr

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zr::RemoveBenchFiles();
  return 0;
}
