// The deep renderer against brute force and the built-in renderer.
#include "deep/deep_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "deep/entry_render.h"
#include "deep/reference.h"
#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/render.h"

#include "deep/deep_testing.h"

namespace zr::deep {
namespace {

// A Misiurewicz point of the seahorse valley (its critical orbit lands on the repelling fixed point at step 22),
// to about 1100 digits: a view centred on it shows structure at every
// depth, with iteration counts that grow only with the log of the depth.
const std::string& SeahorseX();
const std::string& SeahorseY();

void FindSeahorse(std::string& x, std::string& y) {
  testing::MisiurewiczPoint("-0.7746724469356738", "0.1374292923409169", 22, 1,
                            3700, x, y);
}

const std::string& SeahorseX() {
  static std::string x, y;
  if (x.empty()) FindSeahorse(x, y);
  return x;
}
const std::string& SeahorseY() {
  static std::string x, y;
  if (x.empty()) FindSeahorse(x, y);
  return y;
}

DeepView SeahorseView(const std::string& magnification, std::uint32_t maxit,
                      int width, int height) {
  DeepView view;
  view.settings.name = "deep";
  view.settings.maxIterations = maxit;
  view.settings.width = width;
  view.settings.height = height;
  view.centreX = SeahorseX();
  view.centreY = SeahorseY();
  view.magnification = magnification;
  return view;
}

// Each depth against every pixel iterated in MPFR: the figures are
// printed for the record, and 99 % must agree.
TEST(DeepRender, AgreesWithBruteForceAtEveryDepth) {
  struct Case {
    const char* magnification;
    bool extendedRange;
    double
        param1;  // mandel's start offset: pixels start on an orbit of their own
  };
  for (const Case c : {Case{"1e20", false, 0.0}, Case{"1e100", false, 0.0},
                       Case{"1e300", true, 0.0}, Case{"1e1000", true, 0.0},
                       Case{"1e30", false, 3e-31}}) {
    DeepView view = SeahorseView(c.magnification, 5000, 48, 36);
    view.settings.params[0] = c.param1;
    IndexedPicture deep;
    IndexedPicture brute;
    DeepStats stats;
    std::string error;
    ASSERT_TRUE(RenderDeep(view, DeepOptions{}, deep, &stats, error)) << error;
    ASSERT_TRUE(testing::BruteForceRender(view, brute));
    const double agreement = testing::Agreement(deep, brute);
    std::printf(
        "%s (params %g/0): %.2f %% of indices equal brute force; %ld bits, %llu of %llu "
        "iterations skipped by bilinear steps\n",
        c.magnification, c.param1, 100.0 * agreement, stats.precisionBits,
        static_cast<unsigned long long>(stats.skipped),
        static_cast<unsigned long long>(stats.skipped + stats.steps));
    EXPECT_GE(agreement, 0.99) << c.magnification;
    EXPECT_EQ(stats.extendedRange, c.extendedRange) << c.magnification;
    // The picture is not one colour: the view shows structure.
    EXPECT_NE(*std::min_element(brute.indices.begin(), brute.indices.end()),
              *std::max_element(brute.indices.begin(), brute.indices.end()))
        << c.magnification;
  }
}

// The benchmark's other view: the seahorse flight's 33-digit centre at
// 1e20 with maxiter 20000, where most pixels run thousands of steps.
TEST(DeepRender, FlightCentreAgreesWithBruteForce) {
  DeepView view;
  view.settings.maxIterations = 20000;
  view.settings.width = 48;
  view.settings.height = 36;
  std::string error;
  ASSERT_TRUE(SetCentreMag(
      "-0.743643887037158704752191506114774/0.131825904205311970493132056385139/1e20",
      view, error))
      << error;
  IndexedPicture deep;
  IndexedPicture brute;
  ASSERT_TRUE(RenderDeep(view, DeepOptions{}, deep, nullptr, error)) << error;
  ASSERT_TRUE(testing::BruteForceRender(view, brute));
  const double agreement = testing::Agreement(deep, brute);
  std::printf("flight centre at 1e20: %.2f %% equal to brute force\n",
              100.0 * agreement);
  EXPECT_GE(agreement, 0.99);
}

// The reference orbit through the centre of this view (the Misiurewicz
// point to 30 digits) escapes after 118 steps, before some of the pixels:
// without rebasing those cannot be followed past its end (the glitch,
// 2.5 % of this picture), with it they come out right.
TEST(DeepRender, RebasingMendsWhatTheReferenceCannotFollow) {
  DeepView view = SeahorseView("1e20", 5000, 48, 36);
  view.centreX = "-0.774672446935673808046117176532";
  view.centreY = "0.137429292340916890591543464098";
  testing::RebasingAgreement agreement;
  std::string error;
  ASSERT_TRUE(testing::AgreementWithAndWithoutRebasing(view, agreement, error))
      << error;
  ASSERT_LT(agreement.referenceLength, 200u);
  std::printf("%.2f %% equal to brute force with rebasing, %.2f %% without\n",
              100.0 * agreement.with, 100.0 * agreement.without);
  EXPECT_GE(agreement.with, 0.99);
  EXPECT_LT(agreement.without, 0.99);
}

// The repelling fixed point of z^2 + c (c = -0.8 + 0.156i), which lies on
// the julia set, to about 1100 digits by Newton's method on z^2 - z + c.
void JuliaFixedPoint(std::string& x, std::string& y) {
  constexpr long kBits = 3700;
  MpReal zr(kBits), zi(kBits), t1(kBits), t2(kBits), gr(kBits), gi(kBits),
      hr(kBits), hi(kBits), n(kBits);
  zr.Parse("1.4");
  zi.Parse("-0.1");
  for (int step = 0; step < 20; ++step) {
    // g = z^2 - z + c, h = 2z - 1, z -= g / h.
    mpfr_sqr(t1.get(), zr.get(), MPFR_RNDN);
    mpfr_sqr(t2.get(), zi.get(), MPFR_RNDN);
    mpfr_sub(gr.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_sub(gr.get(), gr.get(), zr.get(), MPFR_RNDN);
    mpfr_sub_d(gr.get(), gr.get(), 0.8, MPFR_RNDN);
    mpfr_mul(gi.get(), zr.get(), zi.get(), MPFR_RNDN);
    mpfr_mul_2ui(gi.get(), gi.get(), 1, MPFR_RNDN);
    mpfr_sub(gi.get(), gi.get(), zi.get(), MPFR_RNDN);
    mpfr_add_d(gi.get(), gi.get(), 0.156, MPFR_RNDN);
    mpfr_mul_2ui(hr.get(), zr.get(), 1, MPFR_RNDN);
    mpfr_sub_ui(hr.get(), hr.get(), 1, MPFR_RNDN);
    mpfr_mul_2ui(hi.get(), zi.get(), 1, MPFR_RNDN);
    mpfr_sqr(t1.get(), hr.get(), MPFR_RNDN);
    mpfr_sqr(t2.get(), hi.get(), MPFR_RNDN);
    mpfr_add(n.get(), t1.get(), t2.get(), MPFR_RNDN);
    // (g / h).re = (gr hr + gi hi) / n, (g / h).im = (gi hr - gr hi) / n
    mpfr_mul(t1.get(), gr.get(), hr.get(), MPFR_RNDN);
    mpfr_mul(t2.get(), gi.get(), hi.get(), MPFR_RNDN);
    mpfr_add(t1.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_div(t1.get(), t1.get(), n.get(), MPFR_RNDN);
    mpfr_mul(t2.get(), gi.get(), hr.get(), MPFR_RNDN);
    mpfr_mul(gi.get(), gr.get(), hi.get(), MPFR_RNDN);
    mpfr_sub(t2.get(), t2.get(), gi.get(), MPFR_RNDN);
    mpfr_div(t2.get(), t2.get(), n.get(), MPFR_RNDN);
    mpfr_sub(zr.get(), zr.get(), t1.get(), MPFR_RNDN);
    mpfr_sub(zi.get(), zi.get(), t2.get(), MPFR_RNDN);
  }
  x = zr.ToText(1100);
  y = zi.ToText(1100);
}

TEST(DeepRender, JuliaAgreesWithBruteForce) {
  std::string x;
  std::string y;
  JuliaFixedPoint(x, y);
  for (const char* magnification : {"1e30", "1e300"}) {
    DeepView view = SeahorseView(magnification, 3000, 48, 36);
    view.settings.type = render::FractalType::kJulia;
    view.settings.params[0] = -0.8;
    view.settings.params[1] = 0.156;
    view.centreX = x;
    view.centreY = y;
    IndexedPicture deep;
    IndexedPicture brute;
    DeepStats stats;
    std::string error;
    ASSERT_TRUE(RenderDeep(view, DeepOptions{}, deep, &stats, error)) << error;
    ASSERT_TRUE(testing::BruteForceRender(view, brute));
    const double agreement = testing::Agreement(deep, brute);
    std::printf("julia %s: %.2f %% of indices equal brute force\n",
                magnification, 100.0 * agreement);
    EXPECT_GE(agreement, 0.99) << magnification;
    EXPECT_NE(*std::min_element(brute.indices.begin(), brute.indices.end()),
              *std::max_element(brute.indices.begin(), brute.indices.end()))
        << magnification;
  }
}

// The extended-range path, forced where doubles would do, draws the same
// picture as the double path.
TEST(DeepRender, ExtendedRangeDrawsWhatDoublesDraw) {
  const DeepView view = SeahorseView("1e40", 5000, 48, 36);
  IndexedPicture plain;
  IndexedPicture extended;
  DeepOptions options;
  DeepStats stats;
  std::string error;
  ASSERT_TRUE(RenderDeep(view, options, plain, nullptr, error)) << error;
  options.forceExtendedRange = true;
  ASSERT_TRUE(RenderDeep(view, options, extended, &stats, error)) << error;
  EXPECT_TRUE(stats.extendedRange);
  EXPECT_GE(testing::Agreement(plain, extended), 0.999);
}

// At a depth doubles still hold: FRACTINT's deep10 reference view (1e10,
// 6000 iterations). Its orbits are long enough for the arithmetic to
// decide many pixels (FRACTINT's own double and extended orbits differ
// in 7.8 % of them), so the deep renderer must agree with brute force,
// and its agreement with the built-in renderer is printed for the record.
TEST(DeepRender, AgreesAtShallowDepth) {
  DeepView view;
  view.settings.name = "deep10";
  view.settings.maxIterations = 6000;
  view.settings.width = 160;
  view.settings.height = 120;
  const std::string corners =
      "-0.74364388717048435/-0.74364388690381766/0.13182590410532999/0.13182590430533001";
  std::string error;
  ASSERT_TRUE(SetCorners(corners, view, error)) << error;
  render::View builtIn = view.settings;
  builtIn.xMin = builtIn.x3rd = -0.74364388717048435;
  builtIn.xMax = -0.74364388690381766;
  builtIn.yMin = builtIn.y3rd = 0.13182590410532999;
  builtIn.yMax = 0.13182590430533001;
  IndexedPicture deep;
  IndexedPicture brute;
  ASSERT_TRUE(RenderDeep(view, DeepOptions{}, deep, nullptr, error)) << error;
  ASSERT_TRUE(testing::BruteForceRender(view, brute));
  const double bruteAgreement = testing::Agreement(deep, brute);
  std::printf("deep10 at 160x120: %.2f %% equal to brute force\n",
              100.0 * bruteAgreement);
  EXPECT_GE(bruteAgreement, 0.99);
  for (const render::RenderMode mode :
       {render::RenderMode::kExact, render::RenderMode::kFast}) {
    render::RenderOptions options;
    options.mode = mode;
    IndexedPicture reference;
    ASSERT_TRUE(
        render::RenderPicture(builtIn, options, reference, nullptr, error))
        << error;
    const char* name = mode == render::RenderMode::kExact ? "exact" : "fast";
    std::printf(
        "deep10 at 160x120: %.2f %% equal to the built-in %s mode, which equals "
        "brute force in %.2f %%\n",
        100.0 * testing::Agreement(deep, reference), name,
        100.0 * testing::Agreement(reference, brute));
    EXPECT_GE(testing::Agreement(deep, reference), 0.85) << name;
  }
}

// The vector lanes run the one-pixel loop's operations in its order: the
// pictures are the same index for index, and so are the steps, bilinear
// steps and rebases, for mandel with and without params, julia, and
// without bilinear steps. The rows are narrower than two vectors of lanes
// and wider, so that lanes are parked and refilled.
TEST(DeepRender, LanesDrawWhatOnePixelAtATimeDraws) {
  std::string jx;
  std::string jy;
  JuliaFixedPoint(jx, jy);
  struct Case {
    const char* what;
    const char* magnification;
    int width;
    void (*change)(DeepView&, DeepOptions&);
  };
  static const std::string* juliaX = &jx;
  static const std::string* juliaY = &jy;
  const Case cases[] = {
      {"mandel 1e20", "1e20", 61, [](DeepView&, DeepOptions&) {}},
      // Long orbits that rebase often, where a rounding apart shows.
      {"flight centre", "1e20", 48,
       [](DeepView& v, DeepOptions&) {
         std::string error;
         SetCentreMag(
             "-0.743643887037158704752191506114774/"
             "0.131825904205311970493132056385139/1e20",
             v, error);
         v.settings.maxIterations = 20000;
       }},
      {"mandel 1e100 narrow", "1e100", 5, [](DeepView&, DeepOptions&) {}},
      {"mandel params", "1e30", 48,
       [](DeepView& v, DeepOptions&) { v.settings.params[0] = 3e-31; }},
      {"julia", "1e30", 48,
       [](DeepView& v, DeepOptions&) {
         v.settings.type = render::FractalType::kJulia;
         v.settings.params[0] = -0.8;
         v.settings.params[1] = 0.156;
         v.centreX = *juliaX;
         v.centreY = *juliaY;
       }},
      {"no bilinear steps", "1e20", 48,
       [](DeepView&, DeepOptions& o) { o.bla = false; }},
  };
  for (const Case& c : cases) {
    DeepView view = SeahorseView(c.magnification, 5000, c.width, 36);
    DeepOptions options;
    c.change(view, options);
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

// An entry of a PAR file in deep/testdata drawn through the path a user's
// entry takes, at the size of FRACTINT's picture of it there (an indexed
// PNG): ours, FRACTINT's, and the view drawn.
struct Beside {
  EntryView view;
  IndexedPicture ours;
  IndexedPicture theirs;
};

void DrawBesideFractint(const char* file, const char* entryName,
                        const char* picture, Beside& out) {
  const std::string folder = ZR_SOURCE_DIR "/deep/testdata/";
  std::ifstream in(folder + file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ParEntry> entries;
  ASSERT_TRUE(ReadParText(text.str(), entries));
  ASSERT_FALSE(entries.empty());
  const auto entry =
      std::find_if(entries.begin(), entries.end(), [&](const ParEntry& e) {
        return entryName == nullptr || e.name == entryName;
      });
  ASSERT_NE(entry, entries.end());
  PngContents fractint;
  std::string error;
  ASSERT_TRUE(ReadPngFile(folder + picture, fractint, error)) << error;
  ASSERT_TRUE(BuildEntryView(*entry, {}, static_cast<int>(fractint.width),
                             static_cast<int>(fractint.height), out.view,
                             nullptr, error))
      << error;
  ASSERT_TRUE(out.view.view.deep);
  ASSERT_TRUE(
      RenderEntryView(out.view, render::RenderOptions{}, out.ours, error))
      << error;
  out.theirs.width = static_cast<int>(fractint.width);
  out.theirs.height = static_cast<int>(fractint.height);
  out.theirs.indices = fractint.indices;
  // The picture is not one colour: the view shows structure.
  EXPECT_NE(
      *std::min_element(out.theirs.indices.begin(), out.theirs.indices.end()),
      *std::max_element(out.theirs.indices.begin(), out.theirs.indices.end()));
}

// Deep views against FRACTINT's own pictures of them (its arbitrary
// precision), through the entry path a user's entry takes. The two are
// different computations. misiurewicz55: a view deeper than 1e55 at
// 160x120; the 8 pixels of 19,200 where they differ were each checked by
// hand against every pixel iterated in MPFR at 330 bits, which gave this
// renderer's index in all 8. DEEPCORNERS.PAR: views at 1e28 that FRACTINT
// saved as corners= (upright, and turned by 30 degrees), drawn by it at
// 80x60 from the view it was given; it differs in 33 and 20 of 4,800
// pixels, where every pixel iterated in MPFR gives this renderer's index
// (as it does everywhere else).
TEST(DeepRender, AgreesWithFractintOnDeepEntries) {
  struct Case {
    const char* file;
    const char* entry;
    const char* picture;
    double fractintShare;  // of pixels at least equal to FRACTINT's
  };
  for (const Case c :
       {Case{"DEEP.PAR", nullptr, "misiurewicz55.png", 0.995},
        Case{"DEEPCORNERS.PAR", "DeepCorners", "corners28.png", 0.99},
        Case{"DEEPCORNERS.PAR", "TiltedCorners", "tilted28.png", 0.99}}) {
    SCOPED_TRACE(c.picture);
    Beside b;
    DrawBesideFractint(c.file, c.entry, c.picture, b);
    if (::testing::Test::HasFatalFailure()) return;
    const double agreement = testing::Agreement(b.ours, b.theirs);
    IndexedPicture brute;
    ASSERT_TRUE(testing::BruteForceRender(b.view.deepView, brute));
    const double bruteAgreement = testing::Agreement(b.ours, brute);
    std::printf(
        "%s at %dx%d: %.2f %% equal to FRACTINT, %.2f %% to brute force\n",
        c.picture, b.theirs.width, b.theirs.height, 100.0 * agreement,
        100.0 * bruteAgreement);
    EXPECT_GE(agreement, c.fractintShare);
    EXPECT_GE(bruteAgreement, 0.999);
  }
}

// Entries of the sample of deep views (DEEPSET.PAR: mandel and julia,
// 2e16 to 1e51, upright and turned) against FRACTINT's pictures of them at
// 160x120, each at least 98 % equal. FRACTINT computes with the digits that
// tell its pixels apart and a few more: where the orbits need more, its
// picture is its rounding. Those entries keep its picture with 120 digits
// (-bf120), to which it converges: with its own 55 and 40, NeedleMini44 is
// 72 % equal and JuliaSeahorse36 98 %, and of 20 sampled pixels where they
// differ, iterated at 500 to 600 bits, 19 give our index and none its.
// JuliaSeahorse36's last 61 pixels are decided by digits finer than our
// deltas keep: without bilinear steps 42 remain, the doubles' rounding.
TEST(DeepRender, AgreesWithFractintOnTheSampleOfDeepEntries) {
  for (const char* picture :
       {"SeahorseSpiral34.png", "Scepter29.png", "DendriteTip38.png",
        "JuliaDragon16.png", "NeedleMini44-bf120.png",
        "JuliaSeahorse36-bf120.png"}) {
    SCOPED_TRACE(picture);
    const std::string name(picture);
    const std::string entry = name.substr(0, name.find_first_of("-."));
    Beside b;
    DrawBesideFractint("DEEPSET.PAR", entry.c_str(), picture, b);
    if (::testing::Test::HasFatalFailure()) return;
    const double agreement = testing::Agreement(b.ours, b.theirs);
    std::printf("%s: %.2f %% equal to FRACTINT\n", picture, 100.0 * agreement);
    EXPECT_GE(agreement, 0.98);
  }
}

// The minibrot demo ends on the minibrot of period 36 at the tip of the
// needle, 3e-21 from c = -2, whose critical orbit runs along the escape
// circle (|z| = 2) for some thirty steps: a double cannot tell whether a
// pixel there has escaped, so the orbit's margin to the circle must. The
// file's view is the one Newton's method gives: centred on the middle of
// the minibrot (nucleus - 0.75 size, as the cardioid's cusp is at 0.25
// and the tip at -2), its height three sizes.
TEST(DeepRender, TheMinibrotAtTheNeedlesTipAsTheDemoShowsIt) {
  std::ifstream file(ZR_SOURCE_DIR "/demo/MINIBROT.PAR");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<ParEntry> entries;
  ASSERT_TRUE(ReadParText(text.str(), entries));
  ASSERT_FALSE(entries.empty());
  const ParEntry& last = entries.back();
  ASSERT_GE(last.centreMagItems.size(), 3u);

  constexpr long kBits = 320;
  MpReal nucleus(kBits), size(kBits), centre(kBits), given(kBits);
  testing::NeedleMinibrot(36, kBits, nucleus, size);
  mpfr_mul_d(centre.get(), size.get(), -0.75, MPFR_RNDN);
  mpfr_add(centre.get(), centre.get(), nucleus.get(), MPFR_RNDN);
  ASSERT_TRUE(given.Parse(last.centreMagItems[0]));
  mpfr_sub(given.get(), given.get(), centre.get(), MPFR_RNDN);
  const double magnification = std::stod(last.centreMagItems[2]);
  EXPECT_NEAR(magnification * 3.0 * size.ToDouble() / 2.0, 1.0, 0.01);
  // Within a thousandth of a pixel of a 1920-wide picture.
  const double pixel = 2.0 / magnification / 1440.0;
  EXPECT_LT(std::fabs(given.ToDouble()), 1e-3 * pixel);
  EXPECT_EQ(last.centreMagItems[1], "0");

  EntryView view;
  std::string error;
  ASSERT_TRUE(BuildEntryView(last, {ZR_SOURCE_DIR "/demo"}, 48, 36, view,
                             nullptr, error))
      << error;
  ASSERT_TRUE(view.view.deep);
  IndexedPicture deep;
  ASSERT_TRUE(RenderEntryView(view, render::RenderOptions{}, deep, error))
      << error;
  IndexedPicture brute;
  ASSERT_TRUE(testing::BruteForceRender(view.deepView, brute));
  const double agreement = testing::Agreement(deep, brute);
  std::printf("the needle's minibrot at %.3g: %.2f %% equal to brute force\n",
              magnification, 100.0 * agreement);
  // Every pixel: with the doubles' bailout test 0.35 % were equal, with
  // bilinear steps that skip over the circle 99.77 %.
  EXPECT_GE(agreement, 0.999);
  // The minibrot is in the picture: inside pixels (colour 1, FRACTINT's
  // default) amid escaped ones.
  const auto inside = std::count(brute.indices.begin(), brute.indices.end(), 1);
  EXPECT_GT(inside, 48 * 36 / 10);
  EXPECT_LT(inside, 48 * 36 / 2);
}

// Frames along one centre share their reference orbit: a deeper frame
// with fewer iterations takes the first frame's (its first values), and
// draws what it draws with an orbit of its own.
TEST(DeepRender, FramesAlongOneCentreShareTheirOrbit) {
  auto frame = [](const char* magnification, std::uint32_t maxit) {
    DeepView view;
    view.settings.maxIterations = maxit;
    view.settings.width = 48;
    view.settings.height = 36;
    std::string error;
    SetCentreMag(std::string("-0.743643887037158704752191506114774/"
                             "0.131825904205311970493132056385139/") +
                     magnification,
                 view, error);
    return view;
  };
  const DeepView first = frame("1e20", 20000);
  const DeepView later = frame("3e20", 7000);
  DeepOptions alone;
  alone.keepOrbits = false;
  IndexedPicture own;
  std::string error;
  ASSERT_TRUE(RenderDeep(later, alone, own, nullptr, error)) << error;

  IndexedPicture picture;
  ASSERT_TRUE(RenderDeep(first, DeepOptions{}, picture, nullptr, error))
      << error;
  const KeptOrbitCounts before = KeptOrbitCountsSoFar();
  IndexedPicture shared;
  ASSERT_TRUE(RenderDeep(later, DeepOptions{}, shared, nullptr, error))
      << error;
  const KeptOrbitCounts after = KeptOrbitCountsSoFar();
  EXPECT_EQ(after.reused - before.reused, 1u);
  EXPECT_EQ(after.computed, before.computed);
  EXPECT_EQ(shared.indices, own.indices);

  // Deeper by a factor that needs more precision: an orbit of its own.
  IndexedPicture deeper;
  ASSERT_TRUE(
      RenderDeep(frame("1e40", 7000), DeepOptions{}, deeper, nullptr, error))
      << error;
  EXPECT_EQ(KeptOrbitCountsSoFar().computed, after.computed + 1);
}

// A stop asked for while the pixels are being drawn ends the render: it
// fails as stopped, with an empty picture, instead of drawing the rest (a
// minute of work on two threads).
TEST(DeepRender, AStopEndsTheRender) {
  DeepView view;
  view.settings.name = "long";
  view.settings.maxIterations = 30000;
  view.settings.width = 1920;
  view.settings.height = 1080;
  std::string error;
  ASSERT_TRUE(SetCentreMag(
      "-0.743643887037158704752191506114774/0.131825904205311970493132056385139/1e20",
      view, error))
      << error;
  std::atomic<bool> flag{false};
  DeepOptions options;
  options.threads = 2;
  options.stop = render::StopToken(&flag);
  std::jthread asker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    flag = true;
  });
  IndexedPicture picture;
  EXPECT_FALSE(RenderDeep(view, options, picture, nullptr, error));
  EXPECT_EQ(error, "long: stopped");
  EXPECT_TRUE(picture.indices.empty());
}

TEST(DeepRender, RefusesWhatItCannotDraw) {
  struct Case {
    const char* what;
    void (*change)(DeepView&);
    const char* message;
  };
  const Case cases[] = {
      {"tiny", [](DeepView& v) { v.settings.width = 1; }, "picture size"},
      {"maxiter", [](DeepView& v) { v.settings.maxIterations = 1; }, "maxiter"},
      {"bof60",
       [](DeepView& v) { v.settings.inside = render::InsideRule::kBof60; },
       "bof60"},
      {"centre", [](DeepView& v) { v.centreX = "0.1x"; }, "is not a number"},
      {"magnification", [](DeepView& v) { v.magnification = "-3"; },
       "not a positive"},
  };
  for (const Case& c : cases) {
    DeepView view;
    view.settings.width = 8;
    view.settings.height = 6;
    c.change(view);
    IndexedPicture picture;
    std::string error;
    EXPECT_FALSE(RenderDeep(view, DeepOptions{}, picture, nullptr, error))
        << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.what << ": " << error;
    EXPECT_TRUE(picture.indices.empty()) << c.what;
  }
}

}  // namespace
}  // namespace zr::deep
