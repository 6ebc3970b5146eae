// The two sounds that report a command's outcome.
#ifndef ZOOMREEL_SCREEN_SOUND_H
#define ZOOMREEL_SCREEN_SOUND_H

namespace zr {

struct Tone {
  int hertz;
  int milliseconds;
};

// 988, 1108 and 1244 Hz for 333 ms each, then silence.
void SuccessChime();
// 220 Hz for 500 ms, then silence.
void ErrorTone();

// Plays a sound of `count` tones and returns when it has ended. The
// backend installs a real player; tests install a recorder. None: silent.
using SoundPlayer = void (*)(const Tone* tones, int count);
void SetSoundPlayer(SoundPlayer player);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_SOUND_H
