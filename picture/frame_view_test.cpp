/*
 * Makes the demo flight once for all tests, from the source file to the saved animation, and
 * checks the outcome. The flight lives in global settings and lists, so the tests only read it and
 * the suite's teardown empties the lists.
 */
#include "picture/frame_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/calculate.h"
#include "engine/frame_list.h"
#include "engine/smooth.h"
#include "output/animation_writer.h"
#include "par/par_text.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/test_support.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

constexpr int kSmallWidth = 32;
constexpr int kSmallHeight = 24;

// The demo flight as the program makes it: read the source file, take over
// its first entry's values into the settings, calculate, smooth and save.
class DemoFlightTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The copies go to the working directory, where the bare file names below are looked up.
    // Without overwrite_existing a second run in the same directory would throw.
    for (const char* name : {"APROACH.PAR", "APROACH.MAP"}) {
      fs::copy_file(fs::path(ZR_SOURCE_DIR) / "demo" / name, name,
                    fs::copy_options::overwrite_existing);
    }
    InitScreen();
    OpenMessageWindow(0, 15, 79, 23);
    EmptyAllLists();
    SetDefaultSettings();
    Settings.ParFilename = "APROACH.PAR";
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    // Reading comes after the settings it depends on and before the lines that copy from
    // firstEntry, which it fills.
    ReadSourcePar();
    Settings.FracTyp = firstEntry.type;
    Settings.VideoMode = firstEntry.video;
    // An entry without colours leaves the default ones in place.
    if (!firstEntry.colors.Empty()) Settings.Colors = firstEntry.colors;
    Settings.addPar = firstEntry.otherKeys;
    // The settings lines show the demo's V(10) E(50) F(1) in their own form.
    Settings.AnimationVelocity = "10.00";
    Settings.SmoothingEnviroment = "50.00";
    Settings.SmoothingFaktor = "1.00";
    CalculateFrames();
    SmoothFrames();
    WriteAnimation("ANIMATIO.PAR", smoothedFrames);
  }
  static void TearDownTestSuite() { EmptyAllLists(); }
};

TEST_F(DemoFlightTest, TheFlightIsTheOneTheProgramSaves) {
  ASSERT_GT(smoothedCount, 0);
  EXPECT_TRUE(ReadFile("ANIMATIO.PAR") ==
              ReadFile(fs::path(ZR_SOURCE_DIR) / "e2e" / "expected" /
                       "ANIMATIO.PAR"))
      << "the test's flight differs from the program's";
}

TEST_F(DemoFlightTest, AFrameBeyondTheFlightIsRefused) {
  render::View view;
  // The preset value shows whether a refused call wrote to the text.
  std::string text = "untouched";
  std::string error;
  EXPECT_FALSE(BuildFrameView(smoothedFrames, smoothedCount, {}, view, &text,
                              nullptr, error));
  EXPECT_EQ(error, "frame " + std::to_string(smoothedCount) +
                       ": the flight has no such frame");
  EXPECT_EQ(text, "untouched");
}

}  // namespace
}  // namespace zr
