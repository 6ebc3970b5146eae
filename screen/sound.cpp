#include "screen/sound.h"

#include "screen/screen.h"

namespace zr {
namespace {

constexpr Tone kSuccessChime[] = {{988, 333}, {1108, 333}, {1244, 333}};
constexpr Tone kErrorTone[] = {{220, 500}};

SoundPlayer soundPlayer = nullptr;

// The screen is sent first: the sound reports what the user should already
// see, and the program waits while it plays.
template <int N>
void Play(const Tone (&tones)[N]) {
  PresentScreen();
  if (soundPlayer) soundPlayer(tones, N);
}

}  // namespace

void SuccessChime() { Play(kSuccessChime); }

void ErrorTone() { Play(kErrorTone); }

void SetSoundPlayer(SoundPlayer player) { soundPlayer = player; }

}  // namespace zr
