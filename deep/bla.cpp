// Bilinear approximation tables; see bla.h.
//
// The tables are built with a separate exponent whatever the view: merged
// coefficients grow (and radii shrink) geometrically along the orbit and
// leave the double range long before the orbit ends. A table of doubles
// is then the same table rounded, with every step that a double cannot
// hold made unusable (radius 0).
#include "deep/bla.h"

#include <algorithm>
#include <cmath>

namespace zr::deep {
namespace {

using Step = BlaStep<FloatExp>;

FloatExp Norm(FloatExp re, FloatExp im) { return re * re + im * im; }

std::vector<std::vector<Step>> BuildLevels(const ReferenceOrbit& orbit,
                                           FloatExp dcMax, double epsilon,
                                           double bailout,
                                           double escapeRadius2) {
  std::vector<std::vector<Step>> levels;
  const std::size_t n = orbit.Size();
  if (n < 3) return levels;
  const bool ext = !orbit.reExt.empty();
  const int power = orbit.power;
  // Level 0: positions 1 .. n - 2 (a step from pos needs Z at pos + 1).
  std::vector<Step> first;
  first.reserve(n - 2);
  for (std::size_t pos = 1; pos + 1 < n; ++pos) {
    const FloatExp zr = ext ? orbit.reExt[pos] : FloatExp(orbit.re[pos]);
    const FloatExp zi = ext ? orbit.imExt[pos] : FloatExp(orbit.im[pos]);
    Step s;
    // A = p Z^(p-1); Q bounds the dropped terms, Q |dz|^2.
    FloatExp q(1.0);
    if (power == 2) {
      s.ar = zr.Twice();
      s.ai = zi.Twice();
    } else {
      FloatExp pr(1.0), pi;
      for (int k = 1; k < power; ++k) {
        const FloatExp t = pr * zr - pi * zi;
        pi = pr * zi + pi * zr;
        pr = t;
      }
      s.ar = pr * static_cast<double>(power);
      s.ai = pi * static_cast<double>(power);
      // The dropped terms sum_(k>=2) C(p,k) Z^(p-k) dz^k stay below
      // 2 C(p,2) |Z|^(p-2) |dz|^2 while |dz| < |Z| / (2p), which the
      // radius below keeps (it is below eps |Z| / (p - 1)); p = 1 drops
      // nothing.
      FloatExp z(1.0);
      const FloatExp modulus = Sqrt(Norm(zr, zi));
      for (int k = 2; k < power; ++k) z = z * modulus;
      q = power == 1 ? FloatExp()
                     : z * static_cast<double>(power * (power - 1));
    }
    s.br = FloatExp(1.0);
    s.bi = FloatExp();
    // The dropped terms must stay below eps of what the step keeps, dc
    // included: |dz| < (eps |A| - |B| dcMax) / (|A| + Q).
    const FloatExp a = Sqrt(Norm(s.ar, s.ai));
    FloatExp r = a * epsilon - dcMax;
    r = r <= FloatExp() || (a + q).IsZero() ? FloatExp() : r / (a + q);
    // A merged step tests no bailout on its way, so a delta that could
    // carry the pixel across the escape circle at this value must take the
    // single step: within R - |Z| of Z it cannot (half of it, for the
    // dropped squares). R - |Z| = (R^2 - |Z|^2) / (R + |Z|), from the
    // orbit's margin: near the circle the doubles of Z cannot give it.
    if (!orbit.margin.empty()) {
      const double gap2 = (bailout - escapeRadius2) - orbit.margin[pos];
      const double gap = gap2 > 0.0
                             ? gap2 / (std::sqrt(bailout) +
                                       std::sqrt(std::max(0.0, bailout - gap2)))
                             : 0.0;
      const FloatExp half(0.5 * gap);
      if (half < r) r = half;
    }
    s.radius2 = r * r;
    s.steps = 1;
    first.push_back(s);
  }
  levels.push_back(std::move(first));
  for (;;) {
    const std::vector<Step>& below = levels.back();
    if (below.size() < 2) break;
    std::vector<Step> next;
    next.reserve(below.size() / 2);
    for (std::size_t k = 0; k + 1 < below.size(); k += 2) {
      const Step& x = below[k];
      const Step& y = below[k + 1];
      Step z;
      z.ar = y.ar * x.ar - y.ai * x.ai;
      z.ai = y.ar * x.ai + y.ai * x.ar;
      z.br = (y.ar * x.br - y.ai * x.bi) + y.br;
      z.bi = (y.ar * x.bi + y.ai * x.br) + y.bi;
      const FloatExp ax = Sqrt(Norm(x.ar, x.ai));
      const FloatExp bx = Sqrt(Norm(x.br, x.bi));
      FloatExp r = Sqrt(y.radius2) - bx * dcMax;
      if (r <= FloatExp() || ax.IsZero()) {
        r = FloatExp();
      } else {
        r = r / ax;
      }
      const FloatExp r2 = r * r;
      z.radius2 = r2 < x.radius2 ? r2 : x.radius2;
      z.steps = x.steps + y.steps;
      next.push_back(z);
    }
    levels.push_back(std::move(next));
  }
  return levels;
}

template <typename T>
T From(FloatExp v);

template <>
FloatExp From<FloatExp>(FloatExp v) {
  return v;
}

template <>
double From<double>(FloatExp v) {
  return v.ToDouble();
}

}  // namespace

template <typename T>
BlaTable<T>::BlaTable(const ReferenceOrbit& orbit, T dcMax, double epsilon,
                      double bailout, double escapeRadius2) {
  const FloatExp dc = [&] {
    if constexpr (std::is_same_v<T, FloatExp>) {
      return dcMax;
    } else {
      return FloatExp(dcMax);
    }
  }();
  const std::vector<std::vector<Step>> levels =
      BuildLevels(orbit, dc, epsilon, bailout, escapeRadius2);
  if (levels.empty()) return;
  std::size_t total = 0;
  for (const std::vector<Step>& level : levels) total += level.size();
  steps_.reserve(total);
  const std::size_t positions = levels[0].size();
  starts_.reserve(positions + 1);
  for (std::size_t j = 0; j < positions; ++j) {
    starts_.push_back(static_cast<std::uint32_t>(steps_.size()));
    // Level l holds a step from position j + 1 where j is a multiple of
    // 2^l (every level for j = 0).
    for (std::size_t l = 0; l < levels.size(); ++l) {
      if (l > 0 && (j & ((std::size_t{1} << l) - 1)) != 0) break;
      const std::size_t index = j >> l;
      if (index >= levels[l].size()) break;
      const Step& s = levels[l][index];
      BlaStep<T> t;
      t.ar = From<T>(s.ar);
      t.ai = From<T>(s.ai);
      t.br = From<T>(s.br);
      t.bi = From<T>(s.bi);
      t.radius2 = From<T>(s.radius2);
      t.steps = s.steps;
      if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(t.ar) || !std::isfinite(t.ai) ||
            !std::isfinite(t.br) || !std::isfinite(t.bi)) {
          t.radius2 = 0.0;
        }
      }
      steps_.push_back(t);
    }
  }
  starts_.push_back(static_cast<std::uint32_t>(steps_.size()));
}

template <typename T>
std::size_t BlaTable<T>::Bytes() const {
  return steps_.capacity() * sizeof(BlaStep<T>) +
         starts_.capacity() * sizeof(std::uint32_t);
}

template class BlaTable<double>;
template class BlaTable<FloatExp>;

}  // namespace zr::deep
