/*
 * Pairs are granted from three sources in turn: one that already has the colours, a number never
 * handed out, then the pair idle longest. A pair minus first_ is its slot in the vectors, and
 * colours_ keeps the key needed to drop its map entry when it gets other colours. Idle pairs stay
 * in the map, so their colours can be taken up again without a new definition.
 */
#include "screen/colour_pairs.h"

namespace zr {

void ColourPairCache::Reset(int first, int limit) {
  if (limit < first) limit = first;
  first_ = first;
  next_ = first;
  limit_ = limit;
  byColours_.clear();
  const auto size = static_cast<std::size_t>(limit - first);
  colours_.assign(size, 0);
  uses_.assign(size, 0);
  listedIdle_.assign(size, false);
  idle_.clear();
}

std::uint64_t ColourPairCache::Key(int foreground, int background) {
  // Through 32 bits first, so a negative background cannot spread its sign over the foreground
  // half.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(foreground))
             << 32 |
         static_cast<std::uint32_t>(background);
}

ColourPairCache::Grant ColourPairCache::Acquire(int foreground,
                                                int background) {
  const std::uint64_t key = Key(foreground, background);
  if (auto found = byColours_.find(key); found != byColours_.end()) {
    ++uses_[static_cast<std::size_t>(found->second - first_)];
    return Grant{found->second, false};
  }
  int pair = -1;
  if (next_ < limit_) {
    pair = next_++;
  } else {
    // Idle pairs may have been taken up again since they were listed.
    while (!idle_.empty()) {
      const int candidate = idle_.front();
      idle_.pop_front();
      const auto slot = static_cast<std::size_t>(candidate - first_);
      // Off the queue now, so a later Release may list it again.
      listedIdle_[slot] = false;
      if (uses_[slot] == 0) {
        byColours_.erase(colours_[slot]);
        pair = candidate;
        break;
      }
    }
    if (pair < 0) return Grant{};
  }
  const auto slot = static_cast<std::size_t>(pair - first_);
  colours_[slot] = key;
  uses_[slot] = 1;
  byColours_[key] = pair;
  return Grant{pair, true};
}

void ColourPairCache::Release(int pair) {
  if (pair < first_ || pair >= next_) return;
  const auto slot = static_cast<std::size_t>(pair - first_);
  if (uses_[slot] == 0) return;
  // The flag keeps a pair from standing in the queue twice.
  if (--uses_[slot] == 0 && !listedIdle_[slot]) {
    listedIdle_[slot] = true;
    idle_.push_back(pair);
  }
}

int ColourPairCache::Uses(int pair) const {
  if (pair < first_ || pair >= next_) return 0;
  return uses_[static_cast<std::size_t>(pair - first_)];
}

}  // namespace zr
