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

#include "core/error_state.h"
#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "par/par_parser.h"
#include "core/records.h"
#include "screen/message_window.h"
#include "settings/settings.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {
namespace {

void WriteUnsigned(unsigned n) { WriteText(std::to_string(n)); }

}  // namespace

void WriteParProblem(std::string_view fileName, const ParProblem& problem) {
  WriteText(fileName);
  WriteText(" ");
  WriteTextKey("PAR_AT_LINE");
  WriteText(" ");
  WriteUnsigned(problem.line);
  if (!problem.entryName.Empty()) {
    WriteText(", ");
    WriteTextKey("PAR_IN_ENTRY");
    WriteText(" ");
    WriteText(problem.entryName);
  }
  WriteText(": ");
  const ParFaultRow* row = ParFaultRowOf(problem.fault);
  if (row != nullptr && row->namesSubject && !problem.subject.Empty()) {
    WriteText(problem.subject);
    WriteText(" ");
  }
  WriteTextKey(ParFaultKey(problem.fault));
  if (problem.limit > 0) {
    WriteText(" ");
    WriteUnsigned(problem.limit);
  }
  WriteText(kLineEndText);
}

SourceRead ReadSourcePar() {
  WriteText(kLineEndText);
  // The parser holds a file buffer of its own; it lives only for the read.
  std::unique_ptr<ParParser> parser(new (std::nothrow) ParParser);
  if (!parser) {
    RaiseError(kHeapOverflow);
    return SourceRead::kRefused;
  }
  if (!FileExists(Settings.ParFilename.View()) ||
      !parser->Open(Settings.ParFilename.View())) {
    WriteTextKey("PARA_NOT_FOUND");
    WriteText(Settings.ParFilename);
    WriteText(kLineEndText);
    return SourceRead::kMissing;
  }
  WriteTextKey("READING_PARA");
  WriteText(kLineEndText);

  // Built aside and taken only when the whole file has been read.
  FrameNode* fresh = nullptr;
  FrameNode* last = nullptr;
  unsigned nodes = 0;  // stops the list at what a 16-bit counter can hold
  ParEntry first;
  double width0 = 0.0;
  double height0 = 0.0;
  bool rotates = false;
  double previousAngle = 0.0;
  ParEntry entry;
  ParStatus status;
  while ((status = parser->Read(entry)) == ParStatus::kEntry) {
    if (nodes == 0) first = entry;
    WriteText(entry.name);
    WriteText(", ");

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

    if (nodes == 0 && !(width > 0.0 && std::isfinite(width))) {
      // Every size is measured in the first view's width.
      WriteText(kLineEndText);
      WriteTextKey("FIRST_WIDTH_0");
      WriteText(kLineEndText);
      return SourceRead::kRefused;
    }

    // A refused node leaves the count as it was (an error raised earlier
    // and still pending must not be taken for this one).
    const unsigned before = nodes;
    AppendNode(last, &nodes);
    if (nodes == before) {
      FreeList(fresh);
      WriteText(kLineEndText);
      return SourceRead::kRefused;
    }
    if (fresh == nullptr) {
      fresh = last;
      width0 = width;
      height0 = height;
    }

    while (Abs(angle - previousAngle) > kPi) {
      angle -= Sign(angle - previousAngle) * kTwoPi;
    }

    FrameNode& node = *last;
    node.centreX = (entry.xMin + entry.xMax) / 2.0;
    node.centreY = (entry.yMin + entry.yMax) / 2.0;
    node.size = width / width0;
    node.maxIter = entry.maxIter;
    node.bailout = entry.bailout;
    for (int i = 0; i < kMaxParams; ++i) node.params[i] = entry.params[i];
    node.angle = angle;
    node.colorRotation = entry.colorRotation;
    if (entry.colorRotation != 0.0) rotates = true;
    node.velocity = entry.velocity;
    node.holdFrames = entry.holdFrames;

    previousAngle = angle;
  }
  if (status == ParStatus::kFault) {
    FreeList(fresh);
    WriteText(kLineEndText);
    WriteParProblem(Settings.ParFilename.View(), parser->Problem());
    return SourceRead::kRefused;
  }

  EmptyFrames();
  EmptySmoothedFrames();
  EmptyKeyFrames();
  keyFrames = fresh;
  keyFrameCount = static_cast<std::uint16_t>(nodes);
  if (nodes > 0) {
    firstEntry = first;
    firstWidth = width0;
    firstHeight = height0;
  }
  if (rotates) colorRotationUsed = true;
  WriteTextKey("PARA_READ");
  WriteText(kLineEndText);
  return SourceRead::kRead;
}

}  // namespace zr
