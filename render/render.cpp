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
#include <memory>
#include <new>

#include "render/colour.h"
#include "render/corners.h"
#include "render/executor.h"
#include "render/formula_render.h"
#include "render/guess.h"
#include "render/orbit.h"
#include "render/reuse.h"
#include "render/scratch.h"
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
  return (view.outside != OutsideRule::kIter &&
          view.outside != OutsideRule::kNumber) ||
         view.potentialMax != 0;
}

// The smallest iteration count on the picture's border, for the automatic
// log map: top row, right column, left column, bottom row. The border's
// pixels are computed on the executor in pieces (the smallest count does not
// depend on their order): in a deep view they may cost as much as many
// rows, and the picture's rows cannot start before the map is known.
std::uint32_t BorderMinimum(const View& view, const PixelGrid& grid,
                            Arithmetic arithmetic,
                            const RenderOptions& options) {
  const OrbitSetup setup = SetupOf(view, Shortcuts::kNone);
  const bool general = NeedsGeneralPath(view);
  const std::size_t w = static_cast<std::size_t>(view.width);
  const std::size_t h = static_cast<std::size_t>(view.height);
  // The k-th pixel of the border walk.
  auto at = [&](std::size_t k, int& col, int& row) {
    if (k < w) {
      col = static_cast<int>(k), row = 0;
    } else if ((k -= w) < h) {
      col = view.width - 1, row = static_cast<int>(k);
    } else if ((k -= h) < h) {
      col = 0, row = static_cast<int>(k);
    } else {
      col = static_cast<int>(k - h), row = view.height - 1;
    }
  };
  constexpr std::size_t kPiece = 64;
  const std::size_t pixels = 2 * (w + h);
  const std::size_t pieces = (pixels + kPiece - 1) / kPiece;
  std::vector<std::uint32_t> minima(pieces, view.maxIterations);
  const Executor::Task piece = [&](std::size_t p, unsigned) {
    std::uint32_t minimum = view.maxIterations;
    for (std::size_t k = p * kPiece; k < std::min(pixels, (p + 1) * kPiece);
         ++k) {
      if (options.stop.StopRequested()) break;
      int col = 0;
      int row = 0;
      at(k, col, row);
      const double re = grid.Re(col, row);
      const double im = grid.Im(col, row);
      std::uint32_t count;
      if (general) {
        count = IterateGeneral(view, re, im).orbit.count;
      } else {
        count = arithmetic == Arithmetic::kExtended
                    ? IterateExtended(setup, re, im).count
                    : IterateDouble(setup, re, im).count;
      }
      minimum = std::min(minimum, count);
    }
    minima[p] = minimum;
  };
  const unsigned threads =
      options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
  // A stop shows in the picture's own batch, which ends at once.
  Executor::Shared().Run(pieces, threads, piece, options.stop);
  return *std::min_element(minima.begin(), minima.end());
}

// The buffers of one executor slot for a row. They are allocated by the
// caller before the rows start (or kept from earlier pictures), so that the
// executor's threads never allocate (see Executor::Task).
struct RowBuffers {
  // Room for rows of `width` pixels, keeping what is there when it suffices.
  void Fit(std::size_t width) {
    counted = RowStats{};
    if (re.size() >= width) return;
    re.resize(width);
    im.resize(width);
    outcomes.resize(width);
    indices.resize(width);
  }
  std::size_t Bytes() const {
    return re.size() * (sizeof(double) * 2 + sizeof(OrbitOutcome) + 1);
  }
  std::vector<double> re;
  std::vector<double> im;
  std::vector<OrbitOutcome> outcomes;
  std::vector<std::uint8_t> indices;
  // What the slot's rows counted: summed after the rows, as counters shared
  // by every thread would pass one cache line from core to core per row.
  RowStats counted;
};

void Add(RowStats& sum, const RowStats& more) {
  sum.pixels += more.pixels;
  sum.extendedPixels += more.extendedPixels;
  sum.precisePixels += more.precisePixels;
  sum.iterations += more.iterations;
  sum.provenInside += more.provenInside;
  sum.skippedIterations += more.skippedIterations;
}

// What every slot counted.
RowStats Counted(const SlotScratch<RowBuffers>& slots) {
  RowStats sum;
  for (const std::unique_ptr<RowBuffers>& set : slots.Sets())
    Add(sum, set->counted);
  return sum;
}

