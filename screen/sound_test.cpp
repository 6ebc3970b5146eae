/*
 * Checks which tones the two sounds hand to the installed player, and that the screen is presented
 * before the player is called. The recorder and the counting hook write to globals, which SetUp
 * clears and the tests read afterwards.
 */
#include "screen/sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/screen.h"

namespace zr {
namespace {

// What the stand-in player heard, and whether the screen had been sent out
// before each sound began.
std::vector<std::vector<Tone>> played;
std::vector<int> presentsBeforeSound;
int presentCalls = 0;

void CountPresent() { ++presentCalls; }

void RecordSound(const Tone* tones, int count) {
  played.emplace_back(tones, tones + count);
  // Notes how many presents had happened when this sound began.
  presentsBeforeSound.push_back(presentCalls);
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    played.clear();
    presentsBeforeSound.clear();
    presentCalls = 0;
    SetPresentHook(CountPresent);
  }
  // Player and hook are global to the program and would otherwise stay installed for later tests.
  void TearDown() override {
    SetSoundPlayer(nullptr);
    SetPresentHook(nullptr);
  }
};

void ExpectTones(const std::vector<Tone>& actual,
                 const std::vector<Tone>& expected, const char* name) {
  // Stops this helper on a length mismatch, before the loop could index past the shorter list.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].hertz, expected[i].hertz) << name << " tone " << i;
    EXPECT_EQ(actual[i].milliseconds, expected[i].milliseconds)
        << name << " tone " << i;
  }
}

TEST_F(SoundTest, TheInstalledPlayerGetsEachSoundAfterTheScreen) {
  SetSoundPlayer(RecordSound);
  SuccessChime();
  ErrorTone();
  ASSERT_EQ(played.size(), 2u);
  ExpectTones(played[0], {{988, 333}, {1108, 333}, {1244, 333}},
              "success chime");
  ExpectTones(played[1], {{220, 500}}, "error tone");
  // One present came before the first sound and a second before the next; presenting after playing
  // would give 0 and 1.
  EXPECT_EQ(presentsBeforeSound, (std::vector<int>{1, 2}));
}

TEST_F(SoundTest, WithoutAPlayerTheSoundsAreSilent) {
  // Installing the recorder first shows that nullptr really removes a player. The screen is still
  // presented once per sound.
  SetSoundPlayer(RecordSound);
  SetSoundPlayer(nullptr);
  SuccessChime();
  ErrorTone();
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(presentCalls, 2);
}

}  // namespace
}  // namespace zr
