// Formula views; see formula_render.h.
//
// The formula runner does the arithmetic in FRACTINT's 80-bit order; what
// this file adds is the engine around it: the count, the records the
// inside rules need, the symmetry copies and the threads. Rows of a
// formula whose pixels stand alone run in lanes, in doubles in fast mode.
#include "render/formula_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include "formula/formula_lanes.h"
#include "render/escape_types.h"
#include "render/executor.h"
#include "render/guess.h"
#include "render/scratch.h"

namespace zr::render {
namespace {

formula::FormulaSetup SetupOf(const View& view, const CornerSet& corners) {
  formula::FormulaSetup setup;
  std::copy(std::begin(view.params), std::end(view.params),
            setup.params.begin());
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
  setup.portPower = view.formulaPortPower;
  return setup;
}

// A slot's buffers, kept from one picture to the next (render/scratch.h).
struct RowBuffers {
  // Room for rows of `width` pixels, keeping what is there when it suffices.
  void Fit(std::size_t width) {
    if (indices.size() >= width) return;
    indices.resize(width);
    re.resize(width);
    im.resize(width);
    outcomes.resize(width);
  }
  std::size_t Bytes() const {
    return indices.size() * (1 + 2 * sizeof(double) + sizeof(GeneralOutcome));
  }
  std::vector<std::uint8_t> indices;
  // A row's coordinates and outcomes for orbits that take a row at once
  // from coordinates (the built-in types' vector lanes).
  std::vector<double> re;
  std::vector<double> im;
  std::vector<GeneralOutcome> outcomes;
};

}  // namespace

GeneralOutcome RunFormulaPixel(formula::FormulaRunner& runner,
                               OrbitRecords& records,
                               const Colouring* colouring, const View& view,
                               double re, double im, int col, int row) {
  const long long maxit = view.maxIterations;
  runner.BeginPixel(re, im, col, row);
  GeneralOutcome out;
  const bool record = NeedsOrbitRecords(view);
  if (record) records.Start(runner.z());
  // startrail runs the orbit on past the formula's bailout (only an
  // overflow ends it) for a fixed number of steps, and looks at each
  // iterate kept within float range; z itself runs on unclamped.
  const bool star = view.inside == InsideRule::kStar;
  const bool starSteps = star && view.release > 1824;
  const long long limit = starSteps ? kStarSteps : maxit;
  long long count = 0;
  formula::Complex80 z = runner.z();
  while (++count < limit) {
    ++out.iterations;
    if (record && records.Derive(runner.z())) {
      out.orbit.escaped = true;
      out.orbit.count = static_cast<std::uint32_t>(count);
      records.Finish(z, colouring, out);
      return out;
    }
    const bool going = runner.Iterate();
    z = runner.z();
    if (!going && (!star || runner.Overflowed())) {
      out.orbit.escaped = true;
      out.orbit.count = static_cast<std::uint32_t>(count);
      records.Finish(z, colouring, out, runner.Overflowed());
      return out;
    }
    if (starSteps) {
      constexpr long double kFloatMax = std::numeric_limits<float>::max();
      z.x = std::clamp(z.x, -kFloatMax, kFloatMax);
      z.y = std::clamp(z.y, -kFloatMax, kFloatMax);
    }
    if (record && records.Step(count, z)) break;
  }
  out.orbit.count = view.maxIterations;
  records.Finish(z, colouring, out);
  return out;
}

namespace {

// Whether the view's colours depend on a pixel's count and escape alone,
// never on its last iterate: then exact mode may take the counts from
// lanes that know z only approximately. A rule that reads z (every one not
// listed here) must keep this false.
bool ColoursByCountOnly(const View& view) {
  return (view.inside == InsideRule::kNumber ||
          view.inside == InsideRule::kMaxIter) &&
         (view.outside == OutsideRule::kIter ||
          view.outside == OutsideRule::kNumber) &&
         view.biomorph < 0 && view.decomp == 0 &&  // decomp reads the last z
         view.potentialMax == 0;
}

// A formula runner as one of the orbit kinds the drawing below runs. Where
// the formula's pixels do not depend on one another and no rule watches
// the orbit, whole rows run in lanes (formula/formula_lanes.h): in the
// runner's own arithmetic in exact mode, in doubles in fast mode.
class FormulaOrbit {
 public:
  FormulaOrbit(const View& view, const formula::FormulaSetup& setup,
               RenderMode mode, const formula::LaneShortcuts& shortcuts)
      : view_(view), runner_(*view.formula, setup), records_(view) {
    if (!NeedsOrbitRecords(view) &&
        formula::FormulaRunsInLanes(*view.formula)) {
      doubleLanes_ = mode == RenderMode::kFast;
      lanes_.emplace(*view.formula, setup,
                     doubleLanes_ ? formula::LanePrecision::kDouble
                     : ColoursByCountOnly(view)
                         ? formula::LanePrecision::kExactCounts
                         : formula::LanePrecision::kExtended,
                     shortcuts);
      const auto width = static_cast<std::size_t>(view.width);
      re_.resize(width);
      im_.resize(width);
      outcomes_.resize(width);
    }
  }
  GeneralOutcome Run(double re, double im, int col, int row) {
    return RunFormulaPixel(runner_, records_, colouring_, view_, re, im, col,
                           row);
  }
  void SetColouring(const Colouring* colouring) { colouring_ = colouring; }

