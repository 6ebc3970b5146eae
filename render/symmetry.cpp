// Symmetry windows; see symmetry.h.
//
// An axis at fractional row f (f = row of zero + 0.25) lies on row r =
// trunc(f), or between r and r + 1 when f - r >= 0.5. A window [top, bot]
// is symmetric about r when its mirror of top, i = 2r - top (+ 1 between),
// is its bottom. When i lies beyond bot, the rows too far above the axis to
// have a mirror are computed on their own and the rest is a new window,
// decided again (it is then symmetric). When i lies above bot, the rows
// below i are computed on their own. Columns split the same way about the
// imaginary axis for origin symmetry; when only the rows split, the split
// stays and nothing is copied.
#include "render/symmetry.h"

#include <algorithm>
#include <cmath>

#include "render/escape_types.h"

namespace zr::render {
namespace {

constexpr double kPi = 3.14159265358979323846;

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct Axis {
  int index;    // the row (column) on or just before the axis
  int between;  // 1 when the axis lies between index and index + 1
};

// Axis position for a side from low (index 0) to high (index count - 1).
Axis AxisOf(double atFirst, double atLast, int count) {
  double f = ((0 - atFirst) / (atLast - atFirst)) * (count - 1) + 0.25;
  // Only an axis that crosses the picture is used; keep any other (or a
  // degenerate side's NaN) to a harmless index below the first.
  if (!(f >= 0 && f <= count)) f = -1;
  Axis axis;
  axis.index = static_cast<int>(f);
  axis.between = f - axis.index >= 0.5 ? 1 : 0;
  return axis;
}

struct Rect {
  int top, bot, left, right;
};

class Planner {
 public:
  Planner(SymmetryKind kind, Axis rowAxis, Axis colAxis,
          std::vector<RowTask>& tasks)
      : kind_(kind), rowAxis_(rowAxis), colAxis_(colAxis), tasks_(tasks) {}

  void Decide(const Rect& w) {
    const int r = rowAxis_.index;
    const int b = rowAxis_.between;
    if (kind_ == SymmetryKind::kNone || r <= w.top || r >= w.bot) {
      Direct(w);
      return;
    }
    const int i = 2 * r - w.top + b;
    if (i > w.bot) {
      const int s = r - (w.bot - r) - (b != 0 ? 0 : 1);
      Direct({w.top, s, w.left, w.right});
      Decide({s + 1, w.bot, w.left, w.right});
      return;
    }
    if (i < w.bot) Direct({i + 1, w.bot, w.left, w.right});
    const Rect window{w.top, i, w.left, w.right};
    if (kind_ == SymmetryKind::kXAxis) {
      MirrorRows(window, -1);
      return;
    }
    DecideColumns(window);
  }

 private:
  void DecideColumns(const Rect& w) {
    const int c = colAxis_.index;
    const int b = colAxis_.between;
    if (c <= w.left || c >= w.right) {
      Direct(w);
      return;
    }
    const int j = 2 * c - w.left + b;
    if (j > w.right) {
      const int s = c - (w.right - c) - (b != 0 ? 0 : 1);
      Direct({w.top, w.bot, w.left, s});
      Decide({w.top, w.bot, s + 1, w.right});
      return;
    }
    if (j < w.right) Direct({w.top, w.bot, j + 1, w.right});
    MirrorRows({w.top, w.bot, w.left, j}, w.left + j);
  }

  // Rows top..axis are computed; each is copied to its mirror below the axis.
  void MirrorRows(const Rect& w, int columnSum) {
    const int r = rowAxis_.index;
    for (int y = w.top; y <= r; ++y) {
      const int mirror = w.top + w.bot - y;
      tasks_.push_back(
          {y, w.left, w.right, mirror > r ? mirror : -1, columnSum});
    }
  }

  void Direct(const Rect& w) {
    if (w.left > w.right) return;
    for (int y = w.top; y <= w.bot; ++y)
      tasks_.push_back({y, w.left, w.right, -1, -1});
  }

  SymmetryKind kind_;
  Axis rowAxis_;
  Axis colAxis_;
  std::vector<RowTask>& tasks_;
};

// FRACTINT's work list of windows, shared by the planners below: a window
// is split at an axis, its symmetric part kept, and the part split off
// goes to the list, taken in order of its top row and left column and
// decided again.
class WorkList {
 protected:
  template <typename Decide>
  void RunList(const Rect& whole, Decide decide) {
    pending_.push_back(whole);
    while (!pending_.empty()) {
      const Rect w = pending_.front();
      pending_.erase(pending_.begin());
      decide(w);
    }
  }

  void Later(const Rect& w) {
    auto at = pending_.begin();
    while (at != pending_.end() &&
           (at->top < w.top || (at->top == w.top && at->left <= w.left))) {
      ++at;
    }
    pending_.insert(at, w);
  }

