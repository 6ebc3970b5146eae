// Colour pairs for picture cells, made as the pictures need them.
//
// A terminal offers a fixed number of colour pairs, and a picture may ask
// for any foreground on any background. Pairs are handed out from a range
// and shared by every cell of the same two colours; each pair counts the
// cells on the terminal that show it. A pair is given other colours only
// once no cell shows it any more, because redefining a pair recolours
// every cell already drawn with it. The cache knows nothing of curses: it
// says when a pair must be (re)defined, and the backend does it.
#ifndef ZOOMREEL_SCREEN_COLOUR_PAIRS_H
#define ZOOMREEL_SCREEN_COLOUR_PAIRS_H

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace zr {

class ColourPairCache {
 public:
  // Pairs first..limit-1 are the cache's; an empty range makes every
  // Acquire fail. Forgets every pair handed out before.
  void Reset(int first, int limit);

  struct Grant {
    int pair = -1;        // -1: every pair is shown by some cell
    bool define = false;  // TRUE: the caller must set the pair's colours
  };
  // A pair showing foreground on background for one more cell.
  Grant Acquire(int foreground, int background);
  // One cell that showed the pair shows something else now.
  void Release(int pair);

  // Cells that show the pair (0 for pairs outside the range).
  int Uses(int pair) const;

 private:
  static std::uint64_t Key(int foreground, int background);

  int first_ = 0;
  int next_ = 0;  // the first pair never handed out
  int limit_ = 0;
  std::unordered_map<std::uint64_t, int> byColours_;
  std::vector<std::uint64_t> colours_;  // per pair, from first_
  std::vector<int> uses_;
  std::vector<bool> listedIdle_;
  // Pairs whose uses fell to 0, oldest first (some taken up again since):
  // the colours idle longest are the least likely to come back.
  std::deque<int> idle_;
};

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_COLOUR_PAIRS_H
