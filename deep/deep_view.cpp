// Deep views from PAR text; see deep_view.h.
#include "deep/deep_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "deep/mp_number.h"
#include "render/escape_types.h"

namespace zr::deep {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> SplitSlashes(const std::string& value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = value.find('/', start);
    parts.push_back(value.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

bool ParseDouble(const std::string& text, double& out) {
  MpReal v(64);
  if (!v.Parse(text)) return false;
  out = v.ToDouble();
  return std::isfinite(out);
}

// Enough bits for every digit given and for the view's own depth.
long BitsForText(const std::vector<std::string>& parts,
                 double log10Magnification) {
  std::size_t longest = 0;
  for (const std::string& p : parts) longest = std::max(longest, p.size());
  return std::max(PrecisionBits(log10Magnification),
                  static_cast<long>(static_cast<double>(longest) * 3.33) + 64);
}

// The rule of settings that only FRACTINT's per-step engine draws, as the
// entry names it, or null.
const char* PerStepRule(const render::View& s) {
  using render::InsideRule;
  using render::OutsideRule;
  if (s.bailoutTest != render::BailoutTest::kMod) return "bailoutest=";
  if (s.biomorph >= 0) return "biomorph=";
  if (s.decomp > 0) return "decomp=";
  switch (s.inside) {
    case InsideRule::kAtan: return "inside=atan";
    case InsideRule::kFmod: return "inside=fmod";
    case InsideRule::kPeriod: return "inside=period";
    case InsideRule::kEpsCross: return "inside=epsiloncross";
    case InsideRule::kStar: return "inside=startrail";
    default: break;
  }
  if (s.outside == OutsideRule::kTdis) return "outside=tdis";
  if (s.outside == OutsideRule::kFmod) return "outside=fmod";
  return nullptr;
}

}  // namespace

bool DeepFormulaOf(const render::View& settings, DeepFormula& formula,
                   std::string& why) {
  formula = DeepFormula{};
  switch (settings.type) {
    case render::FractalType::kMandel: return true;
    case render::FractalType::kJulia:
      formula.julia = true;
      formula.startCount = 0;
      return true;
    case render::FractalType::kFormula: break;
    case render::FractalType::kBuiltIn: {
      const render::BuiltInType* type = settings.builtIn;
      const bool classic = type == render::ClassicType(false) ||
                           type == render::ClassicType(true);
      const bool power =
          type != nullptr && type->step == render::TypeStep::kZPower;
      if (!classic && !power) break;
      // The per-step engine's rules, which bring mandel and julia here.
      if (const char* rule = PerStepRule(settings)) {
        why = std::string(rule) + " is not drawn at deep zooms";
        return false;
      }
      if (classic && settings.distest != 0) {
        why = "potential= and distest= are not drawn at deep zooms";
        return false;
      }
      if (classic) break;
      const std::string name(type->name);
      const double p = settings.params[2];
      if (settings.params[3] != 0.0) {
        why = "deep zooms of " + name +
              " are drawn for real powers only, and params= gives this one "
              "an imaginary part";
        return false;
      }
      if (!(p >= 1 && p <= kMaxDeepPower && p == std::floor(p))) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", p);
        why =
            "deep zooms of " + name + " are drawn for whole powers from 1 to " +
            std::to_string(kMaxDeepPower) + " only, and params= gives " + text;
        return false;
      }
      formula.julia = type->start == render::TypeStart::kOtherJulia;
      formula.power = static_cast<int>(p);
      formula.startCount = 1;
      return true;
    }
  }
  why =
      "deep zooms are drawn for mandel, julia, manzpower and julzpower "
      "(whole powers) only";
  return false;
}

long PrecisionBits(double log10Magnification) {
  const double digits = std::max(0.0, log10Magnification) + 20.0;
  return std::max(
      64L, static_cast<long>(std::ceil(digits * 3.3219280948873622)) + 8);
}

void PixelUnitOffset(const DeepView& view, int col, int row, double& re,
                     double& im) {
  const DeepView& v = view;
  const double r = 1.0 / (0.75 * v.xMagFactor);  // half width over half height
  const double t = std::tan(v.skew * kPi / 180.0);
  const double w1 = static_cast<double>(v.settings.width - 1);
  const double h1 = static_cast<double>(v.settings.height - 1);
  const double u = (-r + t) + static_cast<double>(col) * (2.0 * r / w1) -
                   static_cast<double>(row) * (2.0 * t / h1);
  const double w = 1.0 - static_cast<double>(row) * (2.0 / h1);
  if (v.rotation == 0.0) {
    re = u;
    im = w;
    return;
  }
  const double c = std::cos(v.rotation * kPi / 180.0);
  const double s = std::sin(v.rotation * kPi / 180.0);
  re = u * c + w * s;
  im = -u * s + w * c;
}

bool MagnificationLog10(const DeepView& view, double& log10,
                        std::string& error) {
  MpReal m(64);
  if (!m.Parse(view.magnification) || mpfr_sgn(m.get()) <= 0) {
    error =
        "magnification '" + view.magnification + "' is not a positive number";
    return false;
  }
  const FloatExp f = m.ToFloatExp();
  log10 = std::log10(f.Mantissa()) +
          static_cast<double>(f.Exponent()) * std::log10(2.0);
  return true;
}

bool SetCentreMag(const std::string& value, DeepView& view,
                  std::string& error) {
  const std::vector<std::string> parts = SplitSlashes(value);
  if (parts.size() < 3 || parts.size() > 6) {
    error = "center-mag '" + value + "' needs 3 to 6 values";
    return false;
  }
  MpReal probe(64);
  for (int i = 0; i < 3; ++i) {
    if (!probe.Parse(parts[static_cast<std::size_t>(i)])) {
      error = "center-mag value '" + parts[static_cast<std::size_t>(i)] +
              "' is not a number";
      return false;
    }
  }
  if (mpfr_sgn(probe.get()) <= 0) {
    error = "center-mag magnification '" + parts[2] + "' is not positive";
    return false;
  }
  double extra[3] = {1.0, 0.0, 0.0};
  for (std::size_t i = 3; i < parts.size(); ++i) {
    if (!ParseDouble(parts[i], extra[i - 3])) {
      error = "center-mag value '" + parts[i] + "' is not a number";
      return false;
    }
  }
  view.centreX = parts[0];
  view.centreY = parts[1];
  view.magnification = parts[2];
  view.xMagFactor = extra[0] == 0.0 ? 1.0 : extra[0];
  view.rotation = extra[1];
  view.skew = extra[2];
  return true;
}

bool SetCorners(const std::string& value, DeepView& view, std::string& error) {
  const std::vector<std::string> parts = SplitSlashes(value);
  if (parts.size() != 4 && parts.size() != 6) {
    error = "corners '" + value + "' needs 4 or 6 values";
    return false;
  }
  // A first pass at the precision of the digits given finds the depth;
  // the second reads the corners at the precision that depth needs.
  double approx[6];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ParseDouble(parts[i], approx[i])) {
      error = "corners value '" + parts[i] + "' is not a number";
      return false;
    }
  }
  std::vector<MpReal> v;
  long bits = BitsForText(parts, 0.0);
  for (int pass = 0; pass < 2; ++pass) {
    v.assign(6, MpReal(bits));
    for (std::size_t i = 0; i < parts.size(); ++i) v[i].Parse(parts[i]);
    if (parts.size() == 4) {
      v[4] = v[0];
      v[5] = v[2];
    }
    MpReal height(bits);
    mpfr_sub(height.get(), v[3].get(), v[5].get(), MPFR_RNDN);
    const FloatExp h = height.ToFloatExp();
    if (h.IsZero()) break;
    const double log10m = std::log10(2.0 / std::fabs(h.Mantissa())) -
                          static_cast<double>(h.Exponent()) * std::log10(2.0);
    bits = BitsForText(parts, log10m);
  }
  // Top-left (xmin, ymax), bottom-right (xmax, ymin), bottom-left (x3, y3);
  // the edges from the bottom-left corner, as numbers with an exponent.
  auto difference = [&](int a, int b) {
    MpReal d(bits);
    mpfr_sub(d.get(), v[static_cast<std::size_t>(a)].get(),
             v[static_cast<std::size_t>(b)].get(), MPFR_RNDN);
    return d.ToFloatExp();
  };
  const FloatExp bottomX = difference(1, 4);  // xmax - x3
  const FloatExp bottomY = difference(2, 5);  // ymin - y3
  const FloatExp sideX = difference(0, 4);    // xmin - x3
  const FloatExp sideY = difference(3, 5);    // ymax - y3
  if ((bottomX.IsZero() && bottomY.IsZero()) ||
      (sideX.IsZero() && sideY.IsZero())) {
    error = "corners '" + value + "' enclose no area";
    return false;
  }
  // Lengths in units of the largest edge component, so that doubles hold
  // them whatever the depth.
  FloatExp unit = bottomX.Abs();
  for (const FloatExp f : {bottomY.Abs(), sideX.Abs(), sideY.Abs()}) {
    if (unit < f) unit = f;
  }
  const double bx = (bottomX / unit).ToDouble();
  const double by = (bottomY / unit).ToDouble();
  const double sx = (sideX / unit).ToDouble();
  const double sy = (sideY / unit).ToDouble();
  // The bottom edge is (2w, 0) turned by the rotation; the left edge
  // (2h*tan(skew), 2h) turned alike.
  const double angle = std::atan2(-by, bx);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double w = std::hypot(bx, by) / 2.0;
  const double u = sx * c - sy * s;
  const double h = (sx * s + sy * c) / 2.0;
  if (!(h > 0.0) || !(w > 0.0)) {
    error = "corners '" + value + "' have their top below their bottom";
    return false;
  }
  double xMag = h / (0.75 * w);
  if (std::fabs(xMag - 1.0) <= 0.02) xMag = 1.0;
  MpReal magnification(bits);
  const FloatExp halfHeight = FloatExp(h) * unit;
  mpfr_set_d(magnification.get(), halfHeight.Mantissa(), MPFR_RNDN);
  mpfr_mul_2si(magnification.get(), magnification.get(), halfHeight.Exponent(),
               MPFR_RNDN);
  mpfr_ui_div(magnification.get(), 1, magnification.get(), MPFR_RNDN);
  MpReal centre(bits);
  const int digits = static_cast<int>(static_cast<double>(bits) / 3.3219) + 2;
  mpfr_add(centre.get(), v[0].get(), v[1].get(), MPFR_RNDN);
  mpfr_div_2ui(centre.get(), centre.get(), 1, MPFR_RNDN);
  view.centreX = centre.ToText(digits);
  mpfr_add(centre.get(), v[2].get(), v[3].get(), MPFR_RNDN);
  mpfr_div_2ui(centre.get(), centre.get(), 1, MPFR_RNDN);
  view.centreY = centre.ToText(digits);
  view.magnification = magnification.ToText(20);
  view.xMagFactor = xMag;
  view.rotation = angle * 180.0 / kPi;
  view.skew = std::atan(u / (2.0 * h)) * 180.0 / kPi;
  return true;
}

}  // namespace zr::deep
