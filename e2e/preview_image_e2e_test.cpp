// The preview on a pseudo-terminal that answers as a kitty or a sixel
// terminal: the demo flight calculated, VIEW run, and the image bytes the
// program sends for the first frame decoded and compared with the
// renderer's own picture of that frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/pty_runner.h"
#include "preview/frame_picture.h"
#include "screen/terminal_image.h"
#include "testing/demo_flight.h"
#include "testing/image_decode.h"

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = ZR_BINARY_DIR "/zoomreel";

// The image bytes of the picture at the top left: what stands between the
// saved cursor moved to the first cell and the restored cursor.
std::string FirstImage(const std::string& output) {
  const std::string start = "\0337\033[1;1H";
  const std::size_t from = output.find(start);
  if (from == std::string::npos) return {};
  const std::size_t end = output.find("\0338", from);
  if (end == std::string::npos) return {};
  return output.substr(from + start.size(), end - from - start.size());
}

TEST(PreviewImageE2ETest, TheFirstFrameDecodesToTheRenderersPicture) {
  // Cells of 8 x 16 pixels: the picture's 80 x 24 cells are 640 x 384.
  constexpr int kWidth = 640;
  constexpr int kHeight = 384;
  const fs::path dir = MakeDemoFolder();
  // The frame as the renderer draws it, from the same flight.
  const DemoFlight demo = MakeDemoFlight(ZR_SOURCE_DIR, false);
  PreviewSize size;
  size.width = kWidth;
  size.height = kHeight;
  size.scale = 1;
  FramePicture expected;
  std::string error;
  ASSERT_TRUE(RenderFramePicture(demo.lists.frames.Head(), 0, demo.entries,
                                 size, expected, error))
      << error;

  struct Case {
    const char* name;
    std::string reply;
    bool kitty;
  };
  const Case cases[] = {
      {"kitty", "\033_Gi=31;OK\033\\\033[?62;22c", true},
      {"sixel", "\033[?63;1;2;4;6;9;15c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProgram program;
    program.SetPixelSize(kWidth, 400);
    ASSERT_TRUE(
        program.Start(kProgram, "xterm-256color", "C.UTF-8", dir.string()));
    ASSERT_TRUE(program.WaitForOutput("\033[c"));
    ASSERT_TRUE(program.Send(c.reply));
    ASSERT_TRUE(program.WaitForOutput("Press any key"));
    ASSERT_TRUE(program.Send(" "));
    ASSERT_TRUE(program.WaitForOutput("Source PAR file"));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(program.Send("\033[B"));
    ASSERT_TRUE(program.WaitForOutput("Read the source PAR file again"));
    ASSERT_TRUE(program.Send("\r"));
    ASSERT_TRUE(program.WaitForOutput("frames calculated", 20000));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(program.Send("\033[C"));
    ASSERT_TRUE(program.WaitForOutput("See the calculated frames"));
    const std::size_t before = program.Output().size();
    ASSERT_TRUE(program.Send("\r"));
    ASSERT_TRUE(program.WaitForOutput("\0338", 20000));
    const std::string body = FirstImage(program.Output().substr(before));
    ASSERT_FALSE(body.empty());
    int width = 0;
    int height = 0;
    std::vector<Rgb> decoded;
    if (c.kitty) {
      const KittyTransfer transfer = ReadKitty(body);
      EXPECT_NE(transfer.keys.find("c=80,r=24"), std::string::npos)
          << transfer.keys;
      decoded = DecodePng(FromBase64(transfer.payload), width, height);
    } else {
      decoded = DecodeSixel(body, width, height);
    }
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    int worst = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      const Rgb a = decoded[i];
      const Rgb b = expected.pixels[i];
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g),
                        std::abs(a.b - b.b)});
    }
    // Kitty carries the exact colours; sixel gives them in percent.
    EXPECT_LE(worst, c.kitty ? 0 : 2);
    ASSERT_TRUE(program.Send("\033"));
    ASSERT_TRUE(program.WaitForOutput("See the calculated frames"));
    if (c.kitty) {
      // The delete goes out with the main screen's cells and may arrive a
      // moment after the status text; it may also stand before it.
      const bool deleted = program.WaitForOutput(KittyDeleteImage(1)) ||
                           program.Output().find(KittyDeleteImage(1), before) !=
                               std::string::npos;
      EXPECT_TRUE(deleted) << "the image is taken away with the preview";
    }
  }
}

}  // namespace
}  // namespace zr::e2e
