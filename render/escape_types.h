// FRACTINT's built-in escape-time types other than mandel and julia, each
// computed as FRACTINT's per-step engine computes it: the type's per-pixel
// start, its step and the bailout test, in the Unix port's arithmetic
// (long double iterates, double where FRACTINT keeps doubles), with the
// type's own defaults for the view, the params, the bailout and symmetry.
#ifndef ZOOMREEL_RENDER_ESCAPE_TYPES_H
#define ZOOMREEL_RENDER_ESCAPE_TYPES_H

#include <cstddef>
#include <cstdint>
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
  kMandel,           // z0 = pixel + p1 (the critical point for some), c = pixel
  kJulia,            // z0 = pixel, c = p1
  kOtherMandel,      // as kMandel, without the squares kept for the first step
  kOtherJulia,       // as kJulia, likewise
  kMarksMandel,      // as kOtherMandel with the squares, and c^(n-1) per pixel
  kPhoenixMandel,    // as kOtherMandel with the squares; the previous z is 0
  kPhoenixJulia,     // as kJulia; the previous z is 0
  kClassicJulia,     // as kJulia, counted from one step earlier (julia)
  kMagnetMandel,     // z0 = p1 (the magnets' critical point 0), c = pixel
  kQuaternion,       // z0 = 0 in four parts, c = (pixel, p3, p4)
  kQuaternionJulia,  // z0 = (pixel, p5, p6), c = (p1, p2, p3, p4)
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
  // The steps of escape_types_more.cpp:
  kMagnet1,         // ((z^2 + c - 1) / (2z + c - 2))^2
  kMagnet2,         // the same for the cubic of magnet 2
  kNewton,          // Newton's method for z^n - 1, ended near 1
  kNewtonBasin,     // the same, coloured by the root it nears (p2: stripes)
  kComplexNewton,   // Newton's method for z^p1 - p2 (complex degree and root)
  kComplexBasin,    // the same, coloured by the root it nears
  kHalley,          // Halley's method for z^(n+1) - z, relaxed by p2 + i*p4
  kPhoenixComplex,  // z^2 + c + p2 * previous z, complex p1 (or c) and p2
  kZToZPlusZPower,  // z^z + z^n + c, n the whole number p2's real part
  kFnPlusZSquared,  // fn1(z) + z^2 + c
  kFnTimesZPlusZ,   // p1 * z * fn1(z) + p2 * z
  kFnTimesFn,       // fn1(z) * fn2(z)
  kFnPlusFn,        // p1 * fn1(z) + p2 * fn2(z) (z^2 for fn2 = sqr)
  kQuaternion,      // q^2 + c in quaternions, in doubles
  kHypercomplex,    // fn1(h) + c in hypercomplex numbers, in doubles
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
  // FRACTINT names a julia type for it (a mandel type): the distance
  // estimator then takes the derivative by c, else by z0.
  bool hasJulia = false;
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

// The part of BuiltInSymmetry for the steps of escape_types_more.cpp: the
// symmetry their set-up gives d by the view's params.
void MoreTypesSymmetry(const View& view, DeclaredParams& d);

// The colours FRACTINT writes into the mirror of a computed pixel where
// they are not the computed pixel's own: newtbasin's mirrors show the
// conjugate root's colour (kept striped). Each table maps a computed
// colour: row for the mirror across the x axis alone, and the three of
// both axes' copies.
struct MirrorColours {
  std::uint8_t row[256];
  std::uint8_t fourColumn[256];
  std::uint8_t fourRow[256];
  std::uint8_t fourCorner[256];
};

// True, with the tables, where the view's mirrors recolour (newtbasin).
bool BasinMirrorColours(const View& view, MirrorColours& colours);

