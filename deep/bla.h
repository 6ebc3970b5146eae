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
// starting at positions 1 + k 2^l. A single step's radius is eps |Z|, so
// the dropped square stays below eps of the kept terms.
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
    if (pos == 0 || levels_.empty()) return nullptr;
    const std::size_t j = pos - 1;
    // A merged step's radius is never above its first single step's: when
    // that one fails, all do.
    if (j >= levels_[0].size() || !(dz2 < levels_[0][j].radius2))
      return nullptr;
    int level =
        j == 0 ? static_cast<int>(levels_.size()) - 1 : __builtin_ctzll(j);
    level = std::min(level, static_cast<int>(levels_.size()) - 1);
    for (; level >= 0; --level) {
      const std::vector<BlaStep<T>>& steps =
          levels_[static_cast<std::size_t>(level)];
      const std::size_t index = j >> level;
      if (index >= steps.size()) continue;
      const BlaStep<T>& s = steps[index];
      if (s.steps <= maxSteps && dz2 < s.radius2) return &s;
    }
    return nullptr;
  }

  // The squared radius of the single step from orbit position pos, 0 where
  // there is none: Find finds nothing for a delta not below it.
  T FirstRadius2(std::size_t pos) const {
    if (pos == 0 || levels_.empty() || pos - 1 >= levels_[0].size()) return T();
    return levels_[0][pos - 1].radius2;
  }

  // The bytes the table takes.
  std::size_t Bytes() const;

 private:
  std::vector<std::vector<BlaStep<T>>> levels_;
};

extern template class BlaTable<double>;
extern template class BlaTable<FloatExp>;

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_BLA_H
