// Reference orbits; see reference.h.
#include "deep/reference.h"

#include <algorithm>

namespace zr::deep {

std::size_t ReferenceOrbit::Bytes() const {
  return (re.capacity() + im.capacity()) * sizeof(double) +
         (reExt.capacity() + imExt.capacity()) * sizeof(FloatExp);
}

ReferenceOrbit ComputeOrbit(const MpReal& startX, const MpReal& startY,
                            const MpReal& cx, const MpReal& cy,
                            std::size_t maxValues, double escapeRadius2,
                            bool keepExtended) {
  const long bits =
      std::max({startX.Bits(), startY.Bits(), cx.Bits(), cy.Bits()});
  MpReal x(bits), y(bits), xx(bits), yy(bits), xy(bits);
  mpfr_set(x.get(), startX.get(), MPFR_RNDN);
  mpfr_set(y.get(), startY.get(), MPFR_RNDN);
  ReferenceOrbit orbit;
  orbit.re.reserve(std::min<std::size_t>(maxValues, 1u << 20));
  orbit.im.reserve(orbit.re.capacity());
  for (std::size_t n = 0; n < maxValues; ++n) {
    const double dx = x.ToDouble();
    const double dy = y.ToDouble();
    orbit.re.push_back(dx);
    orbit.im.push_back(dy);
    if (keepExtended) {
      orbit.reExt.push_back(x.ToFloatExp());
      orbit.imExt.push_back(y.ToFloatExp());
    }
    if (dx * dx + dy * dy >= escapeRadius2) break;
    mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
    mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
    mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
    mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
    mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
  }
  orbit.re.shrink_to_fit();
  orbit.im.shrink_to_fit();
  return orbit;
}

}  // namespace zr::deep
