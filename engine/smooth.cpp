// Path smoothing.
//
// Every smoothed frame is a weighted mean of the frame itself, the frames
// after it and the frames before it. A neighbour k places away lies at
// d = k * v velocity steps and weighs
//
//   g(d) = exp(-(0.5 * (d / E)^2) / F) / E / sqrt(2 pi),
//
// a normal density with standard deviation E * sqrt(F): E (the environment)
// sets how far the mean reaches, F how fast the weights fall inside it. The
// samples run from d = 0 forward up to the last d not above E, and backward
// from d = v up to the first d above E. The distances are sums of v added
// one at a time in double, exactly as they are compared with E, so the
// default settings give the forward samples 0, 0.1, 0.2, 0.30000000000000004,
// 0.4 and 0.5. Weights depend only on a sample's place, so they are worked
// out once per run. Past either end of the list the end frame stands in for
// the missing ones, so the path does not shrink toward the middle there.
//
// Where a sample is deep (a view whose position a double cannot hold), the
// centre and the size are averaged at the precision of the deepest sample,
// as the weighted mean of each sample's difference from the frame being
// smoothed, so that the rounding of the weights moves the result by a part
// of the differences (of the order of the frame's size), not of the
// coordinates.
//
// Looking back uses a window of the last 128 frames smoothed, newest first.
// The settings editor keeps E below 100 v, so a look-back takes at most about
// 100 of them; a frame that falls out of the window is never needed again
// and is released from the head of the frame list. Peak memory is thus the
// smoothed list plus 128 frames rather than two whole lists.
#include "engine/smooth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <vector>

#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/records.h"
#include "engine/calculate.h"

namespace zr {

namespace {

using Wide = long double;

constexpr int kWindowSlots = 128;
// Forward samples beyond the longest list all repeat its last frame; a run
// asking for more than this is refused rather than looped over.
constexpr int kMaxLookAhead = 65536;

// The look-back window as a ring: slot i (0 newest) is
// ring[(newest + i) % kWindowSlots], so entering a frame moves no slot.
struct Window {
  FrameNode* ring[kWindowSlots];
  int newest = 0;

  FrameNode* operator[](int i) const {
    return ring[(newest + i) & (kWindowSlots - 1)];
  }
  void Fill(FrameNode* frame) {
    for (FrameNode*& slot : ring) slot = frame;
    newest = 0;
  }
  // The old oldest slot becomes the newest one.
  void Push(FrameNode* frame) {
    newest = (newest + kWindowSlots - 1) & (kWindowSlots - 1);
    ring[newest] = frame;
  }
};
static_assert((kWindowSlots & (kWindowSlots - 1)) == 0,
              "the ring index wraps with a mask");

// The weights of the samples behind (from d = v) and ahead (from d = 0).
struct Weights {
  std::vector<double> back;
  std::vector<double> ahead;
};

double Weight(double d, double E, double F) {
  const Wide x = static_cast<Wide>(d) / E;
  const Wide g = std::exp(-(0.5L * x * x) / F) / E /
                 std::sqrt(static_cast<Wide>(6.283185307179586));
  // Too small for a double: 0, which is what it contributes anyway.
  return static_cast<double>(g);
}

// Fills the weight tables; false when they are unusable.
bool ComputeWeights(double v, double E, double F, Weights& weights) {
  constexpr std::size_t kBackRoom = kWindowSlots;
  constexpr std::size_t kAheadRoom = kMaxLookAhead;
  weights.back.clear();
  double d = 0.0;
  while (!(d > E) && weights.back.size() < kBackRoom) {
    d = d + v;
    weights.back.push_back(Weight(d, E, F));
  }
  weights.ahead.clear();
  d = 0.0;
  while (!(d > E)) {
    if (weights.ahead.size() == kAheadRoom) return false;
    weights.ahead.push_back(Weight(d, E, F));
    d = d + v;
  }
  for (double g : weights.back) {
    if (!std::isfinite(g)) return false;
  }
  for (double g : weights.ahead) {
    if (!std::isfinite(g)) return false;
  }
  return true;
}

// Sum of weights and weighted sums of the components that move.
struct Sums {
  double weight = 0.0;
  double centreX = 0.0;
  double centreY = 0.0;
  double size = 0.0;
  double angle = 0.0;
  double params[kMaxParams] = {};

  void Add(double g, const FrameNode& f) {
    const Wide wg = g;
    weight = static_cast<double>(weight + wg);
    centreX = static_cast<double>(centreX + wg * f.centreX);
    centreY = static_cast<double>(centreY + wg * f.centreY);
    size = static_cast<double>(size + wg * f.size);
    angle = static_cast<double>(angle + wg * f.angle);
    for (int k = 0; k < kMaxParams; ++k) {
      params[k] = static_cast<double>(params[k] + wg * f.params[k]);
    }
  }
};

// The deep part of the sums: the weighted differences of centre and size
// from those of the frame smoothed.
struct DeepSums {
  DeepPosition origin;
  DeepPosition sum;

  DeepSums(const FrameNode& cur, long bits)
      : origin(PositionOf(cur, bits)),
        sum{BigReal(0.0, bits), BigReal(0.0, bits), BigReal(0.0, bits)} {}

