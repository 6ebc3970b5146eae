// Flights past double precision: key frames given by center-mag= at depths
// up to 1e1000, calculated and smoothed with their positions in arbitrary
// precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "par/source_reader.h"
#include "testing/key_frames.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {
namespace {

// `lead` followed by pseudo-random digits up to `decimals` decimals: a
// position no shorter text gives.
std::string LongDecimal(const std::string& lead, int decimals, unsigned seed) {
  std::string text = lead;
  const int have = static_cast<int>(text.size() - text.find('.') - 1);
  for (int i = have; i < decimals; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += static_cast<char>('0' + (seed >> 16) % 10);
  }
  return text;
}

// A key-frame entry of the flights here.
std::string Entry(const std::string& name, const std::string& centreMag,
                  const std::string& directives) {
  return name + " { ; #ZR " + directives +
         "\n  type=mandel center-mag=" + centreMag + "\n  maxiter=500\n  }\n\n";
}

KeyFrames ReadKeys(const std::string& par) {
  return ReadKeysOfText(par, "deep_flight");
}

BigReal Value(const std::string& text) {
  BigReal v;
  EXPECT_TRUE(BigReal::Parse(text, 4000, v)) << text;
  return v;
}

// How far the frame's centre lies from (x, y), in pixels of a 1920-wide
// picture of the frame.
double PixelsOff(const FrameNode& f, const BigReal& x, const BigReal& y,
                 double firstWidth) {
  const DeepPosition p = PositionOf(f, 4000);
  const long double dx = Ratio(p.centreX - x, p.size) / firstWidth;
  const long double dy = Ratio(p.centreY - y, p.size) / firstWidth;
  return static_cast<double>(std::hypot(dx, dy) * 1920.0L);
}

std::vector<const FrameNode*> Nodes(const FrameList& list) {
  std::vector<const FrameNode*> out;
  for (const FrameNode* f = list.Head(); f != nullptr; f = f->next)
    out.push_back(f);
  return out;
}

// The seahorse valley point of a flight to 1e1000, to 1030 decimals.
const std::string kPointX =
    LongDecimal("-0.743643887037158704752191506114774", 1030, 7);
const std::string kPointY =
    LongDecimal("0.131825904205311970493132056385139", 1030, 11);

// Three key frames on one point, at 1, 1e30 and 1e1000, holds at both
// ends; every frame between them is meant to sit on the point.
KeyFrames ZoomToTheThousand() {
  return ReadKeys(
      Entry("Whole", kPointX + "/" + kPointY + "/1", "S(3) V(100)") +
      Entry("Deep", kPointX + "/" + kPointY + "/1e30", "") +
      Entry("Deeper", kPointX + "/" + kPointY + "/1e1000", "S(4)"));
}

// Checks that every frame sits on the point and that each one zooms past
// the one before by no more than maxStep (`repeats` frames excepted, which
// repeat it exactly), with the last one at the magnification of the last
// key frame or up to one step past it (where the segment's last step
// overshoots).
void CheckZoomOnThePoint(const FrameList& frames, double firstWidth,
                         long double maxStep, int repeatsAllowed) {
  const BigReal x = Value(kPointX);
  const BigReal y = Value(kPointY);
  const std::vector<const FrameNode*> nodes = Nodes(frames);
  ASSERT_GT(nodes.size(), 3000u);
  double worst = 0.0;
  int repeats = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    worst = std::max(worst, PixelsOff(*nodes[i], x, y, firstWidth));
    if (i == 0) continue;
    const DeepPosition a = PositionOf(*nodes[i - 1], 4000);
    const DeepPosition b = PositionOf(*nodes[i], 4000);
    const long double step = Ratio(a.size, b.size);
    if (step == 1.0L) {
      ++repeats;
      continue;
    }
    EXPECT_GT(step, 1.0L + 1e-6L) << "frame " << i;
    EXPECT_LT(step, maxStep) << "frame " << i;
  }
  EXPECT_LT(worst, 1e-3) << "pixels off the point";
  EXPECT_EQ(repeats, repeatsAllowed);
  const FrameNode& last = *nodes.back();
  ASSERT_TRUE(last.deep);
  // Sizes are in the first view's width: 1e1000 times narrower.
  EXPECT_LE(SizeLog10(last), -1000.0 + 1e-9);
  EXPECT_GE(SizeLog10(last),
            -1000.0 - std::log10(static_cast<double>(maxStep)));
}

