// Frames drawn from the frame before: within fast mode's agreement with
// exact mode on every frame of a zooming, turning flight, taking pixels
// where the zoom is slow or stands still, nothing across a change of the
// orbit rule, and the same pixels on any number of threads.
#include "render/reuse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "render/render.h"

namespace zr::render {
namespace {

// A 4:3 view of the given centre, width and turn (degrees), as corners.
View Turned(double cx, double cy, double width, double degrees,
            std::uint32_t maxIterations, int w = 160, int h = 120) {
  const double a = 0.5 * width;
  const double b = 0.75 * a;
  const double t = degrees * std::acos(-1.0) / 180.0;
  const double ux = std::cos(t);
  const double uy = std::sin(t);
  View view;
  view.name = "frame";
  view.width = w;
  view.height = h;
  view.maxIterations = maxIterations;
  // Top-left, bottom-right, bottom-left.
  view.xMin = cx - a * ux - b * uy;
  view.yMax = cy - a * uy + b * ux;
  view.xMax = cx + a * ux + b * uy;
  view.yMin = cy + a * uy - b * ux;
  view.x3rd = cx - a * ux + b * uy;
  view.y3rd = cy - a * uy - b * ux;
  return view;
}

double Agreement(const IndexedPicture& a, const IndexedPicture& b) {
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.indices.size(); ++i)
    same += a.indices[i] == b.indices[i] ? 1 : 0;
  return static_cast<double>(same) / static_cast<double>(a.indices.size());
}

RenderOptions Fast(int threads = 0) {
  RenderOptions options;
  options.mode = RenderMode::kFast;
  options.threads = threads;
  return options;
}

// Draws the frames in order, each from the one before.
struct Chain {
  FrameMemory previous;
  FrameMemory memory;
  bool Next(const View& view, const RenderOptions& options,
            IndexedPicture& picture, RenderStats& stats, std::string& error) {
    stats = RenderStats{};
    const bool drawn = RenderPictureAfter(view, options, previous, picture,
                                          memory, &stats, error);
    std::swap(previous, memory);
    return drawn;
  }
};

// Into seahorse valley, 12 % closer and a degree further round a frame,
// with the iteration limit rising as the flights do.
std::vector<View> SeahorseFlight(int frames) {
  std::vector<View> views;
  double width = 0.02;
  for (int f = 0; f < frames; ++f) {
    views.push_back(Turned(-0.74364, 0.13183, width, 1.0 * f,
                           static_cast<std::uint32_t>(400 + 30 * f)));
    width /= 1.12;
  }
  return views;
}

TEST(ReuseTest, EveryFrameOfAFlightAgreesWithExactMode) {
  Chain chain;
  std::uint64_t taken = 0;
  std::uint64_t continued = 0;
  const std::vector<View> flight = SeahorseFlight(14);
  for (std::size_t f = 0; f < flight.size(); ++f) {
    IndexedPicture exact;
    IndexedPicture drawn;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(
        RenderPicture(flight[f], RenderOptions{}, exact, nullptr, error))
        << error;
    ASSERT_TRUE(chain.Next(flight[f], Fast(), drawn, stats, error)) << error;
    EXPECT_GE(Agreement(exact, drawn), 0.90) << "frame " << f;
    taken += stats.reusedPixels;
    continued += stats.continuedPixels;
  }
  EXPECT_GT(taken, 0u);
  EXPECT_GT(continued, 0u);
}

// A slow zoom over wide bands: a share of the pixels the guesses do not
// fill is taken from the frame before (a tenth at least; about 13 to 40 %
// here, as only pixels whose old neighbours share their count are taken and
// the guesses leave fewer of those each frame), and the inside's orbits go
// on under the rising limit instead of starting again.
TEST(ReuseTest, ASlowZoomTakesPixels) {
  Chain chain;
  double width = 3.0;
  for (int f = 0; f < 6; ++f) {
    const View view =
        Turned(-0.6, 0.1, width, 0.0, static_cast<std::uint32_t>(100 + 10 * f));
    width /= 1.01;
    IndexedPicture picture;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(chain.Next(view, Fast(), picture, stats, error)) << error;
    if (f == 0) {
      EXPECT_EQ(stats.reusedPixels, 0u);
      continue;
    }
    const double all = static_cast<double>(stats.pixels + stats.reusedPixels +
                                           stats.guessedPixels);
    const double notGuessed = all - static_cast<double>(stats.guessedPixels);
    EXPECT_GT(static_cast<double>(stats.reusedPixels), 0.1 * notGuessed)
        << "frame " << f;
    EXPECT_GT(stats.continuedPixels, 0u) << "frame " << f;
  }
}

// Inside the main cardioid, a little closer and under twice the limit:
// the inside the guesses filled is taken as inside, not computed again for
// want of a last iterate (the rows and columns of the new tiles' borders
// and splits would be), and the frame still agrees with exact mode.
TEST(ReuseTest, AGuessedInsideIsTakenUnderAHigherLimit) {
  Chain chain;
  const View first = Turned(-0.2, 0.0, 0.6, 0.0, 1000);
  View second = Turned(-0.2, 0.0, 0.6 / 1.01, 0.0, 2000);
  IndexedPicture picture;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(chain.Next(first, Fast(), picture, stats, error)) << error;
  ASSERT_GT(stats.guessedPixels, stats.pixels);
  ASSERT_TRUE(chain.Next(second, Fast(), picture, stats, error)) << error;
  const std::uint64_t all =
      stats.pixels + stats.reusedPixels + stats.guessedPixels;
  EXPECT_LT(stats.pixels, all / 100) << stats.reusedPixels << " taken";
  IndexedPicture exact;
  ASSERT_TRUE(RenderPicture(second, RenderOptions{}, exact, nullptr, error))
      << error;
  EXPECT_GE(Agreement(exact, picture), 0.90);
}

// The same view again: every pixel taken or guessed, nothing computed, and
// the same picture.
TEST(ReuseTest, AFrameThatStandsStillComputesNothing) {
  Chain chain;
  const View view = SeahorseFlight(1)[0];
  IndexedPicture first;
  IndexedPicture again;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(chain.Next(view, Fast(), first, stats, error)) << error;
  ASSERT_TRUE(chain.Next(view, Fast(), again, stats, error)) << error;
  EXPECT_EQ(stats.pixels, 0u);
  EXPECT_GT(stats.reusedPixels, 0u);
  EXPECT_EQ(first.indices, again.indices);
}

// A frame mirrored left to right takes the mirrored pixels: the grid's
// affine map turns over, and the nearest old pixel is found all the same.
TEST(ReuseTest, AMirroredFrameTakesTheMirroredPixels) {
  const View view = SeahorseFlight(1)[0];
  View mirrored = view;
  std::swap(mirrored.xMin, mirrored.xMax);
  mirrored.x3rd = mirrored.xMin;
  Chain chain;
  IndexedPicture first;
  IndexedPicture second;
  IndexedPicture exact;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(chain.Next(view, Fast(), first, stats, error)) << error;
  ASSERT_TRUE(chain.Next(mirrored, Fast(), second, stats, error)) << error;
  ASSERT_TRUE(RenderPicture(mirrored, RenderOptions{}, exact, nullptr, error))
      << error;
  IndexedPicture turned = first;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      turned.indices[static_cast<std::size_t>(y * first.width + x)] =
          first.indices[static_cast<std::size_t>(y * first.width + first.width -
                                                 1 - x)];
    }
  }
  EXPECT_GT(stats.reusedPixels, stats.pixels);
  EXPECT_GE(Agreement(second, turned), 0.99);
  EXPECT_GE(Agreement(second, exact), 0.90);
}

