#include "preview/playback.h"

#include <iterator>

namespace zr {

std::size_t DueFrame(const Playback& playback, long long nowMs) {
  const long long elapsed = nowMs - playback.startMs;
  if (elapsed <= 0 || playback.fps <= 0) return playback.startFrame;
  return playback.startFrame +
         static_cast<std::size_t>(elapsed * playback.fps / 1000);
}

long long MsUntilNextFrame(const Playback& playback, long long nowMs) {
  if (playback.fps <= 0) return 1000;
  const long long elapsed =
      nowMs < playback.startMs ? 0 : nowMs - playback.startMs;
  const long long next = elapsed * playback.fps / 1000 + 1;
  // The first millisecond at which frame `next` is due.
  const long long dueAt = (next * 1000 + playback.fps - 1) / playback.fps;
  return dueAt - elapsed;
}

int StepRate(int rateIndex, int step) {
  const int last = static_cast<int>(std::size(kPlaybackRates)) - 1;
  int index = rateIndex + step;
  if (index < 0) index = 0;
  if (index > last) index = last;
  return index;
}

}  // namespace zr
