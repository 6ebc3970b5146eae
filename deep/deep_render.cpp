// The deep renderer; see deep_render.h.
//
// Orbits: mandel with params 0/0 needs one, z -> z^2 + C from 0 through
// the centre C; a pixel starts on it at position 1 (z1 = c) with dz = dc,
// and rebases onto its position 0. Mandel with other params starts each
// pixel on a second orbit from p + C (dz = dc); julia on the orbit of the
// centre itself (dz = the pixel's offset, dc = 0); both rebase onto the
// orbit of 0 under the same c. manzpower and julzpower are the same with
// z -> z^p + C: their delta step is the binomial expansion of
// (Z + dz)^p - Z^p in Horner's form (power_step.h). The delta loop is
// written once for both number types: double while every offset of the
// view is a normal double, the extended-range type beyond. Orbits come
// from those kept by earlier renders where one matches (KeptOrbit): a
// flight's frames along one centre share them.
#include "deep/deep_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "deep/bla.h"
#include "deep/delta_lanes.h"
#include "deep/mp_number.h"
#include "deep/power_step.h"
#include "deep/reference.h"
#include "render/colour.h"
#include "render/executor.h"
#include "render/orbit.h"
#include "render/render.h"

namespace zr::deep {
namespace {

// Offsets below 2^-960 (about 1e-289) leave too little room under them for
// the squares and products of the delta loop in doubles.
constexpr std::int64_t kDoubleExponentFloor = -960;

template <typename T>
T Make(double d) {
  if constexpr (std::is_same_v<T, double>) {
    return d;
  } else {
    return FloatExp(d);
  }
}

inline double Twice(double v) { return v + v; }
inline FloatExp Twice(FloatExp v) { return v.Twice(); }
inline double ToDouble(double v) { return v; }
inline double ToDouble(FloatExp v) { return v.ToDouble(); }

template <typename T>
struct Track {
  const ReferenceOrbit* orbit = nullptr;
  const BlaTable<T>* bla = nullptr;

