// Scratch memory of a batch's executor slots, kept from one picture to the
// next.
//
// A cheap frame takes well under a millisecond on all cores, and giving
// every slot fresh memory (first touched page by page, and handed back to
// the system after) cost the caller a sizable part of that before the
// rows started, while the other threads waited: the more slots, the longer,
// so that it grew with the thread count. The whole-file job and the preview
// draw picture after picture. Each kind of scratch set has one store; it
// keeps at most two sets per hardware thread and kKeptScratchBytes in all,
// and frees the rest. Each set is an allocation of its own, so that what one
// slot writes (its counters above all) shares no cache line with another's.
#ifndef ZOOMREEL_RENDER_SCRATCH_H
#define ZOOMREEL_RENDER_SCRATCH_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "render/executor.h"

namespace zr::render {

inline constexpr std::size_t kKeptScratchBytes = 16u << 20;

// Set: default-constructible, with
//   void Fit(std::size_t size);  // room for `size`, keeping memory that
//                                // suffices; clears what a picture counts
//   std::size_t Bytes() const;   // the memory it holds
template <class Set>
class ScratchStore {
 public:
  static ScratchStore& Shared() {
    // Never destroyed, like the executor whose slots it serves.
    static ScratchStore* const store = new ScratchStore();
    return *store;
  }

  // count sets fitted to size: kept ones first, then new ones.
  std::vector<std::unique_ptr<Set>> Take(unsigned count, std::size_t size) {
    std::vector<std::unique_ptr<Set>> sets;
    sets.reserve(count);
    {
      const std::lock_guard lock(mutex_);
      while (sets.size() < count && !kept_.empty()) {
        keptBytes_ -= kept_.back()->Bytes();
        sets.push_back(std::move(kept_.back()));
        kept_.pop_back();
      }
    }
    while (sets.size() < count) sets.push_back(std::make_unique<Set>());
    for (const std::unique_ptr<Set>& set : sets) set->Fit(size);
    return sets;
  }

  // Takes sets back, keeping what the limits allow.
  void Give(std::vector<std::unique_ptr<Set>>& sets) {
    const std::size_t most = 2 * static_cast<std::size_t>(HardwareThreads());
    const std::lock_guard lock(mutex_);
    for (std::unique_ptr<Set>& set : sets) {
      if (set == nullptr || kept_.size() >= most ||
          keptBytes_ + set->Bytes() > kKeptScratchBytes)
        continue;
      keptBytes_ += set->Bytes();
      kept_.push_back(std::move(set));
    }
    sets.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Set>> kept_;
  std::size_t keptBytes_ = 0;
};

// A batch's scratch, one set per slot, back to the store at the end.
template <class Set>
class SlotScratch {
 public:
  SlotScratch(unsigned count, std::size_t size)
      : sets_(ScratchStore<Set>::Shared().Take(count, size)) {}
  ~SlotScratch() { ScratchStore<Set>::Shared().Give(sets_); }
  SlotScratch(const SlotScratch&) = delete;
  SlotScratch& operator=(const SlotScratch&) = delete;
  Set& operator[](unsigned slot) { return *sets_[slot]; }
  const std::vector<std::unique_ptr<Set>>& Sets() const { return sets_; }

 private:
  std::vector<std::unique_ptr<Set>> sets_;
};

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_SCRATCH_H