// Counts carry over only between frames of one orbit rule: another type,
// parameter or bailout takes nothing and draws what a first frame draws;
// a view whose colour is not its count's alone is drawn as RenderPicture
// draws it and leaves nothing for the next frame.
TEST(ReuseTest, NothingIsTakenAcrossAChangeOfTheOrbitRule) {
  struct Case {
    const char* name;
    void (*change)(View&);
    bool remembered;
  };
  const Case cases[] = {
      {"julia",
       [](View& v) {
         v.type = FractalType::kJulia;
         v.params[0] = -0.75;
         v.params[1] = 0.1;
       },
       true},
      {"start offset", [](View& v) { v.params[0] = 1e-3; }, true},
      {"bailout", [](View& v) { v.bailout = 16.0; }, true},
      {"inside zmag", [](View& v) { v.inside = InsideRule::kZmag; }, false},
      {"outside real", [](View& v) { v.outside = OutsideRule::kReal; }, false},
  };
  for (const Case& c : cases) {
    const View before = SeahorseFlight(1)[0];
    View after = before;
    c.change(after);
    Chain chain;
    IndexedPicture picture;
    IndexedPicture alone;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(chain.Next(before, Fast(), picture, stats, error)) << error;
    ASSERT_TRUE(chain.Next(after, Fast(), picture, stats, error)) << error;
    EXPECT_EQ(stats.reusedPixels, 0u) << c.name;
    EXPECT_EQ(stats.continuedPixels, 0u) << c.name;
    EXPECT_EQ(chain.previous.Empty(), !c.remembered) << c.name;
    Chain fresh;
    RenderStats unused;
    ASSERT_TRUE(fresh.Next(after, Fast(), alone, unused, error)) << error;
    EXPECT_EQ(picture.indices, alone.indices) << c.name;
    // And the frame after a view that left nothing takes nothing either.
    ASSERT_TRUE(chain.Next(before, Fast(), picture, stats, error)) << error;
    if (!c.remembered) {
      EXPECT_EQ(stats.reusedPixels, 0u) << c.name;
    }
  }
}

