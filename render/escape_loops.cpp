// The specialised loops of the built-in types whose step is plain
// arithmetic; see TypeOrbit::RunLocal in escape_types.h.
//
// The general loop keeps its iterates in the TypeOrbit's members and picks
// the step and the bailout test by a switch at every step: each long
// double goes through memory (80-bit stores and loads are slow, and every
// step waits on the last one's) and most of the time goes there, not into
// the arithmetic. Here each type's step is instantiated into a loop of its
// own over local variables, which the compiler keeps in registers. The
// operations are the general step's, in its order, in the same types
// (long double where it keeps long double, double where it rounds to
// double), so every pixel is the same; the test of this file runs both
// loops on random pixels and views and compares them bit for bit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/escape_lanes.h"
#include "render/escape_power.h"
#include "render/escape_types.h"

namespace zr::render {
namespace {

using formula::Complex80;

// FRACTINT's radius (squared distance) of a magnet's finite attractor.
constexpr double kAttractorRadius = 1.0 / 32768;

// What a step reads and writes: the iterates, the squares the bailout
// kept, the constant, the values some types carry from step to step.
struct State {
  long double ox, oy;    // old_
  long double nx, ny;    // new_
  long double sx, sy;    // tempSqrX_, tempSqrY_
  long double cx, cy;    // the constant c
  long double tx, ty;    // tmp_
  long double t2x, t2y;  // tmp2_
  long double kx, ky;    // the marks coefficient, magnet 2's (c-1)(c-2)
  long double m1x, m1y, m2x, m2y;  // magnet 2's 3(c - 1), 3(c - 2)
  long double p2x, p2y;            // the second param
  long double jx, jy;              // the 4D types' third and fourth parts
  double magnitude;
  double rqlim;
  int exponent;
};

// The modulus bailout of TypeOrbit::Bailout.
inline bool Bail(State& s) {
  s.sx = s.nx * s.nx;
  s.sy = s.ny * s.ny;
  s.magnitude = static_cast<double>(s.sx + s.sy);
  if (s.magnitude >= s.rqlim) return true;
  s.ox = s.nx;
  s.oy = s.ny;
  return false;
}

inline bool MagnetQuotient(State& s, long double topx, long double topy,
                           long double botx, long double boty) {
  const double div = static_cast<double>(botx * botx + boty * boty);
  if (div < FLT_MIN) return true;
  const long double tx = (topx * botx + topy * boty) / div;
  const long double ty = (topy * botx - topx * boty) / div;
  s.nx = (tx + ty) * (tx - ty);
  s.ny = tx * ty;
  s.ny += s.ny;
  return Bail(s);
}

// The attractors of a magnet view, copied once a pixel.
struct Attractors {
  int count = 0;
  const Complex80* at = nullptr;
  bool Near(const State& s) const {
    for (int i = 0; i < count; ++i) {
      long double ax = s.nx - at[i].x;
      ax = ax * ax;
      if (ax < kAttractorRadius) {
        long double ay = s.ny - at[i].y;
        ay = ay * ay;
        if (ay < kAttractorRadius && ax + ay < kAttractorRadius) return true;
      }
    }
    return false;
  }
};

// The orbit from count on: the count it ended at (escaped or attracted),
// or -1 for a pixel that stayed to maxit. steps counts the steps taken.
template <class Step>
long long Iterate(State& state, long long count, long long maxit,
                  const Attractors& attractors, std::uint64_t& steps,
                  Step step) {
  State s = state;
  long long end = -1;
  const long long first = count;
  while (++count < maxit) {
    if (step(s) || (attractors.count > 0 && attractors.Near(s))) {
      end = count;
      break;
    }
  }
  // Every pass took a step, the one that ended the orbit included; the
  // pass that found count at maxit took none.
  steps += static_cast<std::uint64_t>(end >= 0 ? end - first
                                               : count - first - 1);
  state = s;
  return end;
}

long long IterateStep(TypeStep which, State& s, long long count,
                      long long maxit, const Attractors& a,
                      std::uint64_t& steps) {
  switch (which) {
    case TypeStep::kZPower:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        const Complex80 p = IntegerPower({z.ox, z.oy}, z.exponent);
        z.nx = p.x + z.cx;
        z.ny = p.y + z.cy;
        return Bail(z);
      });
    case TypeStep::kMandel4:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.nx = z.sx - z.sy;
        z.ny = z.ox * z.oy * 2;
        if (Bail(z)) return true;
        z.nx = z.sx - z.sy + z.cx;
        z.ny = z.ox * z.oy * 2 + z.cy;
        return Bail(z);
      });
    case TypeStep::kLambda:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.sx = z.ox - z.sx + z.sy;
        z.sy = -(z.oy * z.ox);
        z.sy += z.sy + z.oy;
        z.nx = z.cx * z.sx - z.cy * z.sy;
        z.ny = z.cx * z.sy + z.cy * z.sx;
        return Bail(z);
      });
    case TypeStep::kMarks:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        const long double tx = z.sx - z.sy;
        const long double ty = z.ox * z.oy * 2;
        z.nx = z.kx * tx - z.ky * ty + z.cx;
        z.ny = z.kx * ty + z.ky * tx + z.cy;
        return Bail(z);
      });
    case TypeStep::kSpider:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.nx = z.sx - z.sy + z.tx;
        z.ny = 2 * z.ox * z.oy + z.ty;
        z.tx = z.tx / 2 + z.nx;
        z.ty = z.ty / 2 + z.ny;
        return Bail(z);
      });
    case TypeStep::kManOWar:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.nx = z.sx - z.sy + z.tx + z.cx;
        z.ny = 2.0L * z.ox * z.oy + z.ty + z.cy;
        z.tx = z.ox;
        z.ty = z.oy;
        return Bail(z);
      });
    case TypeStep::kPhoenix:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.tx = z.ox * z.oy;
        z.nx = z.sx - z.sy + z.cx + (z.cy * z.t2x);
        z.ny = (z.tx + z.tx) + (z.cy * z.t2y);
        z.t2x = z.ox;
        z.t2y = z.oy;
        return Bail(z);
      });
    case TypeStep::kPhoenixComplex:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.tx = z.ox * z.oy;
        z.nx = z.sx - z.sy + z.cx + (z.p2x * z.t2x) - (z.p2y * z.t2y);
        z.ny = (z.tx + z.tx) + z.cy + (z.p2x * z.t2y) + (z.p2y * z.t2x);
        z.t2x = z.ox;
        z.t2y = z.oy;
        return Bail(z);
      });
    case TypeStep::kClassic:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        z.nx = z.sx - z.sy + z.cx;
        z.ny = 2.0L * z.ox * z.oy + z.cy;
        return Bail(z);
      });
    case TypeStep::kBarnsley1:
    case TypeStep::kBarnsley2: {
      const bool one = which == TypeStep::kBarnsley1;
      return Iterate(s, count, maxit, a, steps, [one](State& z) {
        // FRACTINT keeps the four products as doubles.
        const double xx = static_cast<double>(z.ox * z.cx);
        const double yy = static_cast<double>(z.oy * z.cy);
        const double xy = static_cast<double>(z.ox * z.cy);
        const double yx = static_cast<double>(z.oy * z.cx);
        const bool minus = one ? z.ox >= 0 : xy + yx >= 0;
        if (minus) {
          z.nx = xx - z.cx - yy;
          z.ny = yx - z.cy + xy;
        } else {
          z.nx = xx + z.cx - yy;
          z.ny = yx + z.cy + xy;
        }
        return Bail(z);
      });
    }
    case TypeStep::kBarnsley3:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        const double xx = static_cast<double>(z.ox * z.ox);
        const double yy = static_cast<double>(z.oy * z.oy);
        const double xy = static_cast<double>(z.ox * z.oy);
        if (z.ox > 0) {
          z.nx = xx - yy - 1.0;
          z.ny = xy * 2;
        } else {
          z.nx = (xx - yy - 1.0) + z.cx * z.ox;
          z.ny = xy * 2;
          z.ny += z.cy * z.ox;
        }
        return Bail(z);
      });
    case TypeStep::kMagnet1:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        const long double topx = z.sx - z.sy + z.cx - 1;
        long double topy = z.ox * z.oy;
        topy = topy + topy + z.cy;
        const long double botx = z.ox + z.ox + z.cx - 2;
        const long double boty = z.oy + z.oy + z.cy;
        return MagnetQuotient(z, topx, topy, botx, boty);
      });
    case TypeStep::kMagnet2:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        const long double sx = z.sx;
        const long double sy = z.sy;
        const long double topx =
            z.ox * (sx - sy - sy - sy + z.m1x) - z.oy * z.m1y + z.kx;
        const long double topy =
            z.oy * (sx + sx + sx - sy + z.m1x) + z.ox * z.m1y + z.ky;
        long double botx = sx - sy;
        botx = botx + botx + botx + z.ox * z.m2x - z.oy * z.m2y + z.kx + 1.0L;
        long double boty = z.ox * z.oy;
        boty += boty;
        boty = boty + boty + boty + z.ox * z.m2y + z.oy * z.m2x + z.ky;
        return MagnetQuotient(z, topx, topy, botx, boty);
      });
    case TypeStep::kQuaternion:
      return Iterate(s, count, maxit, a, steps, [](State& z) {
        // In doubles; the bailout looks at z before the step.
        const double a0 = static_cast<double>(z.ox);
        const double a1 = static_cast<double>(z.oy);
        const double a2 = static_cast<double>(z.jx);
        const double a3 = static_cast<double>(z.jy);
        const double n0 = a0 * a0 - a1 * a1 - a2 * a2 - a3 * a3 +
                          static_cast<double>(z.cx);
        const double n1 = 2 * a0 * a1 + static_cast<double>(z.cy);
        const double n2 = 2 * a0 * a2 + static_cast<double>(z.kx);
        const double n3 = 2 * a0 * a3 + static_cast<double>(z.ky);
        z.magnitude = a0 * a0 + a1 * a1 + a2 * a2 + a3 * a3;
        if (z.magnitude > z.rqlim) return true;
        z.ox = z.nx = n0;
        z.oy = z.ny = n1;
        z.jx = n2;
        z.jy = n3;
        return false;
      });
    default: break;
  }
  return -1;
}

}  // namespace

