/*
 * Builds, moves and frees linked lists of frames. Nodes come and go through two helpers, which
 * keep the process-wide live count and apply the allocation limit. Each list keeps its last
 * pointer null exactly when its head is, so appending needs no walk.
 */
#include "core/frame_list.h"

#include <new>
#include <utility>

namespace zr {
namespace {

// Allocations still allowed before the seam makes one fail; negative: no
// limit.
long allocationsLeft = -1;
long liveNodes = 0;

FrameNode* AllocateNode() {
  if (allocationsLeft == 0) return nullptr;
  FrameNode* node = new (std::nothrow) FrameNode;
  if (node == nullptr) return nullptr;
  // Only a successful allocation uses up the allowance; -1 stays as it is.
  if (allocationsLeft > 0) --allocationsLeft;
  ++liveNodes;
  return node;
}

void ReleaseNode(FrameNode* node) {
  delete node;
  --liveNodes;
}

}  // namespace

FrameList::FrameList(FrameList&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      last_(std::exchange(other.last_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      usedUp_(std::exchange(other.usedUp_, false)) {}

FrameList& FrameList::operator=(FrameList&& other) noexcept {
  if (this != &other) {
    // The old nodes must go first, since overwriting head_ would lose them.
    Clear();
    head_ = std::exchange(other.head_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    size_ = std::exchange(other.size_, 0);
    usedUp_ = std::exchange(other.usedUp_, false);
  }
  return *this;
}

FrameList::~FrameList() { Clear(); }

bool FrameList::Append(const FrameNode& node) {
  if (size_ >= kMaxListNodes) return false;
  FrameNode* fresh = AllocateNode();
  if (fresh == nullptr) return false;
  CopyNode(node, *fresh);
  if (last_ != nullptr) {
    last_->next = fresh;
  } else {
    head_ = fresh;
  }
  last_ = fresh;
  ++size_;
  return true;
}

void FrameList::Clear() {
  while (head_ != nullptr) {
    FrameNode* node = head_;
    // The link is read before its node is deleted.
    head_ = node->next;
    ReleaseNode(node);
  }
  last_ = nullptr;
  size_ = 0;
  usedUp_ = false;
}

void FrameList::ReleaseFirst() {
  FrameNode* old = head_;
  head_ = old->next;
  // Otherwise the next Append would write through a deleted node.
  if (head_ == nullptr) last_ = nullptr;
  ReleaseNode(old);
  --size_;
  usedUp_ = true;
}

void CopyNode(const FrameNode& from, FrameNode& to) {
  to = from;
  // The assignment copied the link as well, which would lead into the source's list.
  to.next = nullptr;
}

void SetAllocationLimit(long count) {
  allocationsLeft = count < 0 ? -1 : count;
}

long LiveNodeCount() { return liveNodes; }

}  // namespace zr