  // Splits w at the row axis when it crosses w: TRUE when what w keeps is
  // symmetric about it (w then ends at the mirror of its top row); the
  // rows split off go to the list.
  bool SplitRows(Rect& w, const Axis& axis) {
    const int r = axis.index;
    if (r <= w.top || r >= w.bot) return false;
    const int i = 2 * r - w.top + axis.between;
    if (i > w.bot) {
      const int s = r - (w.bot - r) - (axis.between != 0 ? 0 : 1);
      Later({s + 1, w.bot, w.left, w.right});
      w.bot = s;
      return false;
    }
    if (i < w.bot) Later({i + 1, w.bot, w.left, w.right});
    w.bot = i;
    return true;
  }

  // The same at the column axis.
  bool SplitColumns(Rect& w, const Axis& axis) {
    const int c = axis.index;
    if (c <= w.left || c >= w.right) return false;
    const int j = 2 * c - w.left + axis.between;
    if (j > w.right) {
      const int s = c - (w.right - c) - (axis.between != 0 ? 0 : 1);
      Later({w.top, w.bot, s + 1, w.right});
      w.right = s;
      return false;
    }
    if (j < w.right) Later({w.top, w.bot, j + 1, w.right});
    w.right = j;
    return true;
  }

 private:
  std::vector<Rect> pending_;
};

// The planner of the mirrors about the imaginary axis (alone or with the
// real axis), as FRACTINT's work list runs them: a window is split at the
// axes, its symmetric part computed with its copies, and the parts split
// off go to the list, taken in order of their top row and left column,
// each decided again.
class AxesPlanner : WorkList {
 public:
  AxesPlanner(bool rows, Axis rowAxis, Axis colAxis,
              std::vector<RowTask>& tasks)
      : rows_(rows), rowAxis_(rowAxis), colAxis_(colAxis), tasks_(tasks) {}

  void Run(const Rect& whole) {
    RunList(whole, [this](const Rect& w) { Decide(w); });
  }

 private:
  void Decide(Rect w) {
    const bool xsym = rows_ && SplitRows(w, rowAxis_);
    const bool ysym = SplitColumns(w, colAxis_);
    const int r = rowAxis_.index;
    const int c = colAxis_.index;
    const int lastRow = xsym ? r : w.bot;
    const int lastCol = ysym ? c : w.right;
    const bool later = !tasks_.empty();
    for (int y = w.top; y <= lastRow; ++y) {
      RowTask task{y, w.left, lastCol, -1, -1, false, later && y == w.top};
      if (xsym) {
        const int mirror = w.top + w.bot - y;
        task.mirrorRow = mirror > r ? mirror : -1;
      }
      if (ysym) {
        task.mirrorColumnSum = w.left + w.right;
        if (xsym) {
          task.fourWay = true;
        } else {
          task.mirrorRow = y;
        }
      }
      tasks_.push_back(task);
    }
  }

  bool rows_;
  Axis rowAxis_;
  Axis colAxis_;
  std::vector<RowTask>& tasks_;
};

// The pi symmetry FRACTINT uses on this view: none on a view narrower than
// pi / 4, else with both axes when the second param is 0.
SymmetryKind PiKind(const View& view, const CornerSet& c) {
  if (std::fabs(c.xMax - c.xMin) < kPi / 4) return SymmetryKind::kNone;
  return view.params[1] == 0.0 ? SymmetryKind::kPiAxes
                               : SymmetryKind::kPiOrigin;
}

// The pi planner, as FRACTINT's work list runs it: each window tries the
// row split and, when that gives a symmetric part, the column split (the
// parts split off go to the list, each decided again). Where both give a
// symmetric part the window copies through the origin or both axes as
// well; otherwise its rows are all computed. Each computed row covers the
// columns of one period from the window's left edge (for both axes at most
// to its middle), repeated every period.
class PiPlanner : WorkList {
 public:
  PiPlanner(bool axes, int period, Axis rowAxis, Axis colAxis,
            std::vector<RowTask>& tasks)
      : axes_(axes),
        period_(period),
        rowAxis_(rowAxis),
        colAxis_(colAxis),
        tasks_(tasks) {}

  void Run(const Rect& whole) {
    RunList(whole, [this](const Rect& w) { Decide(w); });
  }

