// Every entry of the source file becomes one key frame. A view is given by
// three corners: top-left (xMin, yMax), bottom-right (xMax, yMin) and
// bottom-left (x3rd, y3rd), the last one implied for an upright view. The
// bottom edge gives the width and the rotation, the left edge the height; a
// skewed view is taken as the rectangle with these two edge lengths. Sizes
// are relative to the first view's width, so the first key frame has size 1.
//
// Rotations are unwrapped so that consecutive key frames never differ by more
// than half a turn: the engine then always turns the short way round.
#include "par/source_reader.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "core/records.h"
#include "par/par_parser.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {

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
    double height = 0.0;
    double leftEdgeAngle = 0.0;
    ToPolar(entry.xMin - entry.x3rd, entry.yMax - entry.y3rd, height,
            leftEdgeAngle);
    double width = 0.0;
    double angle = 0.0;
    ToPolar(entry.xMax - entry.x3rd, entry.yMin - entry.y3rd, width, angle);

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
    node.SetBailoutGiven(entry.bailoutGiven);
    for (int i = 0; i < kMaxParams; ++i) node.params[i] = entry.params[i];
    node.angle = angle;
    node.colorRotation = entry.colorRotation;
    if (entry.colorRotation != 0.0) rotates = true;
    node.velocity = entry.velocity;
    node.holdFrames = entry.holdFrames;
    // The list stops at what a 16-bit counter can hold, like exhausted
    // memory.
    if (!fresh.frames.Append(node)) {
      report.LineEnd();
      result.failure = StepFailure::Plain(kHeapOverflow);
      return result;
    }
    KeyFrameEntry kept;
    kept.name = entry.name;
    kept.magnification = height > 0.0 ? 2.0 / height : 0.0;
    kept.colors = entry.colors.View();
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
