// The deep demo flight as a user runs it: the program reads the shipped
// key frames down to 1e120, calculates, smooths and saves the animation,
// and the render tool draws frames of it with the deep renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/tmux_harness.h"
#include "testing/test_support.h"

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = ZR_BINARY_DIR "/zoomreel";
constexpr const char* kRender = ZR_BINARY_DIR "/zoomreel-render";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(DeepDemoE2E, FlightToTenToTheHundredAndTwentyIsSavedAndDrawn) {
  const fs::path dir = MakeDemoFolder();
  fs::copy_file(fs::path(ZR_SOURCE_DIR) / "demo" / "DEEPDIVE.PAR",
                dir / "DEEPDIVE.PAR");
  TmuxSession session;
  // "x" dismisses the title; the rest is typed into the first line.
  ASSERT_TRUE(session.Start({kProgram, "xDEEPDIVE.PAR"}, dir.string()));
  ASSERT_TRUE(session.WaitFor("Whole, Arm, Twist, Far")) << session.Screen();
  for (int i = 0; i < 11; ++i) session.SendKeys({"Down"});
  ASSERT_TRUE(session.WaitForRow(24, "Read the source PAR file again"))
      << session.Screen();
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("frames calculated")) << session.Screen();
  // The last frame lands within one step (25 %) of the last key frame's
  // depth, which no double reaches.
  EXPECT_TRUE(session.WaitFor(
      "Last frame: magnification 1.22e+120, key frame Far asks for 1e+120."))
      << session.Screen();
  session.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session.WaitForRow(24, "Smooth the motion")) << session.Screen();
  session.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(session.WaitForRow(24, "Write the animation"))
      << session.Screen();
  session.SendKeys({"M-x"});
  ASSERT_EQ(session.WaitForExit(), 0);

  const std::string saved = ReadFile(dir / "ANIMATIO.PAR");
  const std::size_t frames = Count(saved, "fslk=");
  ASSERT_GT(frames, 1000u);
  // The shallow frames keep the corners, the deep ones say centre and
  // magnification with their digits.
  EXPECT_GT(Count(saved, "  corners="), 20u);
  EXPECT_GT(Count(saved, "  center-mag="), 900u);
  EXPECT_NE(saved.find("e+120/1/"), std::string::npos);

  // Every 200th frame, tiny: the shallow ones by the built-in renderer,
  // the deep ones by the deep one.
  TmuxSession render;
  ASSERT_TRUE(render.Start({kRender, "ANIMATIO.PAR", "-o", "frames", "--size",
                            "16x12", "--every", "200", "--quiet"},
                           dir.string()));
  ASSERT_EQ(render.WaitForExit(120000), 0) << render.Screen();
  std::vector<std::string> pictures = FolderEntries(dir / "frames");
  EXPECT_EQ(pictures.size(), (frames + 199) / 200);
  ASSERT_FALSE(pictures.empty());
  // The deepest pictures are drawn, and differ from one another.
  const std::string last = ReadFile(dir / "frames" / pictures.back());
  const std::string before =
      ReadFile(dir / "frames" / pictures[pictures.size() - 2]);
  EXPECT_FALSE(last.empty());
  EXPECT_NE(last, before);
}

}  // namespace
}  // namespace zr::e2e