  T Re(std::size_t pos) const {
    if constexpr (std::is_same_v<T, FloatExp>) {
      if (!orbit->reExt.empty()) return orbit->reExt[pos];
    }
    return Make<T>(orbit->re[pos]);
  }
  T Im(std::size_t pos) const {
    if constexpr (std::is_same_v<T, FloatExp>) {
      if (!orbit->imExt.empty()) return orbit->imExt[pos];
    }
    return Make<T>(orbit->im[pos]);
  }
};

template <typename T>
struct Scene {
  Track<T> start;
  Track<T> critical;  // the orbit of 0, rebased onto
  std::size_t startPos = 0;
  std::uint64_t startCount = 1;  // a pixel's first iteration number
  int power = 2;
  // C(power, k) for k = 0 .. power.
  std::vector<double> binomial;
  std::uint32_t maxIterations = 150;
  double bailout = 4.0;
  double escapeRadius2 = 4.0;  // where the reference orbits end
  bool rebase = true;
  bool bla = true;
};

struct Counters {
  std::uint64_t pixels = 0;
  std::uint64_t steps = 0;
  std::uint64_t blaSteps = 0;
  std::uint64_t skipped = 0;
  std::uint64_t rebases = 0;
};

// Where a pixel stands in the delta loop, whatever the number type of its
// delta.
struct PixelState {
  bool onCritical = false;
  std::size_t pos = 0;
  std::uint64_t n = 0;
  double zx = 0.0;
  double zy = 0.0;
  render::OrbitOutcome out;
};

// Deltas cross between the number types with a margin either way, so that
// a delta near the border does not cross back and forth: up to doubles
// above 2^-400, back below 2^-450 (their squares and their products with
// the reference stay normal doubles).
constexpr std::int64_t kUpExponent = -400;
constexpr double kDownSize = 0x1p-450;

enum class Run { kDone, kCross };

// Runs the pixel in T arithmetic until it escapes or reaches maxiter
// (kDone, its outcome set: the escaping iterate, or inside the last one),
// or, with crossing on, until its delta leaves the range this type is
// used for (kCross).
template <typename T>
Run RunPixel(const Scene<T>& scene, bool crossing, PixelState& st, T& dzx,
             T& dzy, T dcx, T dcy, Counters& counters) {
  const Track<T>* track = st.onCritical ? &scene.critical : &scene.start;
  std::size_t pos = st.pos;
  std::uint64_t n = st.n;
  const std::uint64_t maxit = scene.maxIterations;
  double zx = st.zx;
  double zy = st.zy;
  const double nearBailout = BailoutFloor(scene.bailout);
  Run result = Run::kDone;
  while (n < maxit) {
    const BlaStep<T>* skip = nullptr;
    if (scene.bla && track->bla != nullptr) {
      skip = track->bla->Find(pos, dzx * dzx + dzy * dzy, maxit - n);
    }
    if (skip != nullptr) {
      const T nx =
          (skip->ar * dzx - skip->ai * dzy) + (skip->br * dcx - skip->bi * dcy);
      const T ny =
          (skip->ar * dzy + skip->ai * dzx) + (skip->br * dcy + skip->bi * dcx);
      dzx = nx;
      dzy = ny;
      pos += skip->steps;
      n += skip->steps;
      ++counters.blaSteps;
      counters.skipped += skip->steps;
    } else {
      const T rx = track->Re(pos);
      const T ry = track->Im(pos);
      if (scene.power == 2) {
        // dz' = 2 Z dz + dz^2 + dc
        const T nx = Twice(rx * dzx - ry * dzy) + (dzx * dzx - dzy * dzy) + dcx;
        const T ny = Twice(rx * dzy + ry * dzx) + Twice(dzx * dzy) + dcy;
        dzx = nx;
        dzy = ny;
      } else {
        PowerStep(scene.binomial.data(), scene.power, rx, ry, dzx, dzy, dcx,
                  dcy);
      }
      ++pos;
      ++n;
      ++counters.steps;
    }
    const ReferenceOrbit& orbit = *track->orbit;
    zx = orbit.re[pos] + ToDouble(dzx);
    zy = orbit.im[pos] + ToDouble(dzy);
    const double magnitude = zx * zx + zy * zy;
    if (n >= 2 && magnitude >= nearBailout &&
        ReachesBailout(
            magnitude, scene.bailout,
            orbit.margin[pos] + (scene.escapeRadius2 - scene.bailout),
            orbit.re[pos], orbit.im[pos], ToDouble(dzx), ToDouble(dzy))) {
      st.out.escaped = true;
      st.out.count = static_cast<std::uint32_t>(n - 1);
      st.out.x = zx;
      st.out.y = zy;
      return Run::kDone;
    }
    bool rebase = pos + 1 >= orbit.Size();
    if (rebase && !scene.rebase) {
      // Without rebasing a pixel cannot go on past the reference's end:
      // it stays as it is there, the flat patch of a glitch.
      break;
    }
    if (!rebase && scene.rebase) {
      if constexpr (std::is_same_v<T, double>) {
        rebase = magnitude < dzx * dzx + dzy * dzy;
      } else {
        rebase = FloatExp(magnitude) < dzx * dzx + dzy * dzy;
      }
    }
    if (rebase) {
      if constexpr (std::is_same_v<T, double>) {
        dzx = zx;
        dzy = zy;
      } else {
        dzx = track->Re(pos) + dzx;
        dzy = track->Im(pos) + dzy;
      }
      track = &scene.critical;
      pos = 0;
      ++counters.rebases;
    }
    if (crossing) {
      bool cross;
      if constexpr (std::is_same_v<T, double>) {
        cross = std::fmax(std::fabs(dzx), std::fabs(dzy)) < kDownSize;
      } else {
        cross = std::max(dzx.Exponent(), dzy.Exponent()) > kUpExponent;
      }
      if (cross) {
        result = Run::kCross;
        break;
      }
    }
  }
  st.onCritical = track == &scene.critical;
  st.pos = pos;
  st.n = n;
  st.zx = zx;
  st.zy = zy;
  if (result == Run::kDone) {
    st.out.count = scene.maxIterations;
    st.out.x = zx;
    st.out.y = zy;
  }
  return result;
}

// Everything a render prepares before the pixels: orbits and tables.
struct Prepared {
  DeepFormula formula;
  long bits = 0;
  bool extended = false;
  FloatExp halfHeight;  // 1 / magnification
  std::unique_ptr<ReferenceOrbit> critical;
  std::unique_ptr<ReferenceOrbit> start;  // null: pixels start on critical
  std::size_t startPos = 0;
  double escapeRadius2 = 4.0;  // where the orbits end
};

bool Prepare(const DeepView& view, const DeepOptions& options, Prepared& p,
             std::string& error) {
  if (!DeepFormulaOf(view.settings, p.formula, error)) return false;
  const int power = p.formula.power;
  double log10m = 0.0;
  if (!MagnificationLog10(view, log10m, error)) return false;
  p.bits = PrecisionBits(log10m);
  // A centre far from the origin needs its whole part on top.
  MpReal probeX(64), probeY(64);
  if (!probeX.Parse(view.centreX) || !probeY.Parse(view.centreY)) {
    error =
        "centre '" + view.centreX + "/" + view.centreY + "' is not a number";
    return false;
  }
  const long whole = std::max(
      mpfr_zero_p(probeX.get()) ? 0L
                                : static_cast<long>(mpfr_get_exp(probeX.get())),
      mpfr_zero_p(probeY.get())
          ? 0L
          : static_cast<long>(mpfr_get_exp(probeY.get())));
  p.bits += std::max(0L, whole);
  // MPFR computes in 64-bit limbs: a whole number of them costs no more
  // time, and the frames of a flight along one centre then share their
  // precision, and with it their reference orbits, over many frames.
  p.bits = (p.bits + 63) / 64 * 64;
  MpReal cx(p.bits), cy(p.bits), m(p.bits);
  cx.Parse(view.centreX);
  cy.Parse(view.centreY);
  m.Parse(view.magnification);
  mpfr_ui_div(m.get(), 1, m.get(), MPFR_RNDN);
  p.halfHeight = m.ToFloatExp();
  p.extended = options.forceExtendedRange ||
               p.halfHeight.Exponent() < kDoubleExponentFloor;

  const render::View& s = view.settings;
  const std::size_t values = static_cast<std::size_t>(s.maxIterations) + 1;
  const auto orbit = [&](const MpReal& startX, const MpReal& startY,
                         const MpReal& orbitCx, const MpReal& orbitCy,
                         std::size_t maxValues, double escape, bool ext) {
    return options.keepOrbits ? KeptOrbit(startX, startY, orbitCx, orbitCy,
                                          power, maxValues, escape, ext)
                              : ComputeOrbit(startX, startY, orbitCx, orbitCy,
                                             power, maxValues, escape, ext);
  };
  // A reference escapes a little later than the pixels' bailout asks:
  // pixels beside it still read its values there.
  const double escape = std::max(s.bailout, 4.0);
  p.escapeRadius2 = escape;
  MpReal zero(p.bits), p1(p.bits), p2(p.bits);
  mpfr_set_d(p1.get(), s.params[0], MPFR_RNDN);
  mpfr_set_d(p2.get(), s.params[1], MPFR_RNDN);
  if (p.formula.julia) {
    p.critical = std::make_unique<ReferenceOrbit>(
        orbit(zero, zero, p1, p2, values, escape, p.extended));
    p.start = std::make_unique<ReferenceOrbit>(
        orbit(cx, cy, p1, p2, values, escape, p.extended));
    p.startPos = 0;
  } else {
    p.critical = std::make_unique<ReferenceOrbit>(
        orbit(zero, zero, cx, cy, values + 1, escape, p.extended));
    if (s.params[0] == 0.0 && s.params[1] == 0.0) {
      p.startPos = 1;
    } else {
      MpReal sx(p.bits), sy(p.bits);
      mpfr_add(sx.get(), p1.get(), cx.get(), MPFR_RNDN);
      mpfr_add(sy.get(), p2.get(), cy.get(), MPFR_RNDN);
      p.start = std::make_unique<ReferenceOrbit>(
          orbit(sx, sy, cx, cy, values, escape, p.extended));
      p.startPos = 0;
    }
  }
  return true;
}

// The orbits' tables and settings for deltas of type T.
template <typename T>
struct SceneOf {
  std::unique_ptr<BlaTable<T>> criticalBla;
  std::unique_ptr<BlaTable<T>> startBla;
  Scene<T> scene;

