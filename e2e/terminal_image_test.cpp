// Images on a pseudo-terminal that answers the program's question as a
// kitty, sixel or text-only terminal would: what the program sends for an
// image is decoded back and compared with the picture it drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/pty_runner.h"
#include "e2e/screen_demo.h"
#include "screen/terminal_image.h"
#include "testing/image_decode.h"

namespace zr::e2e {
namespace {

enum class Shown { kKitty, kSixel, kCells };

// The UTF-8 upper half block of picture cells.
constexpr char kHalfBlock[] = "\xE2\x96\x80";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

// The image bytes of one step: what stands between the saved cursor moved
// to the picture's first cell and the restored cursor.
std::string ImageBody(const std::string& step) {
  const std::string start =
      "\0337\033[" + std::to_string(kDemoPictureRow + 1) + ";1H";
  const std::size_t from = step.find(start);
  if (from == std::string::npos) return {};
  const std::size_t end = step.find("\0338", from);
  if (end == std::string::npos) return {};
  return step.substr(from + start.size(), end - from - start.size());
}

std::vector<Rgb> DemoImage(int width, int height) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels.push_back(DemoImagePixel(x, y, width, height));
  }
  return pixels;
}

TEST(TerminalImageTest,
     TheTerminalsAnswerChoosesAndTheBytesDecodeToThePicture) {
  struct Case {
    const char* name;
    int pixelWidth, pixelHeight;  // of the window as the terminal reports it
    std::string reply;
    Shown shown;
  };
  const std::string kittyOk = "\033_Gi=31;OK\033\\";
  const Case cases[] = {
      {"kitty, cells of 8x16 from the window size", 640, 400,
       kittyOk + "\033[?62;22c", Shown::kKitty},
      {"kitty and sixel: kitty", 640, 400, kittyOk + "\033[?62;4;22c",
       Shown::kKitty},
      {"sixel, cells of 8x16 as answered", 0, 0,
       "\033[6;16;8t\033[?63;1;2;4;6;9;15c", Shown::kSixel},
      {"sixel, but no cell size known", 0, 0, "\033[?63;4c", Shown::kCells},
      {"tmux: no 4 and no kitty", 640, 400, "\033[?1;2c", Shown::kCells},
      {"kitty error", 640, 400, "\033_Gi=31;EINVAL:bad\033\\\033[?62c",
       Shown::kCells},
      {"no answer at all", 640, 400, "", Shown::kCells},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProgram demo;
    demo.SetPixelSize(c.pixelWidth, c.pixelHeight);
    ASSERT_TRUE(demo.Start(ZR_SCREEN_DEMO, "xterm-256color"));
    ASSERT_TRUE(demo.WaitForOutput(ImageQuery()));
    // A key typed while the program waits for the answer stays a key.
    ASSERT_TRUE(demo.Send("x" + c.reply));
    ASSERT_TRUE(demo.WaitForOutput("1: 78"));
    // The first screen and the key's reported ready: both reports are
    // taken, so that the steps below are the keys' own.
    while (demo.NextStep(300) >= 0) {
    }
    std::size_t seen = demo.Output().size();

    ASSERT_TRUE(demo.Send("i"));
    ASSERT_GT(demo.NextStep(), 0);
    std::string step = demo.Output().substr(seen);
    seen = demo.Output().size();
    const std::string body = ImageBody(step);
    const int width = 80 * 8;
    const int height = kDemoPictureRows * 16;
    if (c.shown == Shown::kKitty) {
      const KittyTransfer transfer = ReadKitty(body);
      EXPECT_TRUE(transfer.ended);
      EXPECT_NE(transfer.keys.find("c=80,r=4"), std::string::npos)
          << transfer.keys;
      int w = 0;
      int h = 0;
      const std::vector<Rgb> decoded =
          DecodePng(FromBase64(transfer.payload), w, h);
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_TRUE(decoded == DemoImage(width, height));
    } else if (c.shown == Shown::kSixel) {
      int w = 0;
      int h = 0;
      const std::vector<Rgb> decoded = DecodeSixel(body, w, h);
      ASSERT_EQ(w, width);
      ASSERT_EQ(h, height);
      const std::vector<Rgb> expected = DemoImage(width, height);
      int worst = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        worst = std::max({worst, std::abs(decoded[i].r - expected[i].r),
                          std::abs(decoded[i].g - expected[i].g),
                          std::abs(decoded[i].b - expected[i].b)});
      }
      // Sixel colours are percentages.
      EXPECT_LE(worst, 2);
    } else {
      EXPECT_EQ(body, "");
      EXPECT_EQ(step.find("\033_G"), std::string::npos);
      EXPECT_EQ(step.find("\033P"), std::string::npos);
      EXPECT_GE(Count(step, kHalfBlock), 80u * kDemoPictureRows);
    }
    if (c.shown != Shown::kCells) {
      // Under the image the terminal gets blanks, not picture cells.
      EXPECT_EQ(Count(step, kHalfBlock), 0u);
    }

    // Picture cells drawn over the image: it goes, the cells come.
    ASSERT_TRUE(demo.Send("p"));
    ASSERT_GT(demo.NextStep(), 0);
    step = demo.Output().substr(seen);
    seen = demo.Output().size();
    // All of them where blanks stood under the image; where picture cells
    // stood, those that changed.
    EXPECT_GE(Count(step, kHalfBlock),
              c.shown == Shown::kCells ? 1u : 80u * kDemoPictureRows);
    EXPECT_EQ(step.find("\033P"), std::string::npos);
    EXPECT_EQ(Count(step, KittyDeleteImage(1)),
              c.shown == Shown::kKitty ? 1u : 0u);

    // An image standing at the end is taken away with the program.
    ASSERT_TRUE(demo.Send("i"));
    ASSERT_GT(demo.NextStep(), 0);
    seen = demo.Output().size();
    ASSERT_TRUE(demo.Send("q"));
    EXPECT_EQ(demo.WaitForExit(), 0);
    EXPECT_EQ(Count(demo.Output().substr(seen), KittyDeleteImage(1)),
              c.shown == Shown::kKitty ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zr::e2e
