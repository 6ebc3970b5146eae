// type=formula: pictures of FRACTINT's Unix port (its -O0 build, 80x60,
// passes=1 periodicity=0) against every colour index the renderer gives,
// where the formula is looked for, and what is refused.
//
// testdata/formula/FORMULAS.PAR holds the entries, formulas.frm the
// formulas they name (one is a frm: entry of the PAR file itself) and
// NAME.png the port's picture of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "par/par_parser.h"
#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/formula_source.h"
#include "render/fractint_pictures.h"
#include "render/render.h"

namespace zr::render {
namespace {

namespace fs = std::filesystem;

const std::string kData = ZR_SOURCE_DIR "/render/testdata/formula/";

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry of that name in a PAR file, read as the render tool reads it.
ParEntry ReadEntry(const std::string& file, const std::string& name) {
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  if (!ReadParEntries(ReadBytes(file), entries, failure)) {
    ADD_FAILURE() << file << " line " << failure.line << ": "
                  << failure.subject;
  }
  for (const ParTextEntry& e : entries) {
    if (e.entry.name.Str() == name) return e.entry;
  }
  ADD_FAILURE() << "no entry " << name << " in " << file;
  return ParEntry{};
}

// The frm: entries of a PAR file, as the render tool hands them over.
std::vector<FormulaDefinition> FormulasOf(const std::string& file) {
  std::vector<ParTextEntry> entries;
  std::vector<ParDefinition> definitions;
  ParTextFailure failure;
  ReadParEntries(ReadBytes(file), entries, failure, &definitions);
  std::vector<FormulaDefinition> formulas;
  for (const ParDefinition& d : definitions) {
    if (d.kind == DefinitionKind::kFormula)
      formulas.push_back({d.text, d.line});
  }
  return formulas;
}

struct PictureCase {
  const char* entry;
  const char* shows;
};

TEST(FormulaRender, PicturesOfTheUnixPortInEveryModeAndThreadCount) {
  const PictureCase cases[] = {
      {"sqrmand",
       "lastsqr, a formula with XAXIS symmetry: rows copied about the axis"},
      {"symaxis",
       "XAXIS off the picture's middle: 572 pixels differ when computed directly"},
      {"fnpix", "function=sin/cosh and a param"},
      {"julorig", "ORIGIN symmetry on the default view, inside=maxiter"},
      {"cubicif", "if/elseif/else, inside=zmag, outside=real"},
      {"noparm", "XAXIS_NOPARM with a param (no symmetry), inside=bof60"},
      {"inpar",
       "a frm: entry of the PAR file, the named file missing; logmap=yes"},
      {"carry",
       "a variable left by the pixel before: FRACTINT's order on any thread count"},
      {"carrysym",
       "a pixel counter with XAXIS: the rows split off come after the mirrored ones"},
      // The three below differ in 1124, 43 and 433 pixels when computed directly.
      {"newton",
       "XYAXIS off the picture's middle: four copies of a quarter, the rest split off"},
      {"side", "YAXIS: columns mirrored"},
      {"forcedxy", "symmetry=xyaxis forced on a formula that declares none"},
  };
  const std::string par = kData + "FORMULAS.PAR";
  const std::vector<FormulaDefinition> formulas = FormulasOf(par);
  ViewSource source;
  source.parFolder = kData;
  source.parFormulas = &formulas;
  for (const PictureCase& c : cases) {
    PngContents want;
    std::string error;
    ASSERT_TRUE(ReadPngFile(kData + c.entry + ".png", want, error)) << error;
    View view;
    ASSERT_TRUE(
        BuildView(ReadEntry(par, c.entry), source, view, nullptr, error))
        << c.entry << ": " << error;
    view.formulaPortPower = true;  // the port's own ^
    // Fast mode runs these formulas in doubles: a pixel near a band's edge
    // may fall to the other side, no more than one in a hundred.
    ExpectFractintPixels(view, want,
                         std::string(c.entry) + " (" + c.shows + ")", 99.0);
  }
}

// A scratch folder with a PAR file and formula files in it.
class FormulaLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::current_path() / "formula_lookup";
    fs::remove_all(root_);
    fs::create_directories(root_ / "formulas");
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  // BuildView of an entry with these keys, the PAR file's frm: entries
  // being the text given.
  bool Build(const std::string& keys, const std::string& parFormulas,
             View& view, std::string& error) {
    const std::string par = (root_ / "T.PAR").string();
    Write("T.PAR", "t {\n  type=formula corners=1/2/0.5/1.25 " + keys +
                       "\n}\n" + parFormulas);
    const std::vector<FormulaDefinition> formulas = FormulasOf(par);
    ViewSource source;
    source.parFolder = root_.string();
    source.parFormulas = &formulas;
    return BuildView(ReadEntry(par, "t"), source, view, nullptr, error);
  }
  fs::path root_;
};

TEST_F(FormulaLookup, TheNamedFileThenTheParFileThenTheOtherFormulaFiles) {
  const std::string inPar =
      "frm:Two {\n  z = pixel:\n  z = z*z + pixel, |z| < 4\n}\n";
  Write("named.frm", "One {\n  z = 0:\n  z = z*z + pixel, |z| < 4\n}\n");
  Write("FRACTINT.FRM", "Three {\n  z = 0:\n  z = z*z*z + pixel, |z| < 4\n}\n");
  Write("formulas/zz.frm",
        "Four {\n  z = 0:\n  z = z^4 + pixel, |z| < 4\n}\n"
        "Two {\n  z = 1:\n  z = z + pixel, |z| < 4\n}\n");
  struct Case {
    const char* keys;
    const char* foundIn;  // the end of View::formulaSource
  } const cases[] = {
      {"formulafile=named.frm formulaname=one", "named.frm"},
      // A DOS path: the file name is looked for beside the PAR file.
      {"formulafile=C:\\FRACT\\NAMED.FRM formulaname=One", "named.frm"},
      {"formulafile=named.frm formulaname=Two", "of the PAR file"},
      {"formulafile=missing.frm formulaname=Two", "of the PAR file"},
      // No formulafile= means fractint.frm, in any case of its letters.
      {"formulaname=three", "FRACTINT.FRM"},
      {"formulafile=named.frm formulaname=Four", "formulas/zz.frm"},
  };
  for (const Case& c : cases) {
    View view;
    std::string error;
    ASSERT_TRUE(Build(c.keys, inPar, view, error)) << c.keys << ": " << error;
    ASSERT_NE(view.formula, nullptr);
    const std::string where = view.formulaSource;
    const std::string end = c.foundIn;
    EXPECT_TRUE(where.size() >= end.size() &&
                where.compare(where.size() - end.size(), end.size(), end) == 0)
        << c.keys << ": found in " << where;
  }
}

TEST_F(FormulaLookup, RefusalsSayWhatAndWhere) {
  Write("bad.frm",
        "Good {\n  z = 0:\n  z = z*z + pixel, |z| < 4\n}\n"
        "Bad {\n  z = 0:\n  z = z*z + + pixel\n  |z| < 4\n}\n"
        "Side(PI_SYM) {\n  z = pixel:\n  z = sin(z) + pixel, |z| < 4\n}\n");
  const std::string inPar =
      "\nfrm:BadInPar {\n  z = 0:\n  z = (z*z + pixel\n}\n";
  struct Case {
    const char* keys;
    const char* message;  // a part of the message
  } const cases[] = {
      {"formulafile=bad.frm formulaname=Nowhere",
       "formulaname=Nowhere: no such formula in bad.frm"},
      {"formulafile=bad.frm formulaname=Bad", "bad.frm, line 7: "},
      // The frm: entry starts on line 5 of the PAR file; its open paren is on 7.
      {"formulafile=bad.frm formulaname=BadInPar",
       "frm: entry, line 7: a '(' is not closed"},
      {"formulafile=bad.frm", "type=formula needs formulaname="},
  };
  for (const Case& c : cases) {
    View view;
    std::string error;
    EXPECT_FALSE(Build(c.keys, inPar, view, error)) << c.keys;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.keys << ": " << error;
  }
  // A pi symmetry is drawn on any view (on one narrower than pi/4 FRACTINT
  // leaves it unused).
  for (const char* keys :
       {"formulafile=bad.frm formulaname=Side",
        "formulafile=bad.frm formulaname=Side corners=1/1.5/0.5/0.875"}) {
    View view;
    std::string error;
    EXPECT_TRUE(Build(keys, inPar, view, error)) << keys << ": " << error;
  }
}

}  // namespace
}  // namespace zr::render
