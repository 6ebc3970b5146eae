// Frame calculation.
//
// Each pair of consecutive key frames is a segment. Its length N counts how
// many velocity steps separate the two views: every component of the
// difference (zoom, pan, rotation, palette rotation, bailout, each of the
// ten params values) is divided by what one step of velocity v means for
// it, and the numbers are combined like a Euclidean distance. The segment then
// gets the frames at t = 1/N, 2/N, ... up to the first t at or past 1, with
// t summed step by step. When zooming in makes up at least a third of the
// length, centre, size and bailout follow the magnification m, which shrinks
// by the same ratio q every frame, so the zoom looks steady; otherwise all
// components move linearly in t. A mirrored view (flipped left for right)
// is no component: the picture flips at the frame that reaches the key frame
// that flips it.
//
// Arithmetic: each formula is evaluated in long double (64-bit mantissa)
// and every value kept is rounded to double. The frame counts depend on it:
// with N = 5 the rounded sums reach 1.0 only at the sixth step.
//
// A segment with a deep end (a view whose position a double cannot hold)
// computes every other value the same way, and its centres and sizes at the
// precision of its deeper end: the size of a zooming frame is the last
// frame's times m (which is what the blend of the two sizes comes to), and
// a centre is blended from the end it is nearer to in weight, so that the
// small weight of the far end is what rounds, not the weight near 1.
#include "engine/calculate.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/real_helpers.h"

