// Fast mode's guesses; see guess.h.
//
// Solid guessing rests on the shape of the escape-time bands: for mandel
// the points whose orbit stays within the bailout for k steps form one
// connected, hole-free region for every k, so a closed curve on which the
// count is the same throughout encloses no other count. Sampled at pixels
// the curve may miss a filament thinner than a pixel that crosses it, and
// julia sets that fall apart break the rule: those pixels are the guesses'
// price. A rectangle is filled from its border only when the whole border
// has one count; rectangles are split in half by a computed line, and the
// lines of one level of splitting are computed together, so that the row
// kernel gets many pixels at once to keep its lanes full.
#include "render/guess.h"

#include "render/render.h"
#include "render/scratch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace zr::render {
namespace {

// The side of a tile, and the tiles side by side in one task, split level
// by level together so that the row kernel gets more pixels a call: its
// lanes wait for the slowest pixel of each call, and on the deep frames of
// the demo flight few areas are solid and the counts of neighbouring
// pixels differ by hundreds. Measured on the demo flight at 640x480 drawn
// from the frame before on one core: with 16 and 4 the lanes stood idle
// for 14 % of their turns, with 32 and 4 for 6 %, 13 % fewer turns and
// about a tenth less CPU time, with the same agreement with exact mode;
// 16 and 16 did as well as 32 and 4, and 64 little better, each with
// fewer, wider tasks to share out among the cores. The larger side is
// taken where the picture still has kLeastTasks tasks of it (about four
// per core of a large machine): the preview's small pictures on all
// cores took half as long again with it. At 1920x1080 a side of 32 and of
// 64 saved the same share.
constexpr int kTileSide = 16;
constexpr int kLargeTileSide = 32;
constexpr int kTilesPerTask = 4;
constexpr long long kLeastTasks = 64;
constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kQueued = kUnknown - 1;
// A rectangle with at most this many pixels inside its border is computed
// whole rather than split again.
constexpr int kComputeWhole = 16;

struct Rect {
  int x0, y0, x1, y1;  // tile-local, inclusive, border included
};

// One executor slot's memory, fitted to a task before the tasks start (or
// kept from earlier pictures: see render/scratch.h).
struct TileMemory {
  // Room for a task of tiles of `side` pixels; clears the counts.
  void Fit(std::size_t side) {
    stats = GuessStats{};
    const std::size_t size = side * side * kTilesPerTask;
    if (counts.size() >= size) return;
    counts.resize(size);
    queued.resize(size);
    re.resize(size);
    im.resize(size);
    outcomes.resize(size);
    computed.resize(size);
    onAt.resize(size);
    onCx.resize(size);
    onCy.resize(size);
    onX.resize(size);
    onY.resize(size);
    onFound.resize(size);
    onOutcomes.resize(size);
    pixels.resize(size);
    rects.reserve(size);
    next.reserve(size);
  }
  std::size_t Bytes() const {
    return counts.size() * (4 * sizeof(std::uint32_t) + 6 * sizeof(double) +
                            2 * sizeof(OrbitOutcome) +
                            sizeof(FrameLink::Found) + 1 + 2 * sizeof(Rect));
  }
  std::vector<std::uint32_t> counts;  // per tile pixel, kUnknown until known
  std::vector<std::uint32_t> queued;  // tile-local positions to compute
  std::vector<double> re;
  std::vector<double> im;
  std::vector<OrbitOutcome> outcomes;
  // With a frame before: the positions of the pixels computed, and the
  // orbits taken on (position, start, what was found).
  std::vector<std::uint32_t> computed;
  std::vector<std::uint32_t> onAt;
  std::vector<double> onCx, onCy, onX, onY;
  std::vector<FrameLink::Found> onFound;
  std::vector<OrbitOutcome> onOutcomes;
  // The task's pixels, copied into the picture once it is drawn: the tasks
  // side by side share cache lines of the picture at their edges, and
  // writing their pixels there one by one would pass those lines from
  // core to core all along.
  std::vector<std::uint8_t> pixels;
  std::vector<Rect> rects;
  std::vector<Rect> next;
  // What the slot's tasks counted, summed after them.
  GuessStats stats;
};

// A row of tiles side by side, each sharing its left column with its
// neighbour's right one.
class Tile {
 public:
  Tile(const GuessedPicture& picture, TileMemory& memory, int left, int top,
       int width, int height, int side, StopToken stop)
      : picture_(picture),
        memory_(memory),
        left_(left),
        top_(top),
        width_(width),
        height_(height),
        side_(side),
        stop_(stop) {
    const auto area = static_cast<std::ptrdiff_t>(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::fill(memory_.counts.begin(), memory_.counts.begin() + area, kUnknown);
    // A pixel the tile failed to write comes out 0, as in a fresh picture,
    // not what the slot's last task left there.
    std::fill(memory_.pixels.begin(), memory_.pixels.begin() + area,
              std::uint8_t{0});
  }

  // Draws the tile in the slot's memory; false when stopped.
  bool Draw(GuessStats& stats) {
    std::vector<Rect>& rects = memory_.rects;
    std::vector<Rect>& next = memory_.next;
    rects.clear();
    for (int x0 = 0; x0 == 0 || x0 < width_ - 1; x0 += side_) {
      const Rect whole{x0, 0, std::min(x0 + side_, width_ - 1), height_ - 1};
      for (int x = whole.x0; x <= whole.x1; ++x) {
        Queue(x, whole.y0);
        Queue(x, whole.y1);
      }
      for (int y = whole.y0; y <= whole.y1; ++y) {
        Queue(whole.x0, y);
        Queue(whole.x1, y);
      }
      rects.push_back(whole);
    }
    while (true) {
      if (!Compute(stats)) return false;
      if (rects.empty()) return true;
      next.clear();
      for (const Rect& r : rects) {
        const int w = r.x1 - r.x0 + 1;
        const int h = r.y1 - r.y0 + 1;
        if (w <= 2 || h <= 2) continue;  // no pixel inside the border
        if (OneCountOnBorder(r)) {
          Fill(r, stats);
        } else if ((w - 2) * (h - 2) <= kComputeWhole) {
          for (int y = r.y0 + 1; y < r.y1; ++y)
            for (int x = r.x0 + 1; x < r.x1; ++x) Queue(x, y);
        } else if (w >= h) {
          const int mid = r.x0 + (w - 1) / 2;
          for (int y = r.y0 + 1; y < r.y1; ++y) Queue(mid, y);
          next.push_back({r.x0, r.y0, mid, r.y1});
          next.push_back({mid, r.y0, r.x1, r.y1});
        } else {
          const int mid = r.y0 + (h - 1) / 2;
          for (int x = r.x0 + 1; x < r.x1; ++x) Queue(x, mid);
          next.push_back({r.x0, r.y0, r.x1, mid});
          next.push_back({r.x0, mid, r.x1, r.y1});
        }
      }
      rects.swap(next);
    }
  }

  // The drawn pixels into the picture.
  void CopyOut() const {
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* from = &memory_.pixels[At(0, y)];
      std::copy(from, from + w,
                picture_.pixels +
                    static_cast<std::size_t>(top_ + y) *
                        static_cast<std::size_t>(picture_.width) +
                    static_cast<std::size_t>(left_));
    }
  }

