// The preview in a real terminal: the demo flight calculated, VIEW run, the
// picture read back cell by cell with its colours, keys pressed at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/tmux_harness.h"
#include "screen/cp437.h"
#include "screen/screen.h"

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = ZR_BINARY_DIR "/zoomreel";
// The upper half block puts two pixels in one cell: its foreground is the upper pixel, its
// background the lower one.
const std::string kHalfBlock = Utf8(Cp437ToUnicode(kUpperHalfBlock));

using Capture = std::vector<std::vector<CapturedCell>>;

// Colours and attributes count as well as the glyph, since all picture cells hold the same glyph.
bool SameCell(const CapturedCell& a, const CapturedCell& b) {
  return a.text == b.text && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
         a.reverse == b.reverse;
}

// The picture rows 0..23: whether every cell is a half block, and how many
// colours they show.
void Picture(const Capture& cells, bool& allHalfBlocks, int& colours) {
  // Foregrounds and backgrounds go into one set, because both are pixels; a colour used for both
  // counts once.
  std::set<int> seen;
  // A capture of fewer than 24 rows fails here, and the loop then looks only at the rows there
  // are.
  allHalfBlocks = cells.size() >= 24;
  for (std::size_t row = 0; row < 24 && row < cells.size(); ++row) {
    if (cells[row].size() != 80) allHalfBlocks = false;
    for (const CapturedCell& cell : cells[row]) {
      if (cell.text != kHalfBlock) allHalfBlocks = false;
      seen.insert(cell.fg);
      seen.insert(cell.bg);
    }
  }
  colours = static_cast<int>(seen.size());
}

// Copies rows 0 to 23 and leaves out row 24, the status row; a shorter capture gives fewer rows.
std::vector<std::vector<CapturedCell>> PictureRows(const Capture& cells) {
  return {cells.begin(),
          cells.begin() + std::min<std::size_t>(24, cells.size())};
}

// The status row is not compared, so a new frame number alone does not make two pictures differ. A
// row missing on either side, or rows of unequal length, count as a difference.
bool SamePicture(const Capture& a, const Capture& b) {
  for (std::size_t row = 0; row < 24; ++row) {
    if (row >= a.size() || row >= b.size()) return false;
    if (a[row].size() != b[row].size()) return false;
    for (std::size_t x = 0; x < a[row].size(); ++x) {
      if (!SameCell(a[row][x], b[row][x])) return false;
    }
  }
  return true;
}

// Each test gets a folder and a terminal session of its own, and the helper brings the program to
// the point where Enter opens the preview.
class PreviewE2ETest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeDemoFolder(); }

  // The program on the demo, the frames calculated, VIEW selected.
  void CalculateAndSelectView(const std::string& term) {
    // A failed ASSERT returns from this helper only, so tests call it within
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    StartOptions options;
    options.term = term;
    ASSERT_TRUE(session_.Start({kProgram}, dir_.string(), options));
    ASSERT_TRUE(session_.WaitFor("Press any key")) << session_.Screen();
    session_.SendKeys({"Space"});
    ASSERT_TRUE(session_.WaitFor("Source PAR file")) << session_.Screen();
    // Twelve steps down lead to the read command. Its help text in row 24 is awaited before Enter,
    // so that the key acts on that command and not on one passed on the way.
    for (int i = 0; i < 12; ++i) session_.SendKeys({"Down"});
    ASSERT_TRUE(session_.WaitForRow(24, "Read the source PAR file again"))
        << session_.Screen();
    session_.SendKeys({"Enter"});
    ASSERT_TRUE(session_.WaitFor("frames calculated")) << session_.Screen();
    session_.SendKeys({"Right", "Right", "Right"});
    ASSERT_TRUE(session_.WaitForRow(24, "See the calculated frames"))
        << session_.Screen();
  }

  fs::path dir_;
  TmuxSession session_;
};

