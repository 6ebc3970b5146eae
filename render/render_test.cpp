// The frame renderer as a whole: independent of the thread count, counts
// what it computed, refuses what it cannot draw; fast mode's guesses fill
// solid areas and write every pixel.
#include "render/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "render/corners.h"
#include "render/orbit.h"

namespace zr::render {
namespace {

View FullMandel(int width, int height) {
  View view;
  view.name = "full";
  view.width = width;
  view.height = height;
  return view;
}

TEST(RenderTest, ThreadCountDoesNotChangeThePicture) {
  View julia = FullMandel(157, 113);
  julia.type = FractalType::kJulia;
  julia.xMin = julia.x3rd = -1.3;
  julia.xMax = 1.7;
  julia.yMin = julia.y3rd = -0.9;
  julia.yMax = 1.35;
  julia.params[0] = -0.8;
  julia.params[1] = 0.156;
  julia.maxIterations = 300;
  View bof = FullMandel(160, 120);
  bof.inside = InsideRule::kBof61;
  for (const View& view : {julia, bof}) {
    for (RenderMode mode : {RenderMode::kExact, RenderMode::kFast}) {
      IndexedPicture one;
      IndexedPicture many;
      std::string error;
      ASSERT_TRUE(
          RenderPicture(view, RenderOptions{mode, 1, {}}, one, nullptr, error))
          << error;
      ASSERT_TRUE(
          RenderPicture(view, RenderOptions{mode, 7, {}}, many, nullptr, error))
          << error;
      EXPECT_EQ(one.indices, many.indices) << view.name;
    }
  }
}

// A picture drawn into again is not cleared first: every pixel must be
// written, by the rows (mirrored or not) and by the tiles of fast mode's
// guesses alike. The stale picture holds a colour the fresh one lacks.
TEST(RenderTest, APictureDrawnIntoAgainEqualsAFreshOne) {
  View tilted = FullMandel(160, 120);  // no axis: guessed in fast mode
  tilted.xMin = tilted.x3rd = -1.9;
  tilted.xMax = 0.6;
  tilted.yMin = tilted.y3rd = 0.05;
  tilted.yMax = 1.2;
  const struct {
    const char* name;
    View view;
    RenderMode mode;
  } cases[] = {
      {"mirrored rows, exact", FullMandel(157, 113), RenderMode::kExact},
      {"mirrored rows, fast", FullMandel(157, 113), RenderMode::kFast},
      {"plain rows, exact", tilted, RenderMode::kExact},
      {"guessed tiles, fast", tilted, RenderMode::kFast},
  };
  for (const auto& c : cases) {
    RenderOptions options;
    options.mode = c.mode;
    IndexedPicture fresh;
    std::string error;
    ASSERT_TRUE(RenderPicture(c.view, options, fresh, nullptr, error)) << error;
    int stale = 0;
    while (std::find(fresh.indices.begin(), fresh.indices.end(), stale) !=
           fresh.indices.end())
      ++stale;
    ASSERT_LT(stale, 256) << c.name;
    // The same size, and a larger one that leaves more memory than needed.
    for (const std::size_t size :
         {fresh.indices.size(), fresh.indices.size() * 3}) {
      IndexedPicture again;
      again.indices.assign(size, static_cast<std::uint8_t>(stale));
      ASSERT_TRUE(RenderPicture(c.view, options, again, nullptr, error))
          << error;
      EXPECT_EQ(again.indices, fresh.indices) << c.name << ", " << size;
    }
  }
}

TEST(RenderTest, StatsCountComputedPixelsNotCopies) {
  View view = FullMandel(320, 240);
  RenderStats mirrored;
  RenderStats direct;
  IndexedPicture picture;
  std::string error;
  ASSERT_TRUE(RenderPicture(view, RenderOptions{}, picture, &mirrored, error))
      << error;
  view.symmetry = SymmetryRequest::kNone;
  ASSERT_TRUE(RenderPicture(view, RenderOptions{}, picture, &direct, error))
      << error;
  EXPECT_EQ(direct.pixels, 320u * 240u);
  // Rows 0..119 are computed; 120..239 are their mirrors about row 119.5.
  EXPECT_EQ(mirrored.pixels, 320u * 120u);
  EXPECT_GT(direct.iterations, mirrored.iterations);
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 240);
  EXPECT_EQ(picture.indices.size(), 320u * 240u);
  EXPECT_EQ(picture.palette, view.palette);
}

struct RefusedCase {
  const char* name;
  void (*change)(View&);
  const char* message;
};

const RefusedCase kRefused[] = {
    {"one column", [](View& v) { v.width = 1; }, "picture size 1x200"},
    {"too tall", [](View& v) { v.height = kMaxPictureSide + 1; },
     "picture size 320x16385"},
    {"maxiter 1", [](View& v) { v.maxIterations = 1; },
     "maxiter must be at least 2"},
    {"far away", [](View& v) { v.xMax = 40000; }, "beyond +-32767.99"},
    {"too deep",
     [](View& v) {
       v.xMin = v.x3rd = 0.25;
       v.xMax = 0.25 + 4e-14;
       v.yMin = v.y3rd = 0.5;
       v.yMax = 0.5 + 3e-14;
     },
     "is too deep"},
};

TEST(RenderTest, RefusesWhatItCannotDraw) {
  for (const RefusedCase& c : kRefused) {
    View view = FullMandel(320, 200);
    c.change(view);
    IndexedPicture picture;
    std::string error;
    EXPECT_FALSE(RenderPicture(view, RenderOptions{}, picture, nullptr, error))
        << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.name << ": " << error;
    EXPECT_TRUE(picture.indices.empty()) << c.name;
  }
}

// The automatic log map takes the smallest count of the whole border, on
// any number of threads: the same picture as the log map given as that
// count. The view's smallest border count lies inside its bottom row (near
// the pinch between the cardioid and the bulb, whose points escape late);
// the rest of the border is inside the set.
TEST(RenderTest, AnAutomaticLogMapTakesTheWholeBordersSmallestCount) {
  View view = FullMandel(120, 40);
  view.xMin = view.x3rd = -1.2;
  view.xMax = -0.3;
  view.yMin = view.y3rd = -0.1;
  view.yMax = 0.0;
  view.maxIterations = 400;
  const PixelGrid grid(CornersOf(view), view.width, view.height);
  OrbitSetup setup;
  setup.maxIterations = view.maxIterations;
  auto count = [&](int col, int row) {
    return IterateExtended(setup, grid.Re(col, row), grid.Im(col, row)).count;
  };
  std::uint32_t bottom = view.maxIterations;
  std::uint32_t others = view.maxIterations;
  for (int col = 0; col < view.width; ++col) {
    bottom = std::min(bottom, count(col, view.height - 1));
    others = std::min(others, count(col, 0));
  }
  for (int row = 0; row < view.height; ++row) {
    others = std::min({others, count(0, row), count(view.width - 1, row)});
  }
  ASSERT_LT(bottom, others) << "the view no longer has its minimum below";
  for (long request : {2L, -2L}) {
    View given = view;
    given.logMap =
        request > 0 ? static_cast<long>(bottom) : -static_cast<long>(bottom);
    IndexedPicture expected;
    std::string error;
    ASSERT_TRUE(RenderPicture(given, RenderOptions{}, expected, nullptr, error))
        << error;
    // The fixture tells a pass that misses the bottom row.
    View missed = view;
    missed.logMap =
        request > 0 ? static_cast<long>(others) : -static_cast<long>(others);
    IndexedPicture wrong;
    ASSERT_TRUE(RenderPicture(missed, RenderOptions{}, wrong, nullptr, error))
        << error;
    ASSERT_NE(wrong.indices, expected.indices) << "logmap=" << request;
    View automatic = view;
    automatic.logMap = request;
    for (int threads : {1, 7}) {
      IndexedPicture picture;
      ASSERT_TRUE(RenderPicture(automatic,
                                RenderOptions{RenderMode::kExact, threads, {}},
                                picture, nullptr, error))
          << error;
      EXPECT_EQ(picture.indices, expected.indices)
          << "logmap=" << request << ", threads " << threads;
    }
  }
}

// The progress count ends with every computed pixel done; copies from a
// mirror are in neither count.
TEST(RenderTest, ProgressCountsTheComputedPixels) {
  View view = FullMandel(320, 240);
  RenderProgress progress;
  progress.done = 12345;
  RenderOptions options;
  options.progress = &progress;
  RenderStats stats;
  IndexedPicture picture;
  std::string error;
  ASSERT_TRUE(RenderPicture(view, options, picture, &stats, error)) << error;
  EXPECT_LT(stats.pixels, picture.indices.size());  // x-axis symmetry
  EXPECT_EQ(progress.total.load(), stats.pixels);
  EXPECT_EQ(progress.done.load(), stats.pixels);
}

// A fast picture drawn by guessing counts every pixel, computed or filled,
// when its tile ends.
TEST(RenderTest, ProgressOfAGuessedPictureReachesEveryPixel) {
  View view = FullMandel(320, 240);
  view.symmetry = SymmetryRequest::kNone;  // guesses copy no pixels
  RenderProgress progress;
  progress.done = 12345;
  RenderOptions options;
  options.mode = RenderMode::kFast;
  options.progress = &progress;
  RenderStats stats;
  IndexedPicture picture;
  std::string error;
  ASSERT_TRUE(RenderPicture(view, options, picture, &stats, error)) << error;
  ASSERT_GT(stats.guessedPixels, 0u);
  EXPECT_EQ(progress.total.load(), picture.indices.size());
  EXPECT_EQ(progress.done.load(), picture.indices.size());
}

// A stop asked for during a render ends it in the middle: the picture is
// dropped and the message says why. The view (inside pixels at a large
// maxiter, exact mode) would take minutes on this many threads.
TEST(RenderTest, AStopEndsTheRenderInTheMiddle) {
  View view = FullMandel(1920, 1080);
  view.xMin = view.x3rd = -0.2;
  view.xMax = -0.1;
  view.yMin = view.y3rd = 0.0;
  view.yMax = 0.05;
  view.maxIterations = 2000000000u;
  std::atomic<bool> stop{false};
  std::jthread asker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  RenderOptions options;
  options.stop = StopToken(&stop);
  options.threads = 2;
  IndexedPicture picture;
  std::string error;
  EXPECT_FALSE(RenderPicture(view, options, picture, nullptr, error));
  EXPECT_EQ(error, "full: stopped");
  EXPECT_TRUE(picture.indices.empty());
}

// Fast mode's solid guessing, on views without symmetry whose sides are no
// multiple of the tiles: every pixel is computed or filled exactly once
// (the inside colour 7 is no escape colour, and an unwritten pixel would
// stay 0), the picture does not depend on the thread count, a large share
// is filled where the view has solid areas, and the filled pixels are
// nearly all what computing them gives.
TEST(RenderTest, FastGuessesFillSolidAreasAndWriteEveryPixel) {
  struct Case {
    const char* name;
    double xMin, xMax, yMin, yMax;
    std::uint32_t maxIterations;
    double leastGuessed;  // share of the pixels
  };
  const Case cases[] = {
      {"cardioid and bulbs", -1.9, 0.6, 0.05, 1.2, 500, 0.3},
      {"seahorse valley", -0.76, -0.73, 0.1, 0.13, 2000, 0.05},
      {"minibrot", -1.7690, -1.7680, -0.0004, 0.0004, 3000, 0.2},
  };
  for (const Case& c : cases) {
    View view = FullMandel(331, 197);
    view.xMin = view.x3rd = c.xMin;
    view.xMax = c.xMax;
    view.yMin = view.y3rd = c.yMin;
    view.yMax = c.yMax;
    view.maxIterations = c.maxIterations;
    view.inside = InsideRule::kNumber;
    view.insideColor = 7;
    view.symmetry = SymmetryRequest::kNone;
    RenderOptions options;
    options.mode = RenderMode::kFast;
    IndexedPicture guessed;
    IndexedPicture many;
    IndexedPicture plain;
    RenderStats stats;
    std::string error;
    options.threads = 1;
    ASSERT_TRUE(RenderPicture(view, options, guessed, &stats, error)) << error;
    options.threads = 7;
    ASSERT_TRUE(RenderPicture(view, options, many, nullptr, error)) << error;
    options.guesses = false;
    ASSERT_TRUE(RenderPicture(view, options, plain, nullptr, error)) << error;
    const std::size_t all = 331u * 197u;
    ASSERT_EQ(guessed.indices.size(), all);
    EXPECT_EQ(guessed.indices, many.indices) << c.name;
    EXPECT_EQ(stats.pixels + stats.guessedPixels, all) << c.name;
    EXPECT_GE(static_cast<double>(stats.guessedPixels),
              c.leastGuessed * static_cast<double>(all))
        << c.name;
    std::size_t unwritten = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < all; ++i) {
      unwritten += guessed.indices[i] == 0 ? 1 : 0;
      differing += guessed.indices[i] != plain.indices[i] ? 1 : 0;
    }
    EXPECT_EQ(unwritten, 0u) << c.name;
    EXPECT_LE(static_cast<double>(differing), 0.01 * static_cast<double>(all))
        << c.name;
  }
}

// A stop ends a fast render that guesses, too: orbits at the cusp of the
// cardioid settle far too slowly for the tolerance to end them.
TEST(RenderTest, AStopEndsAGuessingRender) {
  View view = FullMandel(1920, 1080);
  view.xMin = view.x3rd = 0.2499999;
  view.xMax = 0.25;
  view.yMin = view.y3rd = 0.0000001;
  view.yMax = 0.0000002;
  view.maxIterations = 2000000000u;
  view.symmetry = SymmetryRequest::kNone;
  std::atomic<bool> stop{false};
  std::jthread asker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  RenderOptions options;
  options.mode = RenderMode::kFast;
  options.stop = StopToken(&stop);
  options.threads = 2;
  IndexedPicture picture;
  std::string error;
  EXPECT_FALSE(RenderPicture(view, options, picture, nullptr, error));
  EXPECT_EQ(error, "full: stopped");
  EXPECT_TRUE(picture.indices.empty());
}

}  // namespace
}  // namespace zr::render