// Whether FRACTINT gives up symmetry where a view of this type could only
// mirror its columns (newtbasin: it has no such copy); forced yaxis copies.
bool DropsColumnsOnlySymmetry(const View& view);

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
  // Before each step, with distest=: the derivative taken on from old, the
  // iterate the step starts from. TRUE when it has grown past FRACTINT's
  // limit: the orbit ends there, as escaped.
  bool Derive(const formula::Complex80& old);
  // The outcome's inside value (never escaped) or escaped value, by the
  // view's rules, z the last iterate; overflow: the orbit ended in one
  // (the distance estimator then takes the pixel for the edge).
  void Finish(const formula::Complex80& z, const Colouring* colouring,
              GeneralOutcome& out, bool overflow = false) const;

 private:
  void SetUpDistance();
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
  // distest=: FRACTINT's estimator of the distance to the set's edge from
  // the derivative of the orbit (by c for the mandel types and formulas,
  // by z0 for julia), with its limits from the pixel spacing.
  int distest_ = 0;
  bool derivativeByC_ = true;
  double edge_ = 0.0;       // distances below it are on the edge
  double bandWidth_ = 1.0;  // the distance of one colour above distest=1
  double tooBig_ = 0.0;     // the largest derivative followed
  formula::Complex80 derivative_;
};

// The bailout the distance estimator takes at least, for distest= other
// than 1 (FRACTINT's).
inline constexpr double kDistanceBailout = 535.5;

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

  // Whether RunRow takes the view's pixels in vector lanes (quat,
  // quatjul), and RunRow: out[k] = Run(re[k], im[k], ...) for k = 0..n-1 in
  // that order, several pixels at a time.
  bool RunsRows() const;
  void RunRow(const double* re, const double* im, std::size_t n,
              GeneralOutcome* out);

  // Whether Run takes the view's specialised loop (escape_loops.cpp), and
  // a switch to the general loop from now on: for the test that compares
  // the two.
  bool UsesLocalLoop() const { return localLoop_; }
  void UseGeneralLoop() { localLoop_ = false; }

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

  // The types of escape_types_more.cpp: their once-per-view set-up (the
  // constants of the step, the finite attractors), the start of a pixel for
  // their own starts, the step, and whether new_ has come close enough to a
  // finite attractor to end the orbit.
  void SetUpMore();
  long long StartMore(double re, double im);
  bool StepMore();
  bool Attracted() const;
  bool PhoenixDegreeStep(const formula::Complex80& c);

  // escape_loops.cpp: whether the view can take a specialised loop (a step
  // of plain arithmetic, the modulus bailout, no orbit records), and that
  // loop: the orbit from the start Run made, count its count so far, with
  // the iterates in local variables; it leaves new_ and the squares as the
  // general loop leaves them and fills out, records included.
  bool LocalLoopFits() const;
  void RunLocal(long long count, GeneralOutcome& out);

  // What those types keep per view.
  struct More {
    int attractorCount = 0;            // finite attractors (magnets)
    formula::Complex80 attractors[8];  // FRACTINT keeps at most 8
    // magnet 2's constants of c: 3(c - 1), 3(c - 2), (c - 1)(c - 2).
    formula::Complex80 cm1, cm2, cm1cm2;
    int degree = 3;          // newton, newtbasin, halley, a phoenix degree
    double rOverD = 0.0;     // newton's 1 / n
    double d1OverD = 0.0;    // newton's (n - 1) / n
    double threshold = 0.0;  // the distance that counts as converged
    bool stripes = false;    // newtbasin's p2
    int phoenixForm = 0;     // 0: z^2, 1: z^n (z + p), -1: z^n (z^2 + p)
    formula::Complex80 cdegree, croot;  // complexnewton's p1 and p2
    long double twoPi = 0.0L;
    int aPlusOne = 0;  // halley's n + 1 and (n + 1) n
    int aPlusOneTimesA = 0;
    long long count = 0;  // the step's count, which a basin replaces
    // fn*z+z and fn+fn with p1 = 1 and p2 = 1 or -1: FRACTINT's shorter
    // steps that add (1) or subtract (-1) without the products.
    int shortStep = 0;
    // The 4D types: the third and fourth parts of z, and c's four parts.
    formula::Complex80 jk;
    double c4[4] = {0.0, 0.0, 0.0, 0.0};
  } more_;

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
  bool localLoop_ = false;  // LocalLoopFits(), decided once per view
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_ESCAPE_TYPES_H
