// The magnet, Newton, Halley, complex phoenix, z^z, function and 4D types,
// and phoenix with a degree; see escape_types.h.
//
// As in escape_types.cpp, each step is FRACTINT's own routine written out
// operation by operation in the Unix port's arithmetic: long double
// iterates, doubles where FRACTINT keeps doubles (the magnets' and
// Newton's divisor, Newton's constants), the complex products and
// quotients of its FPU routines (formula::Multiply and formula::Divide,
// which the formula interpreter shares).
//
// Finite attractors: the magnet types end an orbit that comes within
// 1/32768 (squared distance) of a point that attracts, 1 + 0i, colouring it
// by its count as if it escaped. For the Julia magnets FRACTINT also looks
// for one more such point once per picture: it follows the orbit of 0 for
// at least 500 steps and, if it stays, takes the point it settles on (two
// iterates within the pixel spacing of each other, with the periodicity
// check off as exact mode has it).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "render/escape_types.h"

namespace zr::render {
namespace {

using formula::Complex80;
using formula::FormulaSymmetry;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = kPi * 2.0;
// FRACTINT's squared radius of a finite attractor.
constexpr double kAttractorRadius = 1.0 / 32768;

// FRACTINT's int conversion of a degree, kept where loops over it end.
int DegreeOf(double p, int limit) {
  return static_cast<int>(
      std::clamp(p, -static_cast<double>(limit), static_cast<double>(limit)));
}

int NewtonDegree(const View& view) {
  const int degree = DegreeOf(view.params[0], 1 << 30);
  return degree < 2 ? 3 : degree;
}

// Halley's (n + 1) n must fit an int; no picture needs such degrees.
int HalleyDegree(const View& view) {
  return std::max(2, DegreeOf(view.params[0], 40000));
}

// The phoenix degree (the third param, the fifth for the complex types):
// 0 keeps the square; n >= 2 gives z^(n-1) (z + p), n <= -3 gives
// z^(|n|-2) (z^2 + p).
int PhoenixDegree(const View& view, int& form) {
  const bool complex = view.builtIn->step == TypeStep::kPhoenixComplex;
  int degree = DegreeOf(view.params[complex ? 4 : 2], 1 << 20);
  form = 0;
  if (degree >= 2) {
    form = 1;
    degree -= 1;
  } else if (degree <= -3) {
    form = -1;
    degree = -degree - 2;
  }
  return degree;
}

// The least pixel spacing, as FRACTINT measures it for its "close enough".
double PixelSpacing(const View& view) {
  const long double w = std::max(1, view.width - 1);
  const long double h = std::max(1, view.height - 1);
  const double dx = std::fabs(static_cast<double>((view.xMax - view.x3rd) / w));
  const double dx2 =
      std::fabs(static_cast<double>((view.x3rd - view.xMin) / h));
  const double dy = std::fabs(static_cast<double>((view.yMax - view.y3rd) / h));
  const double dy2 =
      std::fabs(static_cast<double>((view.y3rd - view.yMin) / w));
  double least = std::max(dx, dx2);
  if (dy > dy2) {
    least = std::min(least, dy);
  } else {
    least = std::min(least, dy2);
  }
  return least;
}

Complex80 Minus(const Complex80& a, const Complex80& b) {
  return {a.x - b.x, a.y - b.y};
}

Complex80 Plus(const Complex80& a, const Complex80& b) {
  return {a.x + b.x, a.y + b.y};
}

// The function types' product: no special cases, no guards.
Complex80 Times(const Complex80& a, const Complex80& b) {
  return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x};
}

using formula::Function;

// FRACTINT's symmetry tables of fn*fn and fn+fn, for fn1 and fn2 among its
// first seven functions: sin, cosxx, sinh, cosh, exp, log, sqr.
constexpr FormulaSymmetry kX = FormulaSymmetry::kXAxis;
constexpr FormulaSymmetry kY = FormulaSymmetry::kYAxis;
constexpr FormulaSymmetry kXY = FormulaSymmetry::kXYAxis;
constexpr FormulaSymmetry kPiSym = FormulaSymmetry::kPi;
constexpr FormulaSymmetry kNo = FormulaSymmetry::kNone;
constexpr FormulaSymmetry kFnTimesFnSymmetry[7][7] = {
    {kPiSym, kY, kXY, kXY, kX, kNo, kXY},  {kY, kPiSym, kXY, kXY, kX, kNo, kXY},
    {kXY, kXY, kXY, kXY, kX, kNo, kXY},    {kXY, kXY, kXY, kXY, kX, kNo, kXY},
    {kX, kX, kX, kX, kX, kNo, kXY},        {kNo, kNo, kNo, kNo, kNo, kX, kNo},
    {kXY, kXY, kXY, kXY, kXY, kNo, kXY},
};
constexpr FormulaSymmetry kFnPlusFnSymmetry[7][7] = {
    {kPiSym, kX, kXY, kX, kX, kX, kX},  {kX, kPiSym, kX, kXY, kX, kX, kX},
    {kXY, kX, kXY, kX, kX, kX, kX},     {kX, kXY, kX, kXY, kX, kX, kX},
    {kX, kXY, kX, kX, kXY, kX, kX},     {kX, kX, kX, kX, kX, kX, kX},
    {kX, kX, kX, kX, kX, kX, kXY},
};

// cosxx, cosh, sqr and the true cos: the functions that make fn*z+z
// symmetric about both axes (or the origin).
bool EvenForFnTimesZ(Function f) {
  return f == Function::kCosxx || f == Function::kCosh ||
         f == Function::kSqr || f == Function::kCos;
}

// magnet 2's constants of c: 3(c - 1), 3(c - 2) and (c - 1)(c - 2).
void MagnetTwoConstants(const Complex80& c, Complex80& cm1, Complex80& cm2,
                        Complex80& product) {
  cm1 = {c.x - 1.0L, c.y};
  cm2 = {c.x - 2.0L, c.y};
  product.x = (cm1.x * cm2.x) - (cm1.y * cm2.y);
  product.y = (cm1.x * cm2.y) + (cm1.y * cm2.x);
  cm1.x += cm1.x + cm1.x;
  cm1.y += cm1.y + cm1.y;
  cm2.x += cm2.x + cm2.x;
  cm2.y += cm2.y + cm2.y;
}

}  // namespace

