// Deep positions; see deep_position.h.
#include "core/deep_position.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace zr {

bool DoubleHoldsView(double centreX, double centreY, long double width) {
  if (!(width >= DBL_MIN)) return false;
  // The spacing of doubles at the larger coordinate, rounded up to its
  // power of two.
  const double reach = std::max(std::fabs(centreX), std::fabs(centreY));
  // A centre that is no number is no deep view either: it stays the
  // invalid view it is.
  if (!std::isfinite(reach)) return true;
  const long double spacing =
      reach > 0.0 ? std::ldexp(1.0L, std::ilogb(reach) - 52) : 0.0L;
  return spacing <= width * kHeldPixelPart;
}

void SetDeepPosition(FrameNode& node, DeepPosition position) {
  node.centreX = position.centreX.ToDouble();
  node.centreY = position.centreY.ToDouble();
  node.size = position.size.ToDouble();
  node.deep = std::make_shared<const DeepPosition>(std::move(position));
}

DeepPosition PositionOf(const FrameNode& node, long bits) {
  if (node.deep && node.deep->size.Bits() >= bits) return *node.deep;
  if (node.deep) {
    const BigReal zero(0.0, bits);
    return {node.deep->centreX + zero, node.deep->centreY + zero,
            node.deep->size + zero};
  }
  return {BigReal(node.centreX, bits), BigReal(node.centreY, bits),
          BigReal(node.size, bits)};
}

long PositionBits(const FrameNode& node) {
  return node.deep ? node.deep->size.Bits() : 64;
}

long double SizeOf(const FrameNode& node) {
  return node.deep ? node.deep->size.ToLongDouble()
                   : static_cast<long double>(node.size);
}

double SizeLog10(const FrameNode& node) {
  if (node.deep) return node.deep->size.Log10Abs();
  return node.size == 0.0 ? -HUGE_VAL : std::log10(std::fabs(node.size));
}

}  // namespace zr