  SceneOf(const render::View& s, const DeepOptions& options,
          const Prepared& prepared, FloatExp dcMaxExt) {
    T dcMax;
    if constexpr (std::is_same_v<T, double>) {
      dcMax = dcMaxExt.ToDouble();
    } else {
      dcMax = dcMaxExt;
    }
    criticalBla = std::make_unique<BlaTable<T>>(*prepared.critical, dcMax,
                                                options.blaEpsilon, s.bailout,
                                                prepared.escapeRadius2);
    scene.critical.orbit = prepared.critical.get();
    scene.critical.bla = criticalBla.get();
    if (prepared.start) {
      startBla = std::make_unique<BlaTable<T>>(*prepared.start, dcMax,
                                               options.blaEpsilon, s.bailout,
                                               prepared.escapeRadius2);
      scene.start.orbit = prepared.start.get();
      scene.start.bla = startBla.get();
    } else {
      scene.start = scene.critical;
    }
    scene.startPos = prepared.startPos;
    scene.startCount = prepared.formula.startCount;
    scene.power = prepared.formula.power;
    scene.binomial = BinomialRow(scene.power);
    scene.maxIterations = s.maxIterations;
    scene.bailout = s.bailout;
    scene.escapeRadius2 = prepared.escapeRadius2;
    scene.rebase = options.rebase;
    scene.bla = options.bla;
  }

