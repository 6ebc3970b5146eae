// Every entry of the source file becomes one key frame. A view is given by
// three corners: top-left (xMin, yMax), bottom-right (xMax, yMin) and
// bottom-left (x3rd, y3rd), the last one implied for an upright view. The
// bottom edge gives the width and the rotation, the left edge the height; a
// skewed view is taken as the rectangle with these two edge lengths. Sizes
// are relative to the first view's width, so the first key frame has size 1.
// A view whose left edge lies clockwise of its bottom edge is mirrored: it
// is kept as the unflipped view, marked as flipped left for right.
//
// Rotations are unwrapped so that consecutive key frames never differ by more
// than half a turn: the engine then always turns the short way round.
#include "par/source_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "core/records.h"
#include "par/par_parser.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {

namespace {

// What a center-mag= or corners= view too deep for doubles gives: its position at the
// precision its depth needs, and the lengths and direction the reader
// otherwise takes from the corners (which collapse onto one double there).
struct DeepEntryView {
  BigReal centreX;
  BigReal centreY;
  BigReal width;
  double height = 0.0;
  double angle = 0.0;  // of the bottom edge, in [0, 2 pi) as ToPolar has it
  double magnification = 0.0;
  // A negative Xmagfactor: the view flipped left for right, the lengths
  // and angle those of the view before the flip.
  bool mirrored = false;
};

// TRUE, with `view`, for an entry whose corners= view doubles cannot hold
// to a small part of a pixel: its corners read again from their text, at
// the precision of their digits. The centre is the middle of the top-left
// and bottom-right corners, the lengths and directions those of the
// bottom and left edges as for any entry, the magnification 2 / the
// height.
bool ReadDeepCorners(const ParEntry& entry, DeepEntryView& view) {
  const std::vector<std::string>& items = entry.cornersItems;
  if (items.size() != 4 && items.size() != 6) return false;
  std::size_t longest = 0;
  for (const std::string& item : items)
    longest = std::max(longest, item.size());
  // Every digit given, and room for the differences of the edges; then
  // no fewer bits than a centre-mag view of this depth gets.
  long bits = static_cast<long>(static_cast<double>(longest) * 3.33) + 64;
  BigReal v[6];  // xMin, xMax, yMin, yMax, x3rd, y3rd
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!BigReal::Parse(items[i], bits, v[i])) return false;
    }
    if (items.size() == 4) {
      v[4] = v[0];
      v[5] = v[2];
    }
    // The left edge's longer component is within a factor of 1.5 of the
    // height however the view turns.
    double log10Height = -1e300;
    for (const BigReal& part : {v[0] - v[4], v[3] - v[5]}) {
      if (part.Sign() != 0)
        log10Height = std::max(log10Height, part.Log10Abs());
    }
    if (log10Height == -1e300) return false;
    const long needed = PrecisionBitsFor(std::log10(2.0) - log10Height);
    if (needed <= bits) break;
    bits = needed;
  }
  const long double bottomX = (v[1] - v[4]).ToLongDouble();
  const long double bottomY = (v[2] - v[5]).ToLongDouble();
  const long double leftX = (v[0] - v[4]).ToLongDouble();
  const long double leftY = (v[3] - v[5]).ToLongDouble();
  const long double width = std::hypot(bottomX, bottomY);
  const long double height = std::hypot(leftX, leftY);
  const double centreX = (entry.xMin + entry.xMax) / 2.0;
  const double centreY = (entry.yMin + entry.yMax) / 2.0;
  if (!(width > 0.0L) || !(height > 0.0L) ||
      DoubleHoldsView(centreX, centreY, width))
    return false;
  view.mirrored = bottomX * leftY - bottomY * leftX < 0.0L;
  const long double sign = view.mirrored ? -1.0L : 1.0L;
  view.angle = static_cast<double>(std::atan2(sign * bottomY, sign * bottomX));
  if (view.angle < 0.0) view.angle += kTwoPi;
  view.centreX = (v[0] + v[1]).Times(0.5L);
  view.centreY = (v[2] + v[3]).Times(0.5L);
  view.width = BigReal(1.0, bits).Times(width);
  view.height = static_cast<double>(height);
  view.magnification = static_cast<double>(2.0L / height);
  return true;
}