void MoreTypesSymmetry(const View& view, DeclaredParams& d) {
  const double* p = view.params;
  switch (view.builtIn->step) {
    case TypeStep::kNewton:
    case TypeStep::kNewtonBasin:
      d.symmetry = NewtonDegree(view) % 4 == 0 ? FormulaSymmetry::kXYAxis
                                               : FormulaSymmetry::kXAxis;
      break;
    case TypeStep::kHalley:
      d.symmetry = HalleyDegree(view) % 2 != 0 ? FormulaSymmetry::kXAxis
                                               : FormulaSymmetry::kXYAxis;
      break;
    case TypeStep::kPhoenixComplex: {
      const bool imagZero = p[1] == 0.0 && p[3] == 0.0;
      if (view.builtIn->start == TypeStart::kPhoenixMandel) {
        if (!imagZero) d.symmetry = FormulaSymmetry::kNone;
        break;
      }
      int form = 0;
      PhoenixDegree(view, form);
      if (form == 0) {
        d.symmetry = p[2] != 0.0 || p[3] != 0.0 ? FormulaSymmetry::kNone
                                                : FormulaSymmetry::kOrigin;
      } else {
        d.symmetry = FormulaSymmetry::kNone;
      }
      if (imagZero) d.symmetry = FormulaSymmetry::kXAxis;
      break;
    }
    case TypeStep::kFnTimesZPlusZ: {
      const Function fn1 = view.functions[0];
      if (p[1] == 0.0 && p[3] == 0.0) {
        d.symmetry = EvenForFnTimesZ(fn1)         ? kXY
                     : fn1 == Function::kFlip ? kY
                     : fn1 == Function::kLog  ? kNo
                                              : kX;
      } else {
        d.symmetry = EvenForFnTimesZ(fn1) ? FormulaSymmetry::kOrigin : kNo;
      }
      break;
    }
    case TypeStep::kFnTimesFn: {
      const auto f1 = static_cast<int>(view.functions[0]);
      const auto f2 = static_cast<int>(view.functions[1]);
      if (f1 < 7 && f2 < 7) {
        d.symmetry = kFnTimesFnSymmetry[f1][f2];
        break;
      }
      const auto either = [&](Function f) {
        return view.functions[0] == f || view.functions[1] == f;
      };
      if (either(Function::kLog)) d.symmetry = kNo;
      if (either(Function::kCos) &&
          (either(Function::kSin) || either(Function::kCosxx))) {
        d.symmetry = kPiSym;
      }
      if (view.functions[0] == Function::kCos &&
          view.functions[1] == Function::kCos) {
        d.symmetry = kPiSym;
      }
      break;
    }
    case TypeStep::kFnPlusFn: {
      const auto f1 = static_cast<int>(view.functions[0]);
      const auto f2 = static_cast<int>(view.functions[1]);
      if (p[1] != 0.0 || p[3] != 0.0) {
        d.symmetry = kNo;
        break;
      }
      if (f1 < 7 && f2 < 7) d.symmetry = kFnPlusFnSymmetry[f1][f2];
      if (view.functions[0] == Function::kFlip ||
          view.functions[1] == Function::kFlip) {
        d.symmetry = kNo;
      }
      break;
    }
    case TypeStep::kQuaternion:
    case TypeStep::kHypercomplex: {
      const bool julia = view.builtIn->start == TypeStart::kQuaternionJulia;
      const bool hyper = view.builtIn->step == TypeStep::kHypercomplex;
      if (hyper && p[2] != 0.0) d.symmetry = kNo;
      if (hyper && !julia && view.functions[0] == Function::kFlip)
        d.symmetry = kNo;
      if (hyper && julia && view.functions[0] != Function::kSqr)
        d.symmetry = kNo;
      if (julia && (p[4] != 0.0 || p[5] != 0.0)) d.symmetry = kNo;
      break;
    }
    case TypeStep::kFnPlusZSquared: {
      // Both set-ups end in one rule: mirrored rows while p1 is real.
      const Function fn1 = view.functions[0];
      d.symmetry =
          p[1] == 0.0 ? FormulaSymmetry::kXAxis : FormulaSymmetry::kNone;
      if (fn1 == Function::kLog || fn1 == Function::kFlip)
        d.symmetry = FormulaSymmetry::kNone;
      break;
    }
    default: break;
  }
}