namespace zr {

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the step sums need a 64-bit mantissa");

namespace {

using Wide = long double;

// B * (1 - s) + A * s, rounded once.
double Blend(double b, double a, double s) {
  Wide ws = s;
  return static_cast<double>(b * (1.0L - ws) + a * ws);
}

// Where a frame of a segment stands: progress t and path weight w, and for a
// segment with a deep end the weight's two parts in long double (`near`, w
// itself, and `rest`, 1 - w, each without the rounding of the other) and
// the factor m of the size (size = B.size * m).
struct PathPoint {
  double t = 0.0;
  double w = 0.0;
  Wide near = 0.0L;
  Wide rest = 1.0L;
  Wide m = 1.0L;
};

bool IsDeepSegment(const FrameNode& B, const FrameNode& A) {
  return B.deep != nullptr || A.deep != nullptr;
}

// A.size / B.size: below 1 zooming in.
Wide SizeRatio(const FrameNode& B, const FrameNode& A) {
  if (!IsDeepSegment(B, A)) return static_cast<Wide>(A.size) / B.size;
  const long bits = std::max(PositionBits(A), PositionBits(B));
  return Ratio(PositionOf(A, bits).size, PositionOf(B, bits).size);
}

// log(B.size / A.size).
Wide LogSizeRatio(const FrameNode& B, const FrameNode& A) {
  if (!IsDeepSegment(B, A)) {
    return std::log(static_cast<Wide>(B.size) / A.size);
  }
  return -std::log(SizeRatio(B, A));
}

// b + (a - b) * near, or a - (a - b) * rest where that weight is the
// smaller one.
BigReal BlendDeep(const BigReal& b, const BigReal& a, const PathPoint& p) {
  const BigReal span = a - b;
  if (std::fabs(p.near) <= std::fabs(p.rest)) return b + span.Times(p.near);
  return a - span.Times(p.rest);
}

// The interpolated frame at progress t with path weight w.
FrameNode InterpolateFrame(const FrameNode& B, const FrameNode& A, double t,
                           double w) {
  FrameNode f;
  f.centreX = Blend(B.centreX, A.centreX, w);
  f.centreY = Blend(B.centreY, A.centreY, w);
  f.size = Blend(B.size, A.size, w);
  f.bailout = Blend(B.bailout, A.bailout, w);
  f.angle = Blend(B.angle, A.angle, t);
  f.colorRotation = Blend(B.colorRotation, A.colorRotation, t);
  for (int k = 0; k < kMaxParams; ++k)
    f.params[k] = Blend(B.params[k], A.params[k], t);
  // Round half up; an extrapolated value outside FRACTINT's range is held
  // at its end.
  Wide iter = B.maxIter * (1.0L - t) + A.maxIter * static_cast<Wide>(t) + 0.5L;
  if (!(iter >= 0.0L)) iter = 0.0L;
  if (iter > kMaxIterLimit) iter = kMaxIterLimit;
  f.maxIter = static_cast<std::uint32_t>(iter);
  f.velocity = -1.0;
  f.holdFrames = -1;
  f.flags = 0;
  // A flip cannot be blended: the frames keep the mirror of the view they
  // leave, and the frame that reaches the key frame takes the key frame's.
  f.SetMirrored(t < 1.0 ? B.IsMirrored() : A.IsMirrored());
  f.next = nullptr;
  return f;
}

// The interpolated frame at a point of the segment, deep where an end is.
FrameNode InterpolateFrame(const FrameNode& B, const FrameNode& A,
                           const PathPoint& p, bool geometric) {
  FrameNode f = InterpolateFrame(B, A, p.t, p.w);
  if (!IsDeepSegment(B, A)) return f;
  const long bits = std::max(PositionBits(A), PositionBits(B));
  const DeepPosition b = PositionOf(B, bits);
  const DeepPosition a = PositionOf(A, bits);
  DeepPosition out;
  if (p.rest == 0.0L) {
    // On the key frame itself.
    out = a;
  } else {
    out.centreX = BlendDeep(b.centreX, a.centreX, p);
    out.centreY = BlendDeep(b.centreY, a.centreY, p);
    out.size = geometric ? b.size.Times(p.m) : BlendDeep(b.size, a.size, p);
  }
  SetDeepPosition(f, std::move(out));
  return f;
}

// Appends `frame` to the list; false (and why in `failure`) when that
// failed.
bool AppendFrame(const FrameNode& frame, FrameList& list,
                 StepFailure& failure) {
  if (!IsUsableView(frame)) {
    failure = StepFailure::Key(kInvalidValueKey);
    return false;
  }
  if (!list.Append(frame)) {
    failure = StepFailure::Plain(kHeapOverflow);
    return false;
  }
  return true;
}

enum class SegmentEnd { kDone, kStopped, kInvalid };

// The frames of the segment from B (the last frame) to the key frame A, as
// points of the path, each passed to emit(point, geometric); emit returns
// false to stop. Building and counting a flight share this, so that a count
// gives exactly the frames a build makes.
template <typename Emit>
SegmentEnd SegmentFrames(const FrameNode& B, const FrameNode& A, double v,
                         const KeyFrames& keys, Emit&& emit) {
  if (!IsUsableView(A) || !std::isfinite(v)) return SegmentEnd::kInvalid;
  const SegmentLength seg =
      MeasureSegment(B, A, v, keys.firstWidth, keys.firstHeight);
  const double N = seg.N;
  const double Z = seg.Z;
  if (!std::isfinite(N) || !std::isfinite(Z)) return SegmentEnd::kInvalid;
  // Views that agree in every measured component: the last frame already
  // stands for the target, unless the key frame flips the picture.
  if (N == 0.0 && B.IsMirrored() == A.IsMirrored()) return SegmentEnd::kDone;
  const bool geometric = 3.0L * Z >= N;
  // A segment shorter than one step gets a single frame; landing it on the
  // key frame keeps it from overshooting by up to 1/N.
  if (N < 1.0) {
    PathPoint end;
    end.t = 1.0;
    end.w = 1.0;
    end.near = 1.0L;
    end.rest = 0.0L;
    return emit(end, geometric) ? SegmentEnd::kDone : SegmentEnd::kStopped;
  }

  const Wide ratio = SizeRatio(B, A);  // below 1 zooming in
  const Wide step = 1.0L / N;
  const double q = static_cast<double>(std::exp(step * LogSizeRatio(B, A)));
  double m = 1.0;
  // m again without rounding to a double, whose range a deep zoom leaves.
  Wide deepM = 1.0L;
  PathPoint point;
  do {
    point.t = static_cast<double>(point.t + step);
    m = static_cast<double>(m / static_cast<Wide>(q));
    deepM /= static_cast<Wide>(q);
    point.w =
        geometric ? static_cast<double>((m - 1.0L) / (ratio - 1.0L)) : point.t;
    if (geometric) {
      point.m = deepM;
      point.near = (deepM - 1.0L) / (ratio - 1.0L);
      point.rest = (deepM - ratio) / (1.0L - ratio);
    } else {
      point.near = point.t;
      point.rest = 1.0L - static_cast<Wide>(point.t);
    }
    if (!emit(point, geometric)) return SegmentEnd::kStopped;
  } while (point.t < 1.0);
  return SegmentEnd::kDone;
}

// Appends the frames of the segment from B to A; false when the run has to
// stop (`failure` then says why).
bool InterpolateSegment(const FrameNode& B, const FrameNode& A, double v,
                        const KeyFrames& keys, FrameList& list,
                        StepFailure& failure) {
  const SegmentEnd end =
      SegmentFrames(B, A, v, keys, [&](const PathPoint& p, bool geometric) {
        return AppendFrame(InterpolateFrame(B, A, p, geometric), list, failure);
      });
  if (end == SegmentEnd::kInvalid) failure = StepFailure::Key(kInvalidValueKey);
  return end == SegmentEnd::kDone;
}

Wide HoldsOf(const FrameNode& key) {
  return key.holdFrames > 0 ? key.holdFrames : 0;
}

// Key frame `index` (its node `key`) as the flight takes it: an entry
// without bailout= takes the type's default, as FRACTINT draws it.
FrameNode KeyView(const FrameNode& key, std::size_t index,
                  const KeyFrames& keys, const FlightSettings& settings) {
  FrameNode view;
  CopyNode(key, view);
  if (keys.entries.size() == keys.frames.Size() &&
      !keys.entries[index].bailoutGiven) {
    view.bailout = settings.defaultBailout;
  }
  return view;
}

}  // namespace

long double CountFlightFrames(const KeyFrames& keys,
                              const FlightSettings& settings) {
  const FrameNode* const first = keys.frames.Head();
  if (first == nullptr) return 0.0L;
  double v = settings.velocity;
  Wide total = 1.0L;  // the first key frame
  FrameNode last = KeyView(*first, 0, keys, settings);
  std::size_t index = 0;
  for (const FrameNode* cur = first; cur->next != nullptr; cur = cur->next) {
    if (cur->velocity > 0.0) v = cur->velocity / 100.0;
    total += HoldsOf(*cur);
    const FrameNode A = KeyView(*cur->next, ++index, keys, settings);
    if (total <= kMaxListNodes) {
      // Frame by frame while the flight may still fit, as it is built.
      PathPoint lastPoint;
      bool lastGeometric = false;
      const SegmentEnd end = SegmentFrames(
          last, A, v, keys, [&](const PathPoint& p, bool geometric) {
            total += 1.0L;
            lastPoint = p;
            lastGeometric = geometric;
            return total <= kMaxListNodes;
          });
      const double lastT = lastPoint.t;
      // The build reports a view it cannot use itself.
      if (end == SegmentEnd::kInvalid) return total;
      if (end == SegmentEnd::kDone) {
        if (lastT > 0.0)
          last = InterpolateFrame(last, A, lastPoint, lastGeometric);
        continue;
      }
      // Too long already: the rest of this segment by its length.
      const double N =
          MeasureSegment(last, A, v, keys.firstWidth, keys.firstHeight).N;
      total += std::ceil((1.0L - lastT) * N);
    } else {
      // Beyond the room every segment counts by its length, from the key
      // frame before it (where the last frame of a segment lands, up to
      // one step away).
      const double N =
          MeasureSegment(last, A, v, keys.firstWidth, keys.firstHeight).N;
      if (std::isfinite(N)) total += std::ceil(static_cast<Wide>(N));
    }
    last = A;
  }
  return total + HoldsOf(*keys.frames.Last());
}

namespace {

// The hold frames of a key frame, counted down on a copy: the key frames
// stay as they were read, so that a calculation on key frames that could not
// be read again (the source file has gone) still gives every hold frame.
bool AppendKeyFrameHolds(const FrameNode& key, FrameList& list,
                         StepFailure& failure) {
  FrameNode counter;
  CopyNode(key, counter);
  if (AppendHoldFrames(counter, list)) return true;
  failure = StepFailure::Plain(kHeapOverflow);
  return false;
}

// "<frames> <text>", the number in full up to 12 digits, so that the
// whole fits the error text.
StepFailure FlightTooLong(long double needed) {
  char number[40];
  if (needed < 1e12L) {
    std::snprintf(number, sizeof number, "%.0Lf", needed);
  } else {
    std::snprintf(number, sizeof number, "%.3Le", needed);
  }
  std::string lead = number;
  lead += ' ';
  return {lead, kFlightTooLongKey};
}

// Fills result.frames; false (result.failure set) when the run stopped.
bool BuildFrames(const KeyFrames& keys, const FlightSettings& settings,
                 Report& report, FlightResult& result) {
  // A key frame's own velocity holds from there on.
  double v = settings.velocity;
  if (!(v > 0.0)) {
    result.failure = StepFailure::Key(kVelocityNotPositiveKey);
    return false;
  }
  const FrameNode* cur = keys.frames.Head();
  if (cur == nullptr) return true;
  if (!IsUsableView(*cur)) {
    result.failure = StepFailure::Key(kInvalidValueKey);
    return false;
  }

  // A flight beyond what a list can hold is refused before it is built,
  // with the number of frames it would need.
  const long double needed = CountFlightFrames(keys, settings);
  if (needed > kMaxListNodes) {
    result.failure = FlightTooLong(needed);
    return false;
  }

  FrameList& list = result.frames;
  std::size_t index = 0;
  if (!list.Append(KeyView(*cur, index, keys, settings))) {
    result.failure = StepFailure::Plain(kHeapOverflow);
    return false;
  }

  const std::uint16_t keyCount = static_cast<std::uint16_t>(keys.frames.Size());
  std::uint16_t i = 0;
  while (cur->next != nullptr) {
    report.Progress(i, keyCount);
    if (cur->velocity > 0.0) v = cur->velocity / 100.0;
    if (!AppendKeyFrameHolds(*cur, list, result.failure)) return false;
    cur = cur->next;
    const FrameNode A = KeyView(*cur, ++index, keys, settings);
    FrameNode B;
    CopyNode(*list.Last(), B);
    if (!InterpolateSegment(B, A, v, keys, list, result.failure)) return false;
    ++i;
    list.Last()->SetKeyFrame(true);
  }
  if (!AppendKeyFrameHolds(*cur, list, result.failure)) return false;
  list.Head()->SetKeyFrame(true);

  report.Number(static_cast<std::uint16_t>(list.Size()));
  report.MessageKey("FRAMES_CALC");
  report.LineEnd();
  if (keyCount == 1) {
    report.MessageKey(kOneKeyFrameKey);
    report.LineEnd();
  } else {
    ReportFlightEnds(list, keys, true, report);
  }
  return true;
}

// FRACTINT's magnification of a view `size` first views wide: 2 divided by
// its height, 0 for a view without height.
double MagnificationOf(double size, double firstHeight) {
  const double height = firstHeight * size;
  return std::isfinite(height) && height > 0.0 ? 2.0 / height : 0.0;
}

std::string MagnificationText(double magnification) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", magnification);
  return text;
}

// The magnification a frame reaches, for deep frames past a double's range
// as well ("1.23e+1000", in the form of the shallow ones).
std::string FrameMagnificationText(const FrameNode& frame, double firstHeight) {
  if (!frame.deep) {
    return MagnificationText(MagnificationOf(frame.size, firstHeight));
  }
  const double log10 = std::log10(2.0 / firstHeight) - SizeLog10(frame);
  if (!std::isfinite(log10)) return MagnificationText(0.0);
  if (log10 < 300.0) return MagnificationText(std::pow(10.0, log10));
  double exponent = std::floor(log10);
  double mantissa = std::pow(10.0, log10 - exponent);
  if (mantissa >= 9.995) {
    mantissa /= 10.0;
    exponent += 1.0;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.3ge+%.0f", mantissa, exponent);
  return text;
}

// "<lands> <reached><key> <name> <asks> <asked>." and a line end.
void ReportEnd(const char* landsKey, const FrameNode& frame,
               const FrameNode& key, std::size_t keyIndex,
               const KeyFrames& keys, Report& report) {
  const bool named = keys.entries.size() == keys.frames.Size();
  report.MessageKey(landsKey);
  report.Message(" ");
  report.Message(FrameMagnificationText(frame, keys.firstHeight));
  report.MessageKey(kKeyFrameAsksKey);
  report.Message(" ");
  report.Message(named ? std::string(keys.entries[keyIndex].name.View())
                       : std::to_string(keyIndex + 1));
  report.Message(" ");
  report.MessageKey(kAsksForKey);
  report.Message(" ");
  const bool entryHolds =
      named &&
      (std::isfinite(keys.entries[keyIndex].magnification) || !key.deep);
  report.Message(entryHolds
                     ? MagnificationText(keys.entries[keyIndex].magnification)
                     : FrameMagnificationText(key, keys.firstHeight));
  report.Message(".");
  report.LineEnd();
}

}  // namespace

bool IsUsableView(const FrameNode& node) {
  if (node.deep) {
    const DeepPosition& deep = *node.deep;
    if (!deep.size.IsFinite() || deep.size.Sign() <= 0) return false;
    if (!deep.centreX.IsFinite() || !deep.centreY.IsFinite()) return false;
  } else if (!std::isfinite(node.size) || !(node.size > 0.0)) {
    return false;
  }
  if (!std::isfinite(node.centreX) || !std::isfinite(node.centreY)) {
    return false;
  }
  if (!std::isfinite(node.angle) || !std::isfinite(node.bailout)) return false;
  if (!std::isfinite(node.colorRotation)) return false;
  for (double p : node.params) {
    if (!std::isfinite(p)) return false;
  }
  return true;
}

SegmentLength MeasureSegment(const FrameNode& B, const FrameNode& A, double v,
                             double firstWidth, double firstHeight) {
  const Wide wv = v;
  const Wide zoom = LogSizeRatio(B, A) / std::log(1.0L + wv);
  Wide panX = 0.0L;
  Wide panY = 0.0L;
  if (IsDeepSegment(B, A)) {
    // The pan in units of the last frame's size, which a long double holds
    // where the coordinates themselves differ past its range.
    const long bits = std::max(PositionBits(A), PositionBits(B));
    const DeepPosition b = PositionOf(B, bits);
    const DeepPosition a = PositionOf(A, bits);
    panX = Ratio(b.centreX - a.centreX, b.size) / (wv * firstWidth);
    panY = Ratio(b.centreY - a.centreY, b.size) / (wv * firstHeight);
  } else {
    panX =
        (static_cast<Wide>(B.centreX) - A.centreX) / (wv * firstWidth * B.size);
    panY = (static_cast<Wide>(B.centreY) - A.centreY) /
           (wv * firstHeight * B.size);
  }
  const Wide steps[6] = {
      zoom,
      panX,
      panY,
      (static_cast<Wide>(B.angle) - A.angle) / (wv * static_cast<Wide>(kPi)),
      (static_cast<Wide>(B.colorRotation) - A.colorRotation) / (wv * 256.0L),
      (static_cast<Wide>(B.bailout) - A.bailout) / (wv * 4.0L),
  };
  Wide sum = 0.0L;
  for (Wide s : steps) sum += s * s;
  // Every params value weighs like the first: one step per v of change.
  for (int k = 0; k < kMaxParams; ++k) {
    const Wide s = (static_cast<Wide>(B.params[k]) - A.params[k]) / wv;
    sum += s * s;
  }
  return {static_cast<double>(std::sqrt(sum)), static_cast<double>(zoom)};
}

bool AppendHoldFrames(FrameNode& keyFrame, FrameList& list) {
  while (keyFrame.holdFrames > 0) {
    FrameNode copy;
    CopyNode(*list.Last(), copy);
    copy.SetKeyFrame(false);
    if (!list.Append(copy)) return false;
    --keyFrame.holdFrames;
  }
  return true;
}

void ReportFlightEnds(const FrameList& frames, const KeyFrames& keys,
                      bool beforeSmoothing, Report& report) {
  const FrameNode* firstKey = keys.frames.Head();
  const FrameNode* lastKey = keys.frames.Last();
  if (frames.Empty() || firstKey == nullptr || firstKey == lastKey) return;
  ReportEnd(kFirstLandsKey, *frames.Head(), *firstKey, 0, keys, report);
  ReportEnd(kLastLandsKey, *frames.Last(), *lastKey, keys.frames.Size() - 1,
            keys, report);
  if (!beforeSmoothing) return;
  // The smoothing takes every frame as a mean of its neighbours; only hold
  // frames give an end neighbours that share its view.
  if (firstKey->holdFrames <= 0) {
    report.MessageKey(kSmoothMovesFirstKey);
    report.LineEnd();
  }
  if (lastKey->holdFrames <= 0) {
    report.MessageKey(kSmoothMovesLastKey);
    report.LineEnd();
  }
}

FlightResult CalculateFlight(const KeyFrames& keys,
                             const FlightSettings& settings, Report& report) {
  FlightResult result;
  BuildFrames(keys, settings, report, result);
  return result;
}

}  // namespace zr
