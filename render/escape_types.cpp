// Built-in escape-time types; see escape_types.h.
//
// Each step is written out as FRACTINT's own routine forms it, operation
// by operation: its iterates are long double, and where it keeps a value
// in a double (the integer power's running square, the magnitude, the
// Manhattan sums) the value is rounded to double there. No type is run
// through the formula interpreter: their steps are not the operations a
// formula of the same sum would perform (the power keeps doubles, the
// lambda step folds its terms in its own order, the function types test
// their bailout before the step). The functions fn1 and fn2 are the
// interpreter's own (formula_math.h), which FRACTINT's types share.
//
// mandelfn and lambdafn with sinh or cosh: the Unix port's routine for
// them is an empty stand-in (it never escapes: every pixel inside); this
// file computes what the routine computes in DOS FRACTINT, which the users
// of these types saw.
#include "render/escape_types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "render/corners.h"
#include "render/escape_power.h"
#include "textio/text.h"

namespace zr::render {
namespace {

using formula::Complex80;
using formula::FormulaSymmetry;

// The defaults are those of the entry type= names in FRACTINT's type table
// (the integer type's where there is one: its view is kept when FRACTINT
// switches to the floating-point type). The table keeps the default view's
// corners as floats: 3.7 there is 3.7f.
using Fn = BuiltInType::FnSymmetry;
// These four limits are compared with squared quantities in Bailout, so 4 there means a distance
// of 2 from the origin and 64 a distance of 8; LambdaFn takes the root first and compares a single
// part with it.
constexpr double kStd = 4;  // FRACTINT's usual bailout
constexpr double kPi = 3.14159265358979323846;
constexpr double kTrig = 64;  // the bailout of its function types
constexpr double kMagnet = 100;
constexpr double kNoBailout = 0;  // types that end orbits by their own test

// One row a type, its fields in the order of BuiltInType.
// clang-format off
constexpr BuiltInType kTypes[] = {
    {"manzpower", TypeStart::kOtherMandel, TypeStep::kZPower, false, {-2, 2, -1.5, 1.5},
     {0, 0, 2, 0}, FormulaSymmetry::kXAxisNoImag, true, kStd, Fn::kNone, true},
    {"julzpower", TypeStart::kOtherJulia, TypeStep::kZPower, false, {-2, 2, -1.5, 1.5},
     {0.3, 0.6, 2, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"mandel4", TypeStart::kMandel, TypeStep::kMandel4, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"julia4", TypeStart::kJulia, TypeStep::kMandel4, false, {-2, 2, -1.5, 1.5},
     {0.6, 0.55, 0, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"lambda", TypeStart::kJulia, TypeStep::kLambda, false, {-1.5, 2.5, -1.5, 1.5},
     {0.85, 0.6, 0, 0}, FormulaSymmetry::kNone, false, kStd},
    {"mandellambda", TypeStart::kMandel, TypeStep::kLambda, true, {-3, 5, -3, 3},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"mandelfn", TypeStart::kOtherMandel, TypeStep::kLambdaFn, false, {-8, 8, -6, 6},
     {0, 0, 0, 0}, FormulaSymmetry::kXYAxisNoParam, false, kTrig, Fn::kMandelFn, true},
    {"lambdafn", TypeStart::kOtherJulia, TypeStep::kLambdaFn, false, {-4, 4, -3, 3},
     {1.0, 0.4, 0, 0}, FormulaSymmetry::kPi, false, kTrig, Fn::kLambdaFn},
    {"julia(fn||fn)", TypeStart::kOtherJulia, TypeStep::kFnOrFn, false, {-4, 4, -3, 3},
     {0, 0, 8, 0}, FormulaSymmetry::kXAxis, false, kTrig, Fn::kJuliaFnFn},
    {"mandel(fn||fn)", TypeStart::kOtherMandel, TypeStep::kFnOrFn, false, {-4, 4, -3, 3},
     {0, 0, 0.5, 0}, FormulaSymmetry::kXAxisNoParam, true, kTrig, Fn::kMandelFnFn, true},
    {"lambda(fn||fn)", TypeStart::kOtherJulia, TypeStep::kLambdaFnOrFn, false, {-4, 4, -3, 3},
     {1, 0.1, 1, 0}, FormulaSymmetry::kOrigin, false, kTrig, Fn::kLambdaFnFn},
    {"manlam(fn||fn)", TypeStart::kOtherMandel, TypeStep::kLambdaFnOrFn, false, {-4, 4, -3, 3},
     {0, 0, 10, 0}, FormulaSymmetry::kXAxisNoParam, true, kTrig, Fn::kManlamFnFn, true},
    {"fn(z)+fn(pix)", TypeStart::kOtherMandel, TypeStep::kFnPlusFnPix, false,
     {-3.6f, 3.6f, -2.7f, 2.7f}, {0, 0, 1, 0}, FormulaSymmetry::kNone, false, kTrig},
    {"sqr(1/fn)", TypeStart::kOtherJulia, TypeStep::kSqrOneOverFn, false, {-4, 4, -3, 3},
     {0, 0, 0, 0}, FormulaSymmetry::kNone, false, kTrig, Fn::kSqrFn},
    {"sqr(fn)", TypeStart::kOtherJulia, TypeStep::kSqrFn, false, {-4, 4, -3, 3},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxis, false, kTrig, Fn::kSqrFn},
    {"marksmandel", TypeStart::kMarksMandel, TypeStep::kMarks, false, {-2, 2, -1.5, 1.5},
     {0, 0, 1, 0}, FormulaSymmetry::kXAxisNoParam, true, kStd, Fn::kNone, true},
    {"marksjulia", TypeStart::kJulia, TypeStep::kMarks, false, {-2, 2, -1.5, 1.5},
     {0.1, 0.9, 1, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"spider", TypeStart::kMandel, TypeStep::kSpider, false, {-2.5, 1.5, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd},
    {"manowar", TypeStart::kMandel, TypeStep::kManOWar, false, {-2.5, 1.5, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"manowarj", TypeStart::kJulia, TypeStep::kManOWar, false, {-2.5, 1.5, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kNone, false, kStd},
    {"phoenix", TypeStart::kPhoenixJulia, TypeStep::kPhoenix, false, {-2, 2, -1.5, 1.5},
     {0.56667, -0.5, 0, 0}, FormulaSymmetry::kXAxis, false, kStd},
    {"mandphoenix", TypeStart::kPhoenixMandel, TypeStep::kPhoenix, false,
     {-2.5, 1.5, -1.5, 1.5}, {0, 0, 0, 0}, FormulaSymmetry::kNone, false, kStd, Fn::kNone, true},
    {"tetrate", TypeStart::kOtherMandel, TypeStep::kTetrate, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoImag, false, kStd},
    {"barnsleym1", TypeStart::kOtherMandel, TypeStep::kBarnsley1, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXYAxisNoParam, false, kStd, Fn::kNone, true},
    {"barnsleyj1", TypeStart::kOtherJulia, TypeStep::kBarnsley1, false, {-2, 2, -1.5, 1.5},
     {0.6, 1.1, 0, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"barnsleym2", TypeStart::kOtherMandel, TypeStep::kBarnsley2, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kYAxisNoParam, false, kStd, Fn::kNone, true},
    {"barnsleyj2", TypeStart::kOtherJulia, TypeStep::kBarnsley2, false, {-2, 2, -1.5, 1.5},
     {0.6, 1.1, 0, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"barnsleym3", TypeStart::kOtherMandel, TypeStep::kBarnsley3, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"barnsleyj3", TypeStart::kOtherJulia, TypeStep::kBarnsley3, false, {-2, 2, -1.5, 1.5},
     {0.1, 0.36, 0, 0}, FormulaSymmetry::kNone, false, kStd},
    {"magnet1m", TypeStart::kMagnetMandel, TypeStep::kMagnet1, false, {-4, 4, -3, 3},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kMagnet, Fn::kNone, true},
    {"magnet1j", TypeStart::kJulia, TypeStep::kMagnet1, false, {-8, 8, -6, 6},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoImag, false, kMagnet},
    {"magnet2m", TypeStart::kMagnetMandel, TypeStep::kMagnet2, false, {-1.5, 3.7f, -1.95f, 1.95f},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kMagnet, Fn::kNone, true},
    {"magnet2j", TypeStart::kJulia, TypeStep::kMagnet2, false, {-8, 8, -6, 6},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoImag, false, kMagnet},
    {"newton", TypeStart::kOtherJulia, TypeStep::kNewton, false, {-2, 2, -1.5, 1.5},
     {3, 0, 0, 0}, FormulaSymmetry::kXAxis, false, kNoBailout},
    {"newtbasin", TypeStart::kOtherJulia, TypeStep::kNewtonBasin, false, {-2, 2, -1.5, 1.5},
     {3, 0, 0, 0}, FormulaSymmetry::kNone, false, kNoBailout},
    {"complexnewton", TypeStart::kOtherJulia, TypeStep::kComplexNewton, false,
     {-2, 2, -1.5, 1.5}, {3, 0, 1, 0}, FormulaSymmetry::kNone, false, kNoBailout},
    {"complexbasin", TypeStart::kOtherJulia, TypeStep::kComplexBasin, false,
     {-2, 2, -1.5, 1.5}, {3, 0, 1, 0}, FormulaSymmetry::kNone, false, kNoBailout},
    {"halley", TypeStart::kOtherJulia, TypeStep::kHalley, false, {-2, 2, -1.5, 1.5},
     {6, 1.0, 0.0001, 0}, FormulaSymmetry::kXYAxis, false, kNoBailout},
    {"phoenixcplx", TypeStart::kPhoenixJulia, TypeStep::kPhoenixComplex, false,
     {-2, 2, -1.5, 1.5}, {0.2, 0, 0.3, 0}, FormulaSymmetry::kOrigin, false, kStd},
    {"mandphoenixclx", TypeStart::kPhoenixMandel, TypeStep::kPhoenixComplex, false,
     {-2.5, 1.5, -1.5, 1.5}, {0, 0, 0.5, 0}, FormulaSymmetry::kXAxis, false, kStd, Fn::kNone, true},
    {"manzzpwr", TypeStart::kOtherMandel, TypeStep::kZToZPlusZPower, false,
     {-2.5, 1.5, -1.5, 1.5}, {0, 0, 2, 0}, FormulaSymmetry::kXAxisNoParam, true, kStd, Fn::kNone, true},
    {"julzzpwr", TypeStart::kOtherJulia, TypeStep::kZToZPlusZPower, false,
     {-2, 2, -1.5, 1.5}, {-0.3, 0.3, 2, 0}, FormulaSymmetry::kNone, false, kStd},
    {"manfn+zsqrd", TypeStart::kMandel, TypeStep::kFnPlusZSquared, false,
     {-2.5, 1.5, -1.5, 1.5}, {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"julfn+zsqrd", TypeStart::kJulia, TypeStep::kFnPlusZSquared, false,
     {-2, 2, -1.5, 1.5}, {-0.5, 0.5, 0, 0}, FormulaSymmetry::kNone, false, kStd},
    {"fn*z+z", TypeStart::kJulia, TypeStep::kFnTimesZPlusZ, false, {-4, 4, -3, 3},
     {1, 0, 1, 0}, FormulaSymmetry::kXAxis, false, kTrig},
    {"fn*fn", TypeStart::kOtherJulia, TypeStep::kFnTimesFn, false, {-4, 4, -3, 3},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxis, false, kTrig},
    {"fn+fn", TypeStart::kJulia, TypeStep::kFnPlusFn, false, {-4, 4, -3, 3},
     {1, 0, 1, 0}, FormulaSymmetry::kXAxis, false, kTrig},
    {"hypercomplex", TypeStart::kQuaternion, TypeStep::kHypercomplex, false,
     {-2, 2, -1.5, 1.5}, {0, 0, 0, 0}, FormulaSymmetry::kXAxis, false, kTrig, Fn::kNone, true},
    {"hypercomplexj", TypeStart::kQuaternionJulia, TypeStep::kHypercomplex, false,
     {-2, 2, -1.5, 1.5}, {-.745, 0, .113, .05}, FormulaSymmetry::kOrigin, false, kTrig},
    {"quat", TypeStart::kQuaternion, TypeStep::kQuaternion, false, {-2, 2, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxis, false, kTrig, Fn::kNone, true},
    {"quatjul", TypeStart::kQuaternionJulia, TypeStep::kQuaternion, false,
     {-2, 2, -1.5, 1.5}, {-.745, 0, .113, .05}, FormulaSymmetry::kOrigin, false, kTrig},
};

// mandel and julia as FRACTINT's per-step engine draws them (for the
// rules its fast loop has not): z^2 + c from z0 = pixel + p1, and from
// z0 = pixel with c = p1, counted from one step earlier.
constexpr BuiltInType kClassic[] = {
    {"mandel", TypeStart::kMandel, TypeStep::kClassic, false, {-2.5, 1.5, -1.5, 1.5},
     {0, 0, 0, 0}, FormulaSymmetry::kXAxisNoParam, false, kStd, Fn::kNone, true},
    {"julia", TypeStart::kClassicJulia, TypeStep::kClassic, false, {-2, 2, -1.5, 1.5},
     {0.3, 0.6, 0, 0}, FormulaSymmetry::kOrigin, false, kStd},
};
// clang-format on

// The bailout whose root FRACTINT takes once, before the distance
// estimator raises the bailout.
double SetUpBailout(const View& view) {
  // A positive bailoutBeforeDistance wins; otherwise the current bailout is the one to use. The
  // callers take its square root to test one part of z, while Bailout reads view_.bailout
  // directly.
  return view.bailoutBeforeDistance > 0 ? view.bailoutBeforeDistance
                                        : view.bailout;
}

// FRACTINT's int conversion of the exponent, kept within a range where
// halving it ends soon and negating it cannot overflow.
int ExponentOf(double p) {
  // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. Anything beyond
  // 2^30 is pinned there, which fits an int with either sign and lets WholePower finish after
  // about 30 halvings.
  constexpr double kLimit = 1 << 30;
  return static_cast<int>(std::clamp(p, -kLimit, kLimit));
}

// True when the conversion lost nothing. 3.0 passes; 2.5 becomes 2 and fails, and 3e9 is pinned to
// 2^30 and fails too, so both of those go to the complex power instead.
bool WholeExponent(const View& view) {
  return static_cast<double>(ExponentOf(view.params[2])) == view.params[2];
}

}  // namespace

// The pointer refers to a row of the static table, so it stays valid for the whole run and the
// caller must not free it. The rows of kClassic are not searched, so "mandel" and "julia" give
// nullptr here.
const BuiltInType* FindBuiltInType(std::string_view name) {
  for (const BuiltInType& type : kTypes) {
    if (EqualsIgnoringCase(type.name, name)) return &type;
  }
  return nullptr;
}

// These two rows are kept apart from kTypes so that neither the lookup by name nor the list of
// names offers them; a caller has to ask for them explicitly.
const BuiltInType* ClassicType(bool julia) { return &kClassic[julia ? 1 : 0]; }

// Lists the names in table order. The views point at string literals, so they outlive the returned
// vector.
std::vector<std::string_view> BuiltInTypeNames() {
  std::vector<std::string_view> names;
  for (const BuiltInType& type : kTypes) names.push_back(type.name);
  return names;
}

// Starts from the symmetry in the type's row and lets later rules replace it: first the choice of
// functions, then the marksmandel exponent, then MoreTypesSymmetry, and last the zpower rules. The
// order matters because the last assignment wins. view.builtIn must not be null.
DeclaredParams BuiltInSymmetry(const View& view) {
  DeclaredParams d;
  const BuiltInType& type = *view.builtIn;
  d.symmetry = type.symmetry;
  const double* p = view.params;
  d.realZero = p[0] == 0.0;
  d.imagZero = p[1] == 0.0;
  // Both parameters must be zero unless the row says that p1 alone counts. manzpower needs that
  // exception: its p2 is the exponent, 2 by default, and would otherwise always defeat a symmetry
  // that asks for zero parameters.
  d.zero = d.realZero && d.imagZero &&
           (type.symmetryFirstParamOnly || (p[2] == 0.0 && p[3] == 0.0));
  using formula::Function;
  const Function fn1 = view.functions[0];
  const Function fn2 = view.functions[1];
  const auto either = [&](Function f) { return fn1 == f || fn2 == f; };
  switch (type.fnSymmetry) {
    case Fn::kNone: break;
    case Fn::kMandelFn:
      // exp and log lose the mirror in the y axis that the other functions keep, so one axis is
      // left.
      d.symmetry = fn1 == Function::kExp || fn1 == Function::kLog
                       ? FormulaSymmetry::kXAxisNoParam
                       : FormulaSymmetry::kXYAxisNoParam;
      break;
    case Fn::kLambdaFn:
      if (fn1 == Function::kSin || fn1 == Function::kCosxx ||
          fn1 == Function::kCos) {
        d.symmetry = FormulaSymmetry::kPi;
      } else if (fn1 == Function::kExp || fn1 == Function::kLog) {
        d.symmetry = FormulaSymmetry::kNone;
      } else {
        d.symmetry = FormulaSymmetry::kOrigin;
      }
      break;
    case Fn::kJuliaFnFn:
      // An imaginary part in the constant p1 breaks the mirror between z and its conjugate, and so
      // does flip in either place.
      if (p[1] != 0.0 || either(Function::kFlip))
        d.symmetry = FormulaSymmetry::kNone;
      break;
    case Fn::kMandelFnFn:
      if (either(Function::kFlip)) d.symmetry = FormulaSymmetry::kNone;
      break;
    case Fn::kLambdaFnFn:
      // The test for log comes second on purpose of the result: with exp and log together the
      // symmetry ends as the x axis, not as none.
      if (either(Function::kExp)) d.symmetry = FormulaSymmetry::kNone;
      if (either(Function::kLog)) d.symmetry = FormulaSymmetry::kXAxis;
      break;
    case Fn::kManlamFnFn:
      if (fn1 == Function::kSqr || either(Function::kLog))
        d.symmetry = FormulaSymmetry::kNone;
      break;
    case Fn::kSqrFn:
      // For any other fn1 the row's own value stands, which is none for sqr(1/fn) and the x axis
      // for sqr(fn).
      if (fn1 == Function::kSin || fn1 == Function::kCosxx ||
          fn1 == Function::kCos) {
        d.symmetry = FormulaSymmetry::kPi;
      }
      break;
  }
  if (type.step == TypeStep::kMarks && type.start == TypeStart::kMarksMandel) {
    // An even exponent (counted from 1 up) makes both axes mirrors.
    const int exponent = std::max(1, ExponentOf(p[2]));
    d.symmetry = (exponent & 1) == 0 ? FormulaSymmetry::kXYAxisNoParam
                                     : FormulaSymmetry::kXAxisNoParam;
  }
  MoreTypesSymmetry(view, d);
  if (type.step == TypeStep::kZPower) {
    const int exponent = ExponentOf(p[2]);
    const bool whole = WholeExponent(view);
    if (type.start == TypeStart::kOtherMandel) {
      // An odd whole exponent such as 3 gives both axes; an even one keeps the row's x axis. The
      // test of p[3] follows because an imaginary part in the exponent removes every symmetry,
      // whatever the real part is.
      if (whole && (exponent & 1) != 0)
        d.symmetry = FormulaSymmetry::kXYAxisNoParam;
      if (p[3] != 0.0) d.symmetry = FormulaSymmetry::kNone;
    } else if ((exponent & 1) != 0 || p[3] != 0.0 || !whole) {
      // Symmetry about the origin rests on (-z)^n being equal to z^n, which holds for even whole
      // n. With n = 3 the power changes sign while the added constant does not, so the two halves
      // differ.
      d.symmetry = FormulaSymmetry::kNone;
    }
  }
  return d;
}

// Works out everything that depends on the view and not on the pixel, so that Run can be called
// for one pixel after another. The exponent has to be settled before a coefficient is formed from
// it.
TypeOrbit::TypeOrbit(const View& view)
    : view_(view), type_(*view.builtIn), records_(view) {
  parm_ = {view.params[0], view.params[1]};
  parm2_ = {view.params[2], view.params[3]};
  exponent_ = ExponentOf(view.params[2]);
  // An exponent of 2 + 0i goes through the integer power; 2.5 or 2 + 1i goes through
  // formula::Power, which takes the exponent as a complex number.
  complexPower_ = type_.step == TypeStep::kZPower &&
                  !(view.params[3] == 0.0 && WholeExponent(view));
  // Decides which value Step uses as its constant: the pixel in init_ for these starts, p1 in
  // parm_ for the others. A new start that iterates over the pixel has to be added here as well as
  // in Run.
  constantIsPixel_ = type_.start == TypeStart::kMandel ||
                     type_.start == TypeStart::kOtherMandel ||
                     type_.start == TypeStart::kMarksMandel ||
                     type_.start == TypeStart::kPhoenixMandel ||
                     type_.start == TypeStart::kMagnetMandel;
  // LambdaFn compares one part of z with this root, so a bailout of 64 gives a limit of 8.
  rqlim2_ = std::sqrt(SetUpBailout(view));
  if (type_.step == TypeStep::kMarks) {
    // The exponent is at least 1; marksjulia's coefficient is p1^(n-1).
    exponent_ = std::max(1, ExponentOf(view.params[2]));
    if (type_.start == TypeStart::kJulia)
      coefficient_ = MarksCoefficient(parm_);
  }
  using formula::Function;
  // The choice rests on fn1 alone and is read by LambdaFn. sin and cos grow with the imaginary
  // part of z and sinh and cosh with the real part, so one part is enough to tell that the result
  // will be large.
  switch (view.functions[0]) {
    case Function::kSin:
    case Function::kCosxx: trigBailout_ = TrigBailout::kImag; break;
    case Function::kCos:  // lambdafn counts the true cosine with sin
      trigBailout_ = type_.fnSymmetry == Fn::kLambdaFn ? TrigBailout::kImag
                                                       : TrigBailout::kBoth;
      break;
    case Function::kSinh:
    case Function::kCosh: trigBailout_ = TrigBailout::kReal; break;
    case Function::kExp: trigBailout_ = TrigBailout::kExponent; break;
    default: trigBailout_ = TrigBailout::kBoth; break;
  }
  SetUpMore();
  // When this is true, Run sets up the pixel's start as usual and then hands it to RunLocal in
  // place of the general loop.
  localLoop_ = LocalLoopFits();
}

// FRACTINT's integer power: the running square in doubles, the product in
// long double rounded to double for its real part; a negative exponent
// takes the reciprocal.
void TypeOrbit::ZPower(const Complex80& base, int exponent, Complex80& result) {
  // For exponent 5, binary 101, the product starts as z, the running square passes through z^2 and
  // z^4, and z^4 alone is multiplied in. Exponent -2 gives 1 / z^2.
  result = IntegerPower(base, exponent);
}

// Ends most steps. It refreshes tempSqrX_, tempSqrY_ and magnitude_ from new_, and when the orbit
// goes on it copies new_ to old_. Several steps start from those two squares instead of squaring
// old_ again, so squares and old_ have to change together. On escape old_ is left as the step had
// it.
bool TypeOrbit::Bailout() {
  tempSqrX_ = new_.x * new_.x;
  tempSqrY_ = new_.y * new_.y;
  // The sum is rounded to double before the kMod test compares it, while the tests on single parts
  // compare the long double squares. Removing the cast can move an escape by one step for points
  // close to the limit.
  magnitude_ = static_cast<double>(tempSqrX_ + tempSqrY_);
  const double rqlim = view_.bailout;
  bool out = false;
  switch (view_.bailoutTest) {
    case BailoutTest::kMod: out = magnitude_ >= rqlim; break;
    case BailoutTest::kReal: out = tempSqrX_ >= rqlim; break;
    case BailoutTest::kImag: out = tempSqrY_ >= rqlim; break;
    case BailoutTest::kOr:
      out = tempSqrX_ >= rqlim || tempSqrY_ >= rqlim;
      break;
    case BailoutTest::kAnd:
      out = tempSqrX_ >= rqlim && tempSqrY_ >= rqlim;
      break;
    case BailoutTest::kManh: {
      // The sum of the absolute parts is squared to match the squared bailout. For 1.2 + 0.9i it
      // gives 2.1 squared, 4.41, and passes a bailout of 4, though the plain magnitude is just
      // 2.25.
      const double m = std::fabs(static_cast<double>(new_.x)) +
                       std::fabs(static_cast<double>(new_.y));
      out = m * m >= rqlim;
      break;
    }
    case BailoutTest::kManr: {
      // Here the signs count, so parts of opposite sign cancel: 3 - 3i gives 0 and does not
      // escape, while 3 + 3i gives 36.
      const double m = static_cast<double>(new_.x + new_.y);
      out = m * m >= rqlim;
      break;
    }
  }
  if (out) return true;
  old_ = new_;
  return false;
}

// c^(n-1) for Mark Peterson's types: from the squares for n = 3, the
// integer power for larger n.
Complex80 TypeOrbit::MarksCoefficient(const Complex80& c) {
  Complex80 out;
  // exponent_ is n, at least 1 by the constructor. With n = 4 this returns c^3, with n = 2 it
  // returns c, and with n = 1 it returns 1, which turns the Marks step into plain z^2 + c.
  if (exponent_ > 3) {
    ZPower(c, exponent_ - 1, out);
  } else if (exponent_ == 3) {
    out = {c.x * c.x - c.y * c.y, c.x * c.y * 2};
  } else if (exponent_ == 2) {
    out = c;
  } else {
    out = {1.0L, 0.0L};
  }
  return out;
}

void TypeOrbit::Apply(formula::Function function, Complex80& z) {
  // ApplyFunction asks for a place for the last square; nothing here reads it, so it is a local.
  // flags_ is shared on purpose: Run looks at its overflow mark after each step.
  Complex80 lastSqr;
  formula::ApplyFunction(function, z, lastSqr, flags_);
}

Complex80 TypeOrbit::Square(const Complex80& z) {
  // Leaves tempSqrX_ and tempSqrY_ alone, so it can be used inside a step. 1 + 2i gives -3 + 4i.
  return {z.x * z.x - z.y * z.y, (z.x + z.x) * z.y};
}

// c * fn1(z), the bailout tested on z first, as the routine FRACTINT picks
// for fn1 tests it: the imaginary part for sin and cos, the real part for
// sinh and cosh, either otherwise; exp has a step of its own.
bool TypeOrbit::LambdaFn(const Complex80& c) {
  // The test looks at old_, the step's input, and ignores view_.bailoutTest. A value that is too
  // large is therefore noticed one step after it was formed. This step also leaves the squares and
  // magnitude_ untouched, since it does not go through Bailout.
  switch (trigBailout_) {
    case TrigBailout::kImag:
      if (std::fabs(static_cast<double>(old_.y)) >= rqlim2_) return true;
      break;
    case TrigBailout::kReal:
      if (std::fabs(static_cast<double>(old_.x)) >= rqlim2_) return true;
      break;
    case TrigBailout::kBoth:
      if (std::fabs(static_cast<double>(old_.x)) >= rqlim2_ ||
          std::fabs(static_cast<double>(old_.y)) >= rqlim2_) {
        return true;
      }
      break;
    case TrigBailout::kExponent: {
      // Releases up to 2002 allowed far larger values.
      const bool old = view_.release <= 2002;
      if (std::fabs(static_cast<double>(old_.y)) >= (old ? 1.0e8 : 1.0e3))
        return true;
      // The exponential below is taken in double, which overflows a little above e^709; the older
      // limit of 640 stays under that, and the newer one of 8 keeps e^x below about 2981.
      if (std::fabs(static_cast<double>(old_.x)) >= (old ? 6.4e2 : 8))
        return true;
      long double siny;
      long double cosy;
      // An infinite imaginary part has already returned above, but NaN fails every comparison and
      // arrives here. It is treated as an angle of 0.
      if (std::isnan(old_.y) || std::isinf(old_.y)) {
        siny = 0.0L;
        cosy = 1.0L;
      } else {
        siny = sinl(old_.y);
        cosy = cosl(old_.y);
      }
      // Compares the real part with the bailout itself, not its root. With a bailout of 64 this
      // matters for the older releases, where the real part may reach 640; in later ones the limit
      // of 8 has already ended the orbit. A negative cosine lets it go on, because the
      // exponential's real part is then negative.
      if (old_.x >= view_.bailout && cosy >= 0.0L) return true;
      const long double e = std::exp(static_cast<double>(old_.x));
      const Complex80 t{e * cosy, e * siny};
      new_ = {c.x * t.x - c.y * t.y, c.y * t.x + c.x * t.y};
      old_ = new_;
      return false;
    }
  }
  Complex80 t = old_;
  Apply(view_.functions[0], t);
  new_ = {c.x * t.x - c.y * t.y, c.x * t.y + c.y * t.x};
  old_ = new_;
  return false;
}

// Takes the orbit from old_ to new_ and returns true when it ends. The cases that read tempSqrX_
// and tempSqrY_ expect the squares of old_, left there by the pixel's start or by the last
// Bailout.
bool TypeOrbit::Step() {
  const Complex80& c = constantIsPixel_ ? init_ : parm_;
  switch (type_.step) {
    case TypeStep::kZPower:
      if (complexPower_) {
        new_ = formula::Power(old_, parm2_, flags_);
      } else {
        ZPower(old_, exponent_, new_);
      }
      new_.x += c.x;
      new_.y += c.y;
      return Bailout();
    case TypeStep::kMandel4:
      // Forms z^4 + c by squaring twice. The first Bailout tests z^2 and also makes it the new
      // old_ with fresh squares, which the second half needs. An orbit can therefore end on z^2,
      // before c is added.
      new_.x = tempSqrX_ - tempSqrY_;
      new_.y = old_.x * old_.y * 2;
      if (Bailout()) return true;
      new_.x = tempSqrX_ - tempSqrY_ + c.x;
      new_.y = old_.x * old_.y * 2 + c.y;
      return Bailout();
    case TypeStep::kLambdaFn: return LambdaFn(c);
    case TypeStep::kFnOrFn:
    case TypeStep::kLambdaFnOrFn: {
      const long double mod = old_.x * old_.x + old_.y * old_.y;
      // The function is applied to old_ in place, so the squared magnitude has to be taken first.
      // The real part of p2 is the threshold: at 8, the point 2 + 2i has magnitude 8, is not below
      // it, and gets fn2.
      Apply(mod < parm2_.x ? view_.functions[0] : view_.functions[1], old_);
      if (type_.step == TypeStep::kFnOrFn) {
        new_ = {c.x + old_.x, c.y + old_.y};
      } else {
        new_ = formula::Multiply(c, old_);
      }
      return Bailout();
    }
    case TypeStep::kFnPlusFnPix:
      new_ = old_;
      Apply(view_.functions[0], new_);
      // tmp_ holds p2 * fn2(pixel), which Run works out once at the pixel's start; this step must
      // not change it.
      new_.x += tmp_.x;
      new_.y += tmp_.y;
      return Bailout();
    case TypeStep::kSqrOneOverFn: {
      Apply(view_.functions[0], old_);
      const long double denom = old_.x * old_.x + old_.y * old_.y;
      // Stands in for the reciprocal of 0. Its square is 0 + 2e20i, whose magnitude is far beyond
      // the usual bailout of 64, so under the kMod test the orbit ends at this step.
      if (denom == 0.0L) {
        old_ = {1.0e10L, 1.0e10L};
      } else {
        old_ = {old_.x / denom, -old_.y / denom};
      }
      new_ = Square(old_);
      return Bailout();
    }
    case TypeStep::kSqrFn: {
      Complex80 t = old_;
      Apply(view_.functions[0], t);
      new_ = Square(t);
      return Bailout();
    }
    case TypeStep::kBarnsley1:
    case TypeStep::kBarnsley2: {
      // FRACTINT keeps the four products as doubles.
      const double xx = static_cast<double>(old_.x * c.x);
      const double yy = static_cast<double>(old_.y * c.y);
      const double xy = static_cast<double>(old_.x * c.y);
      const double yx = static_cast<double>(old_.y * c.x);
      // The first type chooses by the sign of z's real part, the second by the sign of the
      // imaginary part of z * c, which is xy + yx. The two results are (z - 1) * c and (z + 1) *
      // c, built from the same four products.
      const bool minus =
          type_.step == TypeStep::kBarnsley1 ? old_.x >= 0 : xy + yx >= 0;
      if (minus) {
        new_ = {xx - c.x - yy, yx - c.y + xy};
      } else {
        new_ = {xx + c.x - yy, yx + c.y + xy};
      }
      return Bailout();
    }
    case TypeStep::kBarnsley3: {
      const double xx = static_cast<double>(old_.x * old_.x);
      const double yy = static_cast<double>(old_.y * old_.y);
      const double xy = static_cast<double>(old_.x * old_.y);
      // Both branches form z^2 - 1; the second adds c times the real part of z. At a real part of
      // 0 that term vanishes, so the branches agree on the dividing line.
      if (old_.x > 0) {
        new_ = {xx - yy - 1.0, xy * 2};
      } else {
        new_ = {(xx - yy - 1.0) + c.x * old_.x, xy * 2};
        new_.y += c.y * old_.x;
      }
      return Bailout();
    }
    case TypeStep::kClassic:
      new_ = {tempSqrX_ - tempSqrY_ + c.x, 2.0L * old_.x * old_.y + c.y};
      return Bailout();
    case TypeStep::kMarks: {
      const Complex80 t{tempSqrX_ - tempSqrY_, old_.x * old_.y * 2};
      const Complex80& k = coefficient_;
      // Forms k * z^2 + c, where k is c^(n-1) from MarksCoefficient, fixed for the whole orbit.
      new_ = {k.x * t.x - k.y * t.y + c.x, k.x * t.y + k.y * t.x + c.y};
      return Bailout();
    }
    case TypeStep::kSpider:
      new_ = {tempSqrX_ - tempSqrY_ + tmp_.x, 2 * old_.x * old_.y + tmp_.y};
      // The added term changes at every step: it is halved and the new z is added, so new_ must be
      // formed first. From pixel 0.2 with p1 = 0, the first z is 0.04 + 0.2 = 0.24 and the term
      // becomes 0.1 + 0.24 = 0.34.
      tmp_ = {tmp_.x / 2 + new_.x, tmp_.y / 2 + new_.y};
      return Bailout();
    case TypeStep::kManOWar:
      new_ = {tempSqrX_ - tempSqrY_ + tmp_.x + c.x,
              2.0L * old_.x * old_.y + tmp_.y + c.y};
      // Keeps the previous z for the next step. It has to come before Bailout, which overwrites
      // old_ with the new value.
      tmp_ = old_;
      return Bailout();
    case TypeStep::kPhoenix:
      if (more_.phoenixForm != 0) return PhoenixDegreeStep(c);
      // The real parts of p1 and p2 are FRACTINT's p and q; mandphoenix
      // takes both from the pixel.
      tmp_.x = old_.x * old_.y;
      // Forms z^2 + p + q * (previous z), with p and q the two parts of c. tmp2_ holds the
      // previous z, which is 0 at the start, and is renewed before Bailout replaces old_.
      new_ = {tempSqrX_ - tempSqrY_ + c.x + (c.y * tmp2_.x),
              (tmp_.x + tmp_.x) + (c.y * tmp2_.y)};
      tmp2_ = old_;
      return Bailout();
    case TypeStep::kTetrate:
      new_ = formula::Power(c, old_, flags_);
      return Bailout();
    case TypeStep::kLambda:
      // Builds z - z^2 in the two square variables and then multiplies it by c. On entry they must
      // hold the squares of old_. For z = 1 + 2i the real part is 1 - 1 + 4 = 4, and the imaginary
      // part goes from -2 to -2 + (-2 + 2) = -2, which is y - 2xy. Bailout then refills both with
      // the squares of new_.
      tempSqrX_ = old_.x - tempSqrX_ + tempSqrY_;
      tempSqrY_ = -(old_.y * old_.x);
      tempSqrY_ += tempSqrY_ + old_.y;
      new_.x = c.x * tempSqrX_ - c.y * tempSqrY_;
      new_.y = c.x * tempSqrY_ + c.y * tempSqrX_;
      return Bailout();
    default: return StepMore();
  }
  return true;
}

// Sets old_, the constant and the starting count for the pixel, then repeats Step until it
// escapes, a record ends the orbit, or the limit is reached. Each way out of the general loop goes
// through records_.Finish, which may still change how the pixel is coloured.
GeneralOutcome TypeOrbit::Run(double re, double im, int /*col*/, int /*row*/) {
  const bool bof =
      view_.inside == InsideRule::kBof60 || view_.inside == InsideRule::kBof61;
  const long long maxit = view_.maxIterations;
  long long count = 0;
  // Cleared for every pixel; otherwise an overflow in one orbit would end the next one at its
  // first step.
  flags_ = {};
  if (bof) magnitude_ = 0.0;
  switch (type_.start) {
    case TypeStart::kMandel:
      init_ = {re, im};
      // The half is the critical point of z * (1 - z), whose derivative 1 - 2z is 0 there. p1 is
      // then added to it as to any other start.
      old_ = type_.criticalHalf ? Complex80{0.5L, 0.0L} : init_;
      if (bof) {
        // FRACTINT starts the orbit at the params for these inside rules,
        // one step earlier, to match "The Beauty of Fractals".
        old_ = parm_;
        // The loop increments before it tests, so -1 makes the first step number 0 and allows one
        // step more before the same limit.
        count = -1;
      } else {
        old_.x += parm_.x;
        old_.y += parm_.y;
      }
      // Spider takes this as its first added term and manowar as its first previous z. The squares
      // below are needed because the first step reads them before any Bailout has run.
      tmp_ = init_;
      tempSqrX_ = old_.x * old_.x;
      tempSqrY_ = old_.y * old_.y;
      break;
    case TypeStart::kClassicJulia: count = -1; [[fallthrough]];
    case TypeStart::kJulia:
    case TypeStart::kPhoenixJulia:
      old_ = {re, im};
      tempSqrX_ = old_.x * old_.x;
      tempSqrY_ = old_.y * old_.y;
      tmp_ = old_;
      tmp2_ = {};
      break;
    case TypeStart::kMarksMandel:
    case TypeStart::kPhoenixMandel:
      init_ = {re, im};
      old_ = {init_.x + parm_.x, init_.y + parm_.y};
      tempSqrX_ = old_.x * old_.x;
      tempSqrY_ = old_.y * old_.y;
      tmp2_ = {};
      if (type_.start == TypeStart::kMarksMandel) {
        // The coefficient is a power of pixel + p1, not of the bare pixel. For n = 3 the squares
        // just taken give the same c^2 that MarksCoefficient would form.
        coefficient_ = exponent_ == 3 ? Complex80{tempSqrX_ - tempSqrY_,
                                                  old_.x * old_.y * 2}
                                      : MarksCoefficient(old_);
      }
      break;
    case TypeStart::kOtherMandel:
      init_ = {re, im};
      // The squares are not set here: the zpower, fn||fn, Barnsley and tetrate steps do not read
      // them before Bailout fills them. A step that does needs another start or its own set-up.
      old_ = {init_.x + parm_.x, init_.y + parm_.y};
      if (type_.step == TypeStep::kFnPlusFnPix) {
        // fn2(pixel) * p2, once per pixel.
        Complex80 t = init_;
        Apply(view_.functions[1], t);
        tmp_ = {t.x * parm2_.x - t.y * parm2_.y,
                t.x * parm2_.y + t.y * parm2_.x};
      }
      break;
    case TypeStart::kOtherJulia: old_ = {re, im}; break;
    case TypeStart::kMagnetMandel:
    case TypeStart::kQuaternion:
    case TypeStart::kQuaternionJulia: count = StartMore(re, im); break;
  }
  GeneralOutcome out;
  if (localLoop_) {
    RunLocal(count, out);
    return out;
  }
  const bool records = NeedsOrbitRecords(view_);
  if (records) records_.Start(old_);
  // startrail runs a fixed number of steps past any bailout, each iterate
  // kept within float range and taken as the next step's start.
  const bool star = view_.inside == InsideRule::kStar;
  // For releases up to 1824 the star rule still ignores bailouts, but it runs to the ordinary
  // iteration limit and its iterates are not clamped.
  const bool starSteps = star && view_.release > 1824;
  constexpr std::uint64_t kStarTurnLimit = 4096;
  const bool distance = view_.distest != 0;
  const long long limit = starSteps ? kStarSteps : maxit;
  // With a limit of 150 and a start at 0, the steps are numbered 1 to 149. out.iterations counts
  // the steps really taken, and is separate because a basin type may set count to a colour.
  while (++count < limit) {
    ++out.iterations;
    more_.count = count;
    // The derivative for the next iterate needs the current z, so this has to run before Step
    // replaces old_. True means that it has grown too large, and the pixel is finished as escaped.
    if (records && records_.Derive(old_)) {
      out.orbit.escaped = true;
      out.orbit.count =
          static_cast<std::uint32_t>(std::max<long long>(count, 1));
      records_.Finish(new_, colouring_, out);
      return out;
    }
    const bool bailout = Step();
    // The star rule ignores a normal bailout, but an overflow ends the orbit under every rule.
    if ((bailout && !star) || flags_.overflow) {
      count = more_.count;        // the basin types colour by their root
      if (count >= maxit) break;  // FRACTINT draws a colour past it inside
      out.orbit.escaped = true;
      // An orbit that starts from -1 can escape at step 0; it is reported as 1.
      out.orbit.count =
          static_cast<std::uint32_t>(std::max<long long>(count, 1));
      records_.Finish(new_, colouring_, out, flags_.overflow);
      return out;
    }
    // With the distance estimator FRACTINT's engine takes each step's
    // result as the next step's start, whatever the step kept there.
    if (distance) old_ = new_;
    if (star && bailout) {
      // A basin's step has made the count its root's colour, and the
      // orbit goes on from that count, as in FRACTINT, where an orbit that
      // keeps landing on a root never ends: here it ends as inside.
      count = more_.count;
      if (out.iterations >= kStarTurnLimit) break;
    }
    if (starSteps && 0 < count && count < kStarSteps) {
      // With bailouts ignored the values could run to infinity. Float's largest value is about
      // 3.4e38, so even the squares, near 1e77, fit a double. The squares and old_ are renewed
      // with new_ because the next step reads all of them.
      constexpr long double kFloatMax = std::numeric_limits<float>::max();
      new_.x = std::clamp(new_.x, -kFloatMax, kFloatMax);
      new_.y = std::clamp(new_.y, -kFloatMax, kFloatMax);
      tempSqrX_ = new_.x * new_.x;
      tempSqrY_ = new_.y * new_.y;
      magnitude_ = static_cast<double>(tempSqrX_ + tempSqrY_);
      old_ = new_;
    }
    // True means that an inside rule has its answer, a hit near an axis or a found cycle, so the
    // pixel leaves the loop as inside.
    if (records && records_.Step(count, new_)) break;
    if (more_.attractorCount > 0 && Attracted()) {
      // Eaten by a finite attractor: coloured by its count, as an escape.
      out.orbit.escaped = true;
      out.orbit.count = static_cast<std::uint32_t>(count);
      records_.Finish(new_, colouring_, out);
      return out;
    }
  }
  out.orbit.count = view_.maxIterations;
  records_.Finish(new_, colouring_, out);
  return out;
}

// Gives the colour value of an inside pixel from its last z and from what was recorded along the
// orbit. closest is a squared magnitude. Rules that need more than these arguments fall through to
// insideColor, and Finish replaces that value.
long long InsideValue(const View& view, const Complex80& z, double closest,
                      long long closestStep, double memory) {
  const long long maxit = view.maxIterations;
  constexpr long double kLimit = 4e18L;
  const auto trunc = [&](long double v) -> long long {
    // The negated comparison catches NaN as well as large values, since casting either to long
    // long is undefined. NaN gives 0, and anything of size 4e18 or more gives 4e18.
    if (!(std::fabs(v) < kLimit)) return v != v ? 0 : 4000000000000000000LL;
    return static_cast<long long>(v);
  };
  switch (view.inside) {
    case InsideRule::kZmag:
      // maxit / 2 is an integer division. With 150 iterations and a squared magnitude of 0.04 the
      // value is 0.04 * 75 + 1 = 4.
      return trunc(
          (z.x * z.x + z.y * z.y) * static_cast<long double>(maxit / 2) + 1);
    case InsideRule::kBof60:
      // The root turns the squared magnitude back into a distance: 0.25 gives 0.5 * 75 = 37.5, cut
      // to 37.
      return trunc(std::sqrt(static_cast<long double>(closest)) * 75);
    case InsideRule::kBof61: return closestStep;
    case InsideRule::kMaxIter: return maxit;
    case InsideRule::kAtan: {
      // A full half turn maps to 256 or, up to release 2002, to 180, so a quarter turn gives 128
      // or 90. The absolute value gives z and its conjugate the same colour.
      const long double span = view.release > 2002 ? 256 : 180;
      return trunc(
          std::fabs(atan2l(z.y, z.x) * span / static_cast<long double>(kPi)));
    }
    case InsideRule::kFmod: return trunc(memory * 256 / view.proximity);
    // Given by OrbitRecords from what it watched along the orbit.
    case InsideRule::kPeriod:
    case InsideRule::kEpsCross:
    case InsideRule::kStar:
    case InsideRule::kNumber: break;
  }
  return view.insideColor;
}

// Must name every rule for which OrbitRecords watches the orbit. Run skips Start, Derive and Step
// when this is false, so a rule left out would be coloured from values that were not gathered for
// the pixel.
bool NeedsOrbitRecords(const View& view) {
  return view.distest != 0 || view.inside == InsideRule::kBof60 ||
         view.inside == InsideRule::kPeriod ||
         view.inside == InsideRule::kEpsCross ||
         view.inside == InsideRule::kStar ||
         view.inside == InsideRule::kBof61 ||
         view.inside == InsideRule::kFmod ||
         view.outside == OutsideRule::kTdis ||
         view.outside == OutsideRule::kFmod;
}

OrbitRecords::OrbitRecords(const View& view)
    : view_(view),
      bof_(view.inside == InsideRule::kBof60 ||
           view.inside == InsideRule::kBof61),
      tdis_(view.outside == OutsideRule::kTdis),
      fmod_(view.inside == InsideRule::kFmod ||
            view.outside == OutsideRule::kFmod),
      period_(view.inside == InsideRule::kPeriod),
      epsCross_(view.inside == InsideRule::kEpsCross),
      star_(view.inside == InsideRule::kStar) {
  if (view.distest != 0) SetUpDistance();
  if (!period_) return;
  // The check starts near the end of the orbit, every 16th step at first;
  // spider's set-up makes the default closeness exponent 4, and the 4D
  // types' and halley's turn the check off whatever periodicity= says.
  int periodicity = view.periodicity;
  if (view.type == FractalType::kBuiltIn && view.builtIn != nullptr) {
    const TypeStep step = view.builtIn->step;
    // Just the value 1 is replaced; any other periodicity that was asked for is kept.
    if (step == TypeStep::kSpider && periodicity == 1) periodicity = 4;
    if (step == TypeStep::kQuaternion || step == TypeStep::kHypercomplex ||
        step == TypeStep::kHalley) {
      periodicity = 0;
    }
  }
  const long long maxit = view.maxIterations;
  // With 150 iterations log10 gives 2, so the increment is 4; it grows from 100000 iterations on.
  // firstSavedAnd is then 9, and checking starts after step max(120, 9) = 120. A periodicity of 0
  // puts the start beyond any count.
  nextSavedIncrement_ =
      std::max(4, static_cast<int>(std::log10(static_cast<double>(maxit))));
  const long long firstSavedAnd = nextSavedIncrement_ * 2 + 1;
  checkAfter_ = periodicity == 0 ? std::numeric_limits<long long>::max()
                                 : std::max((maxit / 5) * 4, firstSavedAnd);
  CornerSet corners;
  std::string error;
  if (CleanCorners(CornersOf(view), corners, error)) {
    // The tolerance halves with each unit of periodicity: 1 takes half of the smallest step, 4 a
    // sixteenth. The sign plays no part here; Finish uses it to choose the colour.
    closeEnough_ = SmallestStep(corners, view.width, view.height) *
                   std::pow(2.0, -static_cast<double>(std::abs(periodicity)));
  }
}

// Prepares the distance estimator's edge, band width and derivative limit. If the corners cannot
// be made, it returns before taking over the view's distest setting.
void OrbitRecords::SetUpDistance() {
  CornerSet c;
  std::string error;
  if (!CleanCorners(CornersOf(view_), c, error)) return;
  distest_ = view_.distest;
  derivativeByC_ = view_.builtIn == nullptr || view_.builtIn->hasJulia;
  // FRACTINT's steps across a pixel, both ways round a skewed grid; the
  // edge lies within the longer diagonal, scaled by the width.
  const double across = view_.width - 1;
  const double down = view_.height - 1;
  const double aspect =
      static_cast<double>(view_.height) / static_cast<double>(view_.width);
  const double dxx = (c.xMax - c.x3rd) / across;
  const double dyy = (c.yMax - c.y3rd) / down;
  const double dxx2 = (c.x3rd - c.xMin) / down;
  const double dyy2 = (c.y3rd - c.yMin) / across;
  // delta stays a squared length, because Finish compares it with a squared distance.
  double delta = dxx * dxx + dyy2 * dyy2;
  const double other = dyy * dyy + dxx2 * dxx2;
  if (other > delta) delta = other;
  const double w = view_.distestWidth == 0 ? 1 : view_.distestWidth;
  if (w > 0) {
    // The width acts as a percentage of the diagonal, squared to fit delta: 10 gives a factor of
    // 0.01, a tenth of the length. The negative form is finer: -10 gives 1 / 1000000, a thousandth
    // of the length.
    delta *= w * w / 10000;
  } else {
    delta *= 1 / (w * w * 10000);
  }
  edge_ = delta;
  const double xs = c.xMax - c.xMin;
  const double xs3 = c.x3rd - c.xMin;
  const double ys = c.yMax - c.yMin;
  const double ys3 = c.y3rd - c.yMin;
  // Adds the lengths of the two sides, the first scaled by the aspect, and divides by distest_, so
  // a larger setting gives narrower bands. A 4 by 3 view at 800 by 600 gives (4 * 0.75 + 3) / 2 =
  // 3 for a setting of 2.
  bandWidth_ = (std::sqrt(xs * xs + xs3 * xs3) * aspect +
                std::sqrt(ys * ys + ys3 * ys3)) /
               distest_;
  double limit =
      view_.bailout < kDistanceBailout ? kDistanceBailout : view_.bailout;
  limit += 3;
  // Finish's distance is about 2 |z| ln|z| / |d|. Once |d| passes this limit, any |z| up to limit
  // gives a distance below the edge, so following the derivative further would not change the
  // outcome.
  tooBig_ =
      std::fabs(limit) * std::fabs(std::log(limit)) * 2 / std::sqrt(delta);
}

bool OrbitRecords::Derive(const Complex80& old) {
  if (distest_ == 0) return false;
  Complex80& d = derivative_;
  // Applies d = 2 * z * d, plus 1 where the pixel is the constant. The new real part waits in x
  // because the line for d.y still needs the old one. From z = 0.5 and d = 1 the result is 2.
  const long double x =
      2 * (old.x * d.x - old.y * d.y) + (derivativeByC_ ? 1 : 0);
  d.y = 2 * (old.y * d.x + old.x * d.y);
  d.x = x;
  return view_.release > 1950 && std::max(fabsl(d.x), fabsl(d.y)) > tooBig_;
}

// Resets what belongs to one orbit and leaves the limits from the constructor alone. It must run
// before the pixel's first Derive or Step, or the previous pixel's cycle, distance and closest
// point would carry over.
void OrbitRecords::Start(const Complex80& z) {
  derivative_ = {1.0L, 0.0L};
  savedAnd_ = 16;
  savedIncrement_ = 1;
  savedAt_ = 0;
  saved_ = {};
  cycleLength_ = -1;
  hooper_ = 0;
  std::fill(std::begin(slopes_), std::end(slopes_), 0.0);
  closest_ = 100000.0;
  closestStep_ = 0;
  totalDistance_ = 0.0L;
  last_ = z;
  memory_ = 0.0;
}

// FRACTINT's fmod measure of z: the part of it that its bailout test
// looks at, squared.
static long double FmodMeasure(const View& view, const Complex80& z) {
  switch (view.bailoutTest) {
    case BailoutTest::kReal: return z.x * z.x;
    case BailoutTest::kImag: return z.y * z.y;
    // Uses the larger of the two squares, since that is the one that decides the kOr test. kAnd
    // has no measure of its own and shares the squared magnitude with kMod.
    case BailoutTest::kOr: {
      const double x = static_cast<double>(z.x * z.x);
      const double y = static_cast<double>(z.y * z.y);
      return x > y ? x : y;
    }
    case BailoutTest::kManh: {
      const long double m = std::fabs(z.x) + std::fabs(z.y);
      return m * m;
    }
    case BailoutTest::kManr: {
      const long double m = z.x + z.y;
      return m * m;
    }
    case BailoutTest::kMod:
    case BailoutTest::kAnd: break;
  }
  return z.x * z.x + z.y * z.y;
}

// Records one iterate after its step and returns true when the orbit need not go on. Only the
// near-axis and cycle rules do that; the others gather values until the orbit ends by itself.
bool OrbitRecords::Step(long long count, const Complex80& z) {
  if (epsCross_) {
    const long double proximity = std::fabs(view_.proximity);
    const int sign = view_.proximity > 0 ? 1 : -1;
    // The real part is tested first, so a point close to both axes counts as 1. A negative
    // proximity makes the marks -1 and -2, for which Finish gives the step number instead of a
    // fixed colour.
    if (std::fabs(z.x) < proximity) {
      hooper_ = sign;
      hooperStep_ = count;
      return true;
    }
    if (std::fabs(z.y) < proximity) {
      hooper_ = 2 * sign;
      hooperStep_ = count;
      return true;
    }
  }
  if (star_ && 0 < count && count < kStarSteps) {
    // Step 1 goes to index 0. The small addend avoids a division by 0 for points on the imaginary
    // axis: 0 + 1i gives a slope of 1000000.
    slopes_[count - 1] = static_cast<double>(z.y / (z.x + 0.000001));
  }
  if (bof_) {
    const double magnitude = static_cast<double>(z.x * z.x + z.y * z.y);
    if (magnitude < closest_) {
      closest_ = magnitude;
      closestStep_ = count + 1;
    }
  }
  if (tdis_) {
    const long double dx = last_.x - z.x;
    const long double dy = last_.y - z.y;
    totalDistance_ += std::sqrt(static_cast<double>(dx * dx + dy * dy));
    last_ = z;
  }
  if (fmod_) {
    const long double m = FmodMeasure(view_, z);
    // Keeps the latest measure below proximity, not the smallest one, so a later and larger value
    // replaces an earlier one.
    if (m < view_.proximity) memory_ = static_cast<double>(m);
  }
  if (period_ && count > checkAfter_) {
    // A count with none of the mask's bits set saves the point; every other count is compared with
    // the saved one. With checking after step 120, mask 16 first saves at 128. The mask becomes 33
    // and saves at 130, 132, 134 and 136, then becomes 67. The gaps grow so that longer cycles can
    // also close between two saves.
    if ((count & savedAnd_) == 0) {
      savedAt_ = count;
      saved_ = z;
      if (--savedIncrement_ == 0) {
        savedAnd_ = savedAnd_ * 2 + 1;
        savedIncrement_ = nextSavedIncrement_;
      }
    } else if (std::fabs(saved_.x - z.x) < closeEnough_ &&
               std::fabs(saved_.y - z.y) < closeEnough_) {
      cycleLength_ = count - savedAt_;
      return true;
    }
  }
  return false;
}

// Turns the records into the pixel's result. The distance estimator comes first because it can
// change an escaped pixel to an inside one, which then takes the inside rules below. After those
// come the outside rules, with biomorph last.
void OrbitRecords::Finish(const Complex80& z, const Colouring* colouring,
                          GeneralOutcome& out, bool overflow) const {
  out.orbit.x = z.x;
  out.orbit.y = z.y;
  if (distest_ != 0 && out.orbit.escaped) {
    long double dist = z.x * z.x + z.y * z.y;
    // A distance of 0 always lies below the edge, so an orbit that overflowed is drawn as part of
    // it. It also avoids the logarithm of 0.
    if (dist == 0 || overflow) {
      dist = 0;
    } else {
      const long double t = logl(dist);
      dist = dist * (t * t) /
             (derivative_.x * derivative_.x + derivative_.y * derivative_.y);
    }
    if (dist < edge_) {
      // Above 0 the edge is drawn as inside. Below 0 the setting is a colour: -5 draws the edge in
      // colour 5. Pixels off the edge get distance bands for settings above 1; the rest keep their
      // ordinary colouring.
      if (distest_ > 0) {  // on the edge: an inside pixel
        out.orbit.escaped = false;
        out.orbit.count = view_.maxIterations;
      } else {  // on the edge, in the colour asked for
        out.finalValueGiven = true;
        out.finalValue = -static_cast<long long>(distest_);
        return;
      }
    } else if (distest_ > 1) {  // the colour of the distance itself
      out.finalValueGiven = true;
      out.finalValue =
          formula::TruncateToInt64(dist / bandWidth_ + 1) & INT64_MAX;
      return;
    }
  }
  if (!out.orbit.escaped) {
    out.insideValue = InsideValue(view_, z, closest_, closestStep_, memory_);
    if (period_) {
      if (cycleLength_ > 0) {
        // A found cycle is coloured by its length, or by 7 when periodicity is negative. Without a
        // cycle the pixel gets the iteration limit.
        out.insideValue = view_.periodicity < 0 ? 7 : cycleLength_;
      } else {
        out.insideValue = view_.maxIterations;
      }
    } else if (epsCross_) {
      switch (hooper_) {
        case 0: out.insideValue = view_.maxIterations; break;
        case 1: out.insideValue = 2; break;  // FRACTINT's green
        case 2: out.insideValue = 6; break;  // and yellow
        default: out.insideValue = hooperStep_; break;
      }
    } else if (star_) {
      // The first step whose slope is within 0.05 of the first one's.
      out.insideValue = 0;
      for (int i = 1; i < kStarSteps; ++i) {
        if (std::fabs(slopes_[0] - slopes_[i]) < 0.05) {
          out.insideValue = i;
          break;
        }
      }
    }
    return;
  }
  // Without one of these rules escapedValueGiven is not set here, and the count in out.orbit
  // stands as the result.
  if (!tdis_ && view_.outside != OutsideRule::kFmod && view_.biomorph < 0)
    return;
  long long v;
  if (tdis_) {
    constexpr long double kLimit = 4e18L;
    v = totalDistance_ < kLimit ? static_cast<long long>(totalDistance_) : 0;
    // A path shorter than 1 truncates to 0, and one longer than the iteration limit is out of
    // range as well; both get the same fallback value.
    if (v <= 0 || v > static_cast<long long>(view_.maxIterations))
      v = view_.release < 1961 ? 0 : 1;
  } else if (view_.outside == OutsideRule::kFmod) {
    v = static_cast<long long>(memory_ * 256 / view_.proximity);
  } else {
    v = colouring != nullptr ? colouring->EscapedValue(out.orbit)
                             : out.orbit.count;
  }
  if (view_.biomorph >= 0) {
    // Uses the bailout from before the distance estimator raised it. With 4 the limit is 2, so an
    // orbit that ends at 1.5 + 40i takes the biomorph colour: one small part is enough, and it
    // replaces whatever value was chosen above.
    const double limit = std::sqrt(SetUpBailout(view_));
    if (std::fabs(z.x) < limit || std::fabs(z.y) < limit) v = view_.biomorph;
  }
  out.escapedValueGiven = true;
  out.escapedValue = v;
}

}  // namespace zr::render
