// Symmetry: which views mirror, that the plan covers every pixel once, and
// that mirrored pixels are copies (which direct computation need not give).
#include "render/symmetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"

namespace zr::render {
namespace {

// Checks row mirroring in three steps: the plan alone, the choice of symmetry, then finished
// pictures. The first test replays the tasks of PlanRows into a counter per pixel, without
// rendering. The second asks SymmetryFor which kind a view gets under various types, parameters,
// colour rules and requests. The third renders each view twice, with and without symmetry, and
// walks the same plan to tell computed pixels from copied ones. MakeView supplies views for the
// last two tests and leaves every other field at its default, so symmetry starts as kAuto until a
// case changes it.
View MakeView(FractalType type, CornerSet c, int width, int height) {
  View view;
  view.name = "sym";
  view.type = type;
  view.xMin = c.xMin;
  view.xMax = c.xMax;
  view.yMin = c.yMin;
  view.yMax = c.yMax;
  view.x3rd = c.x3rd;
  view.y3rd = c.y3rd;
  view.width = width;
  view.height = height;
  return view;
}

// The kind is given directly here, so PlanRows is tested apart from the rules that pick a kind for
// a view.
struct PlanCase {
  const char* name;
  SymmetryKind kind;
  CornerSet corners;
  int width, height;
  bool copies;  // some pixels are copied
};

// In each row the last two corner values repeat xMin and yMin, so no picture is rotated. The place
// of the axis follows from the y range: with yMin -0.4 and yMax 1.6 it lies 1.6 / 2.0, or 80
// percent, of the way down. With yMin 0 it is the bottom edge itself, and no rows lie below it to
// take copies.
const PlanCase kPlanCases[] = {
    {"x-axis centred",
     SymmetryKind::kXAxis,
     {-2.5, 1.5, -1.5, 1.5, -2.5, -1.5},
     320,
     240,
     true},
    {"x-axis centred, odd height",
     SymmetryKind::kXAxis,
     {-2.5, 1.5, -1.5, 1.5, -2.5, -1.5},
     320,
     241,
     true},
    // Axis low in the picture: the rows above its mirror range are computed.
    {"x-axis low",
     SymmetryKind::kXAxis,
     {-2, 1, -0.4, 1.6, -2, -0.4},
     300,
     200,
     true},
    // Axis high in the picture: the rows below the mirror range are computed.
    {"x-axis high",
     SymmetryKind::kXAxis,
     {-2, 1, -1.7, 0.3, -2, -1.7},
     300,
     200,
     true},
    {"x-axis between rows",
     SymmetryKind::kXAxis,
     {-2, 1, -1.02, 0.98, -2, -1.02},
     300,
     201,
     true},
    {"x-axis off the picture",
     SymmetryKind::kXAxis,
     {-2, 1, 0.1, 1.1, -2, 0.1},
     300,
     200,
     false},
    {"x-axis on the bottom edge",
     SymmetryKind::kXAxis,
     {-2, 1, 0, 1, -2, 0},
     300,
     200,
     false},
    {"origin centred",
     SymmetryKind::kOrigin,
     {-2, 2, -1.5, 1.5, -2, -1.5},
     320,
     240,
     true},
    {"origin off-centre both ways",
     SymmetryKind::kOrigin,
     {-0.7, 1.9, -1.1, 0.4, -0.7, -1.1},
     257,
     199,
     true},
    {"origin, imaginary axis off the picture",
     SymmetryKind::kOrigin,
     {0.2, 1.9, -1.1, 0.4, 0.2, -1.1},
     200,
     150,
     false},
    {"no symmetry",
     SymmetryKind::kNone,
     {-2.5, 1.5, -1.5, 1.5, -2.5, -1.5},
     320,
     240,
     false},
};

TEST(SymmetryTest, PlanCoversEveryPixelOnce) {
  for (const PlanCase& c : kPlanCases) {
    const std::vector<RowTask> tasks =
        PlanRows(c.kind, c.corners, c.width, c.height);
    std::vector<int> computed(static_cast<std::size_t>(c.width * c.height), 0);
    // Counts direct and mirrored writes together, since a pixel may be filled either way but not
    // both.
    std::vector<int> written(computed.size(), 0);
    int copies = 0;
    for (const RowTask& t : tasks) {
      // colEnd is inclusive, so a task with colStart equal to colEnd still covers one pixel.
      for (int col = t.colStart; col <= t.colEnd; ++col) {
        ++computed[static_cast<std::size_t>(t.row * c.width + col)];
        ++written[static_cast<std::size_t>(t.row * c.width + col)];
        // A negative mirrorRow means the task's pixels have no copy.
        if (t.mirrorRow >= 0) {
          // A non-negative mirrorColumnSum reverses the columns as well: with a sum of 319, column
          // 0 goes to 319 and column 319 to 0. A negative sum keeps the column, as a mirror in the
          // x-axis needs.
          const int to = t.mirrorColumnSum >= 0 ? t.mirrorColumnSum - col : col;
          // The bounds are checked before the index is formed, because a column outside the row
          // would otherwise count against a pixel of a neighbouring row or fall outside the
          // vector.
          ASSERT_GE(to, 0) << c.name;
          ASSERT_LT(to, c.width) << c.name;
          ++written[static_cast<std::size_t>(t.mirrorRow * c.width + to)];
          ++copies;
        }
      }
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
      // A count of 0 is a gap in the plan. A count of 2 is an overlap, for instance an axis row
      // that is copied onto itself.
      ASSERT_EQ(written[i], 1)
          << c.name << ": pixel " << i % c.width << "," << i / c.width;
    }
    // Without this a plan that computes every pixel and copies none would also pass the coverage
    // check.
    EXPECT_EQ(copies > 0, c.copies) << c.name;
  }
}

struct RuleCase {
  const char* name;
  View view;
  SymmetryKind expected;
};

TEST(SymmetryTest, ViewsThatMirror) {
  const CornerSet full{-2.5, 1.5, -1.5, 1.5, -2.5, -1.5};
  // The third corner (-1.2, -1.8) differs from (xMin, yMin), which is (-2.4, -0.2); this is what
  // makes the view rotated.
  const CornerSet rotated{-2.4, 1.4, -0.2, 0.2, -1.2, -1.8};
  std::vector<RuleCase> cases;
  cases.push_back({"mandel", MakeView(FractalType::kMandel, full, 320, 240),
                   SymmetryKind::kXAxis});
  cases.push_back({"julia", MakeView(FractalType::kJulia, full, 320, 240),
                   SymmetryKind::kOrigin});
  View params = MakeView(FractalType::kMandel, full, 320, 240);
  // A nonzero start offset is enough for mandel to lose its automatic x-axis mirror.
  params.params[1] = 0.2;
  cases.push_back({"mandel with params", params, SymmetryKind::kNone});
  cases.push_back({"rotated", MakeView(FractalType::kMandel, rotated, 320, 240),
                   SymmetryKind::kNone});
  for (OutsideRule rule :
       {OutsideRule::kReal, OutsideRule::kImag, OutsideRule::kMult,
        OutsideRule::kSumm, OutsideRule::kAtan}) {
    View v = MakeView(FractalType::kMandel, full, 320, 240);
    v.outside = rule;
    cases.push_back({"outside option", v, SymmetryKind::kNone});
  }
  View number = MakeView(FractalType::kMandel, full, 320, 240);
  // One fixed colour for escaped pixels does not depend on the iterate's sign, so the mirror
  // stays, unlike with the rules in the loop above.
  number.outside = OutsideRule::kNumber;
  cases.push_back({"outside number", number, SymmetryKind::kXAxis});
  View none = MakeView(FractalType::kJulia, full, 320, 240);
  none.symmetry = SymmetryRequest::kNone;
  cases.push_back({"symmetry=none", none, SymmetryKind::kNone});
  // Starts from the view with params[1] = 0.2, which gets no symmetry by itself, to show that an
  // explicit request overrides that choice.
  View forced = params;
  forced.symmetry = SymmetryRequest::kXAxis;
  cases.push_back({"symmetry=xaxis with params", forced, SymmetryKind::kXAxis});
  View origin = MakeView(FractalType::kMandel, full, 320, 240);
  origin.symmetry = SymmetryRequest::kOrigin;
  cases.push_back({"symmetry=origin on mandel", origin, SymmetryKind::kOrigin});
  for (const RuleCase& c : cases) {
    SymmetryKind kind;
    std::string error;
    // ASSERT leaves the test on failure, so the uninitialised kind is not compared below.
    ASSERT_TRUE(SymmetryFor(c.view, CornersOf(c.view), kind, error))
        << c.name << error;
    EXPECT_EQ(kind, c.expected) << c.name;
  }
  // FRACTINT copies nothing of a rotated view, even when asked to.
  View forcedRotated = MakeView(FractalType::kMandel, rotated, 320, 240);
  forcedRotated.symmetry = SymmetryRequest::kXAxis;
  SymmetryKind kind;
  std::string error;
  // The request is dropped without an error: the call still succeeds and reports kNone.
  EXPECT_TRUE(
      SymmetryFor(forcedRotated, CornersOf(forcedRotated), kind, error));
  EXPECT_EQ(kind, SymmetryKind::kNone);
}

struct CopyCase {
  const char* name;
  View view;
  bool copiesDiffer;  // some copied pixel differs from direct computation
};

// Renders with the view's symmetry and with symmetry=none: pixels the plan
// computes are identical, copied pixels equal their source; where the axis
// sits off-centre, the mirror row's own coordinate is not the negated one
// and direct computation gives other values for some copies.
TEST(SymmetryTest, MirroredPixelsAreCopies) {
  std::vector<CopyCase> cases;
  cases.push_back({"mandel centred",
                   MakeView(FractalType::kMandel,
                            {-2.5, 1.5, -1.5, 1.5, -2.5, -1.5}, 320, 240),
                   false});
  // The axis lies 1.51 / 1.88, about 80 percent, of the way down.
  View low = MakeView(FractalType::kMandel,
                      {-1.9, 0.6, -0.37, 1.51, -1.9, -0.37}, 320, 240);
  low.maxIterations = 1000;
  // Colours inside pixels by the orbit's closest approach to the origin, so small coordinate
  // differences can show inside the set too.
  low.inside = InsideRule::kBof60;
  cases.push_back({"mandel bof60, axis low", low, true});
  View high = MakeView(FractalType::kMandel,
                       {-0.8, -0.7, -0.1, 0.02, -0.8, -0.1}, 320, 240);
  high.maxIterations = 2000;
  cases.push_back({"mandel seahorses, axis high", high, true});
  // The origin is off-centre both ways: 1.3 / 3.0 from the left and 1.35 / 2.25 from the top.
  View julia = MakeView(FractalType::kJulia,
                        {-1.3, 1.7, -0.9, 1.35, -1.3, -0.9}, 300, 230);
  julia.params[0] = -0.8;
  julia.params[1] = 0.156;
  julia.maxIterations = 500;
  cases.push_back({"julia off-centre", julia, true});
  for (const CopyCase& c : cases) {
    View direct = c.view;
    // The two views differ in this field alone, so any difference between the pictures comes from
    // copying.
    direct.symmetry = SymmetryRequest::kNone;
    IndexedPicture mirrored;
    IndexedPicture computed;
    std::string error;
    ASSERT_TRUE(
        RenderPicture(c.view, RenderOptions{}, mirrored, nullptr, error))
        << error;
    ASSERT_TRUE(
        RenderPicture(direct, RenderOptions{}, computed, nullptr, error))
        << error;
    SymmetryKind kind;
    ASSERT_TRUE(SymmetryFor(c.view, CornersOf(c.view), kind, error));
    const int w = c.view.width;
    int differing = 0;
    // Rebuilds the plan from the same kind, corners and size, since the picture itself does not
    // tell which pixels were copied.
    for (const RowTask& t :
         PlanRows(kind, CornersOf(c.view), w, c.view.height)) {
      for (int col = t.colStart; col <= t.colEnd; ++col) {
        const std::size_t at = static_cast<std::size_t>(t.row * w + col);
        // Computed pixels must not depend on whether symmetry is on.
        ASSERT_EQ(mirrored.indices[at], computed.indices[at]) << c.name;
        if (t.mirrorRow < 0) continue;
        const int to = t.mirrorColumnSum >= 0 ? t.mirrorColumnSum - col : col;
        const std::size_t copy = static_cast<std::size_t>(t.mirrorRow * w + to);
        ASSERT_EQ(mirrored.indices[copy], mirrored.indices[at]) << c.name;
        // Compares the copy with the value computed at the copy's own place, not at its source.
        differing += mirrored.indices[copy] != computed.indices[copy] ? 1 : 0;
      }
    }
    std::printf("%s: %d copied pixels differ from direct computation\n", c.name,
                differing);
    // Only zero against nonzero is tested; the exact count is just printed.
    EXPECT_EQ(differing > 0, c.copiesDiffer) << c.name;
  }
}

}  // namespace
}  // namespace zr::render
