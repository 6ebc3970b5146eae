// Test helpers of the deep renderer: a brute-force render that iterates
// every pixel in MPFR (slow, for small pictures), Misiurewicz points found
// by Newton's method, and picture agreement.
#ifndef ZOOMREEL_DEEP_DEEP_TESTING_H
#define ZOOMREEL_DEEP_DEEP_TESTING_H

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "deep/deep_render.h"
#include "deep/deep_view.h"
#include "deep/mp_number.h"
#include "palette/indexed_picture.h"
#include "render/colour.h"

namespace zr::deep::testing {

// The share of pixels (0..1) whose indices are equal; 0 when the sizes
// differ.
inline double Agreement(const IndexedPicture& a, const IndexedPicture& b) {
  if (a.width != b.width || a.height != b.height || a.indices.empty())
    return 0.0;
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.indices.size(); ++i)
    same += a.indices[i] == b.indices[i];
  return static_cast<double>(same) / static_cast<double>(a.indices.size());
}

// (xr, xi) := (xr, xi) * (yr, yi); t1 .. t3 are scratch.
inline void MultiplyBy(MpReal& xr, MpReal& xi, const MpReal& yr,
                       const MpReal& yi, MpReal& t1, MpReal& t2, MpReal& t3) {
  mpfr_mul(t1.get(), xr.get(), yr.get(), MPFR_RNDN);
  mpfr_mul(t2.get(), xi.get(), yi.get(), MPFR_RNDN);
  mpfr_mul(t3.get(), xr.get(), yi.get(), MPFR_RNDN);
  mpfr_mul(xi.get(), xi.get(), yr.get(), MPFR_RNDN);
  mpfr_add(xi.get(), xi.get(), t3.get(), MPFR_RNDN);
  mpfr_sub(xr.get(), t1.get(), t2.get(), MPFR_RNDN);
}

// The bits a brute-force render of view uses: the deep renderer's rule,
// plus the centre's whole part.
inline long BruteForceBits(const DeepView& view) {
  double log10m = 0.0;
  std::string error;
  MagnificationLog10(view, log10m, error);
  return PrecisionBits(log10m) + 8;
}