TEST_F(PreviewE2ETest, ViewShowsTheFlightAndGivesTheScreenBack) {
  ASSERT_NO_FATAL_FAILURE(CalculateAndSelectView("tmux-256color"));
  // Cells and plain text are both kept: the text gives a readable message when the screens differ,
  // the cells also show changed colours.
  const Capture before = session_.CaptureCells();
  const std::string beforeText = session_.Screen();

  session_.SendKeys({"Enter"});
  // File names count from 0 and the status row from 1, so frame 1 is APR00000.
  ASSERT_TRUE(session_.WaitForRow(24, "APR00000  Frame 1/194"))
      << session_.Screen();
  bool halfBlocks = false;
  int colours = 0;
  Picture(session_.CaptureCells(), halfBlocks, colours);
  EXPECT_TRUE(halfBlocks) << session_.Screen();
  // A blank or nearly plain picture of half blocks would pass the check above, but not this one.
  EXPECT_GT(colours, 8);

  // The demo holds its first frame; from the next key frame on it moves.
  session_.SendKeys({"k"});
  // The old number must go first: keys are handled while the test runs on, and an early capture
  // would still show frame 1.
  ASSERT_TRUE(session_.WaitForGone("Frame 1/194")) << session_.Row(24);
  ASSERT_TRUE(session_.WaitForRow(24, "Key Valley (Mag 6.67)"))
      << session_.Row(24);
  const std::string atKey = session_.Row(24);
  const Capture keyPicture = session_.CaptureCells();
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Key Valley+1 (Mag 6.67)"))
      << session_.Row(24);
  // "APR00000  Frame 1/194" takes 21 characters and a three-digit frame number makes it 23, so the
  // first 24 hold the name and number. The magnification cannot serve here, as it reads 6.67 at
  // both frames.
  EXPECT_NE(session_.Row(24).substr(0, 24), atKey.substr(0, 24))
      << "the frame number moved on";
  EXPECT_FALSE(SamePicture(session_.CaptureCells(), keyPicture))
      << "Right changes the picture";

  session_.SendKeys({"Escape"});
  ASSERT_TRUE(session_.WaitForRow(24, "See the calculated frames"))
      << session_.Screen();
  // The menu text is awaited besides the status row, so that the capture is not taken while only
  // part of the screen is back.
  ASSERT_TRUE(session_.WaitFor("Calculate")) << session_.Screen();
  const Capture after = session_.CaptureCells();
  EXPECT_EQ(session_.Screen(), beforeText);
  ASSERT_EQ(after.size(), before.size());
  int differing = 0;
  for (std::size_t row = 0; row < after.size(); ++row) {
    ASSERT_EQ(after[row].size(), before[row].size()) << "row " << row;
    for (std::size_t x = 0; x < after[row].size(); ++x) {
      // The counter rises only for cells that differ, and the first four are reported, so a wholly
      // wrong screen does not flood the log.
      if (!SameCell(after[row][x], before[row][x]) && ++differing < 5) {
        ADD_FAILURE() << "cell " << x << "," << row << " differs";
      }
    }
  }

  // Alt-X from inside the preview ends the program.
  session_.SendKeys({"Enter"});
  // Opened again, the preview starts at frame 1, not at the frame it was left on.
  ASSERT_TRUE(session_.WaitForRow(24, "Frame 1/194")) << session_.Screen();
  session_.SendKeys({"M-x"});
  EXPECT_EQ(session_.WaitForExit(), 0);
}

// G and a number go to that frame; R writes it at full size beside the
// animation file and names the file in the status row.
TEST_F(PreviewE2ETest, GGoesToAFrameAndRWritesItAsAPicture) {
  ASSERT_NO_FATAL_FAILURE(CalculateAndSelectView("tmux-256color"));
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Frame 1/194")) << session_.Screen();
  // The digits are awaited in the prompt before Enter confirms them.
  session_.SendKeys({"g", "4", "2"});
  ASSERT_TRUE(
      session_.WaitForRow(24, "Go to frame (Enter; Esc stays), 1 to 194: 42"))
      << session_.Row(24);
  session_.SendKeys({"Enter"});
  // Frame 42 counted from 1 is file number 41 counted from 0, and the picture written below takes
  // the same name.
  ASSERT_TRUE(session_.WaitForRow(24, "APR00041  Frame 42/194"))
      << session_.Row(24);
  session_.SendKeys({"r"});
  ASSERT_TRUE(session_.WaitForRow(24, "Wrote APR00041.png (320x200)"))
      << session_.Row(24);
  // The program runs in dir_, so the picture is looked for there. The size check rules out an
  // empty file or a bare header.
  EXPECT_TRUE(fs::is_regular_file(dir_ / "APR00041.png"));
  EXPECT_GT(fs::file_size(dir_ / "APR00041.png"), 1000u);
  // The next key brings the figures back.
  session_.SendKeys({"Right"});
  ASSERT_TRUE(session_.WaitForRow(24, "Frame 43/194  Mag")) << session_.Row(24);
  session_.SendKeys({"M-x"});
  EXPECT_EQ(session_.WaitForExit(), 0);
}

TEST_F(PreviewE2ETest, DirectColourTerminalsGetTheRenderedColours) {
  // With this TERM the program can send each pixel's own colour instead of the nearest palette
  // entry.
  ASSERT_NO_FATAL_FAILURE(CalculateAndSelectView("tmux-direct"));
  session_.SendKeys({"Enter"});
  ASSERT_TRUE(session_.WaitForRow(24, "Frame 1/194")) << session_.Screen();
  const Capture cells = session_.CaptureCells();
  bool halfBlocks = false;
  int colours = 0;
  Picture(cells, halfBlocks, colours);
  EXPECT_TRUE(halfBlocks);
  EXPECT_GT(colours, 8);
  int direct = 0;
  for (const auto& row : PictureRows(cells)) {
    for (const CapturedCell& cell : row) {
      // Captured direct colours start at kDirectColour and palette numbers lie below it. A cell
      // counts only if both its pixels are direct.
      direct += cell.fg >= kDirectColour && cell.bg >= kDirectColour ? 1 : 0;
    }
  }
  // 80 x 24 gives 1920 cells, so a single cell in palette colours fails the test.
  EXPECT_EQ(direct, 80 * 24) << "every picture cell in its own colours";
  session_.SendKeys({"M-x"});
  EXPECT_EQ(session_.WaitForExit(), 0);
}

}  // namespace
}  // namespace zr::e2e