TEST(DeepFlight, ZoomToOneInTenToTheThousandStaysOnItsPointAndMovesEveryFrame) {
  const KeyFrames keys = ZoomToTheThousand();
  ASSERT_EQ(keys.frames.Size(), 3u);
  EXPECT_FALSE(keys.frames.Head()->deep) << "the whole set fits a double";
  ASSERT_TRUE(keys.frames.Last()->deep);
  // The centre keeps every digit the file gave, past what a double holds.
  EXPECT_EQ(keys.frames.Last()->deep->centreX.FixedText(1000),
            kPointX.substr(0, 1003));
  RecordingReport report;
  const FlightResult flight =
      CalculateFlight(keys, FlightSettings{0.1}, report);
  ASSERT_FALSE(flight.failure.Failed())
      << flight.failure.lead << flight.failure.key;
  // Velocity 100 %: each frame doubles the magnification, 3322 doublings.
  EXPECT_NEAR(static_cast<double>(flight.frames.Size()), 3 + 3322 + 4 + 1, 3);
  // Only the hold frames repeat a view.
  CheckZoomOnThePoint(flight.frames, keys.firstWidth, 2.0L + 1e-9L, 3 + 4);
  EXPECT_NE(report.Text().find("1e+1000"), std::string::npos) << report.Text();
}

TEST(DeepFlight, SmoothingAZoomToTheThousandKeepsItOnItsPoint) {
  const KeyFrames keys = ZoomToTheThousand();
  SilentReport quiet;
  FlightResult flight = CalculateFlight(keys, FlightSettings{0.1}, quiet);
  ASSERT_FALSE(flight.failure.Failed());
  // Weights over two frames each way at velocity 100 %.
  SmoothResult smooth = SmoothFlight(std::move(flight.frames),
                                     SmoothSettings{1.0, 2.0, 1.0}, quiet);
  ASSERT_FALSE(smooth.failure.Failed());
  // A mean of neighbours that each double the zoom stays below a doubling
  // per frame; at each end one pair of frames sees nothing but the view
  // held there.
  CheckZoomOnThePoint(smooth.smoothed, keys.firstWidth, 2.0L + 1e-9L, 2);
}

// From the whole set straight to the point at 1e1000: the centre moves
// with the size, so that the target keeps its place in the picture and
// comes to the middle over the last frames, as the zoom arrives. Measured
// in each frame's own width, its offset never grows and never jumps by
// more than a step's share; a centre rounded at the precision of the
// coordinates instead of the frame would throw the deep frames anywhere.
TEST(DeepFlight, APanToTheThousandClosesOnItsTargetInEveryFrame) {
  const KeyFrames keys =
      ReadKeys(Entry("Whole", "-0.5/0/1", "V(100)") +
               Entry("Deeper", kPointX + "/" + kPointY + "/1e1000", "S(2)"));
  SilentReport quiet;
  const FlightResult flight = CalculateFlight(keys, FlightSettings{0.1}, quiet);
  ASSERT_FALSE(flight.failure.Failed());
  const BigReal x = Value(kPointX);
  const BigReal y = Value(kPointY);
  const std::vector<const FrameNode*> nodes = Nodes(flight.frames);
  ASSERT_GT(nodes.size(), 3000u);
  const double start = PixelsOff(*nodes[0], x, y, keys.firstWidth);
  EXPECT_NEAR(
      start,
      std::hypot(0.2436438870371587, 0.1318259042053120) / (8.0 / 3.0) * 1920.0,
      1e-6);
  double before = start;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const double off = PixelsOff(*nodes[i], x, y, keys.firstWidth);
    // Never further out, and never a jump of more than a step's share.
    EXPECT_LE(off, before + 1e-6) << "frame " << i;
    EXPECT_LT(std::fabs(off - before), 0.6 * start) << "frame " << i;
    before = off;
  }
  // The last step lands within its share of the offset.
  EXPECT_LT(before, 0.5 * start);
}