// TRUE, with `view`, for an entry whose center-mag= or corners= view
// doubles cannot hold to a small part of a pixel; FALSE for every other
// entry, which the corners' doubles describe as well as the file does.
bool ReadDeepEntryView(const ParEntry& entry, DeepEntryView& view) {
  const std::vector<std::string>& items = entry.centreMagItems;
  if (items.empty()) return ReadDeepCorners(entry, view);
  if (items.size() < 3 || items.size() > 6) return false;
  BigReal mag;
  if (!BigReal::Parse(items[2], 64, mag) || mag.Sign() <= 0) return false;
  double extra[3] = {1.0, 0.0, 0.0};
  for (std::size_t i = 3; i < items.size(); ++i) {
    BigReal value;
    if (!BigReal::Parse(items[i], 64, value)) return false;
    extra[i - 3] = value.ToDouble();
  }
  view.mirrored = extra[0] < 0.0;
  const double xMag = extra[0] == 0.0 ? 1.0 : std::fabs(extra[0]);
  const double rotation = extra[1] * (kPi / 180.0);
  const double skew = extra[2] * (kPi / 180.0);
  // Half the height is 1 / magnification; the width is the height over
  // 0.75 Xmagfactor.
  const long double width =
      2.0L / (mag.ToLongDouble() * (0.75L * static_cast<long double>(xMag)));
  const double centreX = (entry.xMin + entry.xMax) / 2.0;
  const double centreY = (entry.yMin + entry.yMax) / 2.0;
  if (DoubleHoldsView(centreX, centreY, width) && std::isfinite(width))
    return false;
  const long bits = PrecisionBitsFor(mag.Log10Abs());
  if (!BigReal::Parse(items[0], bits, view.centreX) ||
      !BigReal::Parse(items[1], bits, view.centreY) ||
      !BigReal::Parse(items[2], bits, mag)) {
    return false;
  }
  view.width = (BigReal(2.0, bits) / mag)
                   .Times(1.0L / (0.75L * static_cast<long double>(xMag)));
  // The bottom edge turns clockwise by the rotation; the left edge leans
  // by the skew, so that it is the height over cos(skew) long.
  view.angle = std::fmod(-rotation, kTwoPi);
  if (view.angle < 0.0) view.angle += kTwoPi;
  const double cosSkew = std::cos(skew);
  view.height = static_cast<double>((2.0L / mag.ToLongDouble()) / cosSkew);
  view.magnification = mag.ToDouble() * cosSkew;
  return true;
}

}  // namespace

void WriteParProblem(std::string_view fileName, const ParProblem& problem,
                     Report& report) {
  report.Message(fileName);
  report.Message(" ");
  report.MessageKey("PAR_AT_LINE");
  report.Message(" ");
  report.Message(std::to_string(problem.line));
  if (!problem.entryName.Empty()) {
    report.Message(", ");
    report.MessageKey("PAR_IN_ENTRY");
    report.Message(" ");
    report.Message(problem.entryName.View());
  }
  report.Message(": ");
  const ParFaultRow* row = ParFaultRowOf(problem.fault);
  if (row != nullptr && row->namesSubject && !problem.subject.Empty()) {
    report.Message(problem.subject.View());
    report.Message(" ");
  }
  report.MessageKey(ParFaultKey(problem.fault));
  if (problem.limit > 0) {
    report.Message(" ");
    report.Message(std::to_string(problem.limit));
  }
  report.LineEnd();
}

