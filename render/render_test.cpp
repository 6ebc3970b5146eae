// The frame renderer as a whole: independent of the thread count, counts
// what it computed, refuses what it cannot draw; fast mode's guesses fill
// solid areas and write every pixel.
#include "render/render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
    {"forced symmetry on a rotated view",
     [](View& v) {
       v.x3rd = -2.0;
       v.symmetry = SymmetryRequest::kXAxis;
     },
     "rotated"},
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