  std::size_t Bytes() const {
    return criticalBla->Bytes() + (startBla ? startBla->Bytes() : 0) +
           (lanesRe.capacity() + lanesIm.capacity() + lanesMargin.capacity()) *
               sizeof(double);
  }

  // The orbits as the vector lanes read them (doubles only).
  std::vector<double> lanesRe, lanesIm;
  // |Z|^2 - bailout at each value, beside them.
  std::vector<double> lanesMargin;
  LaneScene lanes;

  void PrepareLanes(const Prepared& prepared) {
    const ReferenceOrbit& critical = *prepared.critical;
    const ReferenceOrbit* start = prepared.start.get();
    auto append = [&](const ReferenceOrbit& orbit, const BlaTable<T>& bla) {
      lanesRe.insert(lanesRe.end(), orbit.re.begin(), orbit.re.end());
      lanesIm.insert(lanesIm.end(), orbit.im.begin(), orbit.im.end());
      for (const double m : orbit.margin)
        lanesMargin.push_back(m + (scene.escapeRadius2 - scene.bailout));
      if (scene.bla) {
        for (std::size_t pos = 0; pos < orbit.Size(); ++pos)
          lanes.largestFirstRadius2 =
              std::max(lanes.largestFirstRadius2, bla.FirstRadius2(pos));
      }
    };
    append(critical, *criticalBla);
    if (start != nullptr) append(*start, *startBla);
    lanes.re = lanesRe.data();
    lanes.im = lanesIm.data();
    lanes.margin = lanesMargin.data();
    lanes.criticalBase = 0;
    lanes.criticalSize = critical.Size();
    lanes.criticalBla = criticalBla.get();
    lanes.startBase = start != nullptr ? critical.Size() : 0;
    lanes.startSize = start != nullptr ? start->Size() : critical.Size();
    lanes.startBla = start != nullptr ? startBla.get() : criticalBla.get();
    lanes.startPos = scene.startPos;
    lanes.startCount = scene.startCount;
    lanes.power = scene.power;
    lanes.binomial = scene.binomial.data();
    lanes.maxIterations = scene.maxIterations;
    lanes.bailout = scene.bailout;
  }
};

// Every pixel's outcome. Deltas of a view within the double range are
// doubles throughout; past it each pixel starts with the extended-range
// type and crosses to doubles while its delta is large enough for them
// (dc, far below the delta then, is kept as the double it rounds to).
render::TasksEnd RenderPixels(const DeepView& view, const DeepOptions& options,
                              const Prepared& prepared,
                              std::vector<render::OrbitOutcome>& outcomes,
                              DeepStats& stats) {
  const render::View& s = view.settings;
  const int width = s.width;
  const int height = s.height;
  const bool julia = prepared.formula.julia;
  // The largest offset is a corner's.
  double unitMax = 0.0;
  for (const auto& [col, row] : {std::pair{0, 0},
                                 {width - 1, 0},
                                 {0, height - 1},
                                 {width - 1, height - 1}}) {
    double a = 0.0;
    double b = 0.0;
    PixelUnitOffset(view, col, row, a, b);
    unitMax = std::max(unitMax, std::hypot(a, b));
  }
  const FloatExp dcMaxExt = julia ? FloatExp() : prepared.halfHeight * unitMax;
  SceneOf<double> plain(s, options, prepared, dcMaxExt);
  // The lanes follow the rebasing loop only.
  const bool useLanes = !prepared.extended && options.lanes && options.rebase;
  if (useLanes) plain.PrepareLanes(prepared);
  std::unique_ptr<SceneOf<FloatExp>> extended;
  if (prepared.extended)
    extended =
        std::make_unique<SceneOf<FloatExp>>(s, options, prepared, dcMaxExt);
  // A forced extended-range render stays in that type, to test it.
  const bool crossing = !options.forceExtendedRange;

  stats.referenceLength =
      (prepared.start ? prepared.start : prepared.critical)->Size();
  stats.referenceBytes = prepared.critical->Bytes() + plain.Bytes() +
                         (prepared.start ? prepared.start->Bytes() : 0) +
                         (extended ? extended->Bytes() : 0);
  stats.orbits = prepared.start ? 2 : 1;
  stats.orbitValueBytes = prepared.critical->Bytes() +
                          (prepared.start ? prepared.start->Bytes() : 0);

  // Rows are the shared executor's tasks; each slot counts for itself,
  // in memory set aside before the rows start.
  const unsigned threads =
      options.threads > 0 ? static_cast<unsigned>(options.threads) : 0u;
  const std::size_t rows = static_cast<std::size_t>(height);
  std::vector<Counters> slots(render::Executor::Slots(rows, threads));
  const render::StopToken stop = options.stop;
  std::vector<std::vector<LanePixel>> lanePixels(
      useLanes ? slots.size() : 0,
      std::vector<LanePixel>(static_cast<std::size_t>(width)));
  const render::Executor::Task task = [&](std::size_t row, unsigned slot) {
    Counters& counters = slots[slot];
    if (useLanes) {
      std::vector<LanePixel>& pixels = lanePixels[slot];
      const double h = prepared.halfHeight.ToDouble();
      for (int col = 0; col < width; ++col) {
        double a = 0.0;
        double b = 0.0;
        PixelUnitOffset(view, col, static_cast<int>(row), a, b);
        LanePixel& p = pixels[static_cast<std::size_t>(col)];
        p.dzx = a * h;
        p.dzy = b * h;
        p.dcx = julia ? 0.0 : p.dzx;
        p.dcy = julia ? 0.0 : p.dzy;
      }
      LaneCounters c;
      RunLanes(plain.lanes, pixels.data(), pixels.size(),
               outcomes.data() + row * static_cast<std::size_t>(width), c,
               stop);
      counters.pixels += static_cast<std::uint64_t>(width);
      counters.steps += c.steps;
      counters.blaSteps += c.blaSteps;
      counters.skipped += c.skipped;
      counters.rebases += c.rebases;
      return;
    }
    for (int col = 0; col < width; ++col) {
      // A pixel takes at most maxiter steps: a stop is seen within one.
      if (stop.StopRequested()) return;
      double a = 0.0;
      double b = 0.0;
      PixelUnitOffset(view, col, static_cast<int>(row), a, b);
      PixelState st;
      st.pos = prepared.startPos;
      st.n = prepared.formula.startCount;
      if (!extended) {
        const double h = prepared.halfHeight.ToDouble();
        double dzx = a * h;
        double dzy = b * h;
        const double dcx = julia ? 0.0 : dzx;
        const double dcy = julia ? 0.0 : dzy;
        RunPixel(plain.scene, false, st, dzx, dzy, dcx, dcy, counters);
      } else {
        FloatExp dzx = prepared.halfHeight * a;
        FloatExp dzy = prepared.halfHeight * b;
        const FloatExp dcx = julia ? FloatExp() : dzx;
        const FloatExp dcy = julia ? FloatExp() : dzy;
        const double dcxd = dcx.ToDouble();
        const double dcyd = dcy.ToDouble();
        while (RunPixel(extended->scene, crossing, st, dzx, dzy, dcx, dcy,
                        counters) == Run::kCross) {
          double x = dzx.ToDouble();
          double y = dzy.ToDouble();
          if (RunPixel(plain.scene, true, st, x, y, dcxd, dcyd, counters) ==
              Run::kDone)
            break;
          dzx = FloatExp(x);
          dzy = FloatExp(y);
        }
      }
      outcomes[row * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(col)] = st.out;
    }
    counters.pixels += static_cast<std::uint64_t>(width);
  };
  const render::TasksEnd end =
      render::Executor::Shared().Run(rows, threads, task, stop);
  for (const Counters& c : slots) {
    stats.pixels += c.pixels;
    stats.steps += c.steps;
    stats.blaSteps += c.blaSteps;
    stats.skipped += c.skipped;
    stats.rebases += c.rebases;
  }
  return end;
}

}  // namespace

namespace {

// RenderDeep without its clean-up: may throw std::bad_alloc.
bool DrawDeep(const DeepView& view, const DeepOptions& options,
              IndexedPicture& picture, DeepStats* stats, std::string& error) {
  const render::View& s = view.settings;
  if (s.width < render::kMinPictureSide || s.height < render::kMinPictureSide ||
      s.width > render::kMaxPictureSide || s.height > render::kMaxPictureSide) {
    error = s.name + ": picture size " + std::to_string(s.width) + "x" +
            std::to_string(s.height) + " is outside 2x2 .. 16384x16384";
    return false;
  }
  if (s.maxIterations < 2) {
    error = s.name + ": maxiter must be at least 2";
    return false;
  }
  if (s.inside == render::InsideRule::kBof60 ||
      s.inside == render::InsideRule::kBof61) {
    error = s.name + ": inside=bof60 and bof61 are not drawn at deep zooms";
    return false;
  }
  if (s.potentialMax != 0 || s.distest != 0) {
    error = s.name + ": potential= and distest= are not drawn at deep zooms";
    return false;
  }

  Prepared prepared;
  if (!Prepare(view, options, prepared, error)) {
    error = s.name + ": " + error;
    return false;
  }
  DeepStats total;
  total.precisionBits = prepared.bits;
  total.extendedRange = prepared.extended;
  const std::size_t count =
      static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
  std::vector<render::OrbitOutcome> outcomes(count);
  if (!render::TasksDone(s.name,
                         RenderPixels(view, options, prepared, outcomes, total),
                         error))
    return false;

  long logMap = s.logMap;
  if (render::IsAutoLogMap(logMap)) {
    // The smallest count on the picture's border.
    std::uint32_t minimum = s.maxIterations;
    for (int col = 0; col < s.width; ++col) {
      minimum =
          std::min({minimum, outcomes[static_cast<std::size_t>(col)].count,
                    outcomes[count - static_cast<std::size_t>(s.width) +
                             static_cast<std::size_t>(col)]
                        .count});
    }
    for (int row = 0; row < s.height; ++row) {
      const std::size_t first =
          static_cast<std::size_t>(row) * static_cast<std::size_t>(s.width);
      minimum = std::min(
          {minimum, outcomes[first].count,
           outcomes[first + static_cast<std::size_t>(s.width) - 1].count});
    }
    logMap = render::AutoLogMapValue(logMap, minimum);
  }
  const render::Colouring colouring(s, logMap);
  const bool zmag = s.inside == render::InsideRule::kZmag;
  picture.width = s.width;
  picture.height = s.height;
  picture.palette = s.palette;
  picture.indices.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const render::OrbitOutcome& o = outcomes[i];
    if (zmag) {
      render::GeneralOutcome g;
      g.orbit = o;
      if (!o.escaped) {
        const long double m = o.x * o.x + o.y * o.y;
        g.insideValue = static_cast<long long>(
            m * static_cast<long double>(s.maxIterations / 2) + 1);
      }
      picture.indices[i] = colouring.Index(g);
    } else {
      picture.indices[i] = colouring.Index(o);
    }
  }
  if (stats != nullptr) *stats = total;
  return true;
}

}  // namespace

bool RenderDeep(const DeepView& view, const DeepOptions& options,
                IndexedPicture& picture, DeepStats* stats, std::string& error) {
  picture = IndexedPicture{};
  try {
    if (DrawDeep(view, options, picture, stats, error)) return true;
  } catch (const std::bad_alloc&) {
    // The orbits, their tables or the picture's outcomes.
    error = view.settings.name + ": " + std::string(render::kOutOfMemory);
  }
  picture = IndexedPicture{};
  return false;
}

}  // namespace zr::deep
