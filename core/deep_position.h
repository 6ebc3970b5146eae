// Views deeper than a double holds: their position at the precision their
// depth needs, and what the engine and the writers ask of any node, deep
// or not, in one way.
#ifndef ZOOMREEL_CORE_DEEP_POSITION_H
#define ZOOMREEL_CORE_DEEP_POSITION_H

#include <memory>

#include "bigreal/big_real.h"
#include "core/records.h"

namespace zr {

// The centre and the size (width / firstWidth) of a deep view. The node's
// doubles hold the nearest doubles of these (the size may be 0 or
// subnormal where a double's range ends).
struct DeepPosition {
  BigReal centreX;
  BigReal centreY;
  BigReal size;
};

// The width of a picture and the part of one of its pixels that a view's
// position must hold: a thousandth of a pixel of a 1920-wide picture.
inline constexpr double kHeldPixelPart = 1.0 / (1920.0 * 1000.0);

// TRUE when doubles hold a view centred at (centreX, centreY) that is
// `width` wide to kHeldPixelPart of its width: the spacing of doubles
// around the centre is no larger, and the width is a normal double. TRUE
// as well for a centre that is not finite (no precision makes it a view).
bool DoubleHoldsView(double centreX, double centreY, long double width);

// Makes node deep with this position, its doubles set to the nearest
// doubles of it.
void SetDeepPosition(FrameNode& node, DeepPosition position);

// The node's position at (at least) `bits`: its deep one, or its doubles
// taken exactly.
DeepPosition PositionOf(const FrameNode& node, long bits);

// The precision of the node's position: its deep one's, or 64 bits.
long PositionBits(const FrameNode& node);

// The node's size as a long double (whose range reaches about 1e-4932),
// from its deep position when it has one.
long double SizeOf(const FrameNode& node);

// log10 of the node's size, for any depth; minus infinity for 0.
double SizeLog10(const FrameNode& node);

}  // namespace zr

#endif  // ZOOMREEL_CORE_DEEP_POSITION_H
