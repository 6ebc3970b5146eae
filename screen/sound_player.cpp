#include "screen/sound_player.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "screen/terminal.h"

#ifdef ZR_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace zr {
namespace {

constexpr int kSampleRate = 44100;
constexpr double kAmplitude = 0.3 * 32767;
// Rise and fall of each tone; an abrupt start or stop of a sine clicks.
constexpr double kRampSeconds = 0.005;
constexpr double kPi = 3.14159265358979323846;

int TotalMilliseconds(const Tone* tones, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) {
    if (tones[i].milliseconds > 0) total += tones[i].milliseconds;
  }
  return total;
}

#ifdef ZR_HAVE_ALSA
// The sound library reports a missing device on standard error, right
// through the screen; the bell says enough.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// FALSE when no device could be opened or set up; then nothing was played.
bool PlayOnSoundDevice(const Tone* tones, int count) {
  snd_lib_error_set_handler(IgnoreAlsaError);
  snd_pcm_t* pcm = nullptr;
  // A device held by another program would block a plain open until it is
  // free; then the bell serves instead.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) <
      0) {
    snd_config_update_free_global();
    return false;
  }
  bool played = false;
  if (snd_pcm_nonblock(pcm, 0) >= 0 &&
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                         1, kSampleRate, 1, 100000) >= 0) {
    std::vector<std::int16_t> samples =
        SynthesizeTones(tones, count, kSampleRate);
    std::size_t done = 0;
    played = true;
    while (done < samples.size()) {
      snd_pcm_sframes_t n =
          snd_pcm_writei(pcm, samples.data() + done,
                         static_cast<snd_pcm_uframes_t>(samples.size() - done));
      if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
      if (n < 0) {
        played = done > 0;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // Returns when the last sample has sounded: the program waits for it.
    snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
  snd_config_update_free_global();
  return played;
}
#endif

void PlayTones(const Tone* tones, int count) {
  if (count <= 0) return;
#ifdef ZR_HAVE_ALSA
  if (PlayOnSoundDevice(tones, count)) return;
#endif
  RingBell();
  std::this_thread::sleep_for(
      std::chrono::milliseconds(TotalMilliseconds(tones, count)));
}

}  // namespace

std::vector<std::int16_t> SynthesizeTones(const Tone* tones, int count,
                                          int sampleRate) {
  std::vector<std::int16_t> samples;
  if (sampleRate <= 0) return samples;
  for (int i = 0; i < count; ++i) {
    if (tones[i].milliseconds <= 0) continue;
    const long long n =
        (static_cast<long long>(tones[i].milliseconds) * sampleRate + 500) /
        1000;
    const double ramp = kRampSeconds * sampleRate;
    for (long long k = 0; k < n; ++k) {
      double envelope = 1.0;
      if (k < ramp) envelope = static_cast<double>(k) / ramp;
      if (n - 1 - k < ramp) envelope = static_cast<double>(n - 1 - k) / ramp;
      double phase =
          2.0 * kPi * tones[i].hertz * static_cast<double>(k) / sampleRate;
      samples.push_back(static_cast<std::int16_t>(
          std::lround(kAmplitude * envelope * std::sin(phase))));
    }
  }
  return samples;
}

void InstallSoundPlayer() { SetSoundPlayer(PlayTones); }

}  // namespace zr
