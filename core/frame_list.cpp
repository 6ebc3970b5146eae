#include "core/frame_list.h"

#include <new>

#include "core/error_state.h"

namespace zr {

FrameNode* frames = nullptr;
std::uint16_t framesAdded = 0;
FrameNode* smoothedFrames = nullptr;
std::uint16_t smoothedCount = 0;

namespace {

// Allocations still allowed before the seam makes one fail; negative: no
// limit.
long allocationsLeft = -1;
long liveNodes = 0;
// Set when ReleaseFirstFrame has taken nodes from the present `frames`.
bool framesConsumed = false;

FrameNode* AllocateNode() {
  if (allocationsLeft == 0) return nullptr;
  FrameNode* node = new (std::nothrow) FrameNode;
  if (node == nullptr) return nullptr;
  if (allocationsLeft > 0) --allocationsLeft;
  ++liveNodes;
  return node;
}

}  // namespace

void AppendNode(FrameNode*& last, unsigned* length) {
  // A full list is refused like exhausted memory, so that its 16-bit counter
  // never wraps.
  if (length != nullptr && *length >= kMaxListNodes) {
    RaiseError(kHeapOverflow);
    return;
  }
  FrameNode* node = AllocateNode();
  if (node == nullptr) {
    RaiseError(kHeapOverflow);
    return;
  }
  node->next = nullptr;
  if (last != nullptr) last->next = node;
  last = node;
  if (length != nullptr) ++*length;
}

void FreeList(FrameNode*& head) {
  while (head != nullptr) {
    FrameNode* node = head;
    head = node->next;
    ReleaseNode(node);
  }
}

void EmptyKeyFrames() {
  FreeList(keyFrames);
  keyFrameCount = 0;
}

void EmptyFrames() {
  FreeList(frames);
  framesAdded = 0;
  framesConsumed = false;
}

void EmptySmoothedFrames() {
  FreeList(smoothedFrames);
  smoothedCount = 0;
}

void EmptyAllLists() {
  EmptyKeyFrames();
  EmptyFrames();
  EmptySmoothedFrames();
}

void ReleaseFirstFrame() {
  FrameNode* old = frames;
  frames = old->next;
  ReleaseNode(old);
  framesConsumed = true;
}

bool FramesConsumed() { return framesConsumed; }

void ReleaseNode(FrameNode* node) {
  if (node == nullptr) return;
  delete node;
  --liveNodes;
}

void CopyNode(const FrameNode& from, FrameNode& to) {
  to = from;
  to.next = nullptr;
}

void SetAllocationLimit(long count) { allocationsLeft = count < 0 ? -1 : count; }

long LiveNodeCount() { return liveNodes; }

}  // namespace zr