// The tasks of the plan, the last rows cut into pieces. Threads take the
// tasks in order and the picture ends with the last task to end, so the
// time at the end where some threads have nothing left is about the cost
// of the tasks taken last; and in a picture with symmetry the rows planned
// last, along the axis, are often the dearest. Whole rows before that keep
// the rows' set-up and the kernels' drain at a row's end rare. A piece
// writes only its own columns and their mirrors. Exact pixels are the same
// for any cut; fast mode's periodicity check looks at its lanes on a clock
// of the row's turns, so the cut is the same for every thread count (about
// four tasks per core of a large machine) to keep a fast picture the same
// on one thread and on many.
std::vector<RowTask> CutTail(const std::vector<RowTask>& plan) {
  constexpr int kPieces = 4;
  constexpr int kLeastPiece = 32;  // pixels
  constexpr std::size_t kTailRows = 64;
  const std::size_t cut = std::min<std::size_t>(plan.size(), kTailRows);
  std::vector<RowTask> tasks;
  tasks.reserve(plan.size() + cut * (kPieces - 1));
  tasks.insert(tasks.end(), plan.begin(),
               plan.end() - static_cast<std::ptrdiff_t>(cut));
  for (std::size_t t = plan.size() - cut; t < plan.size(); ++t) {
    const RowTask& whole = plan[t];
    const int n = whole.colEnd - whole.colStart + 1;
    const int pieces = std::max(1, std::min(kPieces, n / kLeastPiece));
    for (int p = 0; p < pieces; ++p) {
      RowTask piece = whole;
      piece.colStart = whole.colStart + n * p / pieces;
      piece.colEnd = whole.colStart + n * (p + 1) / pieces - 1;
      tasks.push_back(piece);
    }
  }
  return tasks;
}

}  // namespace

void StartProgress(RenderProgress& progress,
                   const std::vector<RowTask>& tasks) {
  std::uint64_t total = 0;
  for (const RowTask& task : tasks)
    total += static_cast<std::uint64_t>(task.colEnd - task.colStart + 1);
  progress.done.store(0, std::memory_order_relaxed);
  progress.total.store(total, std::memory_order_relaxed);
}