// The same flight placed at two depths: around a shallow point, and
// around a point 1e200 deep (which doubles cannot hold). Measured from
// the first view in its own widths, each frame must stand at the same
// place in both.
TEST(DeepFlight, ADeepFlightIsTheShallowOneScaledDown) {
  struct Key {
    double dx, dy;  // from the first centre, in first widths
    double zoom;    // magnification over the first
    double rotation;
    const char* directives;
  };
  const Key path[] = {{0.0, 0.0, 1.0, 0.0, "S(2)"},
                      {0.3, -0.2, 40.0, 0.0, ""},
                      {0.32, -0.19, 900.0, 25.0, "V(20)"},
                      {0.321, -0.1905, 950.0, 30.0, ""},
                      {0.3, -0.2, 30.0, 10.0, "S(1)"}};
  auto flightAt = [&](const std::string& x0, const std::string& y0,
                      int log10Mag) {
    const long bits = PrecisionBitsFor(log10Mag + 4.0);
    BigReal cx;
    BigReal cy;
    EXPECT_TRUE(BigReal::Parse(x0, bits, cx));
    EXPECT_TRUE(BigReal::Parse(y0, bits, cy));
    BigReal firstWidth;
    EXPECT_TRUE(
        BigReal::Parse("1e" + std::to_string(-log10Mag), bits, firstWidth));
    firstWidth = firstWidth.Times(2.0L / 0.75L);
    std::string par;
    for (const Key& k : path) {
      const BigReal x = cx + firstWidth.Times(k.dx);
      const BigReal y = cy + firstWidth.Times(k.dy);
      BigReal mag;
      EXPECT_TRUE(BigReal::Parse("1e" + std::to_string(log10Mag), bits, mag));
      const int decimals = log10Mag + 24;
      char extra[64];
      std::snprintf(extra, sizeof extra, "/1/%.17g", k.rotation);
      par += Entry("K",
                   x.FixedText(decimals) + "/" + y.FixedText(decimals) + "/" +
                       mag.Times(k.zoom).ScientificText(20) + extra,
                   k.directives);
    }
    SilentReport quiet;
    KeyFrames keys = ReadKeys(par);
    FlightResult calculated = CalculateFlight(keys, FlightSettings{0.1}, quiet);
    EXPECT_FALSE(calculated.failure.Failed());
    SmoothResult smoothed = SmoothFlight(std::move(calculated.frames),
                                         SmoothSettings{0.1, 0.5, 1.0}, quiet);
    EXPECT_FALSE(smoothed.failure.Failed());
    // Each frame as (dx, dy, log10 size, angle) from the first view.
    std::vector<std::vector<double>> places;
    const DeepPosition first = PositionOf(*keys.frames.Head(), bits);
    for (const FrameNode* f : Nodes(smoothed.smoothed)) {
      const DeepPosition p = PositionOf(*f, bits);
      places.push_back(
          {static_cast<double>(Ratio(p.centreX - first.centreX, first.size) /
                               keys.firstWidth),
           static_cast<double>(Ratio(p.centreY - first.centreY, first.size) /
                               keys.firstWidth),
           SizeLog10(*f), f->angle});
    }
    return std::make_pair(places, keys.frames.Head()->deep != nullptr);
  };
  const auto [shallow, shallowDeep] = flightAt("-0.5", "0.25", 0);
  const auto [deep, deepDeep] = flightAt(kPointX, kPointY, 200);
  EXPECT_FALSE(shallowDeep);
  EXPECT_TRUE(deepDeep);
  ASSERT_EQ(deep.size(), shallow.size());
  ASSERT_GT(deep.size(), 100u);
  for (std::size_t i = 0; i < deep.size(); ++i) {
    // A part in 1e9 of the first width: far below a pixel of any frame of
    // the flight (the deepest is about 1000 times narrower).
    EXPECT_NEAR(deep[i][0], shallow[i][0], 1e-9) << "frame " << i;
    EXPECT_NEAR(deep[i][1], shallow[i][1], 1e-9) << "frame " << i;
    EXPECT_NEAR(deep[i][2], shallow[i][2], 1e-9) << "frame " << i;
    EXPECT_NEAR(deep[i][3], shallow[i][3], 1e-12) << "frame " << i;
  }
}

}  // namespace
}  // namespace zr
