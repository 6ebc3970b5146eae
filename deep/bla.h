// Bilinear approximation of a reference orbit: tables that let a pixel
// skip many steps of the delta loop at once.
//
// Near a reference orbit Z, a pixel's delta dz follows
//   dz' = 2 Z dz + dz^2 + dc.
// While |dz| is small against |Z| the square is negligible and one step is
// linear: dz' = A dz + B dc with A = 2 Z, B = 1. Two linear steps (x then
// y) make one: A = Ay Ax, B = Ay Bx + By, valid while dz is within x's
// radius and x's result within y's: r = min(rx, (ry - |Bx| dcMax) / |Ax|).
// Level 0 holds one step per orbit position, level l merges 2^l steps
// starting at positions 1 + k 2^l; a position's steps of every level are
// kept side by side. A single step's radius is eps |Z|, so
// the dropped square stays below eps of the kept terms.
//
// For z -> z^p + c the step is dz' = sum_(k=1..p) C(p,k) Z^(p-k) dz^k + dc,
// and its linear part A = p Z^(p-1), B = 1; the radius keeps the terms
// dropped, at most p (p - 1) |Z|^(p-2) |dz|^2 there, below eps of the kept
// ones (the orbit's power says which).
#ifndef ZOOMREEL_DEEP_BLA_H
#define ZOOMREEL_DEEP_BLA_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deep/float_exp.h"
#include "deep/reference.h"

namespace zr::deep {

// dz -> A dz + B dc over `steps` steps, valid while |dz|^2 < radius2.
template <typename T>
struct BlaStep {
  T ar, ai, br, bi;
  T radius2;
  std::uint32_t steps;
};

template <typename T>
class BlaTable {
 public:
  // The table of orbit (empty when orbit has fewer than 3 values). dcMax
  // is the largest |dc| of any pixel (0 for julia, whose c is fixed);
  // epsilon the relative size of the dropped square; bailout the pixels'
  // (no step skips over a value where a pixel could escape) and
  // escapeRadius2 the one the orbit ended at.
  BlaTable(const ReferenceOrbit& orbit, T dcMax, double epsilon, double bailout,
           double escapeRadius2);

  // The longest step valid from orbit position pos for a delta of squared
  // magnitude dz2 that skips no more than maxSteps steps, or null.
  const BlaStep<T>* Find(std::size_t pos, T dz2, std::uint64_t maxSteps) const {
    if (pos == 0 || pos >= starts_.size()) return nullptr;
    // A position's steps, shortest first: each merged step's radius is
    // never above the shorter one's from the same position, so the first
    // that fails ends the search.
    const BlaStep<T>* first = steps_.data() + starts_[pos - 1];
    const BlaStep<T>* end = steps_.data() + starts_[pos];
    const BlaStep<T>* s = first;
    while (s != end && s->steps <= maxSteps && dz2 < s->radius2) ++s;
    return s == first ? nullptr : s - 1;
  }

  // The squared radius of the single step from orbit position pos, 0 where
  // there is none: Find finds nothing for a delta not below it.
  T FirstRadius2(std::size_t pos) const {
    if (pos == 0 || pos >= starts_.size() || starts_[pos - 1] == starts_[pos])
      return T();
    return steps_[starts_[pos - 1]].radius2;
  }

  // The bytes the table takes.
  std::size_t Bytes() const;

 private:
  // The steps from orbit position j + 1 (level 0, then the merged steps
  // of 2, 4, ... steps that start there) are steps_[starts_[j]] up to
  // steps_[starts_[j + 1]]: together in memory, as Find reads them.
  std::vector<BlaStep<T>> steps_;
  std::vector<std::uint32_t> starts_;
};

extern template class BlaTable<double>;
extern template class BlaTable<FloatExp>;

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_BLA_H
