// The deep renderer's integer powers, manzpower and julzpower
// (z -> z^p + c), against every pixel iterated in MPFR, against the
// built-in renderer where doubles hold the view, and with and without
// rebasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deep/deep_render.h"
#include "deep/entry_render.h"
#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/escape_types.h"
#include "render/render.h"

#include "deep/deep_testing.h"

namespace zr::deep {
namespace {

constexpr long kBits = 3700;  // about 1100 digits: deep enough for 1e300

// The Misiurewicz points of z^p + c the mandel-like views are centred on:
// critical orbits that land on a repelling fixed point (multiplier about
// 3.1 for p = 3, 3.3 for p = 4), so the view shows structure at every
// depth with counts that grow with the log of the depth.
struct Centre {
  std::string x;
  std::string y;
};

const Centre& MisiurewiczCentre(int power) {
  static std::map<int, Centre> found;
  Centre& c = found[power];
  if (c.x.empty()) {
    if (power == 3) {
      testing::MisiurewiczPoint("0.61337816486633775", "-0.60093637150578481",
                                12, 1, kBits, c.x, c.y, 3);
    } else {
      testing::MisiurewiczPoint("-0.73203392418981096", "-0.37543989170815651",
                                10, 1, kBits, c.x, c.y, 4);
    }
  }
  return c;
}

// The julia-like views: c = 0.4 + 0.3i (as doubles, as params= gives it),
// centred on a repelling fixed point of z^p + c, which lies on the julia
// set: Newton's method on z^p - z + c from the seed.
const Centre& JuliaCentre(int power) {
  static std::map<int, Centre> found;
  Centre& c = found[power];
  if (!c.x.empty()) return c;
  MpReal zr(kBits), zi(kBits), wr(kBits), wi(kBits), gr(kBits), gi(kBits),
      hr(kBits), hi(kBits), n(kBits), t1(kBits), t2(kBits), t3(kBits);
  zr.Parse(power == 3 ? "0.8597" : "0.8924");
  zi.Parse(power == 3 ? "-0.2610" : "-0.1728");
  for (int step = 0; step < 24; ++step) {
    // w = z^(p-1); g = w z - z + c; h = p w - 1; z -= g / h.
    mpfr_set_ui(wr.get(), 1, MPFR_RNDN);
    mpfr_set_zero(wi.get(), 1);
    for (int k = 1; k < power; ++k)
      testing::MultiplyBy(wr, wi, zr, zi, t1, t2, t3);
    gr = wr;
    gi = wi;
    testing::MultiplyBy(gr, gi, zr, zi, t1, t2, t3);
    mpfr_sub(gr.get(), gr.get(), zr.get(), MPFR_RNDN);
    mpfr_sub(gi.get(), gi.get(), zi.get(), MPFR_RNDN);
    mpfr_add_d(gr.get(), gr.get(), 0.4, MPFR_RNDN);
    mpfr_add_d(gi.get(), gi.get(), 0.3, MPFR_RNDN);
    mpfr_mul_ui(hr.get(), wr.get(), static_cast<unsigned long>(power),
                MPFR_RNDN);
    mpfr_sub_ui(hr.get(), hr.get(), 1, MPFR_RNDN);
    mpfr_mul_ui(hi.get(), wi.get(), static_cast<unsigned long>(power),
                MPFR_RNDN);
    // g / h = g conj(h) / |h|^2
    mpfr_sqr(t1.get(), hr.get(), MPFR_RNDN);
    mpfr_sqr(t2.get(), hi.get(), MPFR_RNDN);
    mpfr_add(n.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_neg(hi.get(), hi.get(), MPFR_RNDN);
    testing::MultiplyBy(gr, gi, hr, hi, t1, t2, t3);
    mpfr_div(gr.get(), gr.get(), n.get(), MPFR_RNDN);
    mpfr_div(gi.get(), gi.get(), n.get(), MPFR_RNDN);
    mpfr_sub(zr.get(), zr.get(), gr.get(), MPFR_RNDN);
    mpfr_sub(zi.get(), zi.get(), gi.get(), MPFR_RNDN);
  }
  c.x = zr.ToText(1100);
  c.y = zi.ToText(1100);
  return c;
}

// A deep view of manzpower (julia false) or julzpower with power p.
DeepView PowerView(bool julia, int power, const std::string& magnification,
                   std::uint32_t maxit, int width, int height) {
  DeepView view;
  render::View& s = view.settings;
  s.name = julia ? "julzpower" : "manzpower";
  s.type = render::FractalType::kBuiltIn;
  s.builtIn = render::FindBuiltInType(s.name);
  s.params[0] = julia ? 0.4 : 0.0;
  s.params[1] = julia ? 0.3 : 0.0;
  s.params[2] = power;
  s.maxIterations = maxit;
  s.width = width;
  s.height = height;
  const Centre& centre = julia ? JuliaCentre(power) : MisiurewiczCentre(power);
  view.centreX = centre.x;
  view.centreY = centre.y;
  view.magnification = magnification;
  return view;
}

bool ShowsStructure(const IndexedPicture& p) {
  return *std::min_element(p.indices.begin(), p.indices.end()) !=
         *std::max_element(p.indices.begin(), p.indices.end());
}

// Each type, power and depth against every pixel iterated in MPFR: the
// figures are printed for the record, and 99 % must agree. Past 1e289 the
// deltas have their own exponent.
TEST(DeepPower, AgreesWithBruteForceAtEveryDepth) {
  struct Case {
    bool julia;
    int power;
    const char* magnification;
    bool extendedRange;
    // manzpower's start offset: pixels start on an orbit of their own.
    double param1 = 0.0;
  };
  const Case cases[] = {
      {false, 3, "1e20", false},        {false, 3, "1e100", false},
      {false, 3, "1e300", true},        {false, 4, "1e20", false},
      {false, 4, "1e100", false},       {false, 4, "1e300", true},
      {true, 3, "1e20", false},         {true, 3, "1e100", false},
      {true, 3, "1e300", true},         {true, 4, "1e20", false},
      {true, 4, "1e100", false},        {true, 4, "1e300", true},
      {false, 3, "1e30", false, 3e-31},
  };
  for (const Case& c : cases) {
    DeepView view = PowerView(c.julia, c.power, c.magnification, 3000, 48, 36);
    if (c.param1 != 0.0) view.settings.params[0] = c.param1;
    char param[32];
    std::snprintf(param, sizeof param, " (params %g/0)", c.param1);
    const std::string what = view.settings.name +
                             " p=" + std::to_string(c.power) + " " +
                             c.magnification + (c.param1 != 0.0 ? param : "");
    IndexedPicture deep;
    IndexedPicture brute;
    DeepStats stats;
    std::string error;
    ASSERT_TRUE(RenderDeep(view, DeepOptions{}, deep, &stats, error)) << error;
    ASSERT_TRUE(testing::BruteForceRender(view, brute)) << what;
    const double agreement = testing::Agreement(deep, brute);
    std::printf(
        "%s: %.2f %% of indices equal brute force; %llu of %llu iterations "
        "skipped by bilinear steps, %llu rebases\n",
        what.c_str(), 100.0 * agreement,
        static_cast<unsigned long long>(stats.skipped),
        static_cast<unsigned long long>(stats.skipped + stats.steps),
        static_cast<unsigned long long>(stats.rebases));
    EXPECT_GE(agreement, 0.99) << what;
    EXPECT_EQ(stats.extendedRange, c.extendedRange) << what;
    EXPECT_GT(stats.skipped, 0u) << what;
    EXPECT_TRUE(ShowsStructure(brute)) << what;
  }
}

// Without bilinear steps, and with the extended-range deltas forced where
// doubles would do: the same pictures as the default path, near enough
// (the skipped steps round differently).
TEST(DeepPower, OtherPathsDrawWhatTheDefaultDraws) {
  struct Case {
    const char* what;
    bool julia;
    void (*change)(DeepOptions&);
  };
  const Case cases[] = {
      {"no bilinear steps", false, [](DeepOptions& o) { o.bla = false; }},
      {"extended range", false,
       [](DeepOptions& o) { o.forceExtendedRange = true; }},
      {"extended range, julia", true,
       [](DeepOptions& o) { o.forceExtendedRange = true; }},
  };
  for (const Case& c : cases) {
    const DeepView view = PowerView(c.julia, 3, "1e40", 3000, 48, 36);
    IndexedPicture plain;
    IndexedPicture other;
    DeepOptions options;
    DeepStats stats;
    std::string error;
    ASSERT_TRUE(RenderDeep(view, options, plain, nullptr, error)) << error;
    c.change(options);
    ASSERT_TRUE(RenderDeep(view, options, other, &stats, error)) << error;
    EXPECT_EQ(stats.extendedRange, options.forceExtendedRange) << c.what;
    if (!options.bla) {
      EXPECT_EQ(stats.skipped, 0u) << c.what;
    }
    const double agreement = testing::Agreement(plain, other);
    std::printf("%s: %.2f %% equal to the default path\n", c.what,
                100.0 * agreement);
    EXPECT_GE(agreement, 0.999) << c.what;
  }
}

// The vector lanes run the one-pixel loop's power step in its order: the
// same pictures index for index, and the same steps, bilinear steps and
// rebases; rows narrower than two vectors of lanes and wider.
TEST(DeepPower, LanesDrawWhatOnePixelAtATimeDraws) {
  struct Case {
    const char* what;
    bool julia;
    int power;
    const char* magnification;
    int width;
  };
  const Case cases[] = {
      {"manzpower p=3", false, 3, "1e20", 61},
      {"manzpower p=4 narrow", false, 4, "1e100", 5},
      {"julzpower p=3", true, 3, "1e30", 48},
      {"julzpower p=4", true, 4, "1e20", 61},
  };
  for (const Case& c : cases) {
    const DeepView view =
        PowerView(c.julia, c.power, c.magnification, 3000, c.width, 36);
    DeepOptions options;
    IndexedPicture lanes;
    IndexedPicture single;
    DeepStats lanesStats;
    DeepStats singleStats;
    std::string error;
    ASSERT_TRUE(RenderDeep(view, options, lanes, &lanesStats, error)) << error;
    options.lanes = false;
    ASSERT_TRUE(RenderDeep(view, options, single, &singleStats, error))
        << error;
    EXPECT_EQ(lanes.indices, single.indices) << c.what;
    EXPECT_EQ(lanesStats.steps, singleStats.steps) << c.what;
    EXPECT_EQ(lanesStats.blaSteps, singleStats.blaSteps) << c.what;
    EXPECT_EQ(lanesStats.skipped, singleStats.skipped) << c.what;
    EXPECT_EQ(lanesStats.rebases, singleStats.rebases) << c.what;
    EXPECT_GT(lanesStats.rebases, 0u) << c.what;
  }
}

// Where doubles still hold the view, the deep renderer counts as the
// built-in renderer does: manzpower from z1 = c + params, julzpower from
// z0 = the pixel with its z1 tested (a count one off would change every
// escaped pixel).
TEST(DeepPower, CountsAsTheBuiltInRenderer) {
  struct Case {
    const char* entry;
  };
  const Case cases[] = {
      {"M3 { type=manzpower params=0/0/3 maxiter=400 "
       "center-mag=0.61337816486633775/-0.60093637150578481/400 }"},
      {"M4 { type=manzpower params=0/0/4 maxiter=400 "
       "center-mag=-0.73203392418981096/-0.37543989170815651/400 }"},
      {"M3p { type=manzpower params=0.01/0/3 maxiter=400 "
       "center-mag=0.61337816486633775/-0.60093637150578481/40 }"},
      {"J3 { type=julzpower params=0.4/0.3/3 maxiter=400 "
       "center-mag=0.8597364944447/-0.2610272495982/400 }"},
      {"J4 { type=julzpower params=0.4/0.3/4 maxiter=400 "
       "center-mag=0.8923876554225/-0.1728074027374/400 }"},
  };
  for (const Case& c : cases) {
    std::vector<ParEntry> entries;
    ASSERT_TRUE(ReadParText(std::string(c.entry) + "\n", entries));
    ASSERT_EQ(entries.size(), 1u);
    EntryView view;
    std::string error;
    ASSERT_TRUE(BuildEntryView(entries[0], {}, 80, 60, view, nullptr, error))
        << error;
    ASSERT_FALSE(view.view.deep) << c.entry;
    IndexedPicture builtIn;
    ASSERT_TRUE(RenderEntryView(view, render::RenderOptions{}, builtIn, error))
        << error;
    DeepView deep;
    ASSERT_TRUE(SetCentreMag(entries[0].centreMagItems[0] + "/" +
                                 entries[0].centreMagItems[1] + "/" +
                                 entries[0].centreMagItems[2],
                             deep, error))
        << error;
    deep.settings = view.view;
    IndexedPicture drawn;
    ASSERT_TRUE(RenderDeep(deep, DeepOptions{}, drawn, nullptr, error))
        << error;
    const double agreement = testing::Agreement(drawn, builtIn);
    std::printf("%s: %.2f %% equal to the built-in renderer\n",
                view.view.name.c_str(), 100.0 * agreement);
    EXPECT_GE(agreement, 0.99) << c.entry;
    EXPECT_TRUE(ShowsStructure(builtIn)) << c.entry;
  }
}

// A centre 0.3 of the view's half-height beside the Misiurewicz point: its
// orbit escapes steps before those of the pixels nearer the point, which
// without rebasing cannot be followed past its end (the glitch); with it
// they come out right.
TEST(DeepPower, RebasingMendsWhatTheReferenceCannotFollow) {
  DeepView view = PowerView(false, 3, "1e20", 3000, 48, 36);
  MpReal x(kBits);
  x.Parse(view.centreX);
  mpfr_add_d(x.get(), x.get(), 3e-21, MPFR_RNDN);
  view.centreX = x.ToText(60);
  testing::RebasingAgreement agreement;
  std::string error;
  ASSERT_TRUE(testing::AgreementWithAndWithoutRebasing(view, agreement, error))
      << error;
  ASSERT_LT(agreement.referenceLength, 200u);
  std::printf(
      "manzpower p=3: %.2f %% equal to brute force with rebasing, %.2f %% "
      "without\n",
      100.0 * agreement.with, 100.0 * agreement.without);
  EXPECT_GE(agreement.with, 0.99);
  EXPECT_LT(agreement.without, 0.99);
}

// Deep views against FRACTINT's own pictures of them, through the entry
// path a user's entry takes. FRACTINT draws these types at depth in its
// arbitrary precision with a complex power, exp(p log z); with the
// precision it picks for the view that power loses the digits the view
// needs (its picture of the manzpower view is noise, 4 % of it equal to
// this one), so these were drawn with bfdigits=60: 4 and 16 minutes on
// one core, for every pixel equal.
TEST(DeepPower, AgreesWithFractintAtDepth) {
  struct Case {
    const char* entry;
    const char* picture;
  };
  const std::string folder = ZR_SOURCE_DIR "/deep/testdata/";
  for (const Case c : {Case{"Pow3Deep", "manzpower3_20.png"},
                       Case{"Pow4Julia", "julzpower4_20.png"}}) {
    SCOPED_TRACE(c.picture);
    std::ifstream file(folder + "DEEPPOWER.PAR");
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ParEntry> entries;
    ASSERT_TRUE(ReadParText(text.str(), entries));
    const auto entry =
        std::find_if(entries.begin(), entries.end(),
                     [&](const ParEntry& e) { return e.name == c.entry; });
    ASSERT_NE(entry, entries.end());
    PngContents fractint;
    std::string error;
    ASSERT_TRUE(ReadPngFile(folder + c.picture, fractint, error)) << error;
    EntryView view;
    ASSERT_TRUE(BuildEntryView(*entry, {}, static_cast<int>(fractint.width),
                               static_cast<int>(fractint.height), view, nullptr,
                               error))
        << error;
    ASSERT_TRUE(view.view.deep);
    IndexedPicture ours;
    ASSERT_TRUE(RenderEntryView(view, render::RenderOptions{}, ours, error))
        << error;
    IndexedPicture theirs;
    theirs.width = static_cast<int>(fractint.width);
    theirs.height = static_cast<int>(fractint.height);
    theirs.indices = fractint.indices;
    const double agreement = testing::Agreement(ours, theirs);
    IndexedPicture brute;
    ASSERT_TRUE(testing::BruteForceRender(view.deepView, brute));
    std::printf(
        "%s at %dx%d: %.2f %% equal to FRACTINT, %.2f %% to brute force\n",
        c.picture, theirs.width, theirs.height, 100.0 * agreement,
        100.0 * testing::Agreement(ours, brute));
    EXPECT_GE(agreement, 0.99);
    EXPECT_TRUE(ShowsStructure(theirs));
  }
}

// Called directly, the renderer refuses the powers it does not draw, with
// the reason, and an empty picture.
TEST(DeepPower, RefusesPowersItDoesNotDraw) {
  struct Case {
    double power;
    double imaginary;
    const char* said;
  };
  const Case cases[] = {
      {2.5, 0.0,
       "manzpower: deep zooms of manzpower are drawn for whole "
       "powers from 1 to 64 only, and params= gives 2.5"},
      {0.0, 0.0, "whole powers from 1 to 64 only, and params= gives 0"},
      {3.0, 0.5,
       "manzpower: deep zooms of manzpower are drawn for real "
       "powers only, and params= gives this one an imaginary part"},
  };
  for (const Case& c : cases) {
    DeepView view = PowerView(false, 3, "1e20", 100, 8, 6);
    view.settings.params[2] = c.power;
    view.settings.params[3] = c.imaginary;
    IndexedPicture picture;
    std::string error;
    EXPECT_FALSE(RenderDeep(view, DeepOptions{}, picture, nullptr, error));
    const std::string said = c.said;
    ASSERT_GE(error.size(), said.size()) << error;
    EXPECT_EQ(error.substr(error.size() - said.size()), said);
    EXPECT_TRUE(picture.indices.empty());
  }
}

}  // namespace
}  // namespace zr::deep