namespace {

// What a picture's tasks read, kept by them: a task run again by another
// thread may leave its first run going on after the picture is done (see
// Executor::RunRedoable).
struct TaskInputs {
  TaskInputs(const View& v, PixelGrid g, const OrbitSetup& s, long logMap)
      : view(v), grid(std::move(g)), setup(s), colouring(view, logMap) {}
  const View view;
  const PixelGrid grid;
  const OrbitSetup setup;
  const Colouring colouring;  // reads view
};

// What a frame drawn after another reads and leaves (RenderPictureAfter).
struct FrameChain {
  const FrameMemory* previous = nullptr;
  FrameMemory* memory = nullptr;
  double tolerance = kReuseTolerance;
};

// RenderPicture without its clean-up: may throw std::bad_alloc, and leaves
// picture as it is on failure. With a chain, a view that may be remembered
// is drawn from the frame before.
bool DrawPicture(const View& view, const RenderOptions& options,
                 const FrameChain* chain, IndexedPicture& picture,
                 RenderStats* stats, std::string& error) {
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
  PixelGrid grid(corners, width, height);
  const std::vector<RowTask> plan = PlanRows(symmetry, corners, width, height);
  if (view.type == FractalType::kFormula) {
    if (view.formula == nullptr) {
      error = view.name + ": type=formula without a compiled formula";
      return false;
    }
    return DrawFormulaPicture(view, options, corners, grid, plan, picture,
                              stats, error);
  }
  if (view.type == FractalType::kBuiltIn) {
    if (view.builtIn == nullptr) {
      error = view.name + ": a built-in type without its row";
      return false;
    }
    return DrawBuiltInPicture(view, options, grid, plan, picture, stats, error);
  }
  const Arithmetic arithmetic = options.mode == RenderMode::kExact
                                    ? Arithmetic::kExtended
                                    : Arithmetic::kDouble;
  long logMap = view.logMap;
  if (IsAutoLogMap(logMap)) {
    logMap =
        AutoLogMapValue(logMap, BorderMinimum(view, grid, arithmetic, options));
  }
  const Shortcuts shortcuts =
      options.shortcuts ? Shortcuts::kProven : Shortcuts::kNone;
  OrbitSetup setup = SetupOf(view, shortcuts);
  if (options.mode == RenderMode::kFast && options.guesses)
    setup.periodTolerance = FastPeriodTolerance(grid);
  // grid is the inputs' from here on.
  const auto kept =
      std::make_shared<TaskInputs>(view, std::move(grid), setup, logMap);
  const bool general = NeedsGeneralPath(view);
  const bool wantValue = WantsEscapedValue(view);

  picture.width = width;
  picture.height = height;
  picture.palette = view.palette;
  // Every pixel is written by the rows or the tiles, so the memory of a
  // picture drawn into again is not cleared first (a picture that fails
  // is emptied).
  picture.indices.resize(static_cast<std::size_t>(width) *
                         static_cast<std::size_t>(height));
  std::uint8_t* const pixels = picture.indices.data();

  // A frame drawn after another takes what it can from that one and
  // guesses the rest as below, whatever its symmetry (a mirrored pixel is
  // no cheaper than one taken).
  const bool chained = chain != nullptr && options.mode == RenderMode::kFast &&
                       options.guesses && CanRemember(view);
  // Fast mode guesses solid areas where the colour is the count's alone
  // and no symmetry copies pixels.
  if (chained || (options.mode == RenderMode::kFast && options.guesses &&
                  !general && !wantValue && symmetry == SymmetryKind::kNone)) {
    std::unique_ptr<FrameLink> link;
    if (chained) {
      link = std::make_unique<FrameLink>(chain->previous, kept->grid, width,
                                         height, kept->setup, chain->tolerance,
                                         *chain->memory);
    }
    GuessStats guessed;
    const unsigned threads =
        options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
    if (options.progress != nullptr) {
      options.progress->done.store(0, std::memory_order_relaxed);
      options.progress->total.store(static_cast<std::uint64_t>(width) *
                                        static_cast<std::uint64_t>(height),
                                    std::memory_order_relaxed);
    }
    const TasksEnd end = GuessPicture(
        {&kept->grid, width, height, &kept->setup, arithmetic, &kept->colouring,
         pixels, options.progress, link.get(), kept},
        threads, options.stop, &guessed);
    if (!TasksDone(view.name, end, error)) return false;
    if (link != nullptr) link->Finish();
    if (stats != nullptr) {
      stats->pixels = guessed.rows.pixels;
      stats->extendedPixels = guessed.rows.extendedPixels;
      stats->iterations = guessed.rows.iterations;
      stats->provenInside = guessed.rows.provenInside;
      stats->skippedIterations = guessed.rows.skippedIterations;
      stats->guessedPixels = guessed.guessedPixels;
      stats->reusedPixels = guessed.reusedPixels;
      stats->continuedPixels = guessed.continuedPixels;
    }
    return true;
  }
  const unsigned threads =
      options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
  // The rows' own, kept by the tasks as the inputs are.
  struct Rows {
    Rows(std::vector<RowTask> t, unsigned slots, std::size_t width)
        : tasks(std::move(t)), buffers(slots, width) {}
    const std::vector<RowTask> tasks;
    SlotScratch<RowBuffers> buffers;
  };
  std::vector<RowTask> tasks = CutTail(plan);
  const unsigned slots = Executor::Slots(tasks.size(), threads);
  const auto rows = std::make_shared<Rows>(std::move(tasks), slots,
                                           static_cast<std::size_t>(width));
  RenderProgress* const progress = options.progress;
  if (progress != nullptr) StartProgress(*progress, rows->tasks);
  const Executor::RedoableTask row =
      [kept, rows, arithmetic, general, wantValue, shortcuts, pixels, width,
       progress](std::size_t t, unsigned slot, Executor::Attempt& attempt) {
        const StopToken stop = attempt.Stop();
        if (stop.StopRequested()) return;
        const RowTask& task = rows->tasks[t];
        RowBuffers& buffers = rows->buffers[slot];
        double* const re = buffers.re.data();
        double* const im = buffers.im.data();
        std::uint8_t* const indices = buffers.indices.data();
        // Counted only for the run that publishes.
        RowStats local;
        const std::size_t n =
            static_cast<std::size_t>(task.colEnd - task.colStart + 1);
        for (std::size_t k = 0; k < n; ++k) {
          const int col = task.colStart + static_cast<int>(k);
          re[k] = kept->grid.Re(col, task.row);
          im[k] = kept->grid.Im(col, task.row);
        }
        if (general) {
          for (std::size_t k = 0; k < n; ++k) {
            if (stop.StopRequested()) return;
            const GeneralOutcome g = IterateGeneral(
                kept->view, re[k], im[k], shortcuts != Shortcuts::kNone);
            indices[k] = kept->colouring.Index(g);
            ++local.pixels;
            ++local.extendedPixels;
            local.iterations += g.iterations + g.skipped;
            if (g.skipped > 0) {
              ++local.provenInside;
              local.skippedIterations += g.skipped;
            }
          }
        } else {
          IterateRow(kept->setup, arithmetic, re, im, n, wantValue,
                     buffers.outcomes.data(), &local, stop);
          if (stop.StopRequested()) return;
          for (std::size_t k = 0; k < n; ++k)
            indices[k] = kept->colouring.Index(buffers.outcomes[k]);
        }
        if (!attempt.Publish()) return;
        std::uint8_t* const line =
            pixels + static_cast<std::size_t>(task.row) * width;
        std::copy(indices, indices + n, line + task.colStart);
        WriteCopies(task, indices, pixels, width);
        Add(buffers.counted, local);
        if (progress != nullptr)
          progress->done.fetch_add(n, std::memory_order_relaxed);
      };
  if (!TasksDone(view.name,
                 Executor::Shared().RunRedoable(rows->tasks.size(), threads,
                                                row, options.stop),
                 error))
    return false;
  if (stats != nullptr) {
    const RowStats counted = Counted(rows->buffers);
    stats->pixels = counted.pixels;
    stats->extendedPixels = counted.extendedPixels;
    stats->precisePixels = counted.precisePixels;
    stats->iterations = counted.iterations;
    stats->provenInside = counted.provenInside;
    stats->skippedIterations = counted.skippedIterations;
  }
  return true;
}

}  // namespace