TEST(ReuseTest, ThreadCountDoesNotChangeAFlight) {
  const std::vector<View> flight = SeahorseFlight(6);
  std::vector<std::vector<std::uint8_t>> pictures[3];
  std::vector<std::uint32_t> lastCounts[3];
  const int threads[3] = {1, 5, 0};
  for (int t = 0; t < 3; ++t) {
    Chain chain;
    for (const View& view : flight) {
      IndexedPicture picture;
      RenderStats stats;
      std::string error;
      ASSERT_TRUE(chain.Next(view, Fast(threads[t]), picture, stats, error))
          << error;
      pictures[t].push_back(picture.indices);
    }
    for (const FrameMemory::Pixel& pixel : chain.previous.pixels)
      lastCounts[t].push_back(pixel.count);
  }
  for (int t = 1; t < 3; ++t) {
    EXPECT_EQ(pictures[t], pictures[0]) << threads[t] << " threads";
    EXPECT_EQ(lastCounts[t], lastCounts[0]) << threads[t] << " threads";
  }
}

TEST(ReuseTest, CountsUnderAnotherLimit) {
  struct Case {
    PixelEnd end;
    std::uint32_t count, oldLimit, limit;
    bool holds;
    std::uint32_t newCount;
    PixelEnd newEnd;
  };
  const Case cases[] = {
      {PixelEnd::kEscaped, 70, 100, 200, true, 70, PixelEnd::kEscaped},
      {PixelEnd::kEscaped, 70, 100, 71, true, 70, PixelEnd::kEscaped},
      {PixelEnd::kEscaped, 70, 100, 70, true, 70, PixelEnd::kLimit},
      {PixelEnd::kCycle, 100, 100, 400, true, 400, PixelEnd::kCycle},
      {PixelEnd::kLimit, 100, 100, 80, true, 80, PixelEnd::kLimit},
      {PixelEnd::kLimit, 100, 100, 100, true, 100, PixelEnd::kLimit},
      {PixelEnd::kLimit, 100, 100, 101, false, 0, PixelEnd::kLimit},
      {PixelEnd::kGuessed, 100, 100, 100, false, 0, PixelEnd::kLimit},
  };
  for (const Case& c : cases) {
    std::uint32_t count = 0;
    PixelEnd end = PixelEnd::kLimit;
    const bool holds =
        CountUnderLimit(c.end, c.count, c.oldLimit, c.limit, count, end);
    EXPECT_EQ(holds, c.holds) << c.count << " under " << c.limit;
    if (holds) {
      EXPECT_EQ(count, c.newCount) << c.count << " under " << c.limit;
      EXPECT_EQ(end, c.newEnd) << c.count << " under " << c.limit;
    }
  }
}

}  // namespace
}  // namespace zr::render
