#include "shell/complete_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/frame_list.h"
#include "core/records.h"
#include "lang/language.h"
#include "par/source_reader.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/program_flight.h"
#include "shell/shell_test_support.h"
#include "testing/test_support.h"

namespace zr {
namespace {

// Files of the test carry the process id: test cases run side by side.
std::string OwnFileName(const char* stem, const char* extension) {
  return std::string(stem) + "_" + std::to_string(getpid()) + extension;
}

std::vector<FrameNode> ListOf(const FrameNode* head) {
  std::vector<FrameNode> out;
  for (; head != nullptr; head = head->next) out.push_back(*head);
  return out;
}

// A zoom by a million: about 145 steps, more than the smoothing window
// holds, so a smoothing run consumes the frame list.
class CompleteFramesTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ClearError();
    EmptyProgramFlight();
    par_ = OwnFileName("complete_frames_test", ".par");
    WriteFile(par_,
              "Far { corners=-2/2/-1.5/1.5 maxiter=100 }\r\n"
              "Near { corners=-0.000002/0.000002/-0.0000015/0.0000015 "
              "maxiter=900 }\r\n");
    Settings.ParFilename = par_;
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
  }
  void TearDown() override {
    EmptyProgramFlight();
    ClearError();
    std::remove(par_.c_str());
    ShellTest::TearDown();
  }
  std::string par_;
};

TEST_F(CompleteFramesTest, ConsumedFramesAreRecalculatedBeforeTheNextUse) {
  ReadSourceFile();
  ASSERT_EQ(programFlight.keys.frames.Size(), 2u);
  CalculateProgramFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> whole = ListOf(programFlight.frames.Head());
  ASSERT_GT(whole.size(), 128u);
  EXPECT_FALSE(programFlight.frames.UsedUp());

  SmoothCompleteFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> first = ListOf(programFlight.smoothed.Head());
  EXPECT_EQ(ListOf(programFlight.frames.Head()).size(), 128u);
  EXPECT_TRUE(programFlight.frames.UsedUp());

  // Smoothing again works on the whole animation, not on what was left.
  SmoothCompleteFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> second = ListOf(programFlight.smoothed.Head());
  ASSERT_EQ(second.size(), whole.size());
  EXPECT_EQ(programFlight.smoothed.Size(), whole.size());
  for (std::size_t k = 0; k < second.size(); ++k) {
    EXPECT_EQ(second[k].centreX, first[k].centreX) << k;
    EXPECT_EQ(second[k].size, first[k].size) << k;
    EXPECT_EQ(second[k].maxIter, first[k].maxIter) << k;
  }

  // What a writer gets after EnsureCompleteFrames is the whole list again.
  EnsureCompleteFrames();
  ASSERT_FALSE(ErrorFlag);
  const std::vector<FrameNode> again = ListOf(programFlight.frames.Head());
  ASSERT_EQ(again.size(), whole.size());
  for (std::size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(again[k].size, whole[k].size) << k;
    EXPECT_EQ(again[k].flags, whole[k].flags) << k;
  }
  EXPECT_FALSE(programFlight.frames.UsedUp());
}

// Frames used up by smoothing are calculated again from the source file;
// a file broken in the meantime fails the step with the word that it was
// not read, and the key frames stay.
TEST_F(CompleteFramesTest, ASourceFileBrokenSinceFailsTheRecalculation) {
  ReadSourceFile();
  CalculateProgramFrames();
  SmoothCompleteFrames();
  ASSERT_FALSE(ErrorFlag);
  ASSERT_TRUE(programFlight.frames.UsedUp());
  const FrameNode* keys = programFlight.keys.frames.Head();
  WriteFile(par_, "a { corners=1/2/3 }\r\n");
  EnsureCompleteFrames();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.View(), LangText(kSourceNotReadKey).substr(0, 80));
  EXPECT_EQ(programFlight.keys.frames.Head(), keys);
  EXPECT_EQ(programFlight.keys.frames.Size(), 2u);
  EXPECT_TRUE(programFlight.frames.Empty())
      << "no part of a flight is left to save";
}

TEST_F(CompleteFramesTest, RefusedSmoothingSettingsReadNothingAgain) {
  ReadSourceFile();
  CalculateProgramFrames();
  SmoothCompleteFrames();
  ASSERT_FALSE(ErrorFlag);
  ASSERT_TRUE(programFlight.frames.UsedUp());
  const std::string window = WindowLines();
  struct Case {
    const char* name;
    double velocity, environment, factor;
  } cases[] = {
      {"velocity 0", 0.0, 0.5, 1.0},
      {"environment 0", 0.1, 0.0, 1.0},
      {"factor below 0", 0.1, 0.5, -1.0},
  };
  for (const Case& c : cases) {
    Settings.AnimationVelocityValue = c.velocity;
    Settings.SmoothingEnviromentValue = c.environment;
    Settings.SmoothingFaktorValue = c.factor;
    SmoothCompleteFrames();
    EXPECT_TRUE(ErrorFlag) << c.name;
    // the source file was not read: no message of the reader was added
    EXPECT_EQ(WindowLines(), window) << c.name;
    EXPECT_TRUE(programFlight.frames.UsedUp()) << c.name;
    EXPECT_TRUE(programFlight.smoothed.Empty()) << c.name;
    ClearError();
  }
}

}  // namespace
}  // namespace zr