namespace {

bool Render(const View& view, const RenderOptions& options,
            const FrameChain* chain, IndexedPicture& picture,
            RenderStats* stats, std::string& error) {
  // The executor's threads wake while the picture is set up; a picture
  // drawn into again keeps its memory.
  Executor::Shared().Wake(
      options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u);
  std::vector<std::uint8_t> memory = std::move(picture.indices);
  picture = IndexedPicture{};
  // Its corners no longer tell a deep view: drawn from them it would be a
  // wrong picture, not a refusal.
  if (view.deep) {
    error = view.name + ": the view is too deep for double arithmetic";
    return false;
  }
  picture.indices = std::move(memory);
  try {
    if (DrawPicture(view, options, chain, picture, stats, error)) return true;
  } catch (const std::bad_alloc&) {
    error = view.name + ": " + std::string(kOutOfMemory);
  }
  picture = IndexedPicture{};
  return false;
}

}  // namespace

bool RenderPicture(const View& view, const RenderOptions& options,
                   IndexedPicture& picture, RenderStats* stats,
                   std::string& error) {
  return Render(view, options, nullptr, picture, stats, error);
}

bool RenderPictureAfter(const View& view, const RenderOptions& options,
                        const FrameMemory& previous, IndexedPicture& picture,
                        FrameMemory& memory, RenderStats* stats,
                        std::string& error, double tolerance) {
  // A frame that fails or is drawn otherwise leaves nothing to take.
  memory.Clear();
  const FrameChain chain{&previous, &memory, tolerance};
  const bool drawn = Render(view, options, &chain, picture, stats, error);
  if (!drawn) memory.Clear();
  return drawn;
}

bool TasksDone(const std::string& name, TasksEnd end, std::string& error) {
  switch (end) {
    case TasksEnd::kDone: return true;
    case TasksEnd::kStopped: error = name + ": stopped"; return false;
    case TasksEnd::kOutOfMemory:
      error = name + ": " + std::string(kOutOfMemory);
      return false;
  }
  return false;
}

}  // namespace zr::render