bool BasinMirrorColours(const View& view, MirrorColours& colours) {
  if (view.builtIn == nullptr || view.builtIn->step != TypeStep::kNewtonBasin)
    return false;
  const int d = NewtonDegree(view);
  const bool stripes = view.params[1] != 0.0;
  // As FRACTINT's plot routines compute them, in int, the low byte kept.
  const auto conjugate = [d](int c) { return (d + 1 - c) % d + 1; };
  for (int colour = 0; colour < 256; ++colour) {
    const int stripe = stripes && colour > 8 ? 8 : 0;
    const int c = colour - stripe;
    colours.row[colour] = static_cast<std::uint8_t>(conjugate(c) + stripe);
    if (colour == 0) {  // taken for inside: copied as it is
      colours.fourColumn[0] = colours.fourRow[0] = colours.fourCorner[0] = 0;
      continue;
    }
    const int c1 = c < d / 2 + 2 ? d / 2 + 2 - c : d / 2 + d + 2 - c;
    colours.fourColumn[colour] = static_cast<std::uint8_t>(c1 + stripe);
    colours.fourRow[colour] = static_cast<std::uint8_t>(stripe + conjugate(c));
    colours.fourCorner[colour] =
        static_cast<std::uint8_t>(stripe + conjugate(c1));
  }
  return true;
}

bool DropsColumnsOnlySymmetry(const View& view) {
  return view.type == FractalType::kBuiltIn && view.builtIn != nullptr &&
         view.builtIn->step == TypeStep::kNewtonBasin &&
         view.symmetry != SymmetryRequest::kYAxis;
}