  // Whether RunRow is there to use, and whether it computes in doubles.
  bool RunsRows() const { return lanes_.has_value(); }
  bool RowsInDouble() const { return doubleLanes_; }
  // The n pixels from colStart of row in lanes; RowOutcome(k) then gives
  // the k-th as Run would. False when stop asked to stop.
  bool RunRow(const PixelGrid& grid, int colStart, int row, std::size_t n,
              const StopToken& stop) {
    for (std::size_t k = 0; k < n; ++k) {
      const int col = colStart + static_cast<int>(k);
      re_[k] = grid.Re(col, row);
      im_[k] = grid.Im(col, row);
    }
    const formula::LaneStopPoll poll = [](const void* token) {
      return static_cast<const StopToken*>(token)->StopRequested();
    };
    return lanes_->RunRow(re_.data(), im_.data(), colStart, row, n,
                          outcomes_.data(), poll, &stop);
  }
  GeneralOutcome RowOutcome(std::size_t k) const {
    const formula::FormulaOutcome& o = outcomes_[k];
    GeneralOutcome out;
    out.orbit.escaped = o.escaped;
    out.orbit.count = o.count;
    // The loop's turns, as RunFormulaPixel counts them.
    out.iterations = o.escaped                 ? o.count
                     : view_.maxIterations > 0 ? view_.maxIterations - 1
                                               : 0;
    out.iterations -= std::min<std::uint64_t>(out.iterations, o.skipped);
    out.skipped = o.skipped;
    records_.Finish(o.z, colouring_, out);
    return out;
  }

