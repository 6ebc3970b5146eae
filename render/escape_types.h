// FRACTINT's built-in escape-time types other than mandel and julia, each
// computed as FRACTINT's per-step engine computes it: the type's per-pixel
// start, its step and the bailout test, in the Unix port's arithmetic
// (long double iterates, double where FRACTINT keeps doubles), with the
// type's own defaults for the view, the params, the bailout and symmetry.
#ifndef ZOOMREEL_RENDER_ESCAPE_TYPES_H
#define ZOOMREEL_RENDER_ESCAPE_TYPES_H

#include <string>
#include <string_view>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_math.h"
#include "render/colour.h"
#include "render/view.h"

namespace zr::render {

// How a type starts a pixel (FRACTINT's per-pixel routines).
enum class TypeStart {
  kMandel,         // z0 = pixel + p1 (the critical point for some), c = pixel
  kJulia,          // z0 = pixel, c = p1
  kOtherMandel,    // as kMandel, without the squares kept for the first step
  kOtherJulia,     // as kJulia, likewise
  kMarksMandel,    // as kOtherMandel with the squares, and c^(n-1) per pixel
  kPhoenixMandel,  // as kOtherMandel with the squares; the previous z is 0
  kPhoenixJulia,   // as kJulia; the previous z is 0
  kClassicJulia,   // as kJulia, counted from one step earlier (julia)
};

// The step of a type.
enum class TypeStep {
  kZPower,   // z^n + c, n the whole number p2's real part
  kMandel4,  // (z^2)^2 + c, the bailout tested after each square
  kLambda,   // p1 * z * (1 - z)  (lambda), c * z * (1 - z) (mandellambda)
  kLambdaFn,  // c * fn1(z), its own bailout on z before the step (mandelfn, lambdafn)
  kFnOrFn,        // fn1(z) + c or fn2(z) + c, by |z|^2 against p2's real part
  kLambdaFnOrFn,  // c * fn1(z) or c * fn2(z), likewise
  kFnPlusFnPix,   // fn1(z) + p2 * fn2(pixel)
  kSqrOneOverFn,  // sqr(1 / fn1(z))
  kSqrFn,         // sqr(fn1(z))
  kMarks,         // c^(n-1) * z^2 + c (the power of the pixel or of p1)
  kSpider,        // z^2 + t, t = t/2 + z
  kManOWar,       // z^2 + previous z + c
  kPhoenix,       // z^2 + p1 + p2 * previous z (the real parts of p1, p2)
  kTetrate,       // c^z
  kClassic,       // z^2 + c (mandel and julia)
  kBarnsley1,     // c * (z - 1) or c * (z + 1) by the sign of z's real part
  kBarnsley2,     // the same by the sign of the imaginary part of z * c
  kBarnsley3,  // z^2 - 1, plus c's parts times z's real part where it is not positive
};

struct BuiltInType {
  std::string_view name;  // as type= writes it
  TypeStart start;
  TypeStep step;
  bool criticalHalf;  // z0 = 0.5 + p1 (mandellambda)
  double corners[4];  // the default view: xmin, xmax, ymin, ymax
  double params[4];   // the default params
  formula::FormulaSymmetry symmetry;  // as the type declares it
  // The "no param" symmetries look at p1 alone (else at p1 and p2).
  bool symmetryFirstParamOnly;
  double bailout;  // FRACTINT's default rqlim for the type
  // The set-up of the type changes its symmetry with fn1 and fn2.
  enum class FnSymmetry {
    kNone,        // it does not
    kMandelFn,    // mandelfn
    kLambdaFn,    // lambdafn
    kJuliaFnFn,   // julia(fn||fn)
    kMandelFnFn,  // mandel(fn||fn)
    kLambdaFnFn,  // lambda(fn||fn)
    kManlamFnFn,  // manlam(fn||fn)
    kSqrFn,       // sqr(fn), sqr(1/fn)
  } fnSymmetry = FnSymmetry::kNone;
};

// The row of type= (compared case-blind), or null.
const BuiltInType* FindBuiltInType(std::string_view name);

// mandel (false) or julia (true) as rows of the per-step engine: the views
// of those types with a rule only that engine has.
const BuiltInType* ClassicType(bool julia);

// The names of every type drawn, for messages and the help.
std::vector<std::string_view> BuiltInTypeNames();

// The symmetry the type's set-up gives the view's params (some types change
// theirs with the exponent), and which params it finds zero: all that it
// checks, their real parts, their imaginary parts.
struct DeclaredParams {
  formula::FormulaSymmetry symmetry = formula::FormulaSymmetry::kNone;
  bool zero = true;
  bool realZero = true;
  bool imagZero = true;
};
DeclaredParams BuiltInSymmetry(const View& view);

// What FRACTINT's per-step engine records along an orbit for the inside
// and outside rules that look at more than the last iterate: the closest
// approach to the origin (bof60, bof61), the length of the path (tdis),
// the last iterate nearer to the origin than the proximity (fmod).
class OrbitRecords {
 public:
  explicit OrbitRecords(const View& view);
  // Before the first step, z the start of the orbit.
  void Start(const formula::Complex80& z);
  // After each step that did not end the orbit (count: the step's number).
  // TRUE when the rules end the orbit here as inside: an iterate near an
  // axis (epsiloncross), a cycle caught (period).
  bool Step(long long count, const formula::Complex80& z);
  // The outcome's inside value (never escaped) or escaped value, by the
  // view's rules, z the last iterate.
  void Finish(const formula::Complex80& z, const Colouring* colouring,
              GeneralOutcome& out) const;

