/*
 * Checks the samples that SynthesizeTones computes, without opening a sound device. Length is
 * compared exactly, pitch by counting rising zero crossings, and loudness and soft ends by looking
 * at sample values.
 */
#include "screen/sound_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace zr {
namespace {

// Sign changes from negative to non-negative: one per period of a sine.
int RisingZeroCrossings(const std::vector<std::int16_t>& s, std::size_t from,
                        std::size_t to) {
  // Each step compares two neighbours within [from, to). The start of a tone has no negative
  // sample before it and is not counted, one reason why the callers allow a tolerance.
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  }
  return crossings;
}

TEST(SoundPlayerTest, TonesHaveTheirLengthAndFrequency) {
  struct ToneCase {
    const char* name;
    Tone tone;
    int sampleRate;
    std::size_t samples;
  };
  // Lengths are rounded to whole samples: 333 ms at 44100 Hz is 14685.3, so 14685.
  const ToneCase cases[] = {
      {"chime first tone", {988, 333}, 44100, 14685},
      {"chime second tone", {1108, 333}, 44100, 14685},
      {"chime third tone", {1244, 333}, 44100, 14685},
      {"error tone", {220, 500}, 44100, 22050},
      {"error tone at 8 kHz", {220, 500}, 8000, 4000},
  };
  for (const ToneCase& c : cases) {
    std::vector<std::int16_t> s = SynthesizeTones(&c.tone, 1, c.sampleRate);
    ASSERT_EQ(s.size(), c.samples) << c.name;
    // periods counted over the whole tone: hertz * seconds, within one
    const double periods = c.tone.hertz * c.tone.milliseconds / 1000.0;
    EXPECT_NEAR(RisingZeroCrossings(s, 0, s.size()), periods, 1.5) << c.name;
    int peak = 0;
    // Widened to int first, so that the negative half of the wave counts towards the peak as well.
    for (std::int16_t v : s) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GT(peak, 3000) << c.name << ": audible";
    // The ramps bring the first and last sample down to zero; a tone cut off abruptly would click.
    EXPECT_LT(std::abs(int{s.front()}), 100) << c.name << ": soft start";
    EXPECT_LT(std::abs(int{s.back()}), 100) << c.name << ": soft end";
  }
}

TEST(SoundPlayerTest, ToneSequenceKeepsOrder) {
  const Tone chime[] = {{988, 333}, {1108, 333}, {1244, 333}};
  std::vector<std::int16_t> s = SynthesizeTones(chime, 3, 44100);
  // Rounding happens tone by tone: three times 14685 is 44055, whereas 999 ms taken at once would
  // give 44056.
  ASSERT_EQ(s.size(), 3u * 14685u);
  for (int i = 0; i < 3; ++i) {
    std::size_t from = static_cast<std::size_t>(i) * 14685u;
    EXPECT_NEAR(RisingZeroCrossings(s, from, from + 14685u),
                chime[i].hertz * 0.333, 1.5)
        << "tone " << i;
  }
}

TEST(SoundPlayerTest, SilentInputGivesNoSamples) {
  // Tones of zero or negative length are skipped instead of producing samples.
  const Tone nothing[] = {{440, 0}, {440, -5}};
  EXPECT_TRUE(SynthesizeTones(nothing, 2, 44100).empty()) << "zero lengths";
  EXPECT_TRUE(SynthesizeTones(nothing, 0, 44100).empty()) << "no tones";
  const Tone one[] = {{440, 100}};
  EXPECT_TRUE(SynthesizeTones(one, 1, 0).empty()) << "no sample rate";
}

}  // namespace
}  // namespace zr