 private:
  void Decide(Rect w) {
    const bool xsym = SplitRows(w, rowAxis_);
    const bool ysym = xsym && SplitColumns(w, colAxis_);
    const int r = rowAxis_.index;
    const bool both = xsym && ysym;
    const bool fourWay = both && axes_;
    const int lastRow = both ? r : w.bot;
    int lastCol = std::min(w.left + period_ - 1, w.right);
    const int middle = (w.left + w.right) / 2;
    if (fourWay) lastCol = std::min(lastCol, middle);
    const bool later = !tasks_.empty();
    for (int y = w.top; y <= lastRow; ++y) {
      RowTask task{y, w.left, lastCol, -1, -1, false, later && y == w.top};
      task.period = period_;
      task.periodLimit = fourWay ? middle : w.right;
      if (both) {
        const int mirror = w.bot - (y - w.top);
        task.mirrorRow = mirror > r ? mirror : -1;
        task.mirrorColumnSum = w.left + w.right;
        task.fourWay = fourWay;
      }
      tasks_.push_back(task);
    }
  }

  bool axes_;
  int period_;
  Axis rowAxis_;
  Axis colAxis_;
  std::vector<RowTask>& tasks_;
};

// A declared symmetry as FRACTINT applies it: the "no param" forms only
// while the params they look at are 0 (the real or imaginary parts alone
// for the x-axis forms that say so). owner names the formula or type.
bool DeclaredSymmetry(const View& view, const DeclaredParams& d,
                      const std::string& owner, const CornerSet& c,
                      SymmetryKind& kind, std::string& error) {
  using formula::FormulaSymmetry;
  const FormulaSymmetry declared = d.symmetry;
  const bool zero = d.zero;
  const char* refused = nullptr;
  switch (declared) {
    case FormulaSymmetry::kXAxis: kind = SymmetryKind::kXAxis; break;
    case FormulaSymmetry::kXAxisNoParam:
      if (zero) kind = SymmetryKind::kXAxis;
      break;
    case FormulaSymmetry::kXAxisNoReal:
      if (d.realZero) kind = SymmetryKind::kXAxis;
      break;
    case FormulaSymmetry::kXAxisNoImag:
      if (d.imagZero) kind = SymmetryKind::kXAxis;
      break;
    case FormulaSymmetry::kOrigin: kind = SymmetryKind::kOrigin; break;
    case FormulaSymmetry::kOriginNoParam:
      if (zero) kind = SymmetryKind::kOrigin;
      break;
    case FormulaSymmetry::kYAxis:
    case FormulaSymmetry::kYAxisNoParam:
      if (declared == FormulaSymmetry::kYAxis || zero)
        kind = SymmetryKind::kYAxis;
      break;
    case FormulaSymmetry::kXYAxis:
    case FormulaSymmetry::kXYAxisNoParam:
      if (declared == FormulaSymmetry::kXYAxis || zero)
        kind = SymmetryKind::kXYAxis;
      break;
    case FormulaSymmetry::kPi:
    case FormulaSymmetry::kPiNoParam:
      if (declared == FormulaSymmetry::kPi || zero) kind = PiKind(view, c);
      break;
    case FormulaSymmetry::kNoPlot: refused = "NOPLOT"; break;
    case FormulaSymmetry::kNone: break;
  }
  if (refused != nullptr) {
    error = owner + ": its " + refused +
            " symmetry is not supported (symmetry=none draws it without)";
    return false;
  }
  return true;
}

// What a formula's name declares; its params are all ten.
DeclaredParams FormulaDeclared(const View& view) {
  DeclaredParams d;
  d.symmetry = view.formula != nullptr ? view.formula->symmetry
                                       : formula::FormulaSymmetry::kNone;
  for (int i = 0; i < kMaxParams; ++i) {
    const bool z = view.params[i] == 0.0;
    d.zero = d.zero && z;
    if (i % 2 == 0) {
      d.realZero = d.realZero && z;
    } else {
      d.imagZero = d.imagZero && z;
    }
  }
  return d;
}

}  // namespace

bool SymmetryFor(const View& view, const CornerSet& c, SymmetryKind& kind,
                 std::string& error) {
  kind = SymmetryKind::kNone;
  const bool unrotated = c.xMin == c.x3rd && c.yMin == c.y3rd;
  // FRACTINT copies nothing of a decomposition or of a rotated or skewed
  // view, whatever symmetry= asks.
  if (view.decomp != 0 || !unrotated) return true;
  switch (view.symmetry) {
    case SymmetryRequest::kNone: return true;
    case SymmetryRequest::kXAxis: kind = SymmetryKind::kXAxis; break;
    case SymmetryRequest::kOrigin: kind = SymmetryKind::kOrigin; break;
    case SymmetryRequest::kPi: kind = PiKind(view, c); break;
    case SymmetryRequest::kYAxis: kind = SymmetryKind::kYAxis; break;
    case SymmetryRequest::kXYAxis: kind = SymmetryKind::kXYAxis; break;
    case SymmetryRequest::kAuto: {
      const bool plainOutside = (view.outside == OutsideRule::kIter ||
                                 view.outside == OutsideRule::kNumber) &&
                                view.bailoutTest != BailoutTest::kManr &&
                                view.inside != InsideRule::kFmod;
      if (!plainOutside) return true;
      if (view.type == FractalType::kFormula) {
        const std::string owner =
            "formula " + (view.formula != nullptr ? view.formula->name : "");
        return DeclaredSymmetry(view, FormulaDeclared(view), owner, c, kind,
                                error);
      }
      if (view.type == FractalType::kBuiltIn && view.builtIn != nullptr) {
        return DeclaredSymmetry(view, BuiltInSymmetry(view),
                                "type=" + std::string(view.builtIn->name), c,
                                kind, error);
      }
      if (view.type == FractalType::kJulia) {
        kind = SymmetryKind::kOrigin;
      } else if (view.params[0] == 0.0 && view.params[1] == 0.0) {
        kind = SymmetryKind::kXAxis;
      }
      break;
    }
  }
  return true;
}

std::vector<RowTask> PlanRows(SymmetryKind kind, const CornerSet& c, int width,
                              int height) {
  std::vector<RowTask> tasks;
  tasks.reserve(static_cast<std::size_t>(height) * 2);
  // The axes must cross the picture: the two edges on different sides of
  // zero, an edge on zero counting as a side of its own.
  const bool rowAxisOnScreen = Sign(c.yMin) != Sign(c.yMax);
  const bool colAxisOnScreen = Sign(c.xMin) != Sign(c.xMax);
  if (kind == SymmetryKind::kXAxis && !rowAxisOnScreen)
    kind = SymmetryKind::kNone;
  if (kind == SymmetryKind::kOrigin && !(rowAxisOnScreen && colAxisOnScreen)) {
    kind = SymmetryKind::kNone;
  }
  if (kind == SymmetryKind::kYAxis && !colAxisOnScreen)
    kind = SymmetryKind::kNone;
  if (kind == SymmetryKind::kXYAxis) {
    if (!colAxisOnScreen)
      kind = rowAxisOnScreen ? SymmetryKind::kXAxis : SymmetryKind::kNone;
  }
  const Axis rowAxis = AxisOf(c.yMax, c.yMin, height);
  const Axis colAxis = AxisOf(c.xMin, c.xMax, width);
  // An axis off the picture is never inside a window.
  const Axis none{-1, 0};
  if (kind == SymmetryKind::kYAxis || kind == SymmetryKind::kXYAxis) {
    AxesPlanner(kind == SymmetryKind::kXYAxis, rowAxisOnScreen ? rowAxis : none,
                colAxis, tasks)
        .Run({0, height - 1, 0, width - 1});
    return tasks;
  }
  if (kind == SymmetryKind::kPiOrigin || kind == SymmetryKind::kPiAxes) {
    const int period =
        static_cast<int>((kPi / std::fabs(c.xMax - c.xMin)) * width);
    PiPlanner(kind == SymmetryKind::kPiAxes, std::max(period, 1),
              rowAxisOnScreen ? rowAxis : none,
              colAxisOnScreen ? colAxis : none, tasks)
        .Run({0, height - 1, 0, width - 1});
    return tasks;
  }
  if (kind == SymmetryKind::kXAxis) {
    // The same rows as the split below, in FRACTINT's order (the part
    // split off after the symmetric one), which a formula that carries
    // values from pixel to pixel needs.
    AxesPlanner(true, rowAxis, none, tasks).Run({0, height - 1, 0, width - 1});
    return tasks;
  }
  Planner(kind, rowAxis, colAxis, tasks).Decide({0, height - 1, 0, width - 1});
  return tasks;
}

}  // namespace zr::render

namespace zr::render {

void WriteCopies(const RowTask& task, const std::uint8_t* values,
                 std::uint8_t* pixels, int width) {
  std::uint8_t* const line =
      pixels + static_cast<std::size_t>(task.row) * width;
  std::uint8_t* const mirror =
      task.mirrorRow >= 0
          ? pixels + static_cast<std::size_t>(task.mirrorRow) * width
          : nullptr;
  if (mirror == nullptr && !task.fourWay && task.period == 0) return;
  const int sum = task.mirrorColumnSum;
  // Without a period each computed column stands for itself alone.
  const int step = task.period > 0 ? task.period : width;
  for (int col = task.colStart; col <= task.colEnd; ++col) {
    const std::uint8_t v = values[col - task.colStart];
    const int last = task.period > 0 ? task.periodLimit : col;
    for (int x = col; x <= last; x += step) {
      line[x] = v;
      if (task.fourWay) {
        line[sum - x] = v;
        if (mirror != nullptr) {
          mirror[x] = v;
          mirror[sum - x] = v;
        }
      } else if (mirror != nullptr) {
        mirror[sum >= 0 ? sum - x : x] = v;
      }
    }
  }
}

}  // namespace zr::render