 private:
  const View& view_;
  formula::FormulaRunner runner_;
  OrbitRecords records_;
  const Colouring* colouring_ = nullptr;
  std::optional<formula::FormulaLanes> lanes_;
  bool doubleLanes_ = false;
  std::vector<double> re_;
  std::vector<double> im_;
  std::vector<formula::FormulaOutcome> outcomes_;
};

// The smallest count on the picture's border (for the automatic log map),
// visited as FRACTINT visits it: top row, right column, left column,
// bottom row.
template <typename Orbit>
std::uint32_t BorderMinimum(Orbit& orbit, const View& view,
                            const PixelGrid& grid) {
  std::uint32_t minimum = view.maxIterations;
  auto visit = [&](int col, int row) {
    minimum = std::min(
        minimum,
        orbit.Run(grid.Re(col, row), grid.Im(col, row), col, row).orbit.count);
  };
  for (int col = 0; col < view.width; ++col) visit(col, 0);
  for (int row = 0; row < view.height; ++row) visit(view.width - 1, row);
  for (int row = 0; row < view.height; ++row) visit(0, row);
  for (int col = 0; col < view.width; ++col) visit(col, view.height - 1);
  return minimum;
}

// The mirrored copies of one computed row segment, recoloured: both axes'
// copies by the four-way tables, the x axis's alone by the row table; a
// copy through the origin keeps its colour.
void CopyRecoloured(const RowTask& task, const std::uint8_t* indices,
                    std::size_t n, const MirrorColours& recolour,
                    std::uint8_t* pixels, int width) {
  std::uint8_t* const line =
      pixels + static_cast<std::size_t>(task.row) * width;
  std::uint8_t* const mirror =
      task.mirrorRow >= 0
          ? pixels + static_cast<std::size_t>(task.mirrorRow) * width
          : nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    const int col = task.colStart + static_cast<int>(k);
    const std::uint8_t c = indices[k];
    if (task.fourWay) {
      line[task.mirrorColumnSum - col] = recolour.fourColumn[c];
      if (mirror != nullptr) {
        mirror[col] = recolour.fourRow[c];
        mirror[task.mirrorColumnSum - col] = recolour.fourCorner[c];
      }
    } else if (task.mirrorColumnSum >= 0) {
      mirror[task.mirrorColumnSum - col] = c;
    } else {
      mirror[col] = recolour.row[c];
    }
  }
}

// Draws the tasks with orbits made by make() (one per executor slot, made
// before the rows start so that no task allocates), or with one orbit on
// one thread in task order when inOrder, made again where a window of
// FRACTINT's work list starts (FRACTINT sets the formula up again there).
// Mirrored copies take the colours of recolour where it is given.
template <typename Orbit, typename Make>
bool DrawSteps(const View& view, const RenderOptions& options,
               const PixelGrid& grid, const std::vector<RowTask>& tasks,
               bool inOrder, const Make& make, IndexedPicture& picture,
               RenderStats* stats, std::string& error,
               const MirrorColours* recolour = nullptr) {
  const int width = view.width;
  // FRACTINT runs one engine over the whole picture: where a pixel sees
  // what the one before it left, the border pass for the log map and then
  // the pixels share one orbit, in FRACTINT's order.
  std::optional<Orbit> shared;
  if (inOrder) shared.emplace(make());

  long logMap = view.logMap;
  if (IsAutoLogMap(logMap)) {
    std::optional<Orbit> border;
    Orbit& orbit = inOrder ? *shared : border.emplace(make());
    logMap = AutoLogMapValue(logMap, BorderMinimum(orbit, view, grid));
  }
  const Colouring colouring(view, logMap);
  if (inOrder) shared->SetColouring(&colouring);

  picture.width = width;
  picture.height = view.height;
  picture.palette = view.palette;
  picture.indices.assign(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(view.height),
      0);
  std::uint8_t* const pixels = picture.indices.data();

  const StopToken stop = options.stop;
  const unsigned threads =
      inOrder
          ? 1u
          : (options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u);
  const unsigned slotCount = Executor::Slots(tasks.size(), threads);
  SlotScratch<RowBuffers> slots(slotCount, static_cast<std::size_t>(width));
  std::vector<Orbit> orbits;
  if (!inOrder) {
    orbits.reserve(slotCount);
    for (unsigned i = 0; i < slotCount; ++i) {
      orbits.push_back(make());
      orbits.back().SetColouring(&colouring);
    }
  }
  std::atomic<std::uint64_t> pixelCount{0};
  std::atomic<std::uint64_t> iterationCount{0};
  std::atomic<std::uint64_t> doublePixels{0};
  std::atomic<std::uint64_t> provenCount{0};
  std::atomic<std::uint64_t> skippedCount{0};
  RenderProgress* const progress = options.progress;
  if (progress != nullptr) StartProgress(*progress, tasks);
  const Executor::Task row = [&](std::size_t t, unsigned slot) {
    if (stop.StopRequested()) return;
    const RowTask& task = tasks[t];
    if (inOrder && task.windowStart) {
      shared.emplace(make());
      shared->SetColouring(&colouring);
    }
    Orbit& orbit = inOrder ? *shared : orbits[slot];
    std::uint8_t* const indices = slots[slot].indices.data();
    const std::size_t n =
        static_cast<std::size_t>(task.colEnd - task.colStart + 1);
    std::uint64_t iterations = 0;
    bool rowDone = false;
    if constexpr (requires { orbit.RunsRows(); }) {
      if (orbit.RunsRows()) {
        if constexpr (requires { orbit.RowOutcome(std::size_t{0}); }) {
          // A formula's lanes read the grid and keep their outcomes.
          if (!orbit.RunRow(grid, task.colStart, task.row, n, stop)) return;
          std::uint64_t proven = 0;
          std::uint64_t skipped = 0;
          for (std::size_t k = 0; k < n; ++k) {
            const GeneralOutcome g = orbit.RowOutcome(k);
            indices[k] = colouring.Index(g);
            iterations += g.iterations + g.skipped;
            proven += g.skipped > 0 ? 1 : 0;
            skipped += g.skipped;
          }
          provenCount.fetch_add(proven, std::memory_order_relaxed);
          skippedCount.fetch_add(skipped, std::memory_order_relaxed);
          if (orbit.RowsInDouble())
            doublePixels.fetch_add(n, std::memory_order_relaxed);
        } else {
          // Types whose pixels run in vector lanes take the row at once.
          RowBuffers& row = slots[slot];
          for (std::size_t k = 0; k < n; ++k) {
            row.re[k] = grid.Re(task.colStart + static_cast<int>(k), task.row);
            row.im[k] = grid.Im(task.colStart + static_cast<int>(k), task.row);
          }
          orbit.RunRow(row.re.data(), row.im.data(), n, row.outcomes.data());
          for (std::size_t k = 0; k < n; ++k) {
            indices[k] = colouring.Index(row.outcomes[k]);
            iterations += row.outcomes[k].iterations;
          }
        }
        rowDone = true;
      }
    }
    for (std::size_t k = 0; k < n && !rowDone; ++k) {
      if ((k & 15) == 0 && stop.StopRequested()) return;
      const int col = task.colStart + static_cast<int>(k);
      const GeneralOutcome g = orbit.Run(grid.Re(col, task.row),
                                         grid.Im(col, task.row), col, task.row);
      indices[k] = colouring.Index(g);
      iterations += g.iterations;
    }
    std::uint8_t* const line =
        pixels + static_cast<std::size_t>(task.row) * width;
    std::copy(indices, indices + n, line + task.colStart);
    // Pi symmetry's copies keep their colours, also a basin's.
    if (recolour != nullptr && task.period == 0 &&
        (task.fourWay || task.mirrorRow >= 0)) {
      CopyRecoloured(task, indices, n, *recolour, pixels, width);
    } else {
      WriteCopies(task, indices, pixels, width);
    }
    pixelCount.fetch_add(n, std::memory_order_relaxed);
    iterationCount.fetch_add(iterations, std::memory_order_relaxed);
    if (progress != nullptr)
      progress->done.fetch_add(n, std::memory_order_relaxed);
  };
  if (!TasksDone(view.name,
                 Executor::Shared().Run(tasks.size(), threads, row, stop),
                 error))
    return false;
  if (stats != nullptr) {
    stats->pixels = pixelCount.load();
    stats->extendedPixels = pixelCount.load() - doublePixels.load();
    stats->iterations = iterationCount.load();
    stats->provenInside = provenCount.load();
    stats->skippedIterations = skippedCount.load();
  }
  return true;
}

}  // namespace

