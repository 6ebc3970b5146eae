// The built-in escape-time types against pictures of FRACTINT's Unix port
// (80x60, passes=1 periodicity=0): every colour index, in both modes and on
// one thread and all. testdata/types/TYPES.PAR holds the entries, NAME.png
// the port's picture of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/escape_types.h"
#include "render/fractint_pictures.h"
#include "render/render.h"

namespace zr::render {
namespace {

// Checks the built-in fractal types from two sides. Three of the tests pair entry names with a
// short account of what each one exercises, and hand the table to ExpectPortPictures together with
// a directory, a parameter file and a picture prefix. The remaining test needs no pictures: it
// wraps key strings in a one-entry parameter text, parses it with ReadEntries and gives the result
// to BuildView, then looks at the returned bool and the error text. The tests share nothing but
// this constant path, so they can run alone or in any order.
const std::string kData = ZR_SOURCE_DIR "/render/testdata/types/";

// A row's first string is the key and must match the recorded data: "manzp" stands for that entry
// in TYPES.PAR and for manzp.png beside it. The second string says which path the row is there to
// cover, so a type can have several rows where symmetry, exponent or bailout test takes it another
// way. A new row needs its entry and its picture added to the test data as well.
TEST(BuiltInTypes, PicturesOfTheUnixPortInEveryModeAndThreadCount) {
  const PortPicture cases[] = {
      {"manzp", "manzpower's defaults: the integer type's view, XAXIS_NOIMAG"},
      {"manzp3", "an odd exponent off the y axis: rows mirrored only"},
      {"manzp5",
       "an odd exponent: XYAXIS, 358 pixels differ when computed directly"},
      {"manzpc", "a complex exponent through log and exp; p1 set"},
      {"julzp", "julzpower, origin symmetry"},
      {"julzp4", "exponent 4, inside=maxiter, outside=real"},
      {"mand4", "mandel4, the bailout tested after each square"},
      {"jul4", "julia4's defaults, inside=zmag"},
      {"lamb", "lambda's defaults"},
      {"mlamb", "mandellambda from the critical point 0.5"},
      {"mlambbof",
       "bof60 starts mandellambda at p1: every pixel 0, as FRACTINT"},
      {"btreal", "bailoutest=real"},
      {"btimag", "bailoutest=imag with bailout=9"},
      {"btor", "bailoutest=or"},
      {"btand", "bailoutest=and"},
      {"btmanh", "bailoutest=manh, the sums in double"},
      {"btmanr", "bailoutest=manr (no symmetry)"},
      {"mfn",
       "mandelfn with sin: its bailout 64 on the imaginary part, XYAXIS_NOPARM"},
      {"mfnexp", "mandelfn with exp: the exponential step, XAXIS_NOPARM"},
      {"lfnsqr", "lambdafn with sqr: both parts against the bailout, ORIGIN"},
      {"lfnexp", "lambdafn with exp"},
      {"lfncos", "lambdafn with cos on a view narrower than pi/4: no symmetry"},
      {"jfnfn", "julia(fn||fn), XAXIS"},
      {"mfnfn", "mandel(fn||fn), XAXIS_NOPARM by p1 alone"},
      {"lfnfn", "lambda(fn||fn), ORIGIN"},
      {"mlfnfn", "manlam(fn||fn)"},
      {"fnpix", "fn(z)+fn(pix): fn2(pixel) * p2 once per pixel"},
      {"sq1fn", "sqr(1/fn) with cosh"},
      {"sqfn", "sqr(fn) with sinh, XAXIS"},
      {"marksm", "marksmandel, exponent 3: c^2 per pixel, XAXIS_NOPARM"},
      {"marksm2", "marksmandel, exponent 2: XYAXIS_NOPARM off the y axis"},
      {"marksj", "marksjulia, exponent 5: p1^4 through the integer power"},
      {"spider", "spider"},
      {"manowar", "manowar"},
      {"manowarj", "manowarj"},
      {"phoenix", "phoenix's defaults, XAXIS"},
      {"mphoenix", "mandphoenix"},
      {"tetrate", "tetrate: c^z through log and exp"},
      {"barnm1", "barnsleym1, its products kept as doubles; XYAXIS_NOPARM"},
      {"barnj1", "barnsleyj1"},
      {"barnm2", "barnsleym2, YAXIS_NOPARM"},
      {"barnj2", "barnsleyj2"},
      {"barnm3",
       "barnsleym3, double arithmetic where FRACTINT's operands are doubles"},
      {"barnj3", "barnsleyj3: the integer type's params 0.1/0.36"},
  };
  // The empty third argument means the pictures carry the bare entry name, unlike the per-step
  // keys below, whose files start with key_.
  ExpectPortPictures(kData, "TYPES.PAR", "", cases);
}

// The magnet, Newton, Halley, complex phoenix, z^z, function and 4D types
// and phoenix with a degree: testdata/types/MORE.PAR and its pictures.
TEST(BuiltInTypes, MagnetNewtonHalleyAndPhoenixDegreesLikeThePort) {
  // Types recur here with one thing changed at a time. The newtbasin rows, for instance, keep
  // degree 4 and move the view off the real axis, the imaginary axis and then both, because a
  // mirrored pixel may belong to the conjugate root and so can't simply be copied. Dropping a row
  // that looks like a duplicate loses one of those cases.
  const PortPicture cases[] = {
      {"magm1",
       "magnet1m's defaults: bailout 100, the attractor 1 ends orbits"},
      {"magm1z", "magnet1m zoomed to the lakes' edge, XAXIS_NOPARM"},
      {"magj1", "magnet1j: the orbit of 0 finds one more attractor"},
      {"magm2", "magnet2m's defaults: the cubic's constants per pixel"},
      {"magj2", "magnet2j with a real param: XAXIS_NOIMAG"},
      {"magj2b", "magnet2j, outside=real on the attracted pixels' last z"},
      {"newton", "newton's defaults: degree 3, XAXIS"},
      {"newton4", "newton degree 4: XYAXIS"},
      {"nbasin", "newtbasin: coloured by the root reached"},
      {"nbasins", "newtbasin degree 5 with stripes: the count's parity too"},
      {"nbasin4",
       "newtbasin degree 4, XYAXIS: the mirrors show the conjugate roots"},
      {"nbasin4y", "newtbasin off the real axis: no copy by columns alone"},
      {"nbasin4x",
       "newtbasin off the imaginary axis: the rows' mirror recoloured"},
      {"nbasin4m", "newtbasin off both centres: windows of each kind"},
      {"cnewton", "complexnewton's defaults, its threshold 0.001"},
      {"cbasin", "complexbasin: the root's number from log(z)"},
      {"cbasin2", "complexbasin, a complex degree and root"},
      {"halley", "halley's defaults: degree 6, XYAXIS"},
      {"halley3", "halley degree 3 with a complex relaxation: XAXIS"},
      {"phoen3", "phoenix degree 3: z^2 (z + p)"},
      {"phoenm3", "phoenix degree -3: z (z^2 + p)"},
      {"mphoen2", "mandphoenix degree 2"},
      {"phcplx", "phoenixcplx's defaults: XAXIS as both imaginary parts are 0"},
      {"phcplx3", "phoenixcplx degree 3 (the fifth param), no symmetry"},
      {"mphcplx", "mandphoenixclx's defaults, XAXIS"},
      {"mphcplxm", "mandphoenixclx degree -4 with an imaginary p2"},
      {"manzzp", "manzzpwr's defaults: z^z + z^2 + c, XAXIS_NOPARM"},
      {"manzzp3", "manzzpwr, exponent 3 and p1 set"},
      {"julzzp", "julzzpwr's defaults"},
      {"julzzpn", "julzzpwr, exponent -2: the reciprocal of the power"},
      {"mfnzsq", "manfn+zsqrd's defaults (sin): XAXIS"},
      {"mfnzsqc", "manfn+zsqrd with cosh and an imaginary p1: no symmetry"},
      {"jfnzsq", "julfn+zsqrd's defaults, p1 imaginary: no symmetry"},
      {"jfnzsqr", "julfn+zsqrd with sqr and a real p1: XAXIS"},
      {"fzz", "fn*z+z's defaults: the short step z * sin(z) + z, XAXIS"},
      {"fzzg", "fn*z+z, cosh and complex p1: the products, ORIGIN"},
      {"fzzk", "fn*z+z, cosxx and p2 = -1: z * fn(z) - z, XYAXIS"},
      {"ffn", "fn*fn's defaults: sin(z) * sqr(z), XYAXIS from the table"},
      {"ffnsc", "fn*fn with sin and cosxx: YAXIS"},
      {"ffnt", "fn*fn with tan and exp: beyond the table, XAXIS"},
      {"fpf", "fn+fn's defaults: sin(z) + z^2 from the kept squares"},
      {"fpfg", "fn+fn, sinh and cos with complex p1: no symmetry"},
      {"fpfk", "fn+fn, p2 = -1: cosh(z) - sinh(z)"},
      {"fpfs", "fn+fn, exp and sqr with p1 and p2: the products"},
      {"hyper", "hypercomplex's defaults: sin of the duplex parts, XAXIS"},
      {"hypersq", "hypercomplex with sqr and a third param: no symmetry"},
      {"hyperj", "hypercomplexj's defaults: sin, so no symmetry"},
      {"hyperjsq", "hypercomplexj with sqr and p3 = 0: ORIGIN"},
      {"quat", "quat's defaults: the bailout before the step, XAXIS"},
      {"quat2", "quat with c's j and k parts, inside=zmag"},
      {"quatj", "quatjul's defaults: ORIGIN"},
      {"quatjk", "quatjul with z's j and k parts (the fifth and sixth params)"},
  };
  // Same directory as the first table but a separate parameter file, so an entry added for this
  // table belongs in MORE.PAR.
  ExpectPortPictures(kData, "MORE.PAR", "", cases);
}

// The keys of FRACTINT's per-step engine on formulas, built-in types and
// mandel and julia (which then go that way): testdata/formula/KEYS.PAR,
// the pictures key_NAME.png.
TEST(BuiltInTypes, PerStepKeysOnEveryKindOfView) {
  const PortPicture cases[] = {
      {"mbio", "biomorph=0 on mandel: the bailout 100 without bailout="},
      {"jbio", "biomorph=5 on julia with bailout=16"},
      {"mtdis", "outside=tdis: the orbit's length"},
      {"mfmodo", "outside=fmod with proximity=0.3"},
      {"mfmodi", "inside=fmod with proximity=0.5, no symmetry"},
      {"matan", "inside=atan"},
      {"mbtreal", "bailoutest=real on mandel"},
      {"jbtmanh", "bailoutest=manh on julia, counted from one step earlier"},
      {"ftdis", "a formula with outside=tdis and inside=atan"},
      {"fbio", "a formula with biomorph=1"},
      {"lbio", "lambda with biomorph=3, inside=fmod and bailoutest=or"},
  };
  // These entries live with the formula test data, not under kData, so the path is spelled out
  // here. With the prefix, the row "mbio" is compared with key_mbio.png.
  ExpectPortPictures(ZR_SOURCE_DIR "/render/testdata/formula/", "KEYS.PAR",
                     "key_", cases);
}

// Covers accepted keys as well as refused ones, so that a check made too strict fails here too.
// The complexbasin pair shows the edge: params=0/0/0/0 must be refused, while 0/0/1/0, differing
// in the third value alone, must build.
TEST(BuiltInTypes, WhatIsRefused) {
  struct Case {
    const char* keys;
    // Matched as a substring, so a row may give just the start of a long message. The type=lorenz
    // row stops after "manzpower," and leaves the rest of the list of types free to grow. Use ""
    // for a row that builds, not a null pointer, since the loop reads the first character.
    const char* message;  // empty: built
  } const cases[] = {
      {"type=manzpower params=0/0/3 symmetry=xyaxis", ""},
      {"type=lambda symmetry=yaxis", ""},
      {"type=phoenix params=0.5/0.1/3", ""},
      {"type=complexbasin params=0/0/0/0",
       "type=complexbasin with params=0/0/0/0 is not supported"},
      {"type=complexbasin params=0/0/1/0", ""},
      {"type=phoenix params=0.5/0.1/1", ""},
      // sin gives lambdafn pi symmetry, on the default view 8 wide.
      {"type=lambdafn function=sin", ""},
      {"type=lambda bailoutest=sideways",
       "bailoutest=sideways: not a bailoutest= value"},
      {"type=formula bailoutest=manh", "type=formula needs formulaname="},
      {"type=lorenz",
       "type=lorenz is not supported (mandel, julia, formula, manzpower,"},
  };
  for (const Case& c : cases) {
    // Turns the keys into a complete entry named t. For the second row the parser sees "t {", then
    // "type=lambda symmetry=yaxis" on an indented line, then "}".
    const std::vector<ParTextEntry> entries =
        ReadEntries(std::string("t {\n  ") + c.keys + "\n}\n");
    // ASSERT and not EXPECT, because entries[0] is read below and would be out of range on an
    // empty result. A failure here leaves the whole test, so later rows are not tried.
    ASSERT_EQ(entries.size(), 1u) << c.keys;
    // Declared inside the loop so that each row starts with a fresh view and an empty error; text
    // left from an earlier refusal could otherwise satisfy a later row's search.
    View view;
    std::string error;
    const bool built =
        BuildView(entries[0].entry, ViewSource{}, view, nullptr, error);
    // The empty message needs its own branch: searching for "" succeeds in any string, so the
    // check below would prove nothing for these rows.
    if (c.message[0] == '\0') {
      EXPECT_TRUE(built) << c.keys << ": " << error;
    } else {
      // EXPECT lets the loop go on, so one run reports every row that fails.
      EXPECT_FALSE(built) << c.keys;
      // Being refused is not enough, the reason has to be the expected one. The type=formula row
      // also has bailoutest=manh, and passes only if the error names the absent formulaname=. The
      // full error is printed on a mismatch, which shows what was reported instead.
      EXPECT_NE(error.find(c.message), std::string::npos)
          << c.keys << ": " << error;
    }
  }
}

}  // namespace
}  // namespace zr::render
