// Formula views; see formula_render.h.
//
// The formula runner does the arithmetic in FRACTINT's 80-bit order; what
// this file adds is the engine around it: the count, the records the
// inside rules need, the symmetry copies and the threads. Fast mode runs
// the same code: a formula has no double-precision twin yet.
#include "render/formula_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "render/executor.h"

namespace zr::render {
namespace {

formula::FormulaSetup SetupOf(const View& view, const CornerSet& corners) {
  formula::FormulaSetup setup;
  std::copy(std::begin(view.params), std::end(view.params), setup.params.begin());
  setup.maxIterations = view.maxIterations;
  setup.width = view.width;
  setup.height = view.height;
  const CentreMag centre = CentreMagOf(corners);
  setup.centerX = centre.xCentre;
  setup.centerY = centre.yCentre;
  setup.magnification = centre.magnification;
  setup.xMagFactor = centre.xMagFactor;
  setup.rotation = centre.rotation;
  setup.skew = centre.skew;
  setup.functions = view.functions;
  return setup;
}

// The smallest count on the picture's border (for the automatic log map),
// visited as FRACTINT visits it: top row, right column, left column,
// bottom row.
std::uint32_t BorderMinimum(formula::FormulaRunner& runner, const View& view,
                            const PixelGrid& grid) {
  std::uint32_t minimum = view.maxIterations;
  auto visit = [&](int col, int row) {
    const GeneralOutcome g =
        RunFormulaPixel(runner, view, grid.Re(col, row), grid.Im(col, row), col, row);
    minimum = std::min(minimum, g.orbit.count);
  };
  for (int col = 0; col < view.width; ++col) visit(col, 0);
  for (int row = 0; row < view.height; ++row) visit(view.width - 1, row);
  for (int row = 0; row < view.height; ++row) visit(0, row);
  for (int col = 0; col < view.width; ++col) visit(col, view.height - 1);
  return minimum;
}

struct RowBuffers {
  explicit RowBuffers(std::size_t width) : indices(width) {}
  std::vector<std::uint8_t> indices;
};

}  // namespace

GeneralOutcome RunFormulaPixel(formula::FormulaRunner& runner, const View& view, double re,
                               double im, int col, int row) {
  const bool bof = view.inside == InsideRule::kBof60 || view.inside == InsideRule::kBof61;
  const long long maxit = view.maxIterations;
  runner.BeginPixel(re, im, col, row);
  GeneralOutcome out;
  double closest = 100000.0;
  long long closestStep = 0;
  long long count = 0;
  while (++count < maxit) {
    ++out.iterations;
    if (!runner.Iterate()) {
      const formula::Complex80& z = runner.z();
      out.orbit.escaped = true;
      out.orbit.count = static_cast<std::uint32_t>(count);
      out.orbit.x = z.x;
      out.orbit.y = z.y;
      return out;
    }
    if (bof) {
      // FRACTINT keeps the magnitude of each iterate as a double.
      const formula::Complex80& z = runner.z();
      const double magnitude = static_cast<double>(z.x * z.x + z.y * z.y);
      if (magnitude < closest) {
        closest = magnitude;
        closestStep = count + 1;
      }
    }
  }
  const formula::Complex80& z = runner.z();
  out.orbit.count = view.maxIterations;
  out.orbit.x = z.x;
  out.orbit.y = z.y;
  switch (view.inside) {
    case InsideRule::kZmag: {
      const long double v = (z.x * z.x + z.y * z.y) * static_cast<long double>(maxit / 2) + 1;
      constexpr long double kLimit = 4e18L;
      out.insideValue = !(std::fabs(v) < kLimit) ? (v != v ? 0 : 4000000000000000000LL)
                                                 : static_cast<long long>(v);
      break;
    }
    case InsideRule::kBof60:
      out.insideValue = static_cast<long long>(std::sqrt(static_cast<long double>(closest)) * 75);
      break;
    case InsideRule::kBof61:
      out.insideValue = closestStep;
      break;
    case InsideRule::kMaxIter:
      out.insideValue = view.maxIterations;
      break;
    case InsideRule::kNumber:
      out.insideValue = view.insideColor;
      break;
  }
  return out;
}

bool DrawFormulaPicture(const View& view, const RenderOptions& options,
                        const CornerSet& corners, const PixelGrid& grid,
                        std::vector<RowTask> tasks, IndexedPicture& picture,
                        RenderStats* stats, std::string& error) {
  const int width = view.width;
  const formula::FormulaProgram& program = *view.formula;
  const formula::FormulaSetup setup = SetupOf(view, corners);
  const bool inOrder = formula::ReadsAcrossPixels(program);
  // FRACTINT runs one interpreter over the whole picture: where a pixel
  // sees what the one before it left, the border pass for the log map and
  // then the pixels share one runner, in FRACTINT's order.
  std::optional<formula::FormulaRunner> shared;
  if (inOrder) shared.emplace(program, setup);

  long logMap = view.logMap;
  if (IsAutoLogMap(logMap)) {
    std::optional<formula::FormulaRunner> border;
    formula::FormulaRunner& runner = inOrder ? *shared : border.emplace(program, setup);
    logMap = AutoLogMapValue(logMap, BorderMinimum(runner, view, grid));
  }
  const Colouring colouring(view, logMap);

  picture.width = width;
  picture.height = view.height;
  picture.palette = view.palette;
  picture.indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(view.height),
                         0);
  std::uint8_t* const pixels = picture.indices.data();

