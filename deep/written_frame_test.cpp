// Deep frames as the animation writer saves them (center-mag= with the
// digits the view needs, broken over lines) are the views FRACTINT reads:
// drawn from the saved text, they give FRACTINT's own pictures of that
// text (testdata/WRITTEN.txt, made with its Unix port).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "deep/deep_testing.h"
#include "deep/entry_render.h"
#include "output/frame_entry.h"
#include "par/par_text.h"

namespace zr::deep {
namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 36;

// FRACTINT's picture of the frame named `name` in the fixture.
IndexedPicture FractintPicture(const std::string& name) {
  std::ifstream in(std::string(ZR_SOURCE_DIR) + "/deep/testdata/WRITTEN.txt");
  IndexedPicture picture;
  std::string line;
  while (std::getline(in, line) && line != "frame " + name) {
  }
  for (int row = 0; row < kHeight && std::getline(in, line); ++row) {
    std::istringstream values(line);
    int v = 0;
    while (values >> v) picture.indices.push_back(static_cast<std::uint8_t>(v));
  }
  if (picture.indices.size() == static_cast<std::size_t>(kWidth * kHeight)) {
    picture.width = kWidth;
    picture.height = kHeight;
  }
  return picture;
}

// A frame on the real antenna near -1.9, 10^-depth wide in a flight whose
// first view is 4 x 3, turned by 0.3 radians, and its entry as saved.
std::string SavedFrame(int depth, bool mirrored = false) {
  const long bits = PrecisionBitsFor(depth + 1.0);
  BigReal x;
  BigReal y;
  BigReal width;
  EXPECT_TRUE(BigReal::Parse(
      "-1.9000000000000000000000000000000123456789012345678901234567890123456789",
      bits, x));
  EXPECT_TRUE(BigReal::Parse(
      "0.0000000000000000000000000000000000000000000000000000000000000000011",
      bits, y));
  EXPECT_TRUE(BigReal::Parse("1e-" + std::to_string(depth), bits, width));
  FrameNode node;
  node.maxIter = 1000;
  node.angle = 0.3;
  node.SetKeyFrame(true);
  node.SetMirrored(mirrored);
  SetDeepPosition(node, {x, y, width.Times(0.25L)});
  EntrySettings settings;
  settings.picName = "DEP";
  settings.fracType = "mandel";
  settings.videoMode = "F3";
  settings.addPar = "reset float=y inside=0";
  settings.firstWidth = 4.0;
  settings.firstHeight = 3.0;
  std::string text;
  EXPECT_EQ(FormatFrameEntry(&node, 0, settings, text), FrameEntryStatus::kOk);
  return text;
}

TEST(WrittenFrame, FractintDrawsTheSavedDeepFrameAsWeDo) {
  struct Case {
    int depth;
    double agreement;  // FRACTINT's arbitrary precision is another computation
  };
  for (const Case c : {Case{20, 1.0}, Case{60, 0.99}}) {
    const std::string text = SavedFrame(c.depth);
    ASSERT_NE(text.find("center-mag="), std::string::npos) << text;
    std::vector<ParEntry> entries;
    ASSERT_TRUE(ReadParText(text, entries) && entries.size() == 1) << text;
    EntryView view;
    std::string error;
    ASSERT_TRUE(
        BuildEntryView(entries[0], {}, kWidth, kHeight, view, nullptr, error))
        << error;
    EXPECT_TRUE(view.view.deep) << c.depth;
    IndexedPicture drawn;
    ASSERT_TRUE(RenderEntryView(view, render::RenderOptions{}, drawn, error))
        << error;
    const IndexedPicture fractint =
        FractintPicture("1e-" + std::to_string(c.depth));
    ASSERT_EQ(fractint.width, kWidth) << "fixture";
    EXPECT_GE(testing::Agreement(drawn, fractint), c.agreement) << c.depth;
  }
}

// The picture of a saved frame, drawn as the tools draw an entry.
IndexedPicture DrawnSaved(const std::string& text) {
  std::vector<ParEntry> entries;
  EXPECT_TRUE(ReadParText(text, entries) && entries.size() == 1) << text;
  IndexedPicture drawn;
  if (entries.size() != 1) return drawn;
  EntryView view;
  std::string error;
  EXPECT_TRUE(
      BuildEntryView(entries[0], {}, kWidth, kHeight, view, nullptr, error))
      << error;
  EXPECT_TRUE(view.view.deep);
  EXPECT_TRUE(RenderEntryView(view, render::RenderOptions{}, drawn, error))
      << error;
  return drawn;
}

// A saved mirrored deep frame (turned, so that a flip of the rotation
// would show too) is drawn as the unflipped frame's picture with each row
// reversed, and not as that picture itself.
TEST(WrittenFrame, ASavedMirroredDeepFrameIsDrawnMirrored) {
  const std::string text = SavedFrame(20, true);
  ASSERT_NE(text.find("/-1/"), std::string::npos) << text;
  const IndexedPicture mirrored = DrawnSaved(text);
  const IndexedPicture plain = DrawnSaved(SavedFrame(20));
  ASSERT_EQ(mirrored.width, kWidth);
  ASSERT_EQ(plain.width, kWidth);
  IndexedPicture flipped = plain;
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      flipped.indices[static_cast<std::size_t>(row * kWidth + col)] =
          plain.indices[static_cast<std::size_t>(row * kWidth + kWidth - 1 -
                                                 col)];
    }
  }
  EXPECT_GE(testing::Agreement(mirrored, flipped), 0.99);
  EXPECT_LT(testing::Agreement(mirrored, plain), 0.9);
}

}  // namespace
}  // namespace zr::deep
