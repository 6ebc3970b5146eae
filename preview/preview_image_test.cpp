// The preview on a terminal that shows images: the frame goes to the
// screen as an image at the pixel size of the picture's cells.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/frame_list.h"
#include "preview/frame_picture.h"
#include "preview/preview.h"
#include "screen/keyboard.h"
#include "testing/demo_flight.h"
#include "testing/test_support.h"

namespace zr {
namespace {

// The image standing on the screen when the preview first waits for a key,
// if one stands; the preview is then left with Esc.
std::optional<ScreenImage> imageSeen;
Cell cellSeen;  // the middle of the picture
int keysAsked = 0;

char TakeImageThenLeave() {
  if (keysAsked++ == 0) {
    if (const ScreenImage* image = IntactImage()) imageSeen = *image;
    cellSeen = CellAt(40, 12);
  }
  return kKeyEsc;
}

class PreviewImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = MakeDemoFlight(ZR_SOURCE_DIR, true);
    WriteStringAt(3, 5, "main screen");
    imageSeen.reset();
    keysAsked = 0;
    SetKeySource(TakeImageThenLeave);
  }
  void TearDown() override {
    SetImageCellSize(0, 0);
    ResetProgramState();
  }
  bool Run() {
    return RunPreview(demo_.lists, demo_.calculation, demo_.entries);
  }

  DemoFlight demo_;
};

TEST_F(PreviewImageTest, TheFrameIsTheRenderersPictureAtThePixelsOfItsCells) {
  struct Case {
    int cellWidth, cellHeight;
    int width, height;  // of the image
  };
  const Case cases[] = {
      {8, 16, 640, 384},
      // 1600 x 960 is more than the largest frame: brought down whole.
      {20, 40, 1280, 768},
  };
  for (const Case& c : cases) {
    SetImageCellSize(c.cellWidth, c.cellHeight);
    imageSeen.reset();
    keysAsked = 0;
    ASSERT_FALSE(Run());
    ASSERT_TRUE(imageSeen.has_value()) << c.cellWidth;
    EXPECT_EQ(imageSeen->column, 0);
    EXPECT_EQ(imageSeen->row, 0);
    EXPECT_EQ(imageSeen->columns, kScreenColumns);
    EXPECT_EQ(imageSeen->rows, kScreenRows - 1);
    ASSERT_EQ(imageSeen->width, c.width);
    ASSERT_EQ(imageSeen->height, c.height);
    PreviewSize size;
    size.width = c.width;
    size.height = c.height;
    size.scale = 1;
    FramePicture expected;
    std::string error;
    ASSERT_TRUE(RenderFramePicture(demo_.lists.smoothed.Head(), 0,
                                   demo_.entries, size, expected, error))
        << error;
    EXPECT_TRUE(imageSeen->pixels == expected.pixels) << c.cellWidth;
    // Leaving the preview gives the grid back: no image stands.
    EXPECT_EQ(IntactImage(), nullptr);
    EXPECT_EQ(RowText(5).substr(3, 11), "main screen");
  }
}

TEST_F(PreviewImageTest, WithoutImagesThePictureIsCellsAsBefore) {
  ASSERT_FALSE(Run());
  EXPECT_FALSE(imageSeen.has_value());
  EXPECT_EQ(keysAsked, 1);
  EXPECT_TRUE(cellSeen.direct);
  EXPECT_EQ(cellSeen.ch, kUpperHalfBlock);
}

}  // namespace
}  // namespace zr
