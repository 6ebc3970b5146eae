// BuildView against PAR entries: the values it reads, the keys it refuses
// and the keys it lists as ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "par/par_parser.h"
#include "render/render.h"

namespace zr::render {
namespace {

// The first entry of a PAR file holding only this text.
ParEntry EntryFrom(const std::string& body,
                   const std::string& file = "builder_test.par") {
  {
    // The inner block closes the stream before the parser opens the same file, since text still
    // held in the buffer would be missing from what it reads. Truncating lets the calls that share
    // the default file name replace each other's text.
    std::ofstream out(file, std::ios::trunc);
    // The entry is named "case", which is why RefusesWhatItDoesNotDraw expects errors to begin
    // with "case: ". An empty body still gives a readable entry, and tests below use one to get
    // the defaults.
    out << "case { " << body << " }\n";
  }
  ParEntry entry;
  ParParser parser;
  // Read runs only if Open succeeded, because || stops at the first true operand.
  if (!parser.Open(file) || parser.Read(entry) != ParStatus::kEntry) {
    // ADD_FAILURE marks the test as failed but carries on, so the entry is returned even then. The
    // fatal FAIL() and ASSERT_ macros contain a bare return and would not compile in a function
    // that returns a value.
    ADD_FAILURE() << "no entry in: " << body << " ("
                  << ParFaultKey(parser.Problem().fault) << ")";
  }
  return entry;
}

struct ErrorCase {
  const char* body;
  const char* message;  // a part of the message, besides the entry's name
};

// Each row must make BuildView fail. Rows with two keys test the pair: logmap=yes is accepted
// alone in kValueCases, so here it is the added reset=1900 that gets it refused.
const ErrorCase kErrorCases[] = {
    {"type=plasma", "type=plasma is not supported"},
    {"biomorph=x", "biomorph=x: biomorph= takes a colour number"},
    {"distest=1/71/640/480", "distest=1/71/640/480 is not supported"},
    {"potential=255/820/0/16bit", "potential=255/820/0/16bit is not supported"},
    {"initorbit=pixel", "initorbit=pixel is not supported"},
    {"invert=1/0/0", "invert=1/0/0 is not supported"},
    {"bailoutest=sideways", "bailoutest=sideways: not a bailoutest= value"},
    {"finattract=yes", "finattract=yes is not supported"},
    {"inside=blue", "inside=blue: not an inside= value"},
    {"proximity=0", "proximity=0: proximity= takes a number other than 0"},
    {"outside=300", "outside=300: not an outside= value"},
    {"logmap=sometimes", "logmap=sometimes: not a logmap= value"},
    {"symmetry=round", "symmetry=round: not a symmetry= value"},
    {"3d=yes", "3d=yes is not supported"},
    // A smaller float tolerance turns FRACTINT to arbitrary precision sooner.
    {"mathtolerance=0.05/0.01", "mathtolerance=0.05/0.01 is not supported"},
    {"mathtolerance=/0", "mathtolerance=/0 is not supported"},
    {"mathtolerance=0.05/x",
     "mathtolerance=0.05/x: not a mathtolerance= value"},
    {"float=maybe", "float=maybe: float= takes yes or no"},
    {"reset=abc", "reset=abc: reset= takes a release number"},
    {"reset=1900 logmap=yes", "release 1920 or older"},
    {"maxiter=1", "maxiter=1 is below 2"},
    {"bailout=3000000000", "bailout must lie within"},
    {"video=F2", "video=F2 is a 16-colour mode"},
    {"colors=@NOSUCH.MAP", "colors=@NOSUCH.MAP: map file not found"},
    {"colors=00", "colors= is not a valid colour string"},
    // FRACTINT reads a magnification of 1e13 or more as big numbers.
    {"center-mag=-0.74/0.13/1e14", "magnification 1e+14 is too deep"},
    // So deep that the corners are all one double: the named magnification.
    {"center-mag=-0.74/0.13/1e20", "magnification 1e+20 is too deep"},
    {"center-mag=-0.74/0.13/-2.5e300/1/30",
     "magnification 2.5e+300 is too deep"},
    // Near x = 1000 the pixel step at 1e11 is below one unit of the last
    // place: the steps no longer add up to the picture's width.
    {"center-mag=1000/0/1e11", "magnification 1e+11 is too deep"},
    {"center-mag=1000/0/1e11/1/90", "magnification 1e+11 is too deep"},
};

TEST(ViewBuilderTest, RefusesWhatItDoesNotDraw) {
  for (const ErrorCase& c : kErrorCases) {
    // Declared inside the loop so that an error left by one row cannot satisfy the checks of the
    // next.
    View view;
    std::string error;
    EXPECT_FALSE(
        BuildView(EntryFrom(c.body), ViewSource{}, view, nullptr, error))
        << c.body;
    // Searching backwards from position 0 can match only at the very start, so the result is 0 if
    // the message begins with the entry's name and npos otherwise.
    EXPECT_EQ(error.rfind("case: ", 0), 0u) << c.body << " gave: " << error;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.body << " gave: " << error;
  }
}

// Accepted here means more than a successful build: the keys must also stay out of ignoredKeys,
// unlike those in the two tests that follow.
TEST(ViewBuilderTest, KeysThatDoNotChangeThePictureAreAccepted) {
  const char* const bodies[] = {
      "passes=1 periodicity=0 float=y reset=2004 symmetry=none",
      "passes=g periodicity=show float=no reset",
      "bailoutest=mod decomp=0 biomorph=-1 nobof=no aspectdrift=0.02",
      // Deep, but still in double arithmetic at 320x200.
      "center-mag=1000/0/1e8",
      "center-mag=-0.743643887037151/0.13182590420533/1e10",
      // Turned a quarter: x changes down the columns, not along the rows.
      "center-mag=-0.75/0.1/1e9/1/90",
  };
  for (const char* body : bodies) {
    View view;
    // A fresh report for each body keeps ignored keys of one from being blamed on another.
    BuildReport report;
    std::string error;
    EXPECT_TRUE(BuildView(EntryFrom(body), ViewSource{}, view, &report, error))
        << body << ": " << error;
    // The streamed message is evaluated only when the expectation fails, that is when the list has
    // an entry, so front() is never called on an empty vector.
    EXPECT_TRUE(report.ignoredKeys.empty())
        << body << ": " << report.ignoredKeys.front();
  }
}

TEST(ViewBuilderTest, OtherKeysAreListedOnceEachInOrder) {
  View view;
  BuildReport report;
  std::string error;
  ASSERT_TRUE(BuildView(
      EntryFrom("batch=yes Sound=off inside=0 batch=no savename=x textsafe"),
      ViewSource{}, view, &report, error))
      << error;
  // Keys stand in order of first appearance and in lower case: Sound becomes sound, the second
  // batch adds nothing, and textsafe counts without a value. The key inside is missing because it
  // is a picture key that BuildView reads.
  const std::vector<std::string> expected = {"batch", "sound", "savename",
                                             "textsafe"};
  EXPECT_EQ(report.ignoredKeys, expected);
}

// Keys users' files carry that leave the picture of a given size as it is:
// FRACTINT's window, orbit drawing, sounds, comments, 3D switched off and a
// tolerance that turns to arbitrary precision no sooner than the default.
TEST(ViewBuilderTest, KeysOfTheWindowAndTheSessionAreListedAsIgnored) {
  struct Case {
    const char* body;
    std::vector<std::string> ignored;
  };
  // Repeats are set apart by other keys or given different values, so a key must be listed once
  // whatever stands between. In the third row type=mandel separates the two 3d keys and is not
  // itself listed.
  const Case cases[] = {
      {"viewwindows=4.2/0.7/yes/0/0 orbitdelay=10 screencoords=yes viewwindows=no",
       {"viewwindows", "orbitdelay", "screencoords"}},
      {"orbitcorners=-2/2/-1.5/1.5 orbitdrawmode=l sound=off/beep comment=a_b",
       {"orbitcorners", "orbitdrawmode", "sound", "comment"}},
      {"3d=no type=mandel 3d=n", {"3d"}},
      {"mathtolerance=0.05/1 mathtolerance=/0.05 mathtolerance=0.5",
       {"mathtolerance"}},
  };
  for (const Case& c : cases) {
    // The view of an empty entry is the baseline, which saves writing the default numbers here a
    // second time.
    View plain;
    View view;
    BuildReport report;
    std::string error;
    ASSERT_TRUE(BuildView(EntryFrom(""), ViewSource{}, plain, nullptr, error));
    ASSERT_TRUE(
        BuildView(EntryFrom(c.body), ViewSource{}, view, &report, error))
        << c.body << ": " << error;
    EXPECT_EQ(report.ignoredKeys, c.ignored) << c.body;
    EXPECT_EQ(view.maxIterations, plain.maxIterations) << c.body;
    // Exact equality is right for these doubles, as both should be the same untouched default.
    // Were orbitcorners taken for corners, its row would give -2 here.
    EXPECT_EQ(view.xMin, plain.xMin) << c.body;
    EXPECT_EQ(view.width, plain.width) << c.body;
  }
}

struct ValueCase {
  const char* body;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  bool (*check)(const View&);
};

// Doubles are compared with ==, so the text must parse to the same double as the literal.
// Fractions of bailout and logmap are cut off, not rounded: 16.7 gives 16 and 20.7 gives 20.
const ValueCase kValueCases[] = {
    // FRACTINT reads an empty inside= or outside= as colour 0.
    {"inside= outside=",
     [](const View& v) {
       return v.inside == InsideRule::kNumber && v.insideColor == 0 &&
              v.outside == OutsideRule::kNumber && v.outsideColor == 0;
     }},
    {"type=julia",
     [](const View& v) {
       // With neither params nor corners in the entry, the type supplies both. The third corner
       // equals xMin and yMin, which means the picture is not turned.
       return v.type == FractalType::kJulia && v.params[0] == 0.3 &&
              v.params[1] == 0.6 && v.xMin == -2 && v.xMax == 2 &&
              v.yMin == -1.5 && v.yMax == 1.5 && v.x3rd == -2 && v.y3rd == -1.5;
     }},
    {"type=julia params=0/0 corners=-2.5/1.5/-1.5/1.5",
     [](const View& v) {
       // Zeros given in the entry count as given, so they replace julia's 0.3 and 0.6.
       return v.params[0] == 0 && v.params[1] == 0 && v.xMin == -2.5 &&
              v.xMax == 1.5;
     }},
    {"corners=-1/1/-0.5/0.5 type=julia",
     [](const View& v) {
       // The order of keys must not matter: a type that comes after corners= leaves them alone,
       // yet still fills in the params that were not given.
       return v.xMin == -1 && v.yMax == 0.5 && v.params[0] == 0.3;
     }},
    {"type=MANDEL",
     [](const View& v) {
       return v.type == FractalType::kMandel && v.params[0] == 0 &&
              v.xMin == -2.5 && v.x3rd == -2.5 && v.y3rd == -1.5;
     }},
    {"corners=-2/1/-1/1/-1.5/-1.2",
     [](const View& v) { return v.x3rd == -1.5 && v.y3rd == -1.2; }},
    {"maxiter=1000 bailout=16.7",
     [](const View& v) { return v.maxIterations == 1000 && v.bailout == 16; }},
    {"bailout=0", [](const View& v) { return v.bailout == 4; }},
    {"inside=maxiter",
     [](const View& v) { return v.inside == InsideRule::kMaxIter; }},
    {"inside=ZMAG",
     [](const View& v) { return v.inside == InsideRule::kZmag; }},
    {"inside=bof61",
     [](const View& v) { return v.inside == InsideRule::kBof61; }},
    {"inside=300",
     [](const View& v) {
       // The limits of the two keys differ: inside takes 300, while kErrorCases has outside=300
       // refused.
       return v.inside == InsideRule::kNumber && v.insideColor == 300;
     }},
    {"outside=summ",
     [](const View& v) { return v.outside == OutsideRule::kSumm; }},
    {"outside=7",
     [](const View& v) {
       return v.outside == OutsideRule::kNumber && v.outsideColor == 7;
     }},
    {"logmap=yes", [](const View& v) { return v.logMap == 1; }},
    {"logmap=old", [](const View& v) { return v.logMap == -1; }},
    {"logmap=20.7", [](const View& v) { return v.logMap == 20; }},
    {"logmap=-3", [](const View& v) { return v.logMap == -3; }},
    {"reset", [](const View& v) { return v.release == 1730; }},
    {"reset=1961", [](const View& v) { return v.release == 1961; }},
    {"",
     [](const View& v) {
       return v.release == 2004 && v.width == 320 && v.height == 200;
     }},
    {"video=SF5",
     [](const View& v) { return v.width == 640 && v.height == 480; }},
    {"video=sf7",
     [](const View& v) { return v.width == 1024 && v.height == 768; }},
    {"video=F9",
     [](const View& v) { return v.width == 320 && v.height == 200; }},
    {"symmetry=xaxis",
     [](const View& v) { return v.symmetry == SymmetryRequest::kXAxis; }},
    {"symmetry=none",
     [](const View& v) { return v.symmetry == SymmetryRequest::kNone; }},
    {"colors=000zzz<2>z00",
     [](const View& v) {
       // Colour 0 is 000 and colour 1 is zzz, where z stands for 63. The <2> puts two blended
       // colours at 2 and 3, so z00 lands at 4, and 5 is the first entry left unset.
       return v.paletteSource == PaletteSource::kInline &&
              v.palette.Color(1)[0] == 63 && v.palette.Color(4)[0] == 63 &&
              v.palette.Color(4)[1] == 0 && v.palette.Color(5)[0] == 40;
     }},
    {"",
     [](const View& v) { return v.paletteSource == PaletteSource::kDefault; }},
    // Entries the string leaves unset are grey, as FRACTINT shows them.
    {"colors=000zzz",
     [](const View& v) {
       return v.palette.Color(1) == PaletteColor{63, 63, 63} &&
              v.palette.Color(2) == PaletteColor{40, 40, 40} &&
              v.palette.Color(255) == PaletteColor{40, 40, 40};
     }},
};

TEST(ViewBuilderTest, ReadsThePictureKeys) {
  for (const ValueCase& c : kValueCases) {
    View view;
    std::string error;
    // A failed build ends the whole test, since the view would not be worth checking. A failed
    // check below lets the remaining rows run.
    ASSERT_TRUE(
        BuildView(EntryFrom(c.body), ViewSource{}, view, nullptr, error))
        << c.body << ": " << error;
    EXPECT_TRUE(c.check(view)) << c.body;
  }
}

TEST(ViewBuilderTest, MapFileBesideTheParFileComesFirst) {
  namespace fs = std::filesystem;
  // The folder must exist before EntryFrom writes a PAR file into it. An existing folder from an
  // earlier run is no error.
  fs::create_directories("maps_here");
  // The temporary stream closes at the end of the statement, so the map is complete on disk before
  // BuildView looks for it.
  std::ofstream("maps_here/ONE.MAP", std::ios::trunc) << "252 0 0\n0 252 0\n";
  // Same name but blue instead of red, so colour 0 tells which of the two files was read.
  std::ofstream("ONE.MAP", std::ios::trunc) << "0 0 252\n";
  std::ofstream("TWO.MAP", std::ios::trunc) << "4 8 12\n";
  const ParEntry one = EntryFrom("colors=@ONE.MAP", "maps_here/one.par");
  View view;
  std::string error;
  ASSERT_TRUE(BuildView(one, ViewSource{"maps_here"}, view, nullptr, error))
      << error;
  EXPECT_EQ(view.paletteSource, PaletteSource::kMapFile);
  // Map values up to 255 become 6-bit ones by dividing by 4: 252 gives 63. The extra parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(view.palette.Color(0), (PaletteColor{63, 0, 0}));
  EXPECT_EQ(view.palette.Color(1), (PaletteColor{0, 63, 0}));
  // Not beside the PAR file: the current folder's.
  const ParEntry two = EntryFrom("colors=@TWO.MAP", "maps_here/two.par");
  ASSERT_TRUE(BuildView(two, ViewSource{"maps_here"}, view, nullptr, error))
      << error;
  EXPECT_EQ(view.palette.Color(0), (PaletteColor{1, 2, 3}));
  // Without a PAR folder the current folder is the only place.
  ASSERT_TRUE(BuildView(one, ViewSource{}, view, nullptr, error)) << error;
  // The entry is the same as in the first build, so the folder searched comes from ViewSource and
  // not from where the entry was read.
  EXPECT_EQ(view.palette.Color(0), (PaletteColor{0, 0, 63}));
  std::ofstream("BAD.MAP", std::ios::trunc) << "red green blue\n";
  // The file exists but holds no numbers, which gives a different message from the "map file not
  // found" of a missing one.
  EXPECT_FALSE(BuildView(EntryFrom("colors=@BAD.MAP"), ViewSource{}, view,
                         nullptr, error));
  EXPECT_NE(error.find("is not a colour map file"), std::string::npos) << error;
}

TEST(ViewBuilderTest, NotesSayWhichPaletteAndSize) {
  View view;
  BuildReport report;
  std::string error;
  ASSERT_TRUE(
      BuildView(EntryFrom("video=F9"), ViewSource{}, view, &report, error))
      << error;
  // Fatal, because the lines below index both notes. The size note comes first, then the palette
  // note.
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_NE(report.notes[0].find("video=F9"), std::string::npos)
      << report.notes[0];
  // The entry has no colors= key, so the palette is the default one.
  EXPECT_NE(report.notes[1].find("default palette"), std::string::npos)
      << report.notes[1];
}

}  // namespace
}  // namespace zr::render