 private:
  const View& view_;
  bool bof_;
  bool tdis_;
  bool fmod_;
  double closest_ = 100000.0;
  long long closestStep_ = 0;
  long double totalDistance_ = 0.0L;
  formula::Complex80 last_;
  double memory_ = 0.0;
  // inside=period: FRACTINT's periodicity check, from the step it starts
  // at, with its closeness and its growing save interval.
  bool period_;
  double closeEnough_ = 0.0;
  long long checkAfter_ = 0;
  int nextSavedIncrement_ = 4;
  long long savedAnd_ = 16;
  int savedIncrement_ = 1;
  long long savedAt_ = 0;
  formula::Complex80 saved_;
  long long cycleLength_ = -1;
  // inside=epsiloncross: which axis the orbit came near (1 the imaginary,
  // 2 the real axis; negative with a negative proximity) and when.
  bool epsCross_;
  int hooper_ = 0;
  long long hooperStep_ = 0;
  // inside=startrail: the iterates' slopes of the first 15 steps.
  bool star_;
  double slopes_[16] = {};
};

// The iteration limit of the startrail rule (FRACTINT's since release
// 1825): it looks at the first 15 steps.
inline constexpr long long kStarSteps = 16;

// The value the view's inside rule gives a pixel that never escaped: z its
// last iterate, closest the least magnitude of its iterates as a double
// and closestStep the step after the one that reached it (bof60, bof61),
// memory the fmod record.
long long InsideValue(const View& view, const formula::Complex80& z,
                      double closest, long long closestStep,
                      double memory = 0.0);

// Whether the view's rules need OrbitRecords beyond the last iterate.
bool NeedsOrbitRecords(const View& view);

// The orbits of one view's pixels, one after another (it keeps what
// FRACTINT keeps from pixel to pixel); one per thread.
class TypeOrbit {
 public:
  explicit TypeOrbit(const View& view);

  // One pixel at (re, im): its escape, z at the end and the inside value of
  // the view's inside rule, counted as FRACTINT's per-step engine counts.
  GeneralOutcome Run(double re, double im, int col, int row);

  // The colour rules the outside rules of Finish use; null: none needed.
  void SetColouring(const Colouring* colouring) { colouring_ = colouring; }

 private:
  bool Step();
  bool Bailout();
  bool LambdaFn(const formula::Complex80& c);
  void Apply(formula::Function function, formula::Complex80& z);
  formula::Complex80 MarksCoefficient(const formula::Complex80& c);
  static formula::Complex80 Square(const formula::Complex80& z);
  void ZPower(const formula::Complex80& base, int exponent,
              formula::Complex80& result);

  // mandelfn's and lambdafn's step for fn1 (FRACTINT picks one by fn1).
  enum class TrigBailout { kImag, kReal, kBoth, kExponent };

  const View& view_;
  const BuiltInType& type_;
  TrigBailout trigBailout_ = TrigBailout::kBoth;
  double rqlim2_ = 2.0;
  formula::Complex80 tmp_;
  formula::Complex80 tmp2_;
  formula::Complex80 coefficient_;
  bool complexPower_ = false;
  int exponent_ = 2;
  formula::Complex80 old_, new_, init_, parm_, parm2_;
  bool constantIsPixel_ = false;  // c is the pixel (mandel starts), else p1
  const Colouring* colouring_ = nullptr;
  OrbitRecords records_;
  long double tempSqrX_ = 0.0L;
  long double tempSqrY_ = 0.0L;
  double magnitude_ = 0.0;
  formula::MathFlags flags_;
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ESCAPE_TYPES_H
