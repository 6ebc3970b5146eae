// Reference orbits; see reference.h.
#include "deep/reference.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

namespace zr::deep {

std::size_t ReferenceOrbit::Bytes() const {
  return (re.capacity() + im.capacity() + margin.capacity()) * sizeof(double) +
         (reExt.capacity() + imExt.capacity()) * sizeof(FloatExp);
}

namespace {

// (x, y) := (x, y)^power for power 2 or more, from the left: a square for
// each binary digit below the top one, and a product by the base for each
// digit that is 1. bx, by keep the base; t1 .. t3 are scratch.
void RaiseTo(MpReal& x, MpReal& y, int power, MpReal& bx, MpReal& by,
             MpReal& t1, MpReal& t2, MpReal& t3) {
  mpfr_set(bx.get(), x.get(), MPFR_RNDN);
  mpfr_set(by.get(), y.get(), MPFR_RNDN);
  int top = 0;
  while ((power >> (top + 1)) != 0) ++top;
  for (int bit = top - 1; bit >= 0; --bit) {
    mpfr_sqr(t1.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(t2.get(), y.get(), MPFR_RNDN);
    mpfr_mul(t3.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_sub(x.get(), t1.get(), t2.get(), MPFR_RNDN);
    mpfr_mul_2ui(y.get(), t3.get(), 1, MPFR_RNDN);
    if (((power >> bit) & 1) != 0) {
      mpfr_mul(t1.get(), x.get(), bx.get(), MPFR_RNDN);
      mpfr_mul(t2.get(), y.get(), by.get(), MPFR_RNDN);
      mpfr_mul(t3.get(), x.get(), by.get(), MPFR_RNDN);
      mpfr_mul(y.get(), y.get(), bx.get(), MPFR_RNDN);
      mpfr_add(y.get(), y.get(), t3.get(), MPFR_RNDN);
      mpfr_sub(x.get(), t1.get(), t2.get(), MPFR_RNDN);
    }
  }
}

}  // namespace

ReferenceOrbit ComputeOrbit(const MpReal& startX, const MpReal& startY,
                            const MpReal& cx, const MpReal& cy, int power,
                            std::size_t maxValues, double escapeRadius2,
                            bool keepExtended) {
  const long bits =
      std::max({startX.Bits(), startY.Bits(), cx.Bits(), cy.Bits()});
  MpReal x(bits), y(bits), xx(bits), yy(bits), xy(bits), m(bits);
  MpReal bx(bits), by(bits), t(bits);
  mpfr_set(x.get(), startX.get(), MPFR_RNDN);
  mpfr_set(y.get(), startY.get(), MPFR_RNDN);
  ReferenceOrbit orbit;
  orbit.power = power;
  orbit.re.reserve(std::min<std::size_t>(maxValues, 1u << 20));
  orbit.im.reserve(orbit.re.capacity());
  orbit.margin.reserve(orbit.re.capacity());
  for (std::size_t n = 0; n < maxValues; ++n) {
    orbit.re.push_back(x.ToDouble());
    orbit.im.push_back(y.ToDouble());
    if (keepExtended) {
      orbit.reExt.push_back(x.ToFloatExp());
      orbit.imExt.push_back(y.ToFloatExp());
    }
    mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
    mpfr_add(m.get(), xx.get(), yy.get(), MPFR_RNDN);
    mpfr_sub_d(m.get(), m.get(), escapeRadius2, MPFR_RNDN);
    const double margin = m.ToDouble();
    orbit.margin.push_back(margin);
    if (margin >= 0.0) break;
    if (power == 2) {
      mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
      mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
      mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
    } else if (power > 2) {
      RaiseTo(x, y, power, bx, by, xx, yy, t);
    }
    mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
    mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
  }
  orbit.re.shrink_to_fit();
  orbit.im.shrink_to_fit();
  orbit.margin.shrink_to_fit();
  return orbit;
}

namespace {

struct Kept {
  MpReal startX, startY, cx, cy;
  int power = 2;
  std::size_t maxValues = 0;
  double escapeRadius2 = 0.0;
  std::shared_ptr<const ReferenceOrbit> orbit;
};

// A few orbits: a whole-file job has a frame in flight per worker, and
// frames near each other in a flight share their centre (a julia or a
// mandel with params has two orbits).
constexpr std::size_t kKeptOrbits = 4;

std::mutex gKeptMutex;
std::list<Kept> gKept;  // most recently used first
KeptOrbitCounts gCounts;

bool SameValue(const MpReal& a, const MpReal& b) {
  return a.Bits() == b.Bits() && mpfr_equal_p(a.get(), b.get()) != 0 &&
         mpfr_signbit(a.get()) == mpfr_signbit(b.get());
}

// The first `values` values of orbit (it holds at least that many).
ReferenceOrbit Prefix(const ReferenceOrbit& orbit, std::size_t values,
                      bool extended) {
  ReferenceOrbit out;
  out.power = orbit.power;
  out.re.assign(orbit.re.begin(), orbit.re.begin() + values);
  out.im.assign(orbit.im.begin(), orbit.im.begin() + values);
  out.margin.assign(orbit.margin.begin(), orbit.margin.begin() + values);
  if (extended) {
    out.reExt.assign(orbit.reExt.begin(), orbit.reExt.begin() + values);
    out.imExt.assign(orbit.imExt.begin(), orbit.imExt.begin() + values);
  }
  return out;
}

}  // namespace

ReferenceOrbit KeptOrbit(const MpReal& startX, const MpReal& startY,
                         const MpReal& cx, const MpReal& cy, int power,
                         std::size_t maxValues, double escapeRadius2,
                         bool keepExtended) {
  {
    const std::lock_guard<std::mutex> lock(gKeptMutex);
    for (auto it = gKept.begin(); it != gKept.end(); ++it) {
      const ReferenceOrbit& orbit = *it->orbit;
      // An orbit that ended before its values asked for escaped there: it
      // is every longer orbit of the same start as well.
      const bool long_enough =
          it->maxValues >= maxValues || orbit.Size() < it->maxValues;
      if (!long_enough || it->power != power ||
          it->escapeRadius2 != escapeRadius2 ||
          (keepExtended && orbit.reExt.empty()) ||
          !SameValue(it->startX, startX) || !SameValue(it->startY, startY) ||
          !SameValue(it->cx, cx) || !SameValue(it->cy, cy)) {
        continue;
      }
      gKept.splice(gKept.begin(), gKept, it);
      ++gCounts.reused;
      return Prefix(orbit, std::min(maxValues, orbit.Size()), keepExtended);
    }
  }
  ReferenceOrbit orbit = ComputeOrbit(startX, startY, cx, cy, power, maxValues,
                                      escapeRadius2, keepExtended);
  auto kept = std::make_shared<const ReferenceOrbit>(orbit);
  const std::lock_guard<std::mutex> lock(gKeptMutex);
  ++gCounts.computed;
  gKept.push_front(Kept{startX, startY, cx, cy, power, maxValues, escapeRadius2,
                        std::move(kept)});
  if (gKept.size() > kKeptOrbits) gKept.pop_back();
  return orbit;
}

KeptOrbitCounts KeptOrbitCountsSoFar() {
  const std::lock_guard<std::mutex> lock(gKeptMutex);
  return gCounts;
}

void ForgetKeptOrbits() {
  const std::lock_guard<std::mutex> lock(gKeptMutex);
  gKept.clear();
}

}  // namespace zr::deep