void TypeOrbit::SetUpMore() {
  const double* p = view_.params;
  switch (type_.step) {
    case TypeStep::kPhoenix:
    case TypeStep::kPhoenixComplex:
      more_.degree = PhoenixDegree(view_, more_.phoenixForm);
      return;
    case TypeStep::kNewton:
    case TypeStep::kNewtonBasin:
      more_.degree = NewtonDegree(view_);
      more_.rOverD = 1.0 / static_cast<double>(more_.degree);
      more_.d1OverD = static_cast<double>(more_.degree - 1) /
                      static_cast<double>(more_.degree);
      more_.threshold = .3 * kPi / more_.degree;
      more_.stripes = p[1] != 0.0;
      return;
    case TypeStep::kComplexNewton:
    case TypeStep::kComplexBasin:
      // All four params zero keeps FRACTINT's built-in degree 3 and root 1
      // (the view builder refuses that for the basin, whose colours then
      // divide by zero in FRACTINT).
      more_.threshold = .001;
      more_.cdegree = {3.0L, 0.0L};
      more_.croot = {1.0L, 0.0L};
      if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0 || p[3] != 0.0) {
        more_.croot = {p[2], p[3]};
        more_.cdegree = {p[0], p[1]};
        more_.twoPi = asinl(1.0L) * 4;
      }
      return;
    case TypeStep::kHalley:
      more_.degree = HalleyDegree(view_);
      more_.aPlusOne = more_.degree + 1;
      more_.aPlusOneTimesA = more_.aPlusOne * more_.degree;
      return;
    case TypeStep::kFnTimesZPlusZ:
    case TypeStep::kFnPlusFn:
      if (p[0] == 1.0 && p[1] == 0.0 && p[3] == 0.0) {
        if (p[2] == 1.0) more_.shortStep = 1;
        if (p[2] == -1.0) more_.shortStep = -1;
      }
      return;
    case TypeStep::kMagnet1:
    case TypeStep::kMagnet2: break;
    default: return;
  }
  more_.attractors[0] = {1.0L, 0.0L};
  more_.attractorCount = 1;
  if (constantIsPixel_) return;
  if (type_.step == TypeStep::kMagnet2)
    MagnetTwoConstants(parm_, more_.cm1, more_.cm2, more_.cm1cm2);
  // The orbit of 0 with the type's own step.
  old_ = {};
  tempSqrX_ = 0.0L;
  tempSqrY_ = 0.0L;
  flags_ = {};
  const long long maxit = std::max<long long>(view_.maxIterations, 500);
  long long count = 0;
  while (++count < maxit) {
    if (Step() || flags_.overflow) break;
  }
  if (count < maxit) return;
  const Complex80 settled = new_;
  const double close = PixelSpacing(view_);
  for (int i = 0; i < 10; ++i) {
    flags_ = {};
    if (Step() || flags_.overflow) break;
    if (fabsl(settled.x - new_.x) < close && fabsl(settled.y - new_.y) < close) {
      more_.attractors[more_.attractorCount++] = new_;
      break;
    }
  }
}

long long TypeOrbit::StartMore(double re, double im) {
  if (type_.start == TypeStart::kQuaternion) {
    old_ = {};
    more_.jk = {};
    more_.c4[0] = re;
    more_.c4[1] = im;
    more_.c4[2] = view_.params[2];
    more_.c4[3] = view_.params[3];
    return 0;
  }
  if (type_.start == TypeStart::kQuaternionJulia) {
    old_ = {re, im};
    more_.jk = {view_.params[4], view_.params[5]};
    for (int i = 0; i < 4; ++i) more_.c4[i] = view_.params[i];
    return 0;
  }
  // The magnets' critical point is 0; bof60 and bof61 start at p1 one step
  // earlier, as for mandel.
  init_ = {re, im};
  long long count = 0;
  if (view_.inside == InsideRule::kBof60 ||
      view_.inside == InsideRule::kBof61) {
    old_ = parm_;
    count = -1;
  } else {
    old_ = {0.0L + parm_.x, 0.0L + parm_.y};
  }
  tempSqrX_ = old_.x * old_.x;
  tempSqrY_ = old_.y * old_.y;
  if (type_.step == TypeStep::kMagnet2)
    MagnetTwoConstants(init_, more_.cm1, more_.cm2, more_.cm1cm2);
  return count;
}

bool TypeOrbit::Attracted() const {
  for (int i = 0; i < more_.attractorCount; ++i) {
    long double ax = new_.x - more_.attractors[i].x;
    ax = ax * ax;
    if (ax < kAttractorRadius) {
      long double ay = new_.y - more_.attractors[i].y;
      ay = ay * ay;
      if (ay < kAttractorRadius && ax + ay < kAttractorRadius) return true;
    }
  }
  return false;
}

