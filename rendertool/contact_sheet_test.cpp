/*
 * Checks the picking and labelling rules with plain values, the font through its glyph tables, and
 * the whole sheet by writing one and decoding it again. The sheet test works out cell positions
 * from its own numbers, so a changed gap, label height or column count in the code shows up as a
 * failure here. Pictures come from WriteTestFrame, and TestFrameColour gives the colour expected
 * of each.
 */
#include "rendertool/contact_sheet.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <filesystem>
#include <set>

#include "rendertool/test_pictures.h"
#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

TEST(ContactSheetTest, AtMostFortyEightFramesEveryNth) {
  struct Case {
    std::size_t count;
    std::size_t picks;
    std::size_t step;
  };
  // 49 is the first count that needs step 2, which drops the sheet to 25 frames. For 65535 the
  // step is (65535 + 47) / 48 = 1366, and 48 picks still reach the end.
  const Case cases[] = {{1, 1, 1},    {48, 48, 1}, {49, 25, 2},
                        {194, 39, 5}, {96, 48, 2}, {65535, 48, 1366}};
  for (const Case& c : cases) {
    const auto picks = SheetPicks(c.count);
    ASSERT_EQ(picks.size(), c.picks) << c.count;
    for (std::size_t i = 0; i < picks.size(); ++i) {
      EXPECT_EQ(picks[i], i * c.step) << c.count << " frames, pick " << i;
    }
  }
  EXPECT_TRUE(SheetPicks(0).empty());
}

TEST(ContactSheetTest, LabelsKeepTheNumberWhenShortened) {
  EXPECT_EQ(SheetLabel("APR00000", 0, 26), "APR00000 #0");
  EXPECT_EQ(SheetLabel("APR00193", 193, 26), "APR00193 #193");
  // The number takes 7 of the 12 characters, leaving 5 for the name.
  EXPECT_EQ(SheetLabel("A_VERY_LONG_ENTRY_NAME_INDEED", 12345, 12),
            "A_VER #12345");
  // The number alone is longer than the limit: the name goes entirely and the number stays whole.
  EXPECT_EQ(SheetLabel("NAME", 123456789, 5), " #123456789");
}

TEST(ContactSheetTest, TheFontDrawsEveryCharacterItsOwnWay) {
  std::set<std::array<std::uint8_t, kGlyphHeight>> seen;
  for (char c = '!'; c <= '`'; ++c) {
    const auto& g = GlyphOf(c);
    // The insert fails when an equal glyph is already in the set, so two characters drawn alike
    // are caught.
    EXPECT_TRUE(seen.insert(g).second)
        << "'" << c << "' looks like another character";
    // No bit may lie outside the glyph's width.
    for (std::uint8_t row : g) EXPECT_LT(row, 1u << kGlyphWidth) << c;
  }
  EXPECT_EQ(GlyphOf('a'), GlyphOf('A')) << "small letters as capitals";
  EXPECT_EQ(GlyphOf('\x01'), GlyphOf('?'));
  EXPECT_EQ(GlyphOf(' '), (std::array<std::uint8_t, kGlyphHeight>{}));
}

// Reads an RGB PNG back through libspng.
bool ReadRgb(const fs::path& path, RgbImage& image) {
  const std::string bytes = ReadFile(path);
  // Flags of 0 make a decoder. It reads from bytes without copying, so that string has to live
  // until the context is freed.
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  // The decoded size is asked for first, so that the pixel buffer has the right length before
  // decoding.
  std::size_t size = 0;
  bool ok = spng_get_ihdr(ctx, &ihdr) == 0 &&
            spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) == 0;
  if (ok) {
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.pixels.resize(size);
    ok = spng_decode_image(ctx, image.pixels.data(), size, SPNG_FMT_RGB8, 0) ==
         0;
  }
  spng_ctx_free(ctx);
  return ok;
}