 private:
  std::size_t At(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  std::uint8_t* Pixel(int x, int y) const { return &memory_.pixels[At(x, y)]; }

  void Queue(int x, int y) {
    std::uint32_t& count = memory_.counts[At(x, y)];
    if (count != kUnknown) return;
    count = kQueued;
    memory_.queued[queuedCount_++] = static_cast<std::uint32_t>(At(x, y));
  }

  // Computes the queued pixels in one call of the row kernel (those the
  // frame before does not give).
  bool Compute(GuessStats& stats) {
    const std::size_t n = queuedCount_;
    queuedCount_ = 0;
    if (n == 0) return !stop_.StopRequested();
    const std::size_t w = static_cast<std::size_t>(width_);
    FrameLink* const link = picture_.link;
    std::size_t computed = 0;
    std::size_t goingOn = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t at = memory_.queued[k];
      const int col = left_ + static_cast<int>(at % w);
      const int row = top_ + static_cast<int>(at / w);
      const double re = picture_.grid->Re(col, row);
      const double im = picture_.grid->Im(col, row);
      if (link != nullptr) {
        FrameLink::Found found;
        switch (link->Find(re, im, found)) {
          case FrameLink::Look::kTaken: {
            link->StoreTaken(PictureIndex(at), found);
            OrbitOutcome outcome;
            outcome.count = found.count;
            outcome.escaped = found.end == PixelEnd::kEscaped;
            Known(at, outcome);
            ++stats.reusedPixels;
            continue;
          }
          case FrameLink::Look::kGoOn:
            link->GoOnFrom(found, memory_.onCx[goingOn], memory_.onCy[goingOn],
                           memory_.onX[goingOn], memory_.onY[goingOn]);
            memory_.onFound[goingOn] = found;
            memory_.onAt[goingOn++] = at;
            continue;
          case FrameLink::Look::kCompute: break;
        }
      }
      memory_.re[computed] = re;
      memory_.im[computed] = im;
      memory_.computed[computed++] = at;
    }
    // With a link every outcome is remembered, the last iterate of an
    // orbit that ran to the limit too.
    IterateRow(*picture_.setup, picture_.arithmetic, memory_.re.data(),
               memory_.im.data(), computed, link != nullptr,
               memory_.outcomes.data(), &stats.rows, stop_);
    if (stop_.StopRequested()) return false;
    for (std::size_t k = 0; k < computed; ++k) {
      const std::uint32_t at = memory_.computed[k];
      if (link != nullptr) {
        link->StoreComputed(PictureIndex(at), memory_.re[k], memory_.im[k],
                            memory_.outcomes[k]);
      }
      Known(at, memory_.outcomes[k]);
    }
    if (goingOn > 0) {
      ContinueRow(*picture_.setup, link->PreviousLimit(), memory_.onCx.data(),
                  memory_.onCy.data(), memory_.onX.data(), memory_.onY.data(),
                  goingOn, memory_.onOutcomes.data(), &stats.rows, stop_);
      if (stop_.StopRequested()) return false;
      for (std::size_t k = 0; k < goingOn; ++k) {
        const std::uint32_t at = memory_.onAt[k];
        link->StoreGoneOn(PictureIndex(at), memory_.onFound[k],
                          memory_.onOutcomes[k]);
        Known(at, memory_.onOutcomes[k]);
      }
      stats.continuedPixels += goingOn;
    }
    return true;
  }

