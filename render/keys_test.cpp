// The colouring and symmetry keys against pictures of FRACTINT's Unix port
// (80x60, passes=1; periodicity=0 except where the entry names its own):
// every colour index, in both modes and on one thread and all.
// testdata/keys/KEYS.PAR holds the entries (keys.frm their formulas),
// NAME.png the port's pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/colour.h"
#include "render/fractint_pictures.h"
#include "render/render.h"

namespace zr::render {
namespace {

const std::string kData = ZR_SOURCE_DIR "/render/testdata/keys/";

TEST(ColouringKeys, PicturesOfTheUnixPortInEveryModeAndThreadCount) {
  const PortPicture cases[] = {
      {"mper", "inside=period: the cycle length, periodicity on by default"},
      {"jper", "inside=period on julia with periodicity=3"},
      {"lpers", "inside=period with periodicity=show: caught cycles 7"},
      {"meps", "inside=epscross: 2 near the imaginary axis, 6 near the real"},
      {"jepsn", "epsiloncross with a negative proximity: the step it came"},
      {"mstar", "inside=star: 15 steps past any bailout"},
      {"lstar", "startrail on lambda through the log map"},
      {"mdec2", "decomp=2 (release 2004): the half planes"},
      {"mdec2o", "decomp=2 with reset=1826: the older rule"},
      {"mdec256", "decomp=256 with its second value as the bailout"},
      {"jdec32", "decomp=32 through the log map, inside=maxiter"},
      {"mdec16o", "decomp=16 under outside=5: the fixed colour wins"},
      {"mrng", "ranges= with a striped range"},
      {"jrng", "ranges= past maxiter; it overrides logmap=yes"},
      {"msymo", "forced origin symmetry where the params break it"},
      {"jsymx", "forced x-axis symmetry on julia, off-centre axis"},
      {"msymn", "symmetry=none with outside=real"},
      {"mrotx", "forced symmetry on a rotated view: nothing copied"},
      {"mxyc", "forced symmetry about both axes: windows split off"},
      {"mxyoff", "both axes forced, the real axis off the view"},
      {"mxyre", "both axes forced with outside=real, which drops auto"},
      {"myhalf", "forced y-axis symmetry, the axis between two columns"},
      {"myedge", "y axis on the view's edge: nothing copied"},
      {"jyc", "forced y-axis symmetry on julia, off-centre axis"},
      {"jxyl", "both axes on julia, the wider part left of the axis"},
      {"mpi", "forced pi symmetry, both axes (p2 = 0)"},
      {"mpip", "forced pi symmetry with p2 set: origin copies, axis split"},
      {"lfnpi", "lambdafn with sin declares pi symmetry"},
      {"sqfnpi", "sqr(fn) with cos: pi symmetry, rows split off"},
      {"feps", "a formula with inside=epscross, origin symmetry"},
      {"fper", "a formula with inside=period"},
      {"fstar", "startrail on a formula: the orbit runs past its bailout"},
      {"fstarj", "startrail on a formula with origin symmetry and log map"},
      {"qper", "inside=period on quat: its set-up turns the check off"},
      {"nbstar", "startrail on newtbasin: a root found resets the count"},
      {"nbpi", "pi symmetry on newtbasin: the copies keep their colours"},
  };
  ExpectPortPictures(kData, "KEYS.PAR", "", cases);
}

// potential= replaces every colour rule but inside='s number, on every
// kind of view; distest= colours the edge and, above 1, the distance.
// Fast mode may end an orbit that escapes near maxiter as inside, where
// the potential gives a colour of its own.
TEST(ColouringKeys, PotentialAndDistanceAsTheUnixPortDrawThem) {
  const PortPicture cases[] = {
      {"mpot", "potential=255/820/0 on mandel, inside the top colour"},
      {"mpotb", "potential's third value as the bailout, inside=0"},
      {"mpotz", "inside=zmag and outside=real give way to the potential"},
      {"jpotxy", "julia with forced symmetry about both axes"},
      {"zpot", "a built-in type, through the per-step engine"},
      {"fpot", "a formula, with its own bailout replaced"},
      {"mplog", "the log map maps mandel's potential, inside only at maxiter"},
      {"fplog", "the log map maps a formula's potential, inside too"},
      {"lprng", "ranges= maps the potential's colours"},
      {"mdist1", "distest=1: the edge as inside, the rest as usual"},
      {"mdist2", "distest=2: colours by distance, bailout 535.5"},
      {"mdistn", "distest=-5: the edge in colour 5"},
      {"mdistw", "a negative width: a thinner edge, bailout= kept"},
      {"mdistr", "a rotated view: the pixel's diagonal steps"},
      {"jdist", "julia: the derivative by z0, both axes copied"},
      {"fdist", "a formula: the derivative of z*z + c by c"},
      {"lfdist", "lambdafn: its step's limit keeps the bailout before 535.5"},
      {"nedist", "newton: each step's result starts the next step"},
      {"nbdist", "newtbasin likewise, edge pixels inside"},
      {"zdist", "manzpower, a mandel type: the derivative by c"},
      {"ldist", "lambda, a julia type: the derivative by z0"},
  };
  ExpectPortPictures(kData, "KEYS.PAR", "", cases, 99.9);
}

// Points on either side of the sectors' edges for a few sector counts: a
// fold or a Gray-code step out of place moves one of them.
TEST(ColouringKeys, DecompositionSectorsRunAroundTheCircle) {
  struct Case {
    int sectors;
    long double x, y;
    long long colour;
  } const cases[] = {
      {2, 1, 0.5, 1},
      {2, -1, 0.5, 1},
      {2, -1, -0.5, 2},
      {4, 1, 0.5, 1},
      {4, -1, 0.5, 2},
      {4, -1, -0.5, 3},
      {4, 1, -0.5, 4},
      {8, 1, 0.1, 1},
      {8, 0.1, 1, 2},
      {8, -0.1, 1, 3},
      {8, 1, -0.1, 8},
      // With all 256 colours in use the sectors start at 0.
      {256, 1, 0.001, 0},
      {256, 1, 0.03, 1},
      {256, 1, -0.001, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decomposition(c.x, c.y, c.sectors, 2004), c.colour)
        << c.sectors << " at (" << static_cast<double>(c.x) << ", "
        << static_cast<double>(c.y) << ")";
  }
}

TEST(ColouringKeys, WhatIsRefusedAndHowValuesAreRead) {
  struct Case {
    const char* keys;
    const char* message;  // empty: built
  } const cases[] = {
      {"type=mandel inside=epsiloncross", ""},
      {"type=mandel inside=startrail", ""},
      {"type=mandel inside=periodic", ""},
      {"type=mandel ranges=5/-20/30", ""},
      {"type=mandel ranges=5/3", "ranges=5/3: ranges= takes ascending"},
      {"type=mandel ranges=-3", "ranges=-3: ranges= takes ascending"},
      {"type=mandel ranges=0", "ranges=0: ranges= takes ascending"},
      {"type=mandel decomp=8/x", "decomp=8/x: decomp= takes"},
      {"type=mandel periodicity=maybe",
       "periodicity=maybe: periodicity= takes"},
      {"type=complexbasin params=3/0/1/0 inside=star",
       "inside=startrail on type=complexbasin is not supported"},
      {"type=mandel potential=255/820/0", ""},
      {"type=mandel potential=0/820/0 logmap=yes", ""},
      {"type=mandel potential=255/820/0/16bit",
       "potential=255/820/0/16bit is not supported"},
      {"type=mandel potential=300/820", "potential=300/820: potential= takes"},
      {"type=mandel potential=255/x", "potential=255/x: potential= takes"},
      {"type=mandel potential=255/820/0 logmap=yes", ""},
      {"type=mandel potential=255/820/0 inside=star",
       "potential= with inside=startrail is not supported"},
      {"type=mandel potential=255/820/0 inside=epscross",
       "potential= with inside=epsiloncross is not supported"},
      {"type=mandel distest=1/71", ""},
      {"type=lambda distest=1", ""},
      {"reset=1826 type=mandel distest=1", "release 1826 or older"},
      {"type=mandel distest=1 inside=zmag",
       "distest= with an inside= rule other than"},
      {"type=mandel distest=1/71/640/480",
       "distest=1/71/640/480 is not supported"},
      {"type=mandel distest=x", "distest=x: distest= takes whole numbers"},
      {"type=mandel distest=1 olddemmcolors=yes",
       "olddemmcolors=yes is not supported"},
      {"type=mandel symmetry=yaxis", ""},
      {"type=julia symmetry=xyaxis", ""},
      {"type=mandel symmetry=yes", "symmetry=yes: not a symmetry= value"},
  };
  for (const Case& c : cases) {
    const std::vector<ParTextEntry> entries =
        ReadEntries(std::string("t {\n  ") + c.keys + "\n}\n");
    ASSERT_EQ(entries.size(), 1u) << c.keys;
    View view;
    std::string error;
    const bool built =
        BuildView(entries[0].entry, ViewSource{}, view, nullptr, error);
    if (c.message[0] == '\0') {
      EXPECT_TRUE(built) << c.keys << ": " << error;
    } else {
      EXPECT_FALSE(built) << c.keys;
      EXPECT_NE(error.find(c.message), std::string::npos)
          << c.keys << ": " << error;
    }
  }
}

}  // namespace
}  // namespace zr::render
