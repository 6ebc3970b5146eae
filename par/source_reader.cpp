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

#include "engine/frame_list.h"
#include "engine/real_helpers.h"
#include "par/par_parser.h"
#include "par/records.h"
#include "screen/message_window.h"
#include "settings/settings.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {
namespace {

// The key frames read so far are dropped: a list that is not the whole file
// must not be animated.
void DropKeyFrames() {
  ResetParser();
  EmptyKeyFrames();
}

}  // namespace

void ReadSourcePar() {
  EmptyFrames();
  EmptySmoothedFrames();

  WriteText(kLineEndText);
  if (!FileExists(Settings.ParFilename.View())) {
    WriteTextKey("PARA_NOT_FOUND");
    WriteText(Settings.ParFilename);
    WriteText(kLineEndText);
    return;
  }
  OpenParFile(Settings.ParFilename.View());
  WriteTextKey("READING_PARA");
  WriteText(kLineEndText);

  EmptyKeyFrames();
  FrameNode* last = nullptr;
  // Counted apart from keyFrameCount so that the list stops at what a 16-bit
  // counter can hold.
  unsigned nodes = 0;
  double previousAngle = 0.0;
  ParEntry entry;
  while (ReadParEntry(entry)) {
    if (nodes == 0) firstEntry = entry;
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
      DropKeyFrames();
      WriteText(kLineEndText);
      WriteTextKey("FIRST_WIDTH_0");
      WriteText(kLineEndText);
      return;
    }

    // A refused node leaves the count as it was (an error raised earlier
    // and still pending must not be taken for this one).
    const unsigned before = nodes;
    AppendNode(last, &nodes);
    if (nodes == before) {
      DropKeyFrames();
      WriteText(kLineEndText);
      return;
    }
    if (keyFrames == nullptr) {
      firstWidth = width;
      firstHeight = height;
      previousAngle = 0.0;
      keyFrames = last;
    }
    keyFrameCount = static_cast<std::uint16_t>(nodes);

    while (Abs(angle - previousAngle) > kPi) {
      angle -= Sign(angle - previousAngle) * kTwoPi;
    }

    FrameNode& node = *last;
    node.centreX = (entry.xMin + entry.xMax) / 2.0;
    node.centreY = (entry.yMin + entry.yMax) / 2.0;
    node.size = width / firstWidth;
    node.maxIter = entry.maxIter;
    node.bailout = entry.bailout;
    for (int i = 0; i < kMaxParams; ++i) node.params[i] = entry.params[i];
    node.angle = angle;
    node.colorRotation = entry.colorRotation;
    if (entry.colorRotation != 0.0) colorRotationUsed = true;
    node.velocity = entry.velocity;
    node.holdFrames = entry.holdFrames;

    previousAngle = angle;
  }
  WriteTextKey("PARA_READ");
  WriteText(kLineEndText);
}

}  // namespace zr