  // The tile-local position at in the whole picture.
  std::size_t PictureIndex(std::uint32_t at) const {
    const std::size_t w = static_cast<std::size_t>(width_);
    return static_cast<std::size_t>(top_) * picture_.width + left_ +
           (at / w) * static_cast<std::size_t>(picture_.width) + at % w;
  }

  // The tile-local pixel at has the outcome.
  void Known(std::uint32_t at, const OrbitOutcome& outcome) {
    const std::size_t w = static_cast<std::size_t>(width_);
    memory_.counts[at] = outcome.count;
    *Pixel(static_cast<int>(at % w), static_cast<int>(at / w)) =
        picture_.colouring->Index(outcome);
  }

  bool OneCountOnBorder(const Rect& r) const {
    const std::uint32_t count = memory_.counts[At(r.x0, r.y0)];
    for (int x = r.x0; x <= r.x1; ++x) {
      if (memory_.counts[At(x, r.y0)] != count ||
          memory_.counts[At(x, r.y1)] != count)
        return false;
    }
    for (int y = r.y0 + 1; y < r.y1; ++y) {
      if (memory_.counts[At(r.x0, y)] != count ||
          memory_.counts[At(r.x1, y)] != count)
        return false;
    }
    return true;
  }

  // The inside of r takes the colour of its border (one count throughout,
  // so one colour).
  void Fill(const Rect& r, GuessStats& stats) {
    const std::uint8_t colour = *Pixel(r.x0, r.y0);
    for (int y = r.y0 + 1; y < r.y1; ++y) {
      std::uint8_t* line = Pixel(r.x0 + 1, y);
      std::fill(line, line + (r.x1 - r.x0 - 1), colour);
    }
    if (picture_.link != nullptr) {
      const std::uint32_t count = memory_.counts[At(r.x0, r.y0)];
      for (int y = r.y0 + 1; y < r.y1; ++y) {
        picture_.link->StoreGuessed(
            PictureIndex(static_cast<std::uint32_t>(At(r.x0 + 1, y))),
            static_cast<std::size_t>(r.x1 - r.x0 - 1), count);
      }
    }
    stats.guessedPixels += static_cast<std::uint64_t>(r.x1 - r.x0 - 1) *
                           static_cast<std::uint64_t>(r.y1 - r.y0 - 1);
  }

