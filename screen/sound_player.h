// The player behind SuccessChime and ErrorTone.
#ifndef ZOOMREEL_SCREEN_SOUND_PLAYER_H
#define ZOOMREEL_SCREEN_SOUND_PLAYER_H

#include <cstdint>
#include <vector>

#include "screen/sound.h"

namespace zr {

// Installs the player: real tones through the default sound device where
// one can be opened (built with ALSA), otherwise the terminal bell followed
// by a wait of the sound's length. Either way the call returns when the
// sound has ended.
void InstallSoundPlayer();

// The tones as signed 16-bit mono samples at sampleRate: each tone a sine of
// its frequency for its duration (rounded to whole samples), softened at
// both ends against clicks, then silence.
std::vector<std::int16_t> SynthesizeTones(const Tone* tones, int count,
                                          int sampleRate);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_SOUND_PLAYER_H
