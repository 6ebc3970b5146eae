// Singly linked lists of FrameNode: the frame list, the smoothed list and
// the mechanics every list shares.
#ifndef ZOOMREEL_CORE_FRAME_LIST_H
#define ZOOMREEL_CORE_FRAME_LIST_H

#include <cstdint>

#include "core/records.h"

namespace zr {

// No list holds more nodes than a 16-bit counter can count.
inline constexpr unsigned kMaxListNodes = 65535;
inline constexpr const char* kHeapOverflow = "Heap overflow!";

extern FrameNode* frames;
extern std::uint16_t framesAdded;  // frames in `frames` minus one
extern FrameNode* smoothedFrames;
extern std::uint16_t smoothedCount;  // frames in `smoothedFrames`; 0: none

// Appends a fresh node (only `next` set, to none) after `last` and moves
// `last` to it. When no node can be had raises "Heap overflow!" and leaves
// `last` and the list unchanged. A caller starting a list passes none and
// keeps the result as the head. When `length` is given it is the number of
// nodes the list holds: a list of kMaxListNodes refuses the node like
// exhausted memory, and a successful append adds 1 to it.
void AppendNode(FrameNode*& last, unsigned* length = nullptr);

// Releases every node of a list of the caller's own; the head is none
// afterwards. The program's three lists are emptied with the operations
// below, which keep their counters true.
void FreeList(FrameNode*& head);

// Releases `keyFrames`; keyFrameCount := 0.
void EmptyKeyFrames();

// Releases `frames`; framesAdded := 0, and the list is no longer consumed.
void EmptyFrames();

// Releases `smoothedFrames`; smoothedCount := 0.
void EmptySmoothedFrames();

// Empties the key-frame list, the frame list and the smoothed list and sets
// their counters to 0: the state the program starts with.
void EmptyAllLists();

// Releases the first node of `frames` (there must be one) and marks the list
// consumed: it no longer holds the whole animation, though framesAdded still
// counts it. Smoothing does this to frames it will not look at again.
void ReleaseFirstFrame();

// TRUE when nodes of the present `frames` have been released by
// ReleaseFirstFrame, so that it must be calculated again before it is used
// whole; FALSE again once EmptyFrames has run.
bool FramesConsumed();

// Releases one node that is no longer linked from any list.
void ReleaseNode(FrameNode* node);

// Copies the whole record and sets the copy's `next` to none.
void CopyNode(const FrameNode& from, FrameNode& to);

// Test seam: the next `count` allocations succeed, the one after fails (and
// every later one, until the seam is reset with a negative count).
void SetAllocationLimit(long count);

// Nodes currently allocated by AppendNode and not yet released.
long LiveNodeCount();

}  // namespace zr

#endif  // ZOOMREEL_CORE_FRAME_LIST_H
