// The frame lists as values: an owning singly linked list of FrameNode,
// and the key frames of a source file with what the first of them decides.
#ifndef ZOOMREEL_CORE_FRAME_LIST_H
#define ZOOMREEL_CORE_FRAME_LIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace zr {

// No list holds more nodes than a 16-bit counter can count.
inline constexpr unsigned kMaxListNodes = 65535;
inline constexpr const char* kHeapOverflow = "Heap overflow!";

// A list of frames that owns its nodes; moved, never copied. The nodes are
// linked by `next` in order, so a reader walks it from Head().
class FrameList {
 public:
  FrameList() = default;
  FrameList(FrameList&& other) noexcept;
  FrameList& operator=(FrameList&& other) noexcept;
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;
  ~FrameList();

  // Appends a copy of node (its link not taken) as the new last node. FALSE,
  // the list unchanged, when a node cannot be had: memory is exhausted (or
  // the allocation limit says so), or the list holds kMaxListNodes already,
  // so that its counter never wraps.
  bool Append(const FrameNode& node);

  // The first and the last node; none for an empty list.
  const FrameNode* Head() const { return head_; }
  FrameNode* Head() { return head_; }
  const FrameNode* Last() const { return last_; }
  FrameNode* Last() { return last_; }
  // Nodes held now.
  std::size_t Size() const { return size_; }
  bool Empty() const { return head_ == nullptr; }

  // Releases every node; the list is empty and whole again.
  void Clear();

  // Releases the first node (there must be one) and marks the list used
  // up: it no longer holds a whole flight. Smoothing does this to frames it
  // will not look at again, so that it never holds two whole lists.
  void ReleaseFirst();
  // TRUE once ReleaseFirst has run, until Clear.
  bool UsedUp() const { return usedUp_; }

 private:
  FrameNode* head_ = nullptr;
  FrameNode* last_ = nullptr;
  std::size_t size_ = 0;
  bool usedUp_ = false;
};

// What a flight keeps of a source entry besides its view, for what the
// program tells the user: the entry's name, FRACTINT's magnification of the
// entry's own view (2 divided by the length of its left edge) and the
// entry's own colors= value (empty when it has none).
struct KeyFrameEntry {
  Text<32> name;
  double magnification = 0.0;
  std::string colors;
  bool bailoutGiven = true;  // FALSE: no bailout=, the type's default holds
};

// The key frames of a source file, one node per entry in file order, and
// what the first of them decides for the whole flight: every size is
// measured in the first view's width and height, the first entry carries
// the cycle range and the settings it hands over. `entries` holds one
// record per node as the reader made them; key frames built otherwise may
// have none. `definitions` holds the source file's formula, ifs, lsystem
// and parameter definitions in file order, for the save to carry the ones
// the frames use.
struct KeyFrames {
  FrameList frames;
  double firstWidth = 0.0;
  double firstHeight = 0.0;
  ParEntry firstEntry;
  bool rotatesColors = false;  // some entry has a colour rotation
  std::vector<KeyFrameEntry> entries;
  std::vector<ParDefinition> definitions;
};

// The three lists of a flight: the key frames last read, the frames last
// calculated from them and the frames last smoothed.
struct FlightLists {
  KeyFrames keys;
  FrameList frames;
  FrameList smoothed;
};

// Copies the whole record and sets the copy's `next` to none.
void CopyNode(const FrameNode& from, FrameNode& to);

// Test seam: the next `count` allocations succeed, the one after fails (and
// every later one, until the seam is reset with a negative count).
void SetAllocationLimit(long count);
// Nodes currently held by frame lists, in the whole process.
long LiveNodeCount();

}  // namespace zr

#endif  // ZOOMREEL_CORE_FRAME_LIST_H
