#include "preview/profile.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/real_helpers.h"

namespace zr {
namespace {

// The first view's height the sizes are measured in.
constexpr double kFirstHeight = 2.0;

constexpr int kWidth = 10;
constexpr int kHeight = 8;

class ProfileTest : public ::testing::Test {
 protected:
  // Frames with the given sizes and angles; key frames where key is TRUE.
  void Make(const std::vector<double>& sizes, const std::vector<double>& angles,
            const std::vector<bool>& keys) {
    nodes_.assign(sizes.size(), FrameNode{});
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      nodes_[i].size = sizes[i];
      nodes_[i].angle = angles[i];
      nodes_[i].SetKeyFrame(keys[i]);
      if (i + 1 < sizes.size()) nodes_[i].next = &nodes_[i + 1];
    }
    flight_.Index(&nodes_[0], "APR", kFirstHeight);
  }
  Rgb At(const std::vector<Rgb>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kWidth + x)];
  }

  std::vector<FrameNode> nodes_;
  Flight flight_;
};

TEST_F(ProfileTest, CurvesRunFromTheirLeastToTheirGreatestValue) {
  // Zooming in 10 times a frame, turning back and forth: the magnification
  // climbs from the bottom left to the top right. The rotation is
  // FRACTINT's, the bottom edge's angle with its sign turned: it falls to
  // its least at frame 1 (angle 0.5) and peaks at frame 2 (angle -0.5).
  Make({1.0, 0.1, 0.01, 0.001}, {0.0, 0.5, -0.5, 0.0},
       {true, false, false, true});
  std::vector<Rgb> pixels = ProfilePixels(flight_, 1, kWidth, kHeight);
  ASSERT_EQ(pixels.size(), std::size_t{kWidth * kHeight});
  const struct {
    const char* what;
    int x, y;
    Rgb colour;
  } cases[] = {
      {"magnification starts at the bottom", 0, kHeight - 1,
       kProfileMagnification},
      {"and ends at the top", kWidth - 1, 0, kProfileMagnification},
      {"rotation's least, frame 1 in column 3", 3, kHeight - 1,
       kProfileRotation},
      {"rotation's greatest, frame 2 in column 6", 6, 0, kProfileRotation},
      {"key frame 0 marked", 0, 2, kProfileKeyFrame},
      {"key frame 3 marked", kWidth - 1, kHeight - 1, kProfileKeyFrame},
      {"the cursor on frame 1", 3, 2, kProfileCursor},
      {"empty elsewhere", 5, 1, kProfileBackground},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(At(pixels, c.x, c.y), c.colour) << c.what;
  }
}

TEST_F(ProfileTest, AJumpIsAStrokeAndAStallIsLevel) {
  // Frames 0..2 hold still, then the view jumps a thousand times deeper.
  Make({1.0, 1.0, 1.0, 0.001}, {0.0, 0.0, 0.0, 0.0},
       {true, false, false, false});
  std::vector<Rgb> pixels = ProfilePixels(flight_, 0, kWidth, kHeight);
  for (int x = 0; x <= 6; ++x) {
    EXPECT_EQ(At(pixels, x, kHeight - 1), kProfileMagnification)
        << "stall at column " << x;
  }
  // The jump from column 6 to column 9 leaves no row out.
  for (int y = 0; y < kHeight; ++y) {
    bool inStroke = false;
    for (int x = 6; x <= 9; ++x) {
      inStroke = inStroke || At(pixels, x, y) == kProfileMagnification;
    }
    EXPECT_TRUE(inStroke) << "row " << y << " of the jump";
  }
  // A rotation that never changes runs along the middle.
  EXPECT_EQ(At(pixels, 4, kHeight / 2), kProfileRotation);
}

TEST_F(ProfileTest, ManyFramesShareColumns) {
  std::vector<double> sizes, angles;
  std::vector<bool> keys;
  for (int i = 0; i < 100; ++i) {
    sizes.push_back(1.0 / (1.0 + i));
    angles.push_back(0.0);
    keys.push_back(i % 50 == 0);
  }
  Make(sizes, angles, keys);
  std::vector<Rgb> pixels = ProfilePixels(flight_, 99, kWidth, kHeight);
  EXPECT_EQ(At(pixels, kWidth - 1, 0), kProfileMagnification)
      << "the last frame, in the last column";
  EXPECT_EQ(At(pixels, 4, kHeight - 1), kProfileKeyFrame)
      << "frame 50 in column 4";
  EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1), kProfileCursor);
}

TEST_F(ProfileTest, DrawProfileKeepsTheStatusRowCursorAndAttribute) {
  Make({1.0, 0.5}, {0.0, 0.1}, {true, true});
  InitScreen();
  SetAttribute(0x2F);
  GotoXY(80, 24);
  WriteStringAt(0, 24, "status");
  DrawProfile(flight_, 0);
  EXPECT_EQ(RowText(24).substr(0, 6), "status");
  EXPECT_EQ(CurrentAttribute(), 0x2F);
  int column, row;
  WhereXY(column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 24);
  EXPECT_TRUE(CellAt(40, 1).direct) << "curves from row 1";
  EXPECT_TRUE(CellAt(40, 23).direct) << "to row 23";
  EXPECT_FALSE(CellAt(40, 0).direct) << "row 0 holds the legend";
  EXPECT_EQ(RowText(1).substr(0, 2), "2\xDF") << "the greatest magnification";
  EXPECT_EQ(RowText(23).substr(0, 2), "1\xDF") << "and the least";
}

// A flight through three named key frames: each curve's range at its ends,
// the names right of their marks, one whose mark lies inside the name
// before it left out, the last one (its mark in the last column) ending at
// the right edge.
TEST_F(ProfileTest, LabelsGiveTheRangesAndNameTheKeyFrames) {
  KeyFrames keys;
  for (const char* name : {"Start", "Near", "Far"}) {
    ASSERT_TRUE(keys.frames.Append(FrameNode{}));
    KeyFrameEntry entry;
    entry.name = name;
    keys.entries.push_back(entry);
  }
  Make({1.0, 0.5, 0.25, 0.1}, {0.0, -kPi / 3.0, 0.0, 0.0},
       {true, true, false, true});
  flight_.Index(&nodes_[0], "APR", kFirstHeight, &keys);
  const std::vector<ProfileLabel> labels = ProfileLabels(flight_, 12);
  const struct {
    int column, row;
    const char* text;
    ProfileLabel::Kind kind;
  } expected[] = {
      {0, 1, "10", ProfileLabel::kMagnification},
      {0, 23, "1", ProfileLabel::kMagnification},
      // FRACTINT's rotation of a bottom edge at -60 degrees is 60.
      {10, 1, "60", ProfileLabel::kRotation},
      {11, 23, "0", ProfileLabel::kRotation},
      {1, 22, "Start", ProfileLabel::kKeyFrame},
      // Near's mark is in column 3, inside "Start": left out.
      {9, 22, "Far", ProfileLabel::kKeyFrame},
  };
  ASSERT_EQ(labels.size(), std::size(expected));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].column, expected[i].column) << i;
    EXPECT_EQ(labels[i].row, expected[i].row) << i;
    EXPECT_EQ(labels[i].text, expected[i].text) << i;
    EXPECT_EQ(labels[i].kind, expected[i].kind) << i;
  }
}

}  // namespace
}  // namespace zr