bool TypeOrbit::LocalLoopFits() const {
  if (NeedsOrbitRecords(view_)) return false;
  // The quaternion's step has a test of its own; the others use Bailout.
  if (type_.step == TypeStep::kQuaternion) return true;
  if (view_.bailoutTest != BailoutTest::kMod) return false;
  switch (type_.step) {
    case TypeStep::kZPower: return !complexPower_;
    case TypeStep::kPhoenix:
    case TypeStep::kPhoenixComplex: return more_.phoenixForm == 0;
    case TypeStep::kMandel4:
    case TypeStep::kLambda:
    case TypeStep::kMarks:
    case TypeStep::kSpider:
    case TypeStep::kManOWar:
    case TypeStep::kClassic:
    case TypeStep::kBarnsley1:
    case TypeStep::kBarnsley2:
    case TypeStep::kBarnsley3:
    case TypeStep::kMagnet1:
    case TypeStep::kMagnet2: return true;
    default: return false;
  }
}

void TypeOrbit::RunLocal(long long count, GeneralOutcome& out) {
  const Complex80& c = constantIsPixel_ ? init_ : parm_;
  State s{};
  s.ox = old_.x;
  s.oy = old_.y;
  s.nx = new_.x;
  s.ny = new_.y;
  s.sx = tempSqrX_;
  s.sy = tempSqrY_;
  s.cx = c.x;
  s.cy = c.y;
  s.tx = tmp_.x;
  s.ty = tmp_.y;
  s.t2x = tmp2_.x;
  s.t2y = tmp2_.y;
  s.kx = coefficient_.x;
  s.ky = coefficient_.y;
  s.p2x = parm2_.x;
  s.p2y = parm2_.y;
  s.jx = more_.jk.x;
  s.jy = more_.jk.y;
  s.magnitude = magnitude_;
  s.rqlim = view_.bailout;
  s.exponent = exponent_;
  if (type_.step == TypeStep::kMagnet2) {
    s.m1x = more_.cm1.x;
    s.m1y = more_.cm1.y;
    s.m2x = more_.cm2.x;
    s.m2y = more_.cm2.y;
    s.kx = more_.cm1cm2.x;
    s.ky = more_.cm1cm2.y;
  }
  if (type_.step == TypeStep::kQuaternion) {
    // c's four parts, in doubles.
    s.cx = more_.c4[0];
    s.cy = more_.c4[1];
    s.kx = more_.c4[2];
    s.ky = more_.c4[3];
  }
  Attractors attractors;
  attractors.count = more_.attractorCount;
  attractors.at = more_.attractors;
  const long long end =
      IterateStep(type_.step, s, count, view_.maxIterations, attractors,
                  out.iterations);
  old_ = {s.ox, s.oy};
  new_ = {s.nx, s.ny};
  tempSqrX_ = s.sx;
  tempSqrY_ = s.sy;
  tmp_ = {s.tx, s.ty};
  tmp2_ = {s.t2x, s.t2y};
  more_.jk = {s.jx, s.jy};
  magnitude_ = s.magnitude;
  if (end >= 0) {
    out.orbit.escaped = true;
    out.orbit.count = static_cast<std::uint32_t>(std::max<long long>(end, 1));
  } else {
    out.orbit.count = view_.maxIterations;
  }
  records_.Finish(new_, colouring_, out);
}

