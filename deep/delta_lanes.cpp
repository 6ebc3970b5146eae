// The delta loop in vector lanes; see delta_lanes.h.
//
// Positions, iteration numbers and orbit starts are kept as doubles (whole
// numbers far below 2^53), so that every test is a mask of the same kind;
// a gather's indices are converted from them. A lane whose pixel ended is
// written out and refilled with the row's next pixel at once; without one
// left it is parked (not live: it neither moves nor counts).
//
// The vectors take single steps only. A lane whose delta is within the
// largest radius of any single bilinear step (where bilinear steps may be
// taken) runs on its own meanwhile, one pixel at a time with the table,
// until its delta leaves that radius or the pixel ends: a pixel skips in a
// few bursts (from its start, and after some of its rebases), and between
// them takes the single steps that the vectors share.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "deep/delta_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "deep/delta_lanes.h"
#include "deep/power_step.h"

HWY_BEFORE_NAMESPACE();
namespace zr::deep {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
constexpr std::size_t kMaxLanes = hn::MaxLanes(D());
// Iterations between two looks at the stop token while no pixel ends.
constexpr std::uint32_t kStopPoll = 4096;

// The lanes' state between vector steps, stored for refills and bursts.
struct LaneMemory {
  HWY_ALIGN double dzx[kMaxLanes];
  HWY_ALIGN double dzy[kMaxLanes];
  HWY_ALIGN double dcx[kMaxLanes];
  HWY_ALIGN double dcy[kMaxLanes];
  HWY_ALIGN double pos[kMaxLanes];
  HWY_ALIGN double n[kMaxLanes];
  HWY_ALIGN double base[kMaxLanes];
  HWY_ALIGN double size[kMaxLanes];
  HWY_ALIGN double live[kMaxLanes];  // 1: a pixel, 0: parked
  HWY_ALIGN double zx[kMaxLanes];
  HWY_ALIGN double zy[kMaxLanes];
  HWY_ALIGN double flag[kMaxLanes];   // a lane to attend to
  HWY_ALIGN double flag2[kMaxLanes];  // and how
  std::size_t pixel[kMaxLanes];       // which pixel a live lane holds
};

// Runs lane k on its own while bilinear steps can be taken, with the
// one-pixel loop's operations. TRUE when its pixel ended (its outcome is
// then written).
bool Burst(const LaneScene& scene, LaneMemory& mem, std::size_t k,
           render::OrbitOutcome* out, LaneCounters& counters) {
  double dzx = mem.dzx[k];
  double dzy = mem.dzy[k];
  const double dcx = mem.dcx[k];
  const double dcy = mem.dcy[k];
  auto pos = static_cast<std::size_t>(mem.pos[k]);
  auto n = static_cast<std::uint64_t>(mem.n[k]);
  auto base = static_cast<std::size_t>(mem.base[k]);
  auto size = static_cast<std::size_t>(mem.size[k]);
  bool ended = false;
  bool escaped = false;
  const double nearBailout = BailoutFloor(scene.bailout);
  double zx = 0.0;
  double zy = 0.0;
  for (;;) {
    const double dz2 = dzx * dzx + dzy * dzy;
    if (!(dz2 < scene.largestFirstRadius2)) break;
    const BlaTable<double>* table =
        base == scene.criticalBase ? scene.criticalBla : scene.startBla;
    const BlaStep<double>* s = table->Find(pos, dz2, scene.maxIterations - n);
    if (s != nullptr) {
      const double nx =
          (s->ar * dzx - s->ai * dzy) + (s->br * dcx - s->bi * dcy);
      const double ny =
          (s->ar * dzy + s->ai * dzx) + (s->br * dcy + s->bi * dcx);
      dzx = nx;
      dzy = ny;
      pos += s->steps;
      n += s->steps;
      ++counters.blaSteps;
      counters.skipped += s->steps;
    } else {
      const double rx = scene.re[base + pos];
      const double ry = scene.im[base + pos];
      if (scene.power == 2) {
        const double t1 = rx * dzx - ry * dzy;
        const double t2 = rx * dzy + ry * dzx;
        const double xy = dzx * dzy;
        const double nx = ((t1 + t1) + (dzx * dzx - dzy * dzy)) + dcx;
        const double ny = ((t2 + t2) + (xy + xy)) + dcy;
        dzx = nx;
        dzy = ny;
      } else {
        PowerStep(scene.binomial, scene.power, rx, ry, dzx, dzy, dcx, dcy);
      }
      ++pos;
      ++n;
      ++counters.steps;
    }
    zx = scene.re[base + pos] + dzx;
    zy = scene.im[base + pos] + dzy;
    const double magnitude = zx * zx + zy * zy;
    if (n >= 2 && magnitude >= nearBailout &&
        ReachesBailout(magnitude, scene.bailout, scene.margin[base + pos],
                       scene.re[base + pos], scene.im[base + pos], dzx, dzy)) {
      ended = escaped = true;
      break;
    }
    if (pos + 1 >= size || magnitude < dzx * dzx + dzy * dzy) {
      dzx = zx;
      dzy = zy;
      base = scene.criticalBase;
      size = scene.criticalSize;
      pos = 0;
      ++counters.rebases;
    }
    if (n >= scene.maxIterations) {
      ended = true;
      break;
    }
  }
  if (ended) {
    render::OrbitOutcome& o = out[mem.pixel[k]];
    o = render::OrbitOutcome{};
    o.escaped = escaped;
    o.count = escaped ? static_cast<std::uint32_t>(n - 1)
                      : static_cast<std::uint32_t>(scene.maxIterations);
    o.x = zx;
    o.y = zy;
    return true;
  }
  mem.dzx[k] = dzx;
  mem.dzy[k] = dzy;
  mem.pos[k] = static_cast<double>(pos);
  mem.n[k] = static_cast<double>(n);
  mem.base[k] = static_cast<double>(base);
  mem.size[k] = static_cast<double>(size);
  return false;
}

// PowerStep on a vector of lanes, operation for operation: the new delta
// (nx, ny) of each lane from its delta (dzx, dzy), its c's delta and the
// reference's value (rx, ry).
HWY_INLINE void VectorPowerStep(const LaneScene& scene, V rx, V ry, V dzx,
                                V dzy, V dcx, V dcy, V& nx, V& ny) {
  const D d;
  const int power = scene.power;
  if (power == 1) {
    nx = hn::Add(dzx, dcx);
    ny = hn::Add(dzy, dcy);
    return;
  }
  V wx = rx;
  V wy = ry;
  const V top = hn::Set(d, scene.binomial[power - 1]);
  V ax = hn::Add(dzx, hn::Mul(wx, top));
  V ay = hn::Add(dzy, hn::Mul(wy, top));
  for (int k = power - 2; k >= 1; --k) {
    const V w = hn::Sub(hn::Mul(wx, rx), hn::Mul(wy, ry));
    wy = hn::Add(hn::Mul(wx, ry), hn::Mul(wy, rx));
    wx = w;
    const V b = hn::Set(d, scene.binomial[k]);
    const V t =
        hn::Add(hn::Sub(hn::Mul(ax, dzx), hn::Mul(ay, dzy)), hn::Mul(wx, b));
    ay = hn::Add(hn::Add(hn::Mul(ax, dzy), hn::Mul(ay, dzx)), hn::Mul(wy, b));
    ax = t;
  }
  nx = hn::Add(hn::Sub(hn::Mul(ax, dzx), hn::Mul(ay, dzy)), dcx);
  ny = hn::Add(hn::Add(hn::Mul(ax, dzy), hn::Mul(ay, dzx)), dcy);
}

// One vector of lanes: its state in registers, and in memory while lanes
// are attended to one by one.
struct Group {
  V dzx, dzy, dcx, dcy, pos, n, base, size;
  // The reference's value at each lane's position: gathered after a load,
  // and carried from one step to the next (a rebased lane stands on the
  // orbit of 0, whose first value is 0).
  V rx, ry;
  M live;
  LaneMemory mem;
};

// What every group shares: the scene, the pixels, the counts.
struct Lanes {
  const LaneScene& scene;
  const LanePixel* pixels;
  std::size_t count;
  render::OrbitOutcome* out;
  LaneCounters& counters;
  std::size_t next = 0;  // the next pixel to hand out

