// The frame renderer; see render.h.
//
// The picture is planned as row segments (symmetry decides which pixels
// are computed and which copied), and the segments are handed to the
// shared executor as one batch of tasks. Every segment writes only its
// own pixels and their mirrors, which no other segment touches, so the
// result does not depend on the number of threads or their order.
#include "render/render.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "render/colour.h"
#include "render/corners.h"
#include "render/executor.h"
#include "render/formula_render.h"
#include "render/guess.h"
#include "render/orbit.h"
#include "render/symmetry.h"

namespace zr::render {
namespace {

OrbitSetup SetupOf(const View& view, Shortcuts shortcuts) {
  OrbitSetup setup;
  setup.shortcuts = shortcuts;
  setup.julia = view.type == FractalType::kJulia;
  setup.param1 = view.params[0];
  setup.param2 = view.params[1];
  setup.maxIterations = view.maxIterations;
  setup.bailout = view.bailout;
  return setup;
}

bool WantsEscapedValue(const View& view) {
  return view.outside != OutsideRule::kIter &&
         view.outside != OutsideRule::kNumber;
}

// The smallest iteration count on the picture's border, for the automatic
// log map: top row, right column, left column, bottom row.
std::uint32_t BorderMinimum(const View& view, const PixelGrid& grid,
                            Arithmetic arithmetic) {
  const OrbitSetup setup = SetupOf(view, Shortcuts::kNone);
  std::uint32_t minimum = view.maxIterations;
  auto visit = [&](int col, int row) {
    const double re = grid.Re(col, row);
    const double im = grid.Im(col, row);
    std::uint32_t count;
    if (NeedsGeneralPath(view)) {
      count = IterateGeneral(view, re, im).orbit.count;
    } else {
      count = arithmetic == Arithmetic::kExtended
                  ? IterateExtended(setup, re, im).count
                  : IterateDouble(setup, re, im).count;
    }
    minimum = std::min(minimum, count);
  };
  for (int col = 0; col < view.width; ++col) visit(col, 0);
  for (int row = 0; row < view.height; ++row) visit(view.width - 1, row);
  for (int row = 0; row < view.height; ++row) visit(0, row);
  for (int col = 0; col < view.width; ++col) visit(col, view.height - 1);
  return minimum;
}

// True when a guessed picture's tasks all ran; else false with the
// message the rows' own tasks give.
bool TasksDone(const View& view, TasksEnd end, std::string& error) {
  switch (end) {
    case TasksEnd::kDone: return true;
    case TasksEnd::kStopped: error = view.name + ": stopped"; return false;
    case TasksEnd::kOutOfMemory:
      error = view.name + ": " + std::string(kOutOfMemory);
      return false;
  }
  return false;
}

// The buffers of one executor slot for a row. They are allocated by the
// caller before the rows start, so that the executor's threads never
// allocate (see Executor::Task).
struct RowBuffers {
  explicit RowBuffers(std::size_t width)
      : re(width), im(width), outcomes(width), indices(width) {}
  std::vector<double> re;
  std::vector<double> im;
  std::vector<OrbitOutcome> outcomes;
  std::vector<std::uint8_t> indices;
};

// RenderPicture without its clean-up: may throw std::bad_alloc, and leaves
// picture as it is on failure.
bool DrawPicture(const View& view, const RenderOptions& options,
                 IndexedPicture& picture, RenderStats* stats,
                 std::string& error) {
  const int width = view.width;
  const int height = view.height;
  if (width < kMinPictureSide || height < kMinPictureSide ||
      width > kMaxPictureSide || height > kMaxPictureSide) {
    error = view.name + ": picture size " + std::to_string(width) + "x" +
            std::to_string(height) + " is outside 2x2 .. 16384x16384";
    return false;
  }
  if (view.maxIterations < 2) {
    error = view.name + ": maxiter must be at least 2";
    return false;
  }
  CornerSet corners;
  if (!CleanCorners(CornersOf(view), corners, error)) {
    error = view.name + ": " + error;
    return false;
  }
  long double magnification = 0;
  if (BeyondDoublePrecision(CornersOf(view), width, height, magnification)) {
    error = TooDeepMessage(view.name, magnification);
    return false;
  }
  SymmetryKind symmetry;
  if (!SymmetryFor(view, corners, symmetry, error)) {
    error = view.name + ": " + error;
    return false;
  }
  const PixelGrid grid(corners, width, height);
  const std::vector<RowTask> tasks = PlanRows(symmetry, corners, width, height);
  if (view.type == FractalType::kFormula) {
    if (view.formula == nullptr) {
      error = view.name + ": type=formula without a compiled formula";
      return false;
    }
    return DrawFormulaPicture(view, options, corners, grid, tasks, picture,
                              stats, error);
  }
  if (view.type == FractalType::kBuiltIn) {
    if (view.builtIn == nullptr) {
      error = view.name + ": a built-in type without its row";
      return false;
    }
    return DrawBuiltInPicture(view, options, grid, tasks, picture, stats,
                              error);
  }
  const Arithmetic arithmetic = options.mode == RenderMode::kExact
                                    ? Arithmetic::kExtended
                                    : Arithmetic::kDouble;
  long logMap = view.logMap;
  if (IsAutoLogMap(logMap)) {
    logMap = AutoLogMapValue(logMap, BorderMinimum(view, grid, arithmetic));
  }
  const Colouring colouring(view, logMap);
  const Shortcuts shortcuts =
      options.shortcuts ? Shortcuts::kProven : Shortcuts::kNone;
  OrbitSetup setup = SetupOf(view, shortcuts);
  if (options.mode == RenderMode::kFast && options.guesses)
    setup.periodTolerance = FastPeriodTolerance(grid);
  const bool general = NeedsGeneralPath(view);
  const bool wantValue = WantsEscapedValue(view);

  picture.width = width;
  picture.height = height;
  picture.palette = view.palette;
  picture.indices.assign(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::uint8_t* const pixels = picture.indices.data();

  // Fast mode guesses solid areas where the colour is the count's alone
  // and no symmetry copies pixels.
  if (options.mode == RenderMode::kFast && options.guesses && !general &&
      !wantValue && symmetry == SymmetryKind::kNone) {
    GuessStats guessed;
    const unsigned threads =
        options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
    const TasksEnd end = GuessPicture(
        {&grid, width, height, &setup, arithmetic, &colouring, pixels}, threads,
        options.stop, &guessed);
    if (!TasksDone(view, end, error)) return false;
    if (stats != nullptr) {
      stats->pixels = guessed.rows.pixels;
      stats->extendedPixels = guessed.rows.extendedPixels;
      stats->iterations = guessed.rows.iterations;
      stats->provenInside = guessed.rows.provenInside;
      stats->skippedIterations = guessed.rows.skippedIterations;
      stats->guessedPixels = guessed.guessedPixels;
    }
    return true;
  }
  std::atomic<std::uint64_t> pixelCount{0};
  std::atomic<std::uint64_t> extendedCount{0};
  std::atomic<std::uint64_t> iterationCount{0};
  std::atomic<std::uint64_t> provenCount{0};
  std::atomic<std::uint64_t> skippedCount{0};
  const StopToken stop = options.stop;
  const unsigned threads =
      options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
  std::vector<RowBuffers> slots(Executor::Slots(tasks.size(), threads),
                                RowBuffers(static_cast<std::size_t>(width)));
  const Executor::Task row = [&](std::size_t t, unsigned slot) {
    if (stop.StopRequested()) return;
    const RowTask& task = tasks[t];
    RowBuffers& buffers = slots[slot];
    double* const re = buffers.re.data();
    double* const im = buffers.im.data();
    std::uint8_t* const indices = buffers.indices.data();
    RowStats local;
    const std::size_t n =
        static_cast<std::size_t>(task.colEnd - task.colStart + 1);
    for (std::size_t k = 0; k < n; ++k) {
      const int col = task.colStart + static_cast<int>(k);
      re[k] = grid.Re(col, task.row);
      im[k] = grid.Im(col, task.row);
    }
    if (general) {
      for (std::size_t k = 0; k < n; ++k) {
        if (stop.StopRequested()) return;
        const GeneralOutcome g =
            IterateGeneral(view, re[k], im[k], shortcuts != Shortcuts::kNone);
        indices[k] = colouring.Index(g);
        ++local.pixels;
        ++local.extendedPixels;
        local.iterations += g.iterations + g.skipped;
        if (g.skipped > 0) {
          ++local.provenInside;
          local.skippedIterations += g.skipped;
        }
      }
    } else {
      IterateRow(setup, arithmetic, re, im, n, wantValue,
                 buffers.outcomes.data(), &local, stop);
      if (stop.StopRequested()) return;
      for (std::size_t k = 0; k < n; ++k)
        indices[k] = colouring.Index(buffers.outcomes[k]);
    }
    std::uint8_t* const line =
        pixels + static_cast<std::size_t>(task.row) * width;
    std::copy(indices, indices + n, line + task.colStart);
    if (task.mirrorRow >= 0) {
      std::uint8_t* const mirror =
          pixels + static_cast<std::size_t>(task.mirrorRow) * width;
      for (std::size_t k = 0; k < n; ++k) {
        const int col = task.colStart + static_cast<int>(k);
        const int to =
            task.mirrorColumnSum >= 0 ? task.mirrorColumnSum - col : col;
        mirror[to] = indices[k];
      }
    }
    pixelCount.fetch_add(local.pixels, std::memory_order_relaxed);
    extendedCount.fetch_add(local.extendedPixels, std::memory_order_relaxed);
    iterationCount.fetch_add(local.iterations, std::memory_order_relaxed);
    provenCount.fetch_add(local.provenInside, std::memory_order_relaxed);
    skippedCount.fetch_add(local.skippedIterations, std::memory_order_relaxed);
  };
  switch (Executor::Shared().Run(tasks.size(), threads, row, stop)) {
    case TasksEnd::kDone: break;
    case TasksEnd::kStopped: error = view.name + ": stopped"; return false;
    case TasksEnd::kOutOfMemory:
      error = view.name + ": " + std::string(kOutOfMemory);
      return false;
  }
  if (stats != nullptr) {
    stats->pixels = pixelCount.load();
    stats->extendedPixels = extendedCount.load();
    stats->iterations = iterationCount.load();
    stats->provenInside = provenCount.load();
    stats->skippedIterations = skippedCount.load();
  }
  return true;
}

}  // namespace

bool RenderPicture(const View& view, const RenderOptions& options,
                   IndexedPicture& picture, RenderStats* stats,
                   std::string& error) {
  picture = IndexedPicture{};
  // Its corners no longer tell a deep view: drawn from them it would be a
  // wrong picture, not a refusal.
  if (view.deep) {
    error = view.name + ": the view is too deep for double arithmetic";
    return false;
  }
  try {
    if (DrawPicture(view, options, picture, stats, error)) return true;
  } catch (const std::bad_alloc&) {
    error = view.name + ": " + std::string(kOutOfMemory);
  }
  picture = IndexedPicture{};
  return false;
}

}  // namespace zr::render