  const GuessedPicture& picture_;
  TileMemory& memory_;
  int left_, top_, width_, height_, side_;
  StopToken stop_;
  std::size_t queuedCount_ = 0;
};

void Add(GuessStats& sum, const GuessStats& more) {
  sum.rows.pixels += more.rows.pixels;
  sum.rows.extendedPixels += more.rows.extendedPixels;
  sum.rows.iterations += more.rows.iterations;
  sum.rows.provenInside += more.rows.provenInside;
  sum.rows.skippedIterations += more.rows.skippedIterations;
  sum.guessedPixels += more.guessedPixels;
  sum.reusedPixels += more.reusedPixels;
  sum.continuedPixels += more.continuedPixels;
}

// The order in which the tasks are taken. A picture ends with its last
// task, and tasks differ in cost (a tile along the set's boundary computes
// most of its pixels, one in a solid area little more than its border), so
// a dear task taken late leaves the other threads idle at the end: taken in
// rows, the demo flight's fast frames at 640x480 on 15 threads idled 2-9 %
// of their time so. A task's cost is unknown beforehand but is much like
// its neighbours': every other task of every other row is taken first, and
// timed, and the rest follow dearest first as their timed neighbours
// foretell. No pixel depends on the order: a task draws its tiles the same
// whenever it runs.
class TaskOrder {
 public:
  TaskOrder(int across, int down)
      : across_(across),
        down_(down),
        order_(static_cast<std::size_t>(across) * down),
        predicted_(order_.size()),
        seconds_(order_.size()) {
    std::size_t k = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int row = 0; row < down; ++row) {
        for (int col = 0; col < across; ++col) {
          if (Sampled(row, col) == (pass == 0))
            order_[k++] = static_cast<std::uint32_t>(At(row, col));
        }
      }
      if (pass == 0) samples_ = k;
    }
    for (std::atomic<float>& s : seconds_)
      s.store(-1.0f, std::memory_order_relaxed);
  }

  // The task to take as the index-th.
  std::size_t Task(std::size_t index) {
    if (index >= samples_) std::call_once(planned_, [this] { Plan(); });
    return order_[index];
  }

  void Took(std::size_t task, float seconds) {
    seconds_[task].store(seconds, std::memory_order_relaxed);
  }

 private:
  static bool Sampled(int row, int col) { return row % 2 == 0 && col % 2 == 0; }
  std::size_t At(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(across_) +
           static_cast<std::size_t>(col);
  }

  // Orders the tasks after the samples by the time of the samples within
  // two steps (the nearer the more), dearest first; where none has ended
  // yet, by the mean of those that have. Sorts in place: a thread of the
  // executor must not allocate.
  void Plan() {
    constexpr int kReach = 2;
    double sum = 0.0;
    int timed = 0;
    for (std::size_t k = 0; k < samples_; ++k) {
      const float s = seconds_[order_[k]].load(std::memory_order_relaxed);
      if (s >= 0.0f) sum += s, ++timed;
    }
    const float mean = timed > 0 ? static_cast<float>(sum / timed) : 0.0f;
    for (std::size_t k = samples_; k < order_.size(); ++k) {
      const int row = static_cast<int>(order_[k] / across_);
      const int col = static_cast<int>(order_[k] % across_);
      double weights = 0.0;
      double weighted = 0.0;
      for (int r = std::max(0, row - kReach);
           r <= std::min(down_ - 1, row + kReach); ++r) {
        for (int c = std::max(0, col - kReach);
             c <= std::min(across_ - 1, col + kReach); ++c) {
          const int steps = std::abs(r - row) + std::abs(c - col);
          if (steps > kReach || !Sampled(r, c)) continue;
          const float s = seconds_[At(r, c)].load(std::memory_order_relaxed);
          if (s < 0.0f) continue;
          const double weight = 1.0 / (steps + 0.5);
          weights += weight;
          weighted += weight * s;
        }
      }
      predicted_[order_[k]] =
          weights > 0.0 ? static_cast<float>(weighted / weights) : mean;
    }
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(samples_),
              order_.end(), [this](std::uint32_t a, std::uint32_t b) {
                return predicted_[a] != predicted_[b]
                           ? predicted_[a] > predicted_[b]
                           : a < b;
              });
  }

  int across_;
  int down_;
  std::vector<std::uint32_t> order_;  // the samples, then the rest
  std::size_t samples_ = 0;
  std::vector<float> predicted_;             // by task, for the rest
  std::vector<std::atomic<float>> seconds_;  // by task; negative until timed
  std::once_flag planned_;
};

}  // namespace