  // Fills lane k of mem with the next pixel, or parks it.
  void Fill(LaneMemory& mem, std::size_t k) {
    if (next < count) {
      const LanePixel& p = pixels[next];
      mem.dzx[k] = p.dzx;
      mem.dzy[k] = p.dzy;
      mem.dcx[k] = p.dcx;
      mem.dcy[k] = p.dcy;
      mem.pos[k] = static_cast<double>(scene.startPos);
      mem.n[k] = static_cast<double>(scene.startCount);
      mem.base[k] = static_cast<double>(scene.startBase);
      mem.size[k] = static_cast<double>(scene.startSize);
      mem.live[k] = 1.0;
      mem.pixel[k] = next++;
    } else {
      mem.dzx[k] = mem.dzy[k] = mem.dcx[k] = mem.dcy[k] = 0.0;
      mem.pos[k] = 0.0;
      mem.n[k] = 0.0;
      mem.base[k] = static_cast<double>(scene.criticalBase);
      mem.size[k] = static_cast<double>(scene.criticalSize);
      mem.live[k] = 0.0;
    }
  }

  HWY_INLINE void Load(Group& g) const {
    const D d;
    const DI di;
    g.dzx = hn::Load(d, g.mem.dzx);
    g.dzy = hn::Load(d, g.mem.dzy);
    g.dcx = hn::Load(d, g.mem.dcx);
    g.dcy = hn::Load(d, g.mem.dcy);
    g.pos = hn::Load(d, g.mem.pos);
    g.n = hn::Load(d, g.mem.n);
    g.base = hn::Load(d, g.mem.base);
    g.size = hn::Load(d, g.mem.size);
    g.live = hn::Gt(hn::Load(d, g.mem.live), hn::Zero(d));
    const auto index = hn::ConvertTo(di, hn::Add(g.base, g.pos));
    g.rx = hn::GatherIndex(d, scene.re, index);
    g.ry = hn::GatherIndex(d, scene.im, index);
  }

