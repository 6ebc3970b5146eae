// The formula runner against the same orbit written out in C++, both in
// 80-bit arithmetic: what the interpretation costs. One 160x120 picture of
// the Mandelbrot formula, maxit 150.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "formula/formula.h"
#include "formula/formula_run.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr std::uint32_t kMaxit = 150;

double PixelX(int col) { return -2.5 + col * (4.0 / (kWidth - 1)); }
double PixelY(int row) { return 1.5 - row * (3.0 / (kHeight - 1)); }

void BM_FormulaRunner(benchmark::State& state) {
  zr::formula::FormulaProgram program;
  zr::formula::FormulaError error;
  if (!zr::formula::CompileFormula("m { z = 0: z = z*z + pixel, |z| <= 4 }",
                                   "m", program, error)) {
    state.SkipWithError("formula refused");
    return;
  }
  zr::formula::FormulaSetup setup;
  setup.maxIterations = kMaxit;
  zr::formula::FormulaRunner runner(program, setup);
  std::uint64_t total = 0;
  for (auto _ : state) {
    for (int row = 0; row < kHeight; ++row) {
      for (int col = 0; col < kWidth; ++col) {
        total += runner.RunPixel(PixelX(col), PixelY(row), col, row).count;
      }
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kWidth * kHeight),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FormulaRunner)->Unit(benchmark::kMillisecond);

// The same orbit and counting written out: the baseline.
void BM_HandWrittenOrbit(benchmark::State& state) {
  std::uint64_t total = 0;
  for (auto _ : state) {
    for (int row = 0; row < kHeight; ++row) {
      for (int col = 0; col < kWidth; ++col) {
        const long double cx = PixelX(col);
        const long double cy = PixelY(row);
        long double x = 0.0L;
        long double y = 0.0L;
        std::uint32_t count = kMaxit;
        for (std::uint32_t k = 1; k < kMaxit; ++k) {
          const long double nx = x * x - y * y + cx;
          y = x * y + y * x + cy;
          x = nx;
          if (!(x * x + y * y <= 4.0L)) {
            count = k;
            break;
          }
        }
        total += count;
      }
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kWidth * kHeight),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HandWrittenOrbit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