KeyFrameRead ReadKeyFrames(std::string_view path, Report& report) {
  KeyFrameRead result;
  report.LineEnd();
  // The parser holds a file buffer of its own; it lives only for the read.
  std::unique_ptr<ParParser> parser(new (std::nothrow) ParParser);
  if (!parser) {
    result.failure = StepFailure::Plain(kHeapOverflow);
    return result;
  }
  if (!FileExists(path) || !parser->Open(path)) {
    report.MessageKey("PARA_NOT_FOUND");
    report.Message(path);
    report.LineEnd();
    result.status = SourceRead::kMissing;
    return result;
  }
  report.MessageKey("READING_PARA");
  report.LineEnd();

  // Built aside and handed over only when the whole file has been read.
  KeyFrames fresh;
  bool rotates = false;
  double previousAngle = 0.0;
  ParEntry entry;
  ParStatus status;
  while ((status = parser->Read(entry)) == ParStatus::kEntry) {
    const bool first = fresh.frames.Empty();
    if (first) fresh.firstEntry = entry;
    report.Message(entry.name.View());
    report.Message(", ");

    if (!entry.hasThirdCorner) {
      entry.x3rd = entry.xMin;
      entry.y3rd = entry.yMin;
    }
    const double leftX = entry.xMin - entry.x3rd;
    const double leftY = entry.yMax - entry.y3rd;
    const double bottomX = entry.xMax - entry.x3rd;
    const double bottomY = entry.yMin - entry.y3rd;
    // The left edge lies clockwise of the bottom edge in a mirrored view
    // (FRACTINT's negative Xmagfactor flips x): its angle is the one of the
    // unflipped view, whose bottom edge runs the other way.
    bool mirrored = bottomX * leftY - bottomY * leftX < 0.0;
    double height = 0.0;
    double leftEdgeAngle = 0.0;
    ToPolar(leftX, leftY, height, leftEdgeAngle);
    double width = 0.0;
    double angle = 0.0;
    DeepEntryView deepView;
    const bool deep = ReadDeepEntryView(entry, deepView);
    if (deep) {
      width = deepView.width.ToDouble();
      height = deepView.height;
      angle = deepView.angle;
      // The corners collapse at this depth; the sign of Xmagfactor says.
      mirrored = deepView.mirrored;
    } else if (mirrored) {
      ToPolar(-bottomX, -bottomY, width, angle);
    } else {
      ToPolar(bottomX, bottomY, width, angle);
    }

    if (first && !(width > 0.0 && std::isfinite(width))) {
      // Every size is measured in the first view's width.
      report.LineEnd();
      report.MessageKey("FIRST_WIDTH_0");
      report.LineEnd();
      return result;
    }
    if (first) {
      fresh.firstWidth = width;
      fresh.firstHeight = height;
    }

    while (Abs(angle - previousAngle) > kPi) {
      angle -= Sign(angle - previousAngle) * kTwoPi;
    }

    FrameNode node;
    node.centreX = (entry.xMin + entry.xMax) / 2.0;
    node.centreY = (entry.yMin + entry.yMax) / 2.0;
    node.size = width / fresh.firstWidth;
    node.maxIter = entry.maxIter;
    node.bailout = entry.bailout;
    for (int i = 0; i < kMaxParams; ++i) node.params[i] = entry.params[i];
    node.angle = angle;
    node.colorRotation = entry.colorRotation;
    if (entry.colorRotation != 0.0) rotates = true;
    node.velocity = entry.velocity;
    node.holdFrames = entry.holdFrames;
    node.SetMirrored(mirrored);
    if (deep) {
      const long bits = deepView.width.Bits();
      BigReal size = first ? BigReal(1.0, bits)
                           : deepView.width / BigReal(fresh.firstWidth, bits);
      SetDeepPosition(node, {std::move(deepView.centreX),
                             std::move(deepView.centreY), std::move(size)});
    }
    // The list stops at what a 16-bit counter can hold, like exhausted
    // memory.
    if (!fresh.frames.Append(node)) {
      report.LineEnd();
      result.failure = StepFailure::Plain(kHeapOverflow);
      return result;
    }
    KeyFrameEntry kept;
    kept.name = entry.name;
    kept.magnification = deep           ? deepView.magnification
                         : height > 0.0 ? 2.0 / height
                                        : 0.0;
    kept.colors = entry.colors.View();
    kept.bailoutGiven = entry.bailoutGiven;
    fresh.entries.push_back(std::move(kept));

    previousAngle = angle;
  }
  if (status == ParStatus::kFault) {
    report.LineEnd();
    WriteParProblem(path, parser->Problem(), report);
    return result;
  }

  fresh.rotatesColors = rotates;
  fresh.definitions = parser->Definitions();
  result.keys = std::move(fresh);
  result.status = SourceRead::kRead;
  report.MessageKey("PARA_READ");
  report.LineEnd();
  return result;
}

}  // namespace zr