  HWY_INLINE void Store(Group& g) const {
    const D d;
    hn::Store(g.dzx, d, g.mem.dzx);
    hn::Store(g.dzy, d, g.mem.dzy);
    hn::Store(g.dcx, d, g.mem.dcx);
    hn::Store(g.dcy, d, g.mem.dcy);
    hn::Store(g.pos, d, g.mem.pos);
    hn::Store(g.n, d, g.mem.n);
    hn::Store(g.base, d, g.mem.base);
    hn::Store(g.size, d, g.mem.size);
  }
};

HWY_NOINLINE bool LanesKernel(const LaneScene& scene, const LanePixel* pixels,
                              std::size_t count, render::OrbitOutcome* out,
                              LaneCounters& counters, render::StopToken stop) {
  const D d;
  const DI di;
  const std::size_t lanes = hn::Lanes(d);
  Lanes all{scene, pixels, count, out, counters};
  // Two groups in flight: each step is a chain of dependent operations,
  // and the other group's fill the time one waits.
  constexpr std::size_t kGroups = 2;
  Group groups[kGroups];
  for (Group& g : groups) {
    for (std::size_t k = 0; k < lanes; ++k) all.Fill(g.mem, k);
    all.Load(g);
  }

  const V one = hn::Set(d, 1.0);
  const V two = hn::Set(d, 2.0);
  const V maxit = hn::Set(d, static_cast<double>(scene.maxIterations));
  const V bailout = hn::Set(d, scene.bailout);
  const V nearBelow = hn::Set(d, BailoutFloor(scene.bailout));
  const V nearAbove = hn::Set(d, scene.bailout * (1.0 + kBailoutBand));
  const V criticalBase = hn::Set(d, static_cast<double>(scene.criticalBase));
  const V criticalSize = hn::Set(d, static_cast<double>(scene.criticalSize));
  const V largestRadius2 = hn::Set(d, scene.largestFirstRadius2);
  V singleCount = hn::Zero(d);
  V rebaseCount = hn::Zero(d);
  std::uint32_t sincePoll = 0;

  for (;;) {
    bool any = false;
    for (Group& g : groups) {
      if (hn::AllFalse(d, g.live)) continue;
      any = true;
      const V xx = hn::Mul(g.dzx, g.dzx);
      const V yy = hn::Mul(g.dzy, g.dzy);
      const M burst = hn::And(g.live, hn::Lt(hn::Add(xx, yy), largestRadius2));
      if (HWY_UNLIKELY(!hn::AllFalse(d, burst))) {
        all.Store(g);
        hn::Store(hn::IfThenElseZero(burst, one), d, g.mem.flag);
        for (std::size_t k = 0; k < lanes; ++k) {
          if (g.mem.flag[k] != 0.0 && Burst(scene, g.mem, k, out, counters))
            all.Fill(g.mem, k);
        }
        all.Load(g);
        continue;
      }
      V dzx, dzy;
      if (scene.power == 2) {
        // dz' = 2 Z dz + dz^2 + dc, as the one-pixel loop writes it.
        const V t1 = hn::Sub(hn::Mul(g.rx, g.dzx), hn::Mul(g.ry, g.dzy));
        const V t2 = hn::Add(hn::Mul(g.rx, g.dzy), hn::Mul(g.ry, g.dzx));
        const V xy = hn::Mul(g.dzx, g.dzy);
        dzx = hn::Add(hn::Add(hn::Add(t1, t1), hn::Sub(xx, yy)), g.dcx);
        dzy = hn::Add(hn::Add(hn::Add(t2, t2), hn::Add(xy, xy)), g.dcy);
      } else {
        VectorPowerStep(scene, g.rx, g.ry, g.dzx, g.dzy, g.dcx, g.dcy, dzx,
                        dzy);
      }
      const V advance = hn::IfThenElseZero(g.live, one);
      singleCount = hn::Add(singleCount, advance);
      const V pos = hn::Add(g.pos, advance);
      g.n = hn::Add(g.n, advance);

      const auto after = hn::ConvertTo(di, hn::Add(g.base, pos));
      const V rx = hn::GatherIndex(d, scene.re, after);
      const V ry = hn::GatherIndex(d, scene.im, after);
      const V zx = hn::Add(rx, dzx);
      const V zy = hn::Add(ry, dzy);
      const V magnitude = hn::Add(hn::Mul(zx, zx), hn::Mul(zy, zy));
      // Within a few roundings of bailout the doubles cannot tell: there
      // the orbit's margin decides, lane by lane (rare: only orbits that run
      // along the escape circle come there).
      M reached = hn::Ge(magnitude, bailout);
      const M near = hn::And(g.live, hn::And(hn::Ge(magnitude, nearBelow),
                                             hn::Lt(magnitude, nearAbove)));
      if (HWY_UNLIKELY(!hn::AllFalse(d, near))) {
        HWY_ALIGN double at[kMaxLanes], ex[kMaxLanes], ey[kMaxLanes],
            vx[kMaxLanes], vy[kMaxLanes], m[kMaxLanes], hit[kMaxLanes];
        hn::Store(hn::Add(g.base, pos), d, at);
        hn::Store(rx, d, ex);
        hn::Store(ry, d, ey);
        hn::Store(dzx, d, vx);
        hn::Store(dzy, d, vy);
        hn::Store(magnitude, d, m);
        hn::Store(hn::IfThenElseZero(near, one), d, hit);
        for (std::size_t k = 0; k < lanes; ++k) {
          if (hit[k] == 0.0) continue;
          hit[k] = ReachesBailout(m[k], scene.bailout,
                                  scene.margin[static_cast<std::size_t>(at[k])],
                                  ex[k], ey[k], vx[k], vy[k])
                       ? 1.0
                       : -1.0;
        }
        const V decided = hn::Load(d, hit);
        const M told = hn::Ne(decided, hn::Zero(d));
        reached = hn::Or(hn::And(told, hn::Gt(decided, hn::Zero(d))),
                         hn::AndNot(told, reached));
      }
      const M escaped = hn::And(g.live, hn::And(hn::Ge(g.n, two), reached));
      // Rebased where the reference ends, or where z came nearer 0 than
      // its delta.
      const M rebase = hn::AndNot(
          escaped, hn::And(g.live, hn::Or(hn::Ge(hn::Add(pos, one), g.size),
                                          hn::Lt(magnitude,
                                                 hn::Add(hn::Mul(dzx, dzx),
                                                         hn::Mul(dzy, dzy))))));
      g.dzx = hn::IfThenElse(rebase, zx, dzx);
      g.dzy = hn::IfThenElse(rebase, zy, dzy);
      g.base = hn::IfThenElse(rebase, criticalBase, g.base);
      g.size = hn::IfThenElse(rebase, criticalSize, g.size);
      const M stay = hn::Not(rebase);
      g.pos = hn::IfThenElseZero(stay, pos);
      g.rx = hn::IfThenElseZero(stay, rx);
      g.ry = hn::IfThenElseZero(stay, ry);
      rebaseCount = hn::Add(rebaseCount, hn::IfThenElseZero(rebase, one));

      const M done = hn::Or(escaped, hn::And(g.live, hn::Ge(g.n, maxit)));
      if (HWY_UNLIKELY(!hn::AllFalse(d, done))) {
        all.Store(g);
        hn::Store(zx, d, g.mem.zx);
        hn::Store(zy, d, g.mem.zy);
        hn::Store(hn::IfThenElseZero(done, one), d, g.mem.flag);
        hn::Store(hn::IfThenElseZero(escaped, one), d, g.mem.flag2);
        for (std::size_t k = 0; k < lanes; ++k) {
          if (g.mem.flag[k] == 0.0) continue;
          render::OrbitOutcome& o = out[g.mem.pixel[k]];
          o = render::OrbitOutcome{};
          if (g.mem.flag2[k] != 0.0) {
            o.escaped = true;
            o.count = static_cast<std::uint32_t>(g.mem.n[k]) - 1;
          } else {
            o.count = static_cast<std::uint32_t>(scene.maxIterations);
          }
          o.x = g.mem.zx[k];
          o.y = g.mem.zy[k];
          all.Fill(g.mem, k);
        }
        all.Load(g);
      }
    }
    if (!any) break;
    if (HWY_UNLIKELY(++sincePoll >= kStopPoll)) {
      sincePoll = 0;
      if (stop.StopRequested()) return false;
    }
  }
  counters.steps +=
      static_cast<std::uint64_t>(hn::GetLane(hn::SumOfLanes(d, singleCount)));
  counters.rebases +=
      static_cast<std::uint64_t>(hn::GetLane(hn::SumOfLanes(d, rebaseCount)));
  return true;
}

}  // namespace
// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace zr::deep
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zr::deep {

HWY_EXPORT(LanesKernel);

bool RunLanes(const LaneScene& scene, const LanePixel* pixels,
              std::size_t count, render::OrbitOutcome* out,
              LaneCounters& counters, render::StopToken stop) {
  return HWY_DYNAMIC_DISPATCH(LanesKernel)(scene, pixels, count, out, counters,
                                           stop);
}

}  // namespace zr::deep
#endif  // HWY_ONCE