// Every pixel of view iterated on its own in MPFR, counted and coloured
// by the same rules as RenderDeep (no bof60/bof61, no zmag); powers other
// than 2 by repeated products. FALSE when a number of the view does not
// parse or its type is not drawn deep.
inline bool BruteForceRender(const DeepView& view, IndexedPicture& picture) {
  const render::View& s = view.settings;
  DeepFormula formula;
  std::string why;
  if (!DeepFormulaOf(s, formula, why)) return false;
  const long bits = BruteForceBits(view);
  MpReal cx(bits), cy(bits), h(bits);
  if (!cx.Parse(view.centreX) || !cy.Parse(view.centreY) ||
      !h.Parse(view.magnification)) {
    return false;
  }
  mpfr_ui_div(h.get(), 1, h.get(), MPFR_RNDN);
  const bool julia = formula.julia;
  std::vector<render::OrbitOutcome> outcomes(
      static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  // Threads of its own: its rows allocate MPFR numbers, which the shared
  // render executor's threads never do.
  std::atomic<int> next{0};
  auto rows = [&] {
    for (int row = next.fetch_add(1); row < s.height; row = next.fetch_add(1)) {
      MpReal px(bits), py(bits), x(bits), y(bits), xx(bits), yy(bits), xy(bits),
          kx(bits), ky(bits), wx(bits), wy(bits);
      for (int col = 0; col < s.width; ++col) {
        double a = 0.0;
        double b = 0.0;
        PixelUnitOffset(view, col, row, a, b);
        mpfr_mul_d(px.get(), h.get(), a, MPFR_RNDN);
        mpfr_add(px.get(), px.get(), cx.get(), MPFR_RNDN);
        mpfr_mul_d(py.get(), h.get(), b, MPFR_RNDN);
        mpfr_add(py.get(), py.get(), cy.get(), MPFR_RNDN);
        std::uint64_t n;
        if (julia) {
          mpfr_set(x.get(), px.get(), MPFR_RNDN);
          mpfr_set(y.get(), py.get(), MPFR_RNDN);
          mpfr_set_d(kx.get(), s.params[0], MPFR_RNDN);
          mpfr_set_d(ky.get(), s.params[1], MPFR_RNDN);
        } else {
          mpfr_add_d(x.get(), px.get(), s.params[0], MPFR_RNDN);
          mpfr_add_d(y.get(), py.get(), s.params[1], MPFR_RNDN);
          mpfr_set(kx.get(), px.get(), MPFR_RNDN);
          mpfr_set(ky.get(), py.get(), MPFR_RNDN);
        }
        n = formula.startCount;
        render::OrbitOutcome out;
        out.count = s.maxIterations;
        while (n < s.maxIterations) {
          if (formula.power == 2) {
            mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
            mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
            mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
            mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
            mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
          } else {
            // w = z, then w := w z, power - 1 times.
            mpfr_set(wx.get(), x.get(), MPFR_RNDN);
            mpfr_set(wy.get(), y.get(), MPFR_RNDN);
            for (int k = 1; k < formula.power; ++k)
              MultiplyBy(wx, wy, x, y, xx, yy, xy);
            mpfr_set(x.get(), wx.get(), MPFR_RNDN);
            mpfr_set(y.get(), wy.get(), MPFR_RNDN);
          }
          mpfr_add(x.get(), x.get(), kx.get(), MPFR_RNDN);
          mpfr_add(y.get(), y.get(), ky.get(), MPFR_RNDN);
          ++n;
          // The bailout decided at the render's precision: the orbit of a
          // pixel near c = -2 runs along the escape circle, where doubles
          // cannot tell.
          mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
          mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
          mpfr_add(xx.get(), xx.get(), yy.get(), MPFR_RNDN);
          if (n >= 2 && mpfr_cmp_d(xx.get(), s.bailout) >= 0) {
            const double dx = x.ToDouble();
            const double dy = y.ToDouble();
            out.escaped = true;
            out.count = static_cast<std::uint32_t>(n - 1);
            out.x = dx;
            out.y = dy;
            break;
          }
        }
        outcomes[static_cast<std::size_t>(row) *
                     static_cast<std::size_t>(s.width) +
                 static_cast<std::size_t>(col)] = out;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned i = 1; i < std::thread::hardware_concurrency(); ++i)
      workers.emplace_back(rows);
    rows();
  }
  const render::Colouring colouring(s, s.logMap);
  picture = IndexedPicture{};
  picture.width = s.width;
  picture.height = s.height;
  picture.palette = s.palette;
  for (const render::OrbitOutcome& o : outcomes)
    picture.indices.push_back(colouring.Index(o));
  return true;
}

// The Misiurewicz point c near (re, im) whose critical orbit 0, c, c^2 + c,
// ... (c^power + c, ... for another power) is periodic from step
// `preperiod` on with `period`: Newton's method on
// z_(preperiod + period)(c) - z_preperiod(c) = 0 at bits of precision, as
// decimal text of the digits the precision holds.
inline void MisiurewiczPoint(const std::string& re, const std::string& im,
                             int preperiod, int period, long bits,
                             std::string& outRe, std::string& outIm,
                             int power = 2) {
  MpReal cr(bits), ci(bits);
  cr.Parse(re);
  ci.Parse(im);
  MpReal zr(bits), zi(bits), dr(bits), di(bits), t1(bits), t2(bits), t3(bits);
  MpReal gr(bits), gi(bits), hr(bits), hi(bits), ar(bits), ai(bits), br(bits),
      bi(bits), wr(bits), wi(bits);
  // Newton doubles the correct digits per step; a few more for the start.
  int steps = 8;
  for (long b = 30; b < bits; b *= 2) ++steps;
  for (int step = 0; step < steps; ++step) {
    mpfr_set_zero(zr.get(), 1);
    mpfr_set_zero(zi.get(), 1);
    mpfr_set_zero(dr.get(), 1);
    mpfr_set_zero(di.get(), 1);
    for (int n = 1; n <= preperiod + period; ++n) {
      // w = z^(power-1); d' = power w d + 1, then z' = w z + c (for the
      // square the same roundings as 2 z d + 1 and z^2 + c).
      mpfr_set_ui(wr.get(), 1, MPFR_RNDN);
      mpfr_set_zero(wi.get(), 1);
      for (int k = 1; k < power; ++k) MultiplyBy(wr, wi, zr, zi, t1, t2, t3);
      MultiplyBy(dr, di, wr, wi, t1, t2, t3);
      mpfr_mul_ui(dr.get(), dr.get(), static_cast<unsigned long>(power),
                  MPFR_RNDN);
      mpfr_mul_ui(di.get(), di.get(), static_cast<unsigned long>(power),
                  MPFR_RNDN);
      mpfr_add_ui(dr.get(), dr.get(), 1, MPFR_RNDN);
      MultiplyBy(zr, zi, wr, wi, t1, t2, t3);
      mpfr_add(zr.get(), zr.get(), cr.get(), MPFR_RNDN);
      mpfr_add(zi.get(), zi.get(), ci.get(), MPFR_RNDN);
      if (n == preperiod) {
        ar = zr;
        ai = zi;
        br = dr;
        bi = di;
      }
    }
    // g = z_(k+p) - z_k, g' = d_(k+p) - d_k, c -= g / g'.
    mpfr_sub(gr.get(), zr.get(), ar.get(), MPFR_RNDN);
    mpfr_sub(gi.get(), zi.get(), ai.get(), MPFR_RNDN);
    mpfr_sub(hr.get(), dr.get(), br.get(), MPFR_RNDN);
    mpfr_sub(hi.get(), di.get(), bi.get(), MPFR_RNDN);
    // g / h = g conj(h) / |h|^2
    mpfr_sqr(t1.get(), hr.get(), MPFR_RNDN);
    mpfr_sqr(t2.get(), hi.get(), MPFR_RNDN);
    mpfr_add(t3.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_mul(t1.get(), gr.get(), hr.get(), MPFR_RNDN);
    mpfr_mul(t2.get(), gi.get(), hi.get(), MPFR_RNDN);
    mpfr_add(t1.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_div(t1.get(), t1.get(), t3.get(), MPFR_RNDN);
    mpfr_sub(cr.get(), cr.get(), t1.get(), MPFR_RNDN);
    mpfr_mul(t1.get(), gi.get(), hr.get(), MPFR_RNDN);
    mpfr_mul(t2.get(), gr.get(), hi.get(), MPFR_RNDN);
    mpfr_sub(t1.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_div(t1.get(), t1.get(), t3.get(), MPFR_RNDN);
    mpfr_sub(ci.get(), ci.get(), t1.get(), MPFR_RNDN);
  }
  const int digits = static_cast<int>(static_cast<double>(bits) * 0.30103);
  outRe = cr.ToText(digits);
  outIm = ci.ToText(digits);
}

// The minibrot of `period` on the real axis nearest c = -2 (the tip of the
// needle): its nucleus, where the critical orbit returns to 0 after
// `period` steps, by Newton's method on z_period(c) = 0 started at
// -2 + 4^-period (the nuclei there approach -2 by about a factor 16 a
// period, so the nearest root is that one), and its size, 1 / (b l^2)
// with l the product of 2 z_k and b the sum of the inverse partial
// products over the cycle: the minibrot is about the whole set scaled by
// it, c = nucleus + size w. Both at bits of precision.
inline void NeedleMinibrot(int period, long bits, MpReal& nucleus,
                           MpReal& size) {
  MpReal c(bits), z(bits), d(bits), t(bits), l(bits), b(bits);
  mpfr_set_si(c.get(), -2, MPFR_RNDN);
  mpfr_set_ui_2exp(t.get(), 1, -2 * period, MPFR_RNDN);
  mpfr_add(c.get(), c.get(), t.get(), MPFR_RNDN);
  int steps = 8;
  for (long bit = 30; bit < bits; bit *= 2) ++steps;
  for (int step = 0; step < steps; ++step) {
    mpfr_set_zero(z.get(), 1);
    mpfr_set_zero(d.get(), 1);
    for (int n = 0; n < period; ++n) {
      // d' = 2 z d + 1, then z' = z^2 + c.
      mpfr_mul(t.get(), z.get(), d.get(), MPFR_RNDN);
      mpfr_mul_2ui(d.get(), t.get(), 1, MPFR_RNDN);
      mpfr_add_ui(d.get(), d.get(), 1, MPFR_RNDN);
      mpfr_sqr(z.get(), z.get(), MPFR_RNDN);
      mpfr_add(z.get(), z.get(), c.get(), MPFR_RNDN);
    }
    mpfr_div(t.get(), z.get(), d.get(), MPFR_RNDN);
    mpfr_sub(c.get(), c.get(), t.get(), MPFR_RNDN);
  }
  mpfr_set_zero(z.get(), 1);
  mpfr_set_ui(l.get(), 1, MPFR_RNDN);
  mpfr_set_ui(b.get(), 1, MPFR_RNDN);
  for (int n = 1; n < period; ++n) {
    mpfr_sqr(z.get(), z.get(), MPFR_RNDN);
    mpfr_add(z.get(), z.get(), c.get(), MPFR_RNDN);
    mpfr_mul(l.get(), l.get(), z.get(), MPFR_RNDN);
    mpfr_mul_2ui(l.get(), l.get(), 1, MPFR_RNDN);
    mpfr_ui_div(t.get(), 1, l.get(), MPFR_RNDN);
    mpfr_add(b.get(), b.get(), t.get(), MPFR_RNDN);
  }
  mpfr_sqr(t.get(), l.get(), MPFR_RNDN);
  mpfr_mul(t.get(), t.get(), b.get(), MPFR_RNDN);
  mpfr_ui_div(size.get(), 1, t.get(), MPFR_RNDN);
  mpfr_set(nucleus.get(), c.get(), MPFR_RNDN);
}

// How far view, drawn with rebasing and without it, agrees with its
// brute-force render, and the longer of the two reference orbits (a view
// that shows a glitch has one shorter than some pixels' orbits).
struct RebasingAgreement {
  double with = 0.0;
  double without = 0.0;
  std::size_t referenceLength = 0;
};

// FALSE with error when a render fails.
inline bool AgreementWithAndWithoutRebasing(const DeepView& view,
                                            RebasingAgreement& out,
                                            std::string& error) {
  IndexedPicture brute;
  if (!BruteForceRender(view, brute)) {
    error = "the brute-force render failed";
    return false;
  }
  out = RebasingAgreement{};
  for (const bool rebase : {true, false}) {
    DeepOptions options;
    options.rebase = rebase;
    IndexedPicture deep;
    DeepStats stats;
    if (!RenderDeep(view, options, deep, &stats, error)) return false;
    out.referenceLength = std::max(out.referenceLength, stats.referenceLength);
    (rebase ? out.with : out.without) = Agreement(deep, brute);
  }
  return true;
}

}  // namespace zr::deep::testing

#endif  // ZOOMREEL_DEEP_DEEP_TESTING_H