double FastPeriodTolerance(const PixelGrid& grid) {
  const double x0 = grid.Re(0, 0);
  const double y0 = grid.Im(0, 0);
  const double across = std::hypot(grid.Re(1, 0) - x0, grid.Im(1, 0) - y0);
  const double down = std::hypot(grid.Re(0, 1) - x0, grid.Im(0, 1) - y0);
  return 0.5 * std::min(across, down);
}

TasksEnd GuessPicture(const GuessedPicture& picture, unsigned threads,
                      StopToken stop, GuessStats* stats) {
  const int side =
      static_cast<long long>(picture.width) * picture.height >=
              kLeastTasks * kLargeTileSide * kLargeTileSide * kTilesPerTask
          ? kLargeTileSide
          : kTileSide;
  const int span = side * kTilesPerTask;
  const int across = (picture.width + span - 1) / span;
  const int down = (picture.height + side - 1) / side;
  const std::size_t tasks = static_cast<std::size_t>(across) * down;
  // What the tiles read and their memory, kept by the tasks (see
  // GuessedPicture::keep).
  struct Tiles {
    Tiles(const GuessedPicture& p, int across, int down, unsigned slots,
          std::size_t side)
        : picture(p), order(across, down), memory(slots, side) {}
    const GuessedPicture picture;
    TaskOrder order;
    SlotScratch<TileMemory> memory;
  };
  const auto tiles = std::make_shared<Tiles>(picture, across, down,
                                             Executor::Slots(tasks, threads),
                                             static_cast<std::size_t>(side));
  // Draws a task's tiles; publish() says whether this draw's pixels go into
  // the picture.
  const auto draw = [tiles, side, span, across](std::size_t index,
                                                unsigned slot, StopToken stop,
                                                auto&& publish) {
    if (stop.StopRequested()) return;
    const GuessedPicture& p = tiles->picture;
    const std::size_t t = tiles->order.Task(index);
    const auto start = std::chrono::steady_clock::now();
    const int left =
        static_cast<int>(t % static_cast<std::size_t>(across)) * span;
    const int top =
        static_cast<int>(t / static_cast<std::size_t>(across)) * side;
    const int width = std::min(span, p.width - left);
    const int height = std::min(side, p.height - top);
    TileMemory& memory = tiles->memory[slot];
    Tile tile(p, memory, left, top, width, height, side, stop);
    GuessStats counted;
    const bool drawn = tile.Draw(counted);
    tiles->order.Took(t, std::chrono::duration<float>(
                             std::chrono::steady_clock::now() - start)
                             .count());
    if (!drawn || !publish()) return;
    tile.CopyOut();
    Add(memory.stats, counted);
    if (p.progress != nullptr) {
      p.progress->done.fetch_add(static_cast<std::uint64_t>(width) *
                                     static_cast<std::uint64_t>(height),
                                 std::memory_order_relaxed);
    }
  };
  TasksEnd end;
  if (picture.link == nullptr && picture.keep != nullptr) {
    end = Executor::Shared().RunRedoable(
        tasks, threads,
        [draw](std::size_t index, unsigned slot, Executor::Attempt& attempt) {
          draw(index, slot, attempt.Stop(),
               [&attempt] { return attempt.Publish(); });
        },
        stop);
  } else {
    // A link's memory is written as the tiles are drawn: each once.
    end = Executor::Shared().Run(
        tasks, threads,
        [&draw, stop](std::size_t index, unsigned slot) {
          draw(index, slot, stop, [] { return true; });
        },
        stop);
  }
  if (stats != nullptr) {
    for (const std::unique_ptr<TileMemory>& set : tiles->memory.Sets())
      Add(*stats, set->stats);
  }
  return end;
}

}  // namespace zr::render
