// The reader over a large file of many entries, as users' collections hold
// them: a comment line between entries, a center-mag view, params, a long
// colours value continued over lines, other keys and a key-frame comment.
// Bytes per second of the whole read, through the parser alone and through
// the entry-by-entry reading the render tool uses.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "par/par_parser.h"
#include "par/par_text.h"

namespace zr {
namespace {

constexpr int kEntries = 20000;

std::string ManyEntries() {
  std::string colours = "000";
  for (int i = 0; i < 60; ++i) {
    colours += "<3>" + std::to_string(100 + i % 900).substr(0, 3);
  }
  std::string text;
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    text += "; entry " + n + " of a user's collection\r\n";
    text += "View" + n + " {\r\n";
    text += "  reset=2004 type=mandel passes=1\r\n";
    text +=
        "  center-mag=-0.74364" + n + "/0.13182" + n + "/1200/1/-35.5/2.25\r\n";
    text += "  params=0/0 float=y maxiter=" + std::to_string(150 + i % 5000) +
            " inside=0 outside=real\r\n";
    text += "  colors=";
    // Continued over lines with a backslash, as FRACTINT breaks them.
    for (std::size_t at = 0; at < colours.size(); at += 64) {
      text += colours.substr(at, 64);
      if (at + 64 < colours.size()) text += "\\\r\n  ";
    }
    text += "\r\n  ; #ZR S(2) V(50)\r\n";
    text += "  }\r\n\r\n";
  }
  return text;
}

const std::string& Bytes() {
  static const std::string bytes = ManyEntries();
  return bytes;
}

void BM_ReadParText(benchmark::State& state) {
  const std::string& bytes = Bytes();
  std::vector<ParEntry> entries;
  entries.reserve(kEntries);
  for (auto _ : state) {
    const bool ok = ReadParText(bytes, entries);
    if (!ok || entries.size() != static_cast<std::size_t>(kEntries)) {
      state.SkipWithError("the generated file was not read whole");
      break;
    }
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_ReadParText)->Unit(benchmark::kMillisecond);

void BM_ReadParEntries(benchmark::State& state) {
  const std::string& bytes = Bytes();
  std::vector<ParTextEntry> entries;
  for (auto _ : state) {
    ParTextFailure failure;
    const bool ok = ReadParEntries(bytes, entries, failure);
    if (!ok || entries.size() != static_cast<std::size_t>(kEntries)) {
      state.SkipWithError("the generated file was not read whole");
      break;
    }
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_ReadParEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