bool TypeOrbit::RunsRows() const {
  return localLoop_ && type_.step == TypeStep::kQuaternion &&
         view_.maxIterations >= 2;
}

void TypeOrbit::RunRow(const double* re, const double* im, std::size_t n,
                       GeneralOutcome* out) {
  QuatLaneSetup setup;
  setup.julia = type_.start == TypeStart::kQuaternionJulia;
  for (int i = 0; i < 4; ++i) setup.c4[i] = view_.params[i];
  setup.z2 = view_.params[4];
  setup.z3 = view_.params[5];
  setup.bailout = view_.bailout;
  setup.maxit = view_.maxIterations;
  std::vector<QuatLaneOutcome> lanes(n);
  QuatLanes(setup, re, im, n, lanes.data());
  for (std::size_t k = 0; k < n; ++k) {
    const QuatLaneOutcome& lane = lanes[k];
    GeneralOutcome g;
    g.iterations = lane.steps;
    // An orbit that ended at its first test leaves new_ as it was.
    if (!lane.firstTest) new_ = {lane.x, lane.y};
    g.orbit.escaped = lane.escaped;
    g.orbit.count = static_cast<std::uint32_t>(
        lane.escaped ? lane.count : view_.maxIterations);
    records_.Finish(new_, colouring_, g);
    out[k] = g;
  }
}

}  // namespace zr::render