bool DrawFormulaPicture(const View& view, const RenderOptions& options,
                        const CornerSet& corners, const PixelGrid& grid,
                        const std::vector<RowTask>& tasks,
                        IndexedPicture& picture, RenderStats* stats,
                        std::string& error) {
  const formula::FormulaSetup setup = SetupOf(view, corners);
  // Fast mode's guesses include the built-in types' periodicity checking,
  // where an orbit's end does not colour the pixel.
  formula::LaneShortcuts shortcuts;
  shortcuts.provenCycles = options.shortcuts;
  if (options.mode == RenderMode::kFast && options.guesses &&
      ColoursByCountOnly(view)) {
    shortcuts.periodTolerance = FastPeriodTolerance(grid);
  }
  const auto make = [&] {
    return FormulaOrbit(view, setup, options.mode, shortcuts);
  };
  return DrawSteps<FormulaOrbit>(view, options, grid, tasks,
                                 formula::ReadsAcrossPixels(*view.formula),
                                 make, picture, stats, error);
}

bool DrawBuiltInPicture(const View& view, const RenderOptions& options,
                        const PixelGrid& grid,
                        const std::vector<RowTask>& tasks,
                        IndexedPicture& picture, RenderStats* stats,
                        std::string& error) {
  // What one pixel leaves (the squares kept by some per-pixel starts) is
  // overwritten before it is read, so the pixels may run in any order.
  const auto make = [&] { return TypeOrbit(view); };
  MirrorColours recolour;
  const bool recolours = BasinMirrorColours(view, recolour);
  if (!DropsColumnsOnlySymmetry(view)) {
    return DrawSteps<TypeOrbit>(view, options, grid, tasks, false, make,
                                picture, stats, error,
                                recolours ? &recolour : nullptr);
  }
  // A window mirrored by its columns alone is computed whole instead.
  std::vector<RowTask> whole = tasks;
  for (RowTask& task : whole) {
    if (!task.fourWay && task.mirrorRow == task.row &&
        task.mirrorColumnSum >= 0) {
      task.colEnd = task.mirrorColumnSum - task.colStart;
      task.mirrorRow = -1;
      task.mirrorColumnSum = -1;
    }
  }
  return DrawSteps<TypeOrbit>(view, options, grid, whole, false, make, picture,
                              stats, error, recolours ? &recolour : nullptr);
}

}  // namespace zr::render
