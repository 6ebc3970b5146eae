#include "preview/frame_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_list.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "output/animation_writer.h"
#include "par/par_text.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/demo_flight.h"
#include "testing/test_support.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

constexpr int kSmallWidth = 12;
constexpr int kSmallHeight = 9;

// The demo flight as the program makes it: read the source file, take over
// its first entry's values into the settings, calculate, smooth and save.
class DemoFlightTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new DemoFlight(MakeDemoFlight(ZR_SOURCE_DIR, true));
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  static const FrameList& Smoothed() { return demo_->lists.smoothed; }

  static DemoFlight* demo_;
};
DemoFlight* DemoFlightTest::demo_ = nullptr;

TEST_F(DemoFlightTest, TheFlightIsTheOneTheProgramSaves) {
  ASSERT_FALSE(Smoothed().Empty());
  EXPECT_TRUE(
      ReadFile("ANIMATIO.PAR") ==
      ReadFile(fs::path(ZR_SOURCE_DIR) / "e2e" / "expected" / "ANIMATIO.PAR"))
      << "the test's flight differs from the program's";
}

// Every frame, both modes: the view made in memory and the view made from
// the saved file give the same picture, index for index.
TEST_F(DemoFlightTest, EveryFrameRendersAsTheSavedFileRendersIt) {
  std::vector<ParTextEntry> saved;
  ParTextFailure failure;
  ASSERT_TRUE(ReadParEntries(ReadFile("ANIMATIO.PAR"), saved, failure))
      << failure.name;
  ASSERT_EQ(saved.size(), Smoothed().Size()) << "every frame";
  render::ViewSource source;
  source.parFolder = ".";
  for (render::RenderMode mode :
       {render::RenderMode::kExact, render::RenderMode::kFast}) {
    const char* modeName =
        mode == render::RenderMode::kExact ? "exact" : "fast";
    render::RenderOptions options;
    options.mode = mode;
    options.threads = 0;
    for (std::size_t k = 0; k < Smoothed().Size(); ++k) {
      const std::string frame = saved[k].entry.name.Str() + " " + modeName;
      std::string error;
      deep::EntryView built;
      std::string text;
      ASSERT_TRUE(BuildFrameView(Smoothed().Head(), k, demo_->entries, source,
                                 0, 0, built, &text, nullptr, error))
          << frame << ": " << error;
      EXPECT_EQ(text, saved[k].text) << frame;
      render::View& inMemory = built.view;
      render::View fromFile;
      ASSERT_TRUE(
          render::BuildView(saved[k].entry, source, fromFile, nullptr, error))
          << frame << ": " << error;
      inMemory.width = fromFile.width = kSmallWidth;
      inMemory.height = fromFile.height = kSmallHeight;
      IndexedPicture a;
      IndexedPicture b;
      ASSERT_TRUE(render::RenderPicture(inMemory, options, a, nullptr, error))
          << frame << ": " << error;
      ASSERT_TRUE(render::RenderPicture(fromFile, options, b, nullptr, error))
          << frame << ": " << error;
      ASSERT_EQ(a.indices.size(), std::size_t{kSmallWidth * kSmallHeight})
          << frame;
      ASSERT_TRUE(a.indices == b.indices) << frame << ": pixels differ";
      ASSERT_TRUE(a.palette == b.palette) << frame << ": palettes differ";
    }
  }
}

