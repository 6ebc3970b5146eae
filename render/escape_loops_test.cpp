// The specialised loops of escape_loops.cpp against the general per-step
// loop they replace: random views of each type (params, bailout, maxiter,
// the inside rule) and random pixels, one orbit object per loop fed the
// same pixels in the same order (a pixel may see what the last one left),
// every field of every outcome equal, the iterates bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "par/par_text.h"
#include "render/escape_types.h"
#include "render/render.h"

namespace zr::render {
namespace {

// The bits of an x87 long double (its 10 bytes; the rest is padding).
std::string Bits(long double v) {
  std::string bytes(10, '\0');
  std::memcpy(bytes.data(), &v, 10);
  return bytes;
}

View ViewOf(const std::string& keys) {
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  const std::string text = "e {\n  reset=2004 " + keys + " float=y\n}\n";
  EXPECT_TRUE(ReadParEntries(text, entries, failure)) << keys;
  View view;
  std::string error;
  if (entries.size() == 1) {
    EXPECT_TRUE(BuildView(entries[0].entry, ViewSource{}, view, nullptr, error))
        << keys << ": " << error;
  }
  return view;
}

// Every field of two outcomes equal, the iterates bit for bit.
void ExpectSame(const GeneralOutcome& a, const GeneralOutcome& b,
                const std::string& where) {
  EXPECT_EQ(a.orbit.escaped, b.orbit.escaped) << where;
  EXPECT_EQ(a.orbit.count, b.orbit.count) << where;
  EXPECT_EQ(Bits(a.orbit.x), Bits(b.orbit.x)) << where;
  EXPECT_EQ(Bits(a.orbit.y), Bits(b.orbit.y)) << where;
  EXPECT_EQ(a.insideValue, b.insideValue) << where;
  EXPECT_EQ(a.iterations, b.iterations) << where;
  EXPECT_EQ(a.escapedValueGiven, b.escapedValueGiven) << where;
  EXPECT_EQ(a.escapedValue, b.escapedValue) << where;
}

struct LoopCase {
  const char* keys;   // the type and whatever it needs
  double spread;      // how far params wander from the type's defaults
};

TEST(EscapeLoops, EveryOutcomeEqualsTheGeneralLoopsOnRandomViewsAndPixels) {
  const LoopCase cases[] = {
      {"type=manzpower params=0/0/3/0", 0.2},
      {"type=manzpower params=0/0/-2/0", 0.2},  // the reciprocal power
      {"type=manzpower params=0/0/7/0", 0.1},
      {"type=julzpower params=0.3/0.6/2/0", 0.3},
      {"type=julzpower params=-0.6/0.2/4/0", 0.3},
      {"type=mandel4", 0.1},
      {"type=julia4", 0.3},
      {"type=lambda", 0.4},
      {"type=mandellambda", 0.1},
      {"type=marksmandel", 0.1},
      {"type=marksmandel params=0/0/4/0", 0.1},
      {"type=marksjulia params=0.1/0.9/3/0", 0.3},
      {"type=spider", 0.1},
      {"type=manowar", 0.1},
      {"type=manowarj", 0.3},
      {"type=phoenix", 0.3},
      {"type=mandphoenix", 0.1},
      {"type=phoenixcplx", 0.3},
      {"type=mandphoenixclx", 0.2},
      {"type=barnsleym1", 0.2},
      {"type=barnsleyj1", 0.4},
      {"type=barnsleym2", 0.2},
      {"type=barnsleyj2", 0.4},
      {"type=barnsleym3", 0.2},
      {"type=barnsleyj3", 0.4},
      {"type=magnet1m", 0.2},
      {"type=magnet1j", 0.5},
      {"type=magnet2m", 0.2},
      {"type=magnet2j", 0.5},
      {"type=quat", 0.3},
      {"type=quatjul", 0.3},
  };
  const char* const rules[] = {"inside=0", "inside=zmag", "inside=maxiter",
                               "inside=atan outside=real"};
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const LoopCase& c : cases) {
    for (int round = 0; round < 8; ++round) {
      const std::string keys = std::string(c.keys) + " " + rules[round % 4] +
                               " maxiter=" +
                               std::to_string(20 + (round * 97) % 400);
      View view = ViewOf(keys);
      ASSERT_NE(view.builtIn, nullptr) << keys;
      // Wander the params (rounds after the first), and the bailout.
      if (round > 0) {
        for (int p = 0; p < 2; ++p)
          view.params[p] += c.spread * (2 * unit(random) - 1);
        for (int p = 4; p < 6; ++p) view.params[p] = 0.3 * unit(random);
      }
      if (round % 3 == 2) view.bailout = 2 + 30 * unit(random);
      TypeOrbit local(view);
      TypeOrbit general(view);
      ASSERT_TRUE(local.UsesLocalLoop()) << keys;
      general.UseGeneralLoop();
      ASSERT_FALSE(general.UsesLocalLoop());
      const double* corners = view.builtIn->corners;
      for (int k = 0; k < 400; ++k) {
        const double re = corners[0] + (corners[1] - corners[0]) * unit(random);
        const double im = corners[2] + (corners[3] - corners[2]) * unit(random);
        const GeneralOutcome a = local.Run(re, im, 0, 0);
        const GeneralOutcome b = general.Run(re, im, 0, 0);
        const std::string where = keys + " round " + std::to_string(round) +
                                  " at " + std::to_string(re) + "," +
                                  std::to_string(im);
        ExpectSame(a, b, where);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// The quaternion types' vector lanes against the general loop: whole rows
// of random pixels (more than a vector's lanes, orbits of every length, so
// lanes are refilled), the same outcomes in the same order; a pixel whose
// orbit ends at its first test keeps the iterate the one before it left.
TEST(EscapeLoops, QuaternionLanesGiveTheGeneralLoopsOutcomes) {
  const char* const cases[] = {
      "type=quat inside=0 maxiter=300", "type=quat inside=zmag maxiter=2",
      "type=quatjul inside=atan outside=real maxiter=150",
      "type=quatjul inside=0 maxiter=40"};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const char* keys : cases) {
    for (int round = 0; round < 6; ++round) {
      View view = ViewOf(keys);
      ASSERT_NE(view.builtIn, nullptr) << keys;
      for (int p = 0; p < 6; ++p) view.params[p] += 0.2 * (2 * unit(random) - 1);
      if (round % 2 == 1) view.bailout = 2 + 30 * unit(random);
      TypeOrbit lanes(view);
      TypeOrbit general(view);
      ASSERT_TRUE(lanes.RunsRows()) << keys;
      general.UseGeneralLoop();
      ASSERT_FALSE(general.RunsRows());
      const std::size_t n = 37 + static_cast<std::size_t>(round) * 50;
      std::vector<double> re(n);
      std::vector<double> im(n);
      // Wider than the view, so some orbits end at their first test.
      for (std::size_t k = 0; k < n; ++k) {
        re[k] = -2.6 + 5.2 * unit(random);
        im[k] = -2.0 + 4.0 * unit(random);
      }
      std::vector<GeneralOutcome> got(n);
      lanes.RunRow(re.data(), im.data(), n, got.data());
      for (std::size_t k = 0; k < n; ++k) {
        ExpectSame(got[k], general.Run(re[k], im[k], 0, 0),
                   std::string(keys) + " pixel " + std::to_string(k));
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// What the specialised loops leave to the general one: the rules that
// record the orbit, the other bailout tests, the steps with functions.
TEST(EscapeLoops, ViewsTheyCannotTakeStayWithTheGeneralLoop) {
  const char* const general[] = {
      "type=mandel4 inside=bof60",   "type=lambda outside=tdis",
      "type=manzpower bailoutest=real", "type=manzpower params=0/0/2.5/0",
      "type=mandelfn",               "type=newton",
      "type=phoenix params=0.56667/-0.5/2/0",
  };
  for (const char* keys : general) {
    const View view = ViewOf(keys);
    ASSERT_NE(view.builtIn, nullptr) << keys;
    EXPECT_FALSE(TypeOrbit(view).UsesLocalLoop()) << keys;
  }
}

}  // namespace
}  // namespace zr::render