  const StopToken stop = options.stop;
  const unsigned threads =
      inOrder ? 1u : (options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u);
  const unsigned slotCount = Executor::Slots(tasks.size(), threads);
  std::vector<RowBuffers> slots(slotCount, RowBuffers(static_cast<std::size_t>(width)));
  std::vector<formula::FormulaRunner> runners;
  if (!inOrder) {
    runners.reserve(slotCount);
    for (unsigned i = 0; i < slotCount; ++i) runners.emplace_back(program, setup);
  }
  std::atomic<std::uint64_t> pixelCount{0};
  std::atomic<std::uint64_t> iterationCount{0};
  const Executor::Task row = [&](std::size_t t, unsigned slot) {
    if (stop.StopRequested()) return;
    const RowTask& task = tasks[t];
    formula::FormulaRunner& runner = inOrder ? *shared : runners[slot];
    std::uint8_t* const indices = slots[slot].indices.data();
    const std::size_t n = static_cast<std::size_t>(task.colEnd - task.colStart + 1);
    std::uint64_t iterations = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if ((k & 15) == 0 && stop.StopRequested()) return;
      const int col = task.colStart + static_cast<int>(k);
      const GeneralOutcome g = RunFormulaPixel(runner, view, grid.Re(col, task.row),
                                               grid.Im(col, task.row), col, task.row);
      indices[k] = colouring.Index(g);
      iterations += g.iterations;
    }
    std::uint8_t* const line = pixels + static_cast<std::size_t>(task.row) * width;
    std::copy(indices, indices + n, line + task.colStart);
    if (task.mirrorRow >= 0) {
      std::uint8_t* const mirror = pixels + static_cast<std::size_t>(task.mirrorRow) * width;
      for (std::size_t k = 0; k < n; ++k) {
        const int col = task.colStart + static_cast<int>(k);
        const int to = task.mirrorColumnSum >= 0 ? task.mirrorColumnSum - col : col;
        mirror[to] = indices[k];
      }
    }
    pixelCount.fetch_add(n, std::memory_order_relaxed);
    iterationCount.fetch_add(iterations, std::memory_order_relaxed);
  };
  switch (Executor::Shared().Run(tasks.size(), threads, row, stop)) {
    case TasksEnd::kDone:
      break;
    case TasksEnd::kStopped:
      error = view.name + ": stopped";
      return false;
    case TasksEnd::kOutOfMemory:
      error = view.name + ": " + std::string(kOutOfMemory);
      return false;
  }
  if (stats != nullptr) {
    stats->pixels = pixelCount.load();
    stats->extendedPixels = pixelCount.load();
    stats->iterations = iterationCount.load();
  }
  return true;
}

}  // namespace zr::render