std::array<std::uint8_t, 3> PixelAt(const RgbImage& image, int x, int y) {
  // Rows follow each other without padding, three bytes a pixel, and the index is widened before
  // the multiplication.
  const std::uint8_t* p =
      &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Sixty frames exceed the limit of 48, so the step is 2 and cell i shows frame 2 * i. The 30 cells
// fill three rows of 8 and 6 places of a fourth, which leaves its last two empty for the
// background check.
TEST(ContactSheetTest, EachCellShowsItsFrameAndItsLabel) {
  const fs::path dir = fs::absolute("sheet frames");
  fs::create_directories(dir);
  std::vector<SheetFrame> frames;
  constexpr int kFrames = 60;  // every second one is shown: 30 cells
  for (int k = 0; k < kFrames; ++k) {
    // Appended rather than "K" + ...: g++ 12 at -O3 reports a false
    // overlap (-Wrestrict) for a literal added to a temporary string.
    std::string name = "K";
    name += std::to_string(k);
    const std::string path = (dir / (name + ".png")).string();
    ASSERT_TRUE(WriteTestFrame(path, k, 64, 40)) << k;
    // Positions start at 100 so that they differ from the index in the list; a label built from
    // the wrong one of the two would still be unique, but the field is filled as callers would.
    frames.push_back({path, name, static_cast<std::size_t>(100 + k)});
  }
  const fs::path sheetPath = dir / "the sheet.png";
  std::size_t shown = 0;
  std::string error;
  ASSERT_TRUE(WriteContactSheet(frames, sheetPath.string(), shown, error))
      << error;
  EXPECT_EQ(shown, 30u);
  RgbImage sheet;
  ASSERT_TRUE(ReadRgb(sheetPath, sheet));
  // 8 columns, 4 rows; a cell is 160 wide, the frame's shape 160x100 high,
  // then the label strip.
  const int cellW = kThumbWidth + 4, thumbH = 100, cellH = thumbH + 11 + 4;
  EXPECT_EQ(sheet.width, 8 * cellW + 4);
  EXPECT_EQ(sheet.height, 4 * cellH + 4);
  std::set<std::string> labels;  // a label's pixels as bytes
  for (int i = 0; i < 30; ++i) {
    const int left = 4 + (i % 8) * cellW, top = 4 + (i / 8) * cellH;
    EXPECT_EQ(PixelAt(sheet, left + 80, top + 50), TestFrameColour(2 * i))
        << "cell " << i;
    // The corner has the frame's colour too, because a 64x40 picture fills the 160x100 box without
    // a margin.
    EXPECT_EQ(PixelAt(sheet, left, top), TestFrameColour(2 * i))
        << "cell " << i;
    std::string label;
    int lit = 0;
    for (int y = top + thumbH; y < top + thumbH + 11; ++y) {
      for (int x = left; x < left + kThumbWidth; ++x) {
        const auto p = PixelAt(sheet, x, y);
        label.append(p.begin(), p.end());
        // Red alone tells the two apart: the background has 24 and the label colour 230.
        lit += p[0] > 128 ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 20) << "cell " << i << " has a label";
    // Equal strips would mean that two cells carry the same label.
    EXPECT_TRUE(labels.insert(label).second)
        << "cell " << i << "'s label is its own";
  }
  // The cells beyond the last frame are background.
  EXPECT_EQ(PixelAt(sheet, 4 + 7 * cellW + 80, 4 + 3 * cellH + 50),
            (std::array<std::uint8_t, 3>{24, 24, 24}));
  // The sheet lies beside the 60 frames, so a temporary file left by the writer would make the
  // count 62.
  EXPECT_EQ(FolderEntries(dir).size(), kFrames + 1u)
      << "no temporary file is left";
}

TEST(ContactSheetTest, AnUnreadablePictureIsNamed) {
  const fs::path dir = fs::absolute("sheet bad");
  fs::create_directories(dir);
  WriteFile(dir / "bad.png", "not a picture");
  std::size_t shown = 0;
  std::string error;
  EXPECT_FALSE(WriteContactSheet({{(dir / "bad.png").string(), "BAD", 0}},
                                 (dir / "sheet.png").string(), shown, error));
  EXPECT_NE(error.find("bad.png"), std::string::npos) << error;
  // Reading fails before anything is encoded, so the target is not created.
  EXPECT_FALSE(fs::exists(dir / "sheet.png"));
}

}  // namespace
}  // namespace zr::rendertool