bool TypeOrbit::PhoenixDegreeStep(const Complex80& c) {
  Complex80 power = old_;
  for (int i = 1; i < more_.degree; ++i) power = formula::Multiply(old_, power);
  Complex80 factor =
      more_.phoenixForm > 0 ? old_ : formula::Multiply(old_, old_);
  factor.x += c.x;
  const bool complex = type_.step == TypeStep::kPhoenixComplex;
  if (complex) factor.y += c.y;
  const Complex80 product = formula::Multiply(power, factor);
  if (complex) {
    const Complex80 previous = formula::Multiply(parm2_, tmp2_);
    new_ = {product.x + previous.x, product.y + previous.y};
  } else {
    new_ = {product.x + (c.y * tmp2_.x), product.y + (c.y * tmp2_.y)};
  }
  tmp2_ = old_;
  return Bailout();
}

bool TypeOrbit::StepMore() {
  const Complex80& c = constantIsPixel_ ? init_ : parm_;
  switch (type_.step) {
    case TypeStep::kMagnet1:
    case TypeStep::kMagnet2: {
      Complex80 top;
      Complex80 bot;
      const long double sx = tempSqrX_;
      const long double sy = tempSqrY_;
      if (type_.step == TypeStep::kMagnet1) {
        top.x = sx - sy + c.x - 1;
        top.y = old_.x * old_.y;
        top.y = top.y + top.y + c.y;
        bot.x = old_.x + old_.x + c.x - 2;
        bot.y = old_.y + old_.y + c.y;
      } else {
        const Complex80& cm1 = more_.cm1;
        const Complex80& cm2 = more_.cm2;
        const Complex80& k = more_.cm1cm2;
        top.x = old_.x * (sx - sy - sy - sy + cm1.x) - old_.y * cm1.y + k.x;
        top.y = old_.y * (sx + sx + sx - sy + cm1.x) + old_.x * cm1.y + k.y;
        bot.x = sx - sy;
        bot.x = bot.x + bot.x + bot.x + old_.x * cm2.x - old_.y * cm2.y + k.x +
                1.0L;
        bot.y = old_.x * old_.y;
        bot.y += bot.y;
        bot.y = bot.y + bot.y + bot.y + old_.x * cm2.y + old_.y * cm2.x + k.y;
      }
      const double div = static_cast<double>(bot.x * bot.x + bot.y * bot.y);
      if (div < FLT_MIN) return true;
      const long double tx = (top.x * bot.x + top.y * bot.y) / div;
      const long double ty = (top.y * bot.x - top.x * bot.y) / div;
      new_.x = (tx + ty) * (tx - ty);
      new_.y = tx * ty;
      new_.y += new_.y;
      return Bailout();
    }
    case TypeStep::kNewton:
    case TypeStep::kNewtonBasin: {
      Complex80 power;
      ZPower(old_, more_.degree - 1, power);
      new_ = {power.x * old_.x - power.y * old_.y,
              power.x * old_.y + power.y * old_.x};
      if ((new_.x - 1.0) * (new_.x - 1.0) + new_.y * new_.y <
          more_.threshold) {
        if (type_.step == TypeStep::kNewtonBasin) {
          // Which root of 1 it converged to: its number, or in stripes its
          // number (of eight) and whether the count is odd.
          long long colour = 0;
          for (int i = 0; i < more_.degree; ++i) {
            const long double rx = std::cos(i * kTwoPi / more_.degree);
            const long double ry = std::sin(i * kTwoPi / more_.degree);
            if ((rx - old_.x) * (rx - old_.x) + (ry - old_.y) * (ry - old_.y) <
                more_.threshold) {
              colour = more_.stripes ? 1 + (i & 7) + ((more_.count & 1) << 3)
                                     : 1 + i;
              break;
            }
          }
          more_.count = colour;
        }
        return true;
      }
      new_.x = more_.d1OverD * new_.x + more_.rOverD;
      new_.y *= more_.d1OverD;
      double t2 = static_cast<double>(power.x * power.x + power.y * power.y);
      if (t2 < FLT_MIN) return true;
      t2 = 1.0 / t2;
      old_.x = t2 * (new_.x * power.x + new_.y * power.y);
      old_.y = t2 * (new_.y * power.x - new_.x * power.y);
      return false;
    }
    case TypeStep::kComplexNewton:
    case TypeStep::kComplexBasin: {
      Complex80 cd1{more_.cdegree.x - 1.0L, more_.cdegree.y};
      const Complex80 power = formula::Power(old_, cd1, flags_);
      new_ = formula::Multiply(power, old_);
      Complex80 t = Minus(new_, more_.croot);
      if (t.x * t.x + t.y * t.y < more_.threshold) {
        if (type_.step == TypeStep::kComplexBasin) {
          // The root's number from the angle of log(z) * degree.
          if (fabsl(old_.y) < .01) old_.y = 0.0L;
          Complex80 log = old_;
          Complex80 unused;
          formula::ApplyFunction(formula::Function::kLog, log, unused, flags_);
          const Complex80 turned = formula::Multiply(log, more_.cdegree);
          const double mod = static_cast<double>(turned.y / more_.twoPi);
          // As the x86 converts: the "integer indefinite" when out of range.
          std::uint64_t colour =
              static_cast<std::uint64_t>(formula::TruncateToInt64(mod));
          const double whole =
              static_cast<double>(static_cast<std::int64_t>(colour));
          if (std::fabs(mod - whole) > 0.5) {
            if (mod < 0.0) {
              colour -= 1;
            } else {
              colour += 1;
            }
          }
          colour += 2;
          if (static_cast<std::int64_t>(colour) < 0) colour += 128;
          more_.count = static_cast<std::int64_t>(colour);
        }
        return true;
      }
      t = formula::Multiply(new_, cd1);
      t.x += more_.croot.x;
      t.y += more_.croot.y;
      cd1 = formula::Multiply(power, more_.cdegree);
      old_ = formula::Divide(t, cd1, flags_);
      if (flags_.overflow) return true;
      new_ = old_;
      return false;
    }
    case TypeStep::kHalley: {
      Complex80 lessOne = old_;
      for (int i = 2; i < more_.degree; ++i)
        lessOne = formula::Multiply(old_, lessOne);
      const Complex80 toA = formula::Multiply(old_, lessOne);
      const Complex80 plusOne = formula::Multiply(old_, toA);
      const Complex80 f = Minus(plusOne, old_);
      const Complex80 f2{more_.aPlusOneTimesA * lessOne.x,
                         more_.aPlusOneTimesA * lessOne.y};
      const Complex80 f1{more_.aPlusOne * toA.x - 1.0L,
                         more_.aPlusOne * toA.y};
      Complex80 numer1 = formula::Multiply(f2, f);
      const Complex80 denom{f1.x + f1.x, f1.y + f1.y};
      numer1 = formula::Divide(numer1, denom, flags_);
      Complex80 numer2 = Minus(f1, numer1);
      numer2 = formula::Divide(f, numer2, flags_);
      const Complex80 relax{view_.params[1], view_.params[3]};
      numer2 = formula::Multiply(relax, numer2);
      new_ = Minus(old_, numer2);
      const long double change = (new_.x * new_.x + new_.y * new_.y) -
                                 (old_.x * old_.x + old_.y * old_.y);
      if (std::fabs(static_cast<double>(change)) < view_.params[2]) return true;
      old_ = new_;
      return false;
    }
    case TypeStep::kZToZPlusZPower: {
      ZPower(old_, exponent_, new_);
      old_ = formula::Power(old_, old_, flags_);
      new_.x = new_.x + old_.x + c.x;
      new_.y = new_.y + old_.y + c.y;
      return Bailout();
    }
    case TypeStep::kFnTimesZPlusZ: {
      Complex80 t = old_;
      Apply(view_.functions[0], t);
      if (more_.shortStep != 0) {
        new_ = Times(old_, t);
        new_ = more_.shortStep > 0 ? Plus(new_, old_) : Minus(new_, old_);
      } else {
        t = Times(parm_, t);
        const Complex80 t2 = Times(old_, t);
        new_ = Plus(t2, Times(parm2_, old_));
      }
      return Bailout();
    }
    case TypeStep::kFnTimesFn: {
      Complex80 t = old_;
      Apply(view_.functions[0], t);
      Apply(view_.functions[1], old_);
      new_ = Times(t, old_);
      return Bailout();
    }
    case TypeStep::kFnPlusFn: {
      Complex80 t = old_;
      Apply(view_.functions[0], t);
      if (view_.functions[1] == Function::kSqr) {
        // z^2 from the squares the bailout test kept.
        const Complex80 square{tempSqrX_ - tempSqrY_, (old_.x + old_.x) * old_.y};
        if (more_.shortStep != 0) {
          new_ = more_.shortStep > 0 ? Plus(t, square) : Minus(t, square);
        } else {
          new_ = Plus(Times(parm_, t), Times(parm2_, square));
        }
        return Bailout();
      }
      Complex80 t2 = old_;
      Apply(view_.functions[1], t2);
      if (more_.shortStep != 0) {
        new_ = more_.shortStep > 0 ? Plus(t, t2) : Minus(t, t2);
      } else {
        new_ = Plus(Times(parm_, t), Times(parm2_, t2));
      }
      return Bailout();
    }
    case TypeStep::kQuaternion: {
      // In doubles; the bailout looks at z before the step.
      const double* q = more_.c4;
      const double a0 = static_cast<double>(old_.x);
      const double a1 = static_cast<double>(old_.y);
      const double a2 = static_cast<double>(more_.jk.x);
      const double a3 = static_cast<double>(more_.jk.y);
      const double n0 = a0 * a0 - a1 * a1 - a2 * a2 - a3 * a3 + q[0];
      const double n1 = 2 * a0 * a1 + q[1];
      const double n2 = 2 * a0 * a2 + q[2];
      const double n3 = 2 * a0 * a3 + q[3];
      magnitude_ = a0 * a0 + a1 * a1 + a2 * a2 + a3 * a3;
      if (magnitude_ > view_.bailout) return true;
      old_ = new_ = {n0, n1};
      more_.jk = {n2, n3};
      return false;
    }
    case TypeStep::kHypercomplex: {
      // fn1 of the two complex numbers of the duplex form, and back; the
      // parts are kept in doubles.
      const double hx = static_cast<double>(old_.x);
      const double hy = static_cast<double>(old_.y);
      const double hz = static_cast<double>(more_.jk.x);
      const double ht = static_cast<double>(more_.jk.y);
      Complex80 a{hx - ht, hy + hz};
      Complex80 b{hx + ht, hy - hz};
      Apply(view_.functions[0], a);
      Apply(view_.functions[0], b);
      double nx = static_cast<double>((a.x + b.x) / 2);
      double ny = static_cast<double>((a.y + b.y) / 2);
      double nz = static_cast<double>((a.y - b.y) / 2);
      double nt = static_cast<double>((b.x - a.x) / 2);
      const double* q = more_.c4;
      nx += q[0];
      ny += q[1];
      nz += q[2];
      nt += q[3];
      old_ = new_ = {nx, ny};
      more_.jk = {nz, nt};
      magnitude_ = static_cast<double>(old_.x * old_.x + old_.y * old_.y +
                                       more_.jk.x * more_.jk.x +
                                       more_.jk.y * more_.jk.y);
      return magnitude_ > view_.bailout;
    }
    case TypeStep::kFnPlusZSquared: {
      new_ = old_;
      Apply(view_.functions[0], new_);
      new_.x += tempSqrX_ - tempSqrY_ + c.x;
      new_.y += 2.0L * old_.x * old_.y + c.y;
      return Bailout();
    }
    case TypeStep::kPhoenixComplex: {
      if (more_.phoenixForm != 0) return PhoenixDegreeStep(c);
      tmp_.x = old_.x * old_.y;
      new_.x = tempSqrX_ - tempSqrY_ + c.x + (parm2_.x * tmp2_.x) -
               (parm2_.y * tmp2_.y);
      new_.y = (tmp_.x + tmp_.x) + c.y + (parm2_.x * tmp2_.y) +
               (parm2_.y * tmp2_.x);
      tmp2_ = old_;
      return Bailout();
    }
    default: break;
  }
  return true;
}

}  // namespace zr::render
