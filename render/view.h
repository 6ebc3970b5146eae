// A fractal view ready to render: everything of a PAR entry that decides
// the colour index of a pixel, and the palette that shows it.
#ifndef ZOOMREEL_RENDER_VIEW_H
#define ZOOMREEL_RENDER_VIEW_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "formula/formula.h"
#include "palette/palette.h"

namespace zr::render {

enum class FractalType {
  kMandel,
  kJulia,
  kFormula,  // type=formula: a formula of FRACTINT's formula language
  kBuiltIn,  // another of FRACTINT's escape-time types (escape_types.h)
};

struct BuiltInType;

// FRACTINT's bailoutest=: which part of the iterate meets the bailout.
enum class BailoutTest { kMod, kReal, kImag, kOr, kAnd, kManh, kManr };

// How a pixel that never escapes is coloured.
enum class InsideRule {
  kNumber,   // insideColor
  kMaxIter,  // the iteration limit
  kZmag,     // the last iterate's squared magnitude, scaled
  kBof60,    // the orbit's closest approach to the origin, scaled
  kBof61,    // the step of that closest approach
  kAtan,     // the angle of the last iterate (formulas and the per-step types)
  kFmod,     // the last iterate nearer than the proximity, scaled (likewise)
  kPeriod,   // the length of the cycle the periodicity check caught (likewise)
  kEpsCross,  // the iterate near an axis (epsiloncross), else the limit (likewise)
  kStar,      // the step whose angle repeats the first one's (startrail)
};

// How an escaped pixel is coloured.
enum class OutsideRule {
  kIter,    // the iteration count
  kNumber,  // outsideColor
  kReal,
  kImag,
  kMult,
  kSumm,
  kAtan,
  kTdis,  // the length of the orbit's path (formulas and the per-step types)
  kFmod,  // the last iterate nearer than the proximity, scaled (likewise)
};

// What the symmetry= key asked for; kAuto lets the type decide.
enum class SymmetryRequest {
  kAuto,
  kNone,
  kXAxis,
  kYAxis,
  kXYAxis,
  kOrigin,
  kPi,
};

// Where the palette of a view came from.
enum class PaletteSource { kDefault, kInline, kMapFile };

struct View {
  std::string name;  // the entry's name, for messages
  FractalType type = FractalType::kMandel;
  // The corners as the entry gives them (after center-mag= conversion),
  // before the renderer's own corner clean-up: top-left is (xMin, yMax),
  // bottom-right (xMax, yMin), bottom-left (x3rd, y3rd).
  double xMin = -2.5;
  double xMax = 1.5;
  double yMin = -1.5;
  double yMax = 1.5;
  double x3rd = -2.5;
  double y3rd = -1.5;
  // The magnification the entry's center-mag= names, read from its text;
  // 0 when it gave corners. A view too deep for doubles may have corners
  // that no longer tell it (all equal), so messages take this one.
  long double namedMagnification = 0.0L;
  // params[0], params[1]: mandel's start offset or julia's constant; a
  // formula's p1 .. p5 are params[0] .. params[9].
  double params[kMaxParams] = {};
  std::uint32_t maxIterations = 150;  // at least 2
  double bailout = 4.0;  // a whole number, as FRACTINT truncates it
  InsideRule inside = InsideRule::kNumber;
  int insideColor = 1;
  OutsideRule outside = OutsideRule::kIter;
  int outsideColor = 0;
  long logMap =
      0;  // 0 off, 1 "yes", -1 "old", > 1 a start value, <= -2 square root
  Palette palette;  // all 256 entries set
  PaletteSource paletteSource = PaletteSource::kDefault;
  std::string paletteFile;  // the map file read, for kMapFile
  int width = 320;
  int height = 200;
  int release = 2004;  // compatibility release (reset=)
  SymmetryRequest symmetry = SymmetryRequest::kAuto;
  // Too deep for double arithmetic at this size (built so only with
  // BuildOptions::acceptDeep): RenderPicture refuses it, its corners do
  // not tell the view.
  bool deep = false;
  // For kFormula: the compiled formula (shared by copies of the view), what
  // function= binds fn1 .. fn4 to, and the file (or "PAR file frm:")
  // the formula was read from, for messages.
  std::shared_ptr<const formula::FormulaProgram> formula;
  formula::FunctionBindings functions = formula::kDefaultFunctionBindings;
  std::string formulaSource;
  // The formula's ^ as FRACTINT's Unix port computes it (0 ^ x ends the
  // orbit, a negative real's power is 1), not as DOS FRACTINT did: only to
  // compare with the port's pictures.
  bool formulaPortPower = false;
  // For kBuiltIn: the type (a row of a static table) and its bailout test.
  const BuiltInType* builtIn = nullptr;
  BailoutTest bailoutTest = BailoutTest::kMod;
  // biomorph= (-1: off) and proximity= (for the fmod rules).
  int biomorph = -1;
  double proximity = 0.01;
  // periodicity= (0 off, 1 on, -1 show, else the closeness exponent): only
  // inside=period reads it, every other rule computes every step.
  int periodicity = 1;
  // decomp= (0: off): the escaped iterate's angle sector as the colour.
  int decomp = 0;
  // ranges= as FRACTINT keeps it: limits, a striping width as -1, width,
  // limit; empty: none. It replaces the log map.
  std::vector<int> ranges;
  // potential= (potentialMax 0: off): the colour of an escaped pixel from
  // its last iterate's magnitude and its count, FRACTINT's continuous
  // potential, in place of every inside and outside rule.
  int potentialMax = 0;
  double potentialSlope = 0.0;
  // distest= (0: off) and its width: FRACTINT's distance estimator, which
  // colours the pixels near the set's edge (1: as inside, below 0: in the
  // colour -distest) and, above 1, every escaped pixel by its distance.
  int distest = 0;
  int distestWidth = 71;
  // The bailout before distest= raised it (0: not raised): FRACTINT takes
  // the limits of the trig types' step and of biomorph= from it.
  double bailoutBeforeDistance = 0.0;
};

// The palette used when an entry has neither colors= nor a map file: the
// generated palette FRACTINT's Unix port shows without a map (index 0
// black, 1 white, then bands of a colour cube). Colour indices never depend
// on it.
const Palette& DefaultPalette();

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_VIEW_H
