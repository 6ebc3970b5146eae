// The frame renderer; see render.h.
//
// The picture is planned as row segments (symmetry decides which pixels
// are computed and which copied), and the segments are handed to the
// worker threads through one atomic counter. Every segment writes only its
// own pixels and their mirrors, which no other segment touches, so the
// result does not depend on the number of threads or their order.
#include "render/render.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "render/colour.h"
#include "render/corners.h"
#include "render/orbit.h"
#include "render/symmetry.h"

namespace zr::render {
namespace {

OrbitSetup SetupOf(const View& view) {
  OrbitSetup setup;
  setup.julia = view.type == FractalType::kJulia;
  setup.param1 = view.params[0];
  setup.param2 = view.params[1];
  setup.maxIterations = view.maxIterations;
  setup.bailout = view.bailout;
  return setup;
}

bool WantsEscapedValue(const View& view) {
  return view.outside != OutsideRule::kIter && view.outside != OutsideRule::kNumber;
}

// The smallest iteration count on the picture's border, for the automatic
// log map: top row, right column, left column, bottom row.
std::uint32_t BorderMinimum(const View& view, const PixelGrid& grid, Arithmetic arithmetic) {
  const OrbitSetup setup = SetupOf(view);
  std::uint32_t minimum = view.maxIterations;
  auto visit = [&](int col, int row) {
    const double re = grid.Re(col, row);
    const double im = grid.Im(col, row);
    std::uint32_t count;
    if (NeedsGeneralPath(view)) {
      count = IterateGeneral(view, re, im).orbit.count;
    } else {
      count = arithmetic == Arithmetic::kExtended ? IterateExtended(setup, re, im).count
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

}  // namespace

bool RenderPicture(const View& view, const RenderOptions& options,
                   IndexedPicture& picture, RenderStats* stats,
                   std::string& error) {
  picture = IndexedPicture{};
  const int width = view.width;
  const int height = view.height;
  if (width < kMinPictureSide || height < kMinPictureSide || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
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
  const Arithmetic arithmetic =
      options.mode == RenderMode::kExact ? Arithmetic::kExtended : Arithmetic::kDouble;
  long logMap = view.logMap;
  if (IsAutoLogMap(logMap)) {
    logMap = AutoLogMapValue(logMap, BorderMinimum(view, grid, arithmetic));
  }
  const Colouring colouring(view, logMap);
  const OrbitSetup setup = SetupOf(view);
  const bool general = NeedsGeneralPath(view);
  const bool wantValue = WantsEscapedValue(view);

  picture.width = width;
  picture.height = height;
  picture.palette = view.palette;
  picture.indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::uint8_t* const pixels = picture.indices.data();

  std::atomic<std::size_t> next{0};
  std::mutex statsMutex;
  RenderStats total;
  auto work = [&] {
    std::vector<double> re(static_cast<std::size_t>(width));
    std::vector<double> im(static_cast<std::size_t>(width));
    std::vector<OrbitOutcome> outcomes(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    RowStats local;
    for (std::size_t t = next.fetch_add(1); t < tasks.size(); t = next.fetch_add(1)) {
      const RowTask& task = tasks[t];
      const std::size_t n = static_cast<std::size_t>(task.colEnd - task.colStart + 1);
      for (std::size_t k = 0; k < n; ++k) {
        const int col = task.colStart + static_cast<int>(k);
        re[k] = grid.Re(col, task.row);
        im[k] = grid.Im(col, task.row);
      }
      if (general) {
        for (std::size_t k = 0; k < n; ++k) {
          const GeneralOutcome g = IterateGeneral(view, re[k], im[k]);
          row[k] = colouring.Index(g);
          ++local.pixels;
          ++local.extendedPixels;
          local.iterations += g.iterations;
        }
      } else {
        IterateRow(setup, arithmetic, re.data(), im.data(), n, wantValue, outcomes.data(),
                   &local);
        for (std::size_t k = 0; k < n; ++k) row[k] = colouring.Index(outcomes[k]);
      }
      std::uint8_t* const line = pixels + static_cast<std::size_t>(task.row) * width;
      std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n), line + task.colStart);
      if (task.mirrorRow >= 0) {
        std::uint8_t* const mirror = pixels + static_cast<std::size_t>(task.mirrorRow) * width;
        for (std::size_t k = 0; k < n; ++k) {
          const int col = task.colStart + static_cast<int>(k);
          const int to = task.mirrorColumnSum >= 0 ? task.mirrorColumnSum - col : col;
          mirror[to] = row[k];
        }
      }
    }
    const std::lock_guard<std::mutex> lock(statsMutex);
    total.pixels += local.pixels;
    total.extendedPixels += local.extendedPixels;
    total.iterations += local.iterations;
  };
  int threads = options.threads > 0 ? options.threads
                                    : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, static_cast<int>(std::max<std::size_t>(tasks.size(), 1)));
  {
    std::vector<std::jthread> workers;
    for (int i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
  }
  if (stats != nullptr) *stats = total;
  return true;
}

}  // namespace zr::render