  void Add(double g, const FrameNode& f) {
    if (g == 0.0) return;
    // A sample at the precision of the sums is taken as it is, uncopied.
    if (f.deep && f.deep->size.Bits() == origin.size.Bits()) {
      AddPosition(g, *f.deep);
    } else {
      AddPosition(g, PositionOf(f, origin.size.Bits()));
    }
  }

  void AddPosition(double g, const DeepPosition& p) {
    const BigReal weight(g, origin.size.Bits());
    sum.centreX = sum.centreX + (p.centreX - origin.centreX) * weight;
    sum.centreY = sum.centreY + (p.centreY - origin.centreY) * weight;
    sum.size = sum.size + (p.size - origin.size) * weight;
  }

  DeepPosition Mean(double weight) const {
    const BigReal w(weight, origin.size.Bits());
    return {origin.centreX + sum.centreX / w, origin.centreY + sum.centreY / w,
            origin.size + sum.size / w};
  }
};

// The precision of the deepest sample, 0 when none is deep.
long DeepestSample(const FrameNode& cur, const Window& window,
                   const Weights& weights) {
  long bits = 0;
  for (std::size_t i = 0; i < weights.back.size(); ++i) {
    const FrameNode* f = window[static_cast<int>(i)];
    if (f->deep) bits = std::max(bits, PositionBits(*f));
  }
  const FrameNode* f = &cur;
  for (std::size_t i = 0; i < weights.ahead.size(); ++i) {
    if (f->deep) bits = std::max(bits, PositionBits(*f));
    if (f->next == nullptr) break;
    f = f->next;
  }
  return bits;
}

FrameNode SmoothedFrame(const FrameNode& cur, const Window& window,
                        const Weights& weights) {
  Sums sums;
  for (std::size_t i = 0; i < weights.back.size(); ++i) {
    sums.Add(weights.back[i], *window[static_cast<int>(i)]);
  }
  const FrameNode* f = &cur;
  for (double g : weights.ahead) {
    sums.Add(g, *f);
    if (f->next != nullptr) f = f->next;
  }
  FrameNode out;
  CopyNode(cur, out);
  const Wide sw = sums.weight;
  out.centreX = static_cast<double>(sums.centreX / sw);
  out.centreY = static_cast<double>(sums.centreY / sw);
  out.size = static_cast<double>(sums.size / sw);
  out.angle = static_cast<double>(sums.angle / sw);
  for (int k = 0; k < kMaxParams; ++k) {
    out.params[k] = static_cast<double>(sums.params[k] / sw);
  }
  const long deepBits = DeepestSample(cur, window, weights);
  if (deepBits == 0) return out;
  DeepSums deep(cur, deepBits);
  for (std::size_t i = 0; i < weights.back.size(); ++i) {
    deep.Add(weights.back[i], *window[static_cast<int>(i)]);
  }
  f = &cur;
  for (double g : weights.ahead) {
    deep.Add(g, *f);
    if (f->next != nullptr) f = f->next;
  }
  SetDeepPosition(out, deep.Mean(sums.weight));
  return out;
}

void ShiftWindow(FrameNode* frame, Window& window, FrameList& frames) {
  // window[kWindowSlots - 1] refers to the first node then
  if (window[kWindowSlots - 2] != frames.Head()) frames.ReleaseFirst();
  window.Push(frame);
}

// The language key of the refusal the settings call for, with the weight
// tables filled when there is none; none when smoothing may run.
const char* SettingsRefusal(const SmoothSettings& settings, Weights& weights) {
  const double v = settings.velocity;
  const double E = settings.environment;
  const double F = settings.factor;
  if (!(v > 0.0)) return kVelocityNotPositiveKey;
  if (!std::isfinite(v) || !std::isfinite(E) || !(E > 0.0) ||
      !std::isfinite(F) || !(F > 0.0) || !ComputeWeights(v, E, F, weights)) {
    return kInvalidValueKey;
  }
  return nullptr;
}

// Fills result.smoothed from result.frames; false (result.failure set) when
// the run stopped.
bool RunSmoothing(const SmoothSettings& settings, Report& report,
                  SmoothResult& result) {
  Weights weights;
  if (const char* refusal = SettingsRefusal(settings, weights)) {
    result.failure = StepFailure::Key(refusal);
    return false;
  }

  FrameList& frames = result.frames;
  // The progress counts as the calculation counted its frames.
  const std::uint16_t total =
      frames.Empty() ? 0 : static_cast<std::uint16_t>(frames.Size() - 1);
  Window window;
  window.Fill(frames.Head());
  std::uint16_t c = 0;
  for (FrameNode* cur = frames.Head(); cur != nullptr; cur = cur->next) {
    ++c;
    report.Progress(c, total);
    const FrameNode smoothed = SmoothedFrame(*cur, window, weights);
    if (!IsUsableView(smoothed)) {
      result.failure = StepFailure::Key(kInvalidValueKey);
      return false;
    }
    if (!result.smoothed.Append(smoothed)) {
      result.failure = StepFailure::Plain(kHeapOverflow);
      return false;
    }
    ShiftWindow(cur, window, frames);
  }
  return true;
}

}  // namespace

SmoothResult SmoothFlight(FrameList frames, const SmoothSettings& settings,
                          Report& report) {
  SmoothResult result;
  result.frames = std::move(frames);
  RunSmoothing(settings, report, result);
  return result;
}

bool SmoothingSettingsUsable(const SmoothSettings& settings) {
  Weights weights;
  return SettingsRefusal(settings, weights) == nullptr;
}

}  // namespace zr
