#include "preview/frame_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "par/par_text.h"
#include "testing/demo_flight.h"
#include "testing/test_support.h"

namespace zr {
namespace {

TEST(PreviewPixelsTest, PaletteWidenedAndBlocksAveraged) {
  IndexedPicture picture;
  picture.width = 4;
  picture.height = 2;
  const unsigned char colours[] = {0, 0, 0, 63, 63, 63, 63, 0, 32, 1, 2, 3};
  std::copy(std::begin(colours), std::end(colours), picture.palette.components);
  // Left block: black, white, white, black; right block: 2, 2, 3, 3.
  picture.indices = {0, 1, 2, 2, 1, 0, 3, 3};
  const struct {
    int scale;
    std::vector<Rgb> expected;
  } cases[] = {
      {1,
       {{0, 0, 0},
        {255, 255, 255},
        {255, 0, 130},
        {255, 0, 130},
        {255, 255, 255},
        {0, 0, 0},
        {4, 8, 12},
        {4, 8, 12}}},
      // (255 + 255) / 4 rounds to 128; (255 + 4) / 2 to 130.
      {2, {{128, 128, 128}, {130, 4, 71}}},
      {3, {}},  // no whole block fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewPixels(picture, c.scale), c.expected)
        << "scale " << c.scale;
  }
}

// The picture the preview shows for a frame is the renderer's fast-mode
// picture of that frame's entry in the saved animation file, at the same
// size: checked for every frame of the demo flight.
TEST(FramePictureTest, EveryFrameIsTheSavedEntrysFastPicture) {
  const DemoFlight demo = MakeDemoFlight(ZR_SOURCE_DIR, true);
  ASSERT_FALSE(demo.lists.smoothed.Empty());
  std::vector<ParTextEntry> saved;
  ParTextFailure failure;
  ASSERT_TRUE(ReadParEntries(ReadFile("ANIMATIO.PAR"), saved, failure))
      << failure.name;
  ASSERT_EQ(saved.size(), demo.lists.smoothed.Size());
  const PreviewSize size;
  render::RenderOptions options;
  options.mode = render::RenderMode::kFast;
  for (std::size_t k = 0; k < saved.size(); ++k) {
    const std::string frame = saved[k].entry.name.Str();
    FramePicture shown;
    std::string error;
    ASSERT_TRUE(RenderFramePicture(demo.lists.smoothed.Head(), k, demo.entries,
                                   size, shown, error))
        << frame << ": " << error;
    render::View view;
    ASSERT_TRUE(render::BuildView(saved[k].entry, {}, view, nullptr, error))
        << frame << ": " << error;
    view.width = size.width * size.scale;
    view.height = size.height * size.scale;
    IndexedPicture fromFile;
    ASSERT_TRUE(render::RenderPicture(view, options, fromFile, nullptr, error))
        << frame << ": " << error;
    ASSERT_EQ(shown.picture.width, view.width) << frame;
    ASSERT_EQ(shown.picture.height, view.height) << frame;
    ASSERT_TRUE(shown.picture.indices == fromFile.indices)
        << frame << ": pixels differ";
    ASSERT_TRUE(shown.picture.palette == fromFile.palette)
        << frame << ": palettes differ";
    ASSERT_EQ(shown.pixels, PreviewPixels(fromFile, size.scale)) << frame;
  }
  ResetProgramState();
}

// A flight of type=formula: the formula keys travel with every frame's
// entry (the first key frame's other keys), and the frame is drawn from the
// formula file in the current folder; a name the file lacks is the
// renderer's refusal.
TEST(FramePictureTest, AFormulaFlightIsDrawnFromItsFormulaFile) {
  DemoFlight demo = MakeDemoFlight(ZR_SOURCE_DIR, false);
  WriteFile("preview_formulas.frm",
            "PreviewMand {\n  z = 0:\n  z = z*z + pixel\n  |z| <= 4\n}\n");
  demo.entries.fracType = "formula";
  const PreviewSize size;
  struct Case {
    const char* keys;
    const char* refusal;  // empty: drawn
  } const cases[] = {
      {"formulafile=preview_formulas.frm formulaname=PreviewMand", ""},
      {"formulafile=preview_formulas.frm formulaname=Elsewhere",
       "formulaname=Elsewhere: no such formula in preview_formulas.frm"},
  };
  for (const Case& c : cases) {
    demo.entries.addPar = c.keys;
    FramePicture shown;
    std::string error;
    const bool drawn = RenderFramePicture(demo.lists.frames.Head(), 0,
                                          demo.entries, size, shown, error);
    if (c.refusal[0] == '\0') {
      ASSERT_TRUE(drawn) << error;
      EXPECT_EQ(shown.picture.width, size.width * size.scale);
      // The orbit escapes outside and stays inside: more than one colour.
      const auto [least, most] = std::minmax_element(
          shown.picture.indices.begin(), shown.picture.indices.end());
      EXPECT_LT(*least, *most);
    } else {
      EXPECT_FALSE(drawn);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
  std::filesystem::remove("preview_formulas.frm");
  ResetProgramState();
}

TEST(FramePictureTest, AFrameBeyondTheFlightIsRefusedAndNothingChanges) {
  const DemoFlight demo = MakeDemoFlight(ZR_SOURCE_DIR, false);
  FramePicture shown;
  shown.pixels = {Rgb{1, 2, 3}};
  std::string error;
  EXPECT_FALSE(RenderFramePicture(demo.lists.frames.Head(),
                                  demo.lists.frames.Size(), demo.entries,
                                  PreviewSize(), shown, error));
  EXPECT_FALSE(error.empty());
  const std::vector<Rgb> untouched = {Rgb{1, 2, 3}};
  EXPECT_EQ(shown.pixels, untouched);
  ResetProgramState();
}

}  // namespace
}  // namespace zr
