#include "preview/frame_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "deep/deep_view.h"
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

// A mirrored frame is shown flipped left for right: its picture is its
// unflipped twin's read from right to left.
TEST_F(DemoFlightTest, AMirroredFrameIsShownFlipped) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 30;
  FrameNode upright;
  CopyNode(*Smoothed().Head(), upright);
  upright.angle = 0.3;
  FrameNode mirrored = upright;
  mirrored.SetMirrored(true);
  FrameList list;
  ASSERT_TRUE(list.Append(upright));
  ASSERT_TRUE(list.Append(mirrored));
  render::ViewSource source;
  source.parFolder = ".";
  IndexedPicture pictures[2];
  for (std::size_t k = 0; k < 2; ++k) {
    deep::EntryView built;
    std::string error;
    ASSERT_TRUE(BuildFrameView(list.Head(), k, demo_->entries, source, kWidth,
                               kHeight, built, nullptr, nullptr, error))
        << error;
    ASSERT_TRUE(render::RenderPicture(built.view, render::RenderOptions{},
                                      pictures[k], nullptr, error))
        << error;
  }
  int flippedDiffer = 0;
  int sameDiffer = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto at = [&](int col) {
        return static_cast<std::size_t>(y * kWidth + col);
      };
      const std::uint8_t seen = pictures[1].indices[at(x)];
      flippedDiffer += seen != pictures[0].indices[at(kWidth - 1 - x)];
      sameDiffer += seen != pictures[0].indices[at(x)];
    }
  }
  // The twins' pixel grids meet only to the last bits of a double, so a
  // boundary pixel may land on the other side.
  EXPECT_LE(flippedDiffer, kWidth * kHeight / 100);
  EXPECT_GT(sameDiffer, kWidth * kHeight / 10)
      << "the picture is not symmetric";
}

// A frame far past a double's range (1e1200) is shown by the deep
// renderer; "too deep" is said only for what it does not draw, with the
// frame's real magnification.
TEST_F(DemoFlightTest, TooDeepIsSaidOnlyPastWhatIsDrawn) {
  const EntrySettings& settings = demo_->entries;
  FrameNode far;
  CopyNode(*Smoothed().Head(), far);
  far.angle = 0.0;
  const long bits = PrecisionBitsFor(1220.0);
  BigReal x, y, height;
  ASSERT_TRUE(BigReal::Parse("-0.743643887037158704752191506114774", bits, x));
  ASSERT_TRUE(BigReal::Parse("0.131825904205311970493132056385139", bits, y));
  ASSERT_TRUE(BigReal::Parse("2e-1200", bits, height));
  // The magnification is 2 / the height; sizes are in the first width.
  SetDeepPosition(far, {x, y, height / BigReal(settings.firstHeight, bits)});
  FrameList list;
  ASSERT_TRUE(list.Append(far));
  struct Case {
    const char* type;
    const char* addPar;
    const char* said;  // null: drawn
  } cases[] = {
      {"mandel", "", nullptr},
      {"julia", "", nullptr},
      {"mandel", "inside=bof60",
       ": magnification 1e+1200 is too deep for double arithmetic, and "
       "inside=bof60 and bof61 are not drawn at deep zooms"},
      {"lambda", "",
       ": magnification 1e+1200 is too deep for double arithmetic, and deep "
       "zooms are drawn for mandel, julia, manzpower and julzpower (whole "
       "powers) only"},
  };
  for (const Case& c : cases) {
    EntrySettings entries = settings;
    entries.fracType = c.type;
    entries.addPar = c.addPar;
    deep::EntryView view;
    std::string error;
    const bool built = BuildFrameView(list.Head(), 0, entries, {}, 16, 12, view,
                                      nullptr, nullptr, error);
    if (c.said == nullptr) {
      ASSERT_TRUE(built) << c.type << ": " << error;
      EXPECT_TRUE(view.view.deep);
      double log10 = 0.0;
      ASSERT_TRUE(deep::MagnificationLog10(view.deepView, log10, error));
      EXPECT_NEAR(log10, 1200.0, 1e-6) << c.type;
    } else {
      EXPECT_FALSE(built) << c.type << " " << c.addPar;
      ASSERT_GE(error.size(), std::string(c.said).size());
      EXPECT_EQ(error.substr(error.size() - std::string(c.said).size()), c.said)
          << error;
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