// A frame is drawn with the bailout its key frames give it: a mandelfn
// flight (default bailout 64) whose first key frame names none draws the
// frames up to the next key frame with 64; between two key frames that
// name theirs the bailout runs from one to the other. A mandel flight keeps
// writing the 4 of a key frame without one, as it always did.
TEST(FrameViewBailout, EachFrameKeepsTheBailoutItsKeyFramesGive) {
  struct Case {
    const char* type;
    const char* secondBailout;  // the second key frame's bailout= key
    bool firstWritesBailout;    // the first frame's entry has bailout=
    double firstBailout;        // the first segment's views
  } const cases[] = {
      {"mandelfn", " bailout=100", false, 64},
      {"mandelfn", "", false, 64},
      {"mandel", " bailout=100", true, 4},
  };
  for (const Case& c : cases) {
    const std::string type = c.type;
    const std::string third = c.secondBailout[0] != '\0' ? " bailout=200" : "";
    WriteFile("FLIGHT.PAR",
              "First {\n  type=" + type +
                  "\n  corners=-4/4/-3/3 maxiter=50\n  colors=000fff\n  }\n\n"
                  "Second {\n  type=" +
                  type + "\n  corners=-2/2/-1.5/1.5 maxiter=50" +
                  c.secondBailout +
                  "\n  colors=000fff\n  }\n\n"
                  "Third {\n  type=" +
                  type + "\n  corners=-1/1/-0.75/0.75 maxiter=50" + third +
                  "\n  colors=000fff\n  }\n");
    SilentReport quiet;
    ResetProgramState();
    KeyFrameRead read = ReadKeyFrames("FLIGHT.PAR", quiet);
    // The type and the other values the save writes come from the first
    // entry, as the program takes them over.
    TakeOverFirstEntry(read.keys.firstEntry, quiet);
    const FrameList frames =
        CalculateFlight(read.keys, FlightSettings{0.5}, quiet).frames;
    ASSERT_GT(frames.Size(), 4u) << type;
    const EntrySettings entries = EntrySettingsFor(read.keys, false);
    // The frames from the second key frame on, up to the third.
    std::size_t second = 0;
    std::size_t k = 0;
    for (const FrameNode* n = frames.Head(); n != nullptr; n = n->next, ++k) {
      if (k > 0 && n->IsKeyFrame() && second == 0) second = k;
    }
    ASSERT_GT(second, 1u) << type;
    const std::size_t between = second + (frames.Size() - 1 - second) / 2;
    ASSERT_GT(between, second) << type;
    ASSERT_LT(between, frames.Size() - 1) << type;
    for (const std::size_t index :
         {std::size_t{0}, std::size_t{1}, second, between}) {
      deep::EntryView view;
      std::string text;
      std::string error;
      ASSERT_TRUE(BuildFrameView(frames.Head(), index, entries, {}, 0, 0, view,
                                 &text, nullptr, error))
          << type << " frame " << index << ": " << error;
      const double bailout = view.view.bailout;
      if (index == 0) {
        EXPECT_EQ(text.find("bailout=") != std::string::npos,
                  c.firstWritesBailout)
            << type << ": " << text;
        EXPECT_EQ(bailout, c.firstBailout) << type << ": " << text;
      } else if (index == 1 && c.firstWritesBailout) {
        // mandel blends from the 4 it holds, as before.
        EXPECT_GT(bailout, 4) << type << ": " << text;
        EXPECT_LT(bailout, 100) << type << ": " << text;
      } else if (index == 1) {
        EXPECT_EQ(text.find("bailout="), std::string::npos)
            << type << ": " << text;
        EXPECT_EQ(bailout, c.firstBailout) << type << ": " << text;
      } else if (index == second && c.secondBailout[0] != '\0') {
        // The frame that lands on the key frame, about where it stands.
        EXPECT_NE(text.find("bailout="), std::string::npos) << type;
        EXPECT_NEAR(bailout, 100, 5) << type << ": " << text;
      } else if (c.secondBailout[0] != '\0') {
        EXPECT_GT(bailout, 100) << type << ": " << text;
        EXPECT_LT(bailout, 200) << type << ": " << text;
      } else {
        EXPECT_EQ(bailout, c.firstBailout) << type << ": " << text;
      }
    }
  }
}

TEST_F(DemoFlightTest, AFrameBeyondTheFlightIsRefused) {
  deep::EntryView view;
  std::string text = "untouched";
  std::string error;
  EXPECT_FALSE(BuildFrameView(Smoothed().Head(), Smoothed().Size(),
                              demo_->entries, {}, 0, 0, view, &text, nullptr,
                              error));
  EXPECT_EQ(error, "frame " + std::to_string(Smoothed().Size()) +
                       ": the flight has no such frame");
  EXPECT_EQ(text, "untouched");
}

}  // namespace
}  // namespace zr
