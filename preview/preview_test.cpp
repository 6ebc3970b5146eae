#include "preview/preview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "output/animation_writer.h"
#include "picture/png_file.h"
#include "preview/flight.h"
#include "preview/frame_view.h"
#include "render/render.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "testing/demo_flight.h"
#include "testing/test_support.h"

namespace zr {
namespace {

// What the screen showed each time the preview asked for a key.
struct Seen {
  std::string status;         // row 24
  std::string legend;         // row 0
  std::vector<Cell> picture;  // rows 0..23
};

std::string script;
std::size_t scriptPos = 0;
bool scanCodeNext = false;
std::vector<Seen> seen;

std::vector<Cell> PictureCells() {
  std::vector<Cell> cells;
  for (int row = 0; row < kScreenRows - 1; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      cells.push_back(CellAt(column, row));
    }
  }
  return cells;
}

// Hands out the script and records the screen before every key (not
// before the scan code of an extended key, which follows at once).
char ScriptedKey() {
  if (!scanCodeNext) seen.push_back({RowText(24), RowText(0), PictureCells()});
  const char key = scriptPos < script.size() ? script[scriptPos++] : kKeyEsc;
  scanCodeNext = !scanCodeNext && key == kKeyExtended;
  return key;
}

std::string Ext(char scan) { return std::string(1, kKeyExtended) + scan; }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int DistinctColours(const std::vector<Cell>& cells) {
  std::set<int> colours;
  for (const Cell& cell : cells) {
    if (!cell.direct || cell.ch != kUpperHalfBlock) continue;
    for (Rgb c : {cell.fg, cell.bg}) colours.insert(c.r << 16 | c.g << 8 | c.b);
  }
  return static_cast<int>(colours.size());
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = MakeDemoFlight(ZR_SOURCE_DIR, true);
    // The main screen as the preview finds it.
    TextBackground(kLightGrey);
    ClearRect(0, 0, 79, 24);
    WriteStringAt(3, 5, "main screen");
    OpenMessageWindow(0, 15, 79, 23);
    SetAttribute(0x1E);
    GotoXY(12, 14);
    script.clear();
    scriptPos = 0;
    scanCodeNext = false;
    seen.clear();
    SetKeySource(ScriptedKey);
  }
  void TearDown() override {
    demo_ = DemoFlight();
    ResetProgramState();
  }

  // Runs the preview on the keys; the screen seen before each key.
  bool Run(const std::string& keys) {
    script = keys;
    return RunPreview(demo_.lists, demo_.calculation, demo_.entries);
  }
  // The smoothed flight's frames.
  std::size_t SmoothedCount() const { return demo_.lists.smoothed.Size(); }

  DemoFlight demo_;
};

TEST_F(PreviewTest, KeysMoveThroughTheFlight) {
  Flight flight;
  flight.Index(demo_.lists.smoothed.Head(), demo_.entries.picName,
               demo_.entries.firstHeight);
  const std::string total = std::string("/") + std::to_string(SmoothedCount());
  const std::string nextKey = std::to_string(flight.NextKeyFrame(0) + 1);
  ASSERT_FALSE(Run(Ext(kScanRight) + Ext(kScanEnd) + Ext(kScanHome) +
                   Ext(kScanPgDn) + Ext(kScanPgUp) + Ext(kScanLeft) +
                   std::string("k") + Ext(kScanLeft) + Ext(kScanLeft)));
  const struct {
    const char* after;
    std::string frame;
  } cases[] = {
      {"start", std::string("1") + total},
      {"Right", std::string("2") + total},
      {"End", std::to_string(SmoothedCount()) + total},
      {"Home", std::string("1") + total},
      {"PgDn", std::string("11") + total},
      {"PgUp", std::string("1") + total},
      {"Left on the first frame", std::string("1") + total},
      {"K", nextKey + total},
      {"Left", std::to_string(flight.NextKeyFrame(0)) + total},
  };
  ASSERT_GE(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(
        Contains(seen[i].status, std::string(" ") + cases[i].frame + " "))
        << cases[i].after << ": " << seen[i].status;
  }
  EXPECT_TRUE(Contains(seen[0].status, "APR00000")) << seen[0].status;
  EXPECT_TRUE(Contains(seen[1].status, "APR00001")) << seen[1].status;
  EXPECT_GT(DistinctColours(seen[0].picture), 8) << "a picture, not a blank";
  // The demo holds its first key frame: frames 1 and 2 are alike.
  EXPECT_EQ(seen[0].picture, seen[1].picture) << "a hold frame";
  EXPECT_NE(seen[1].picture, seen[2].picture) << "End shows the last";
  EXPECT_EQ(seen[3].picture, seen[0].picture) << "Home shows the first again";
  EXPECT_NE(seen[7].picture, seen[8].picture)
      << "the frame before a key frame moves towards it";
}

TEST_F(PreviewTest, StatusRowTellsTheFrame) {
  ASSERT_FALSE(Run(""));
  ASSERT_EQ(seen.size(), 1u);
  const std::string& status = seen[0].status;
  const FrameNode& first = *demo_.lists.smoothed.Head();
  for (const std::string& part :
       {std::string("APR00000"), std::string(LangText("PRV_FRAME")) + " 1/",
        std::string(LangText("PRV_MAG")) + " 0.667",
        // The key frame it is, by name, with the magnification it asks for.
        std::string(LangText("PRV_KEY")) + " Start (" +
            std::string(LangText("PRV_MAG")) + " 0.667)",
        std::string(LangText("PRV_SMOOTHED"))}) {
    EXPECT_TRUE(Contains(status, part)) << part << " in \"" << status << "\"";
  }
  // What does not fit is left out whole, the least needed first (the
  // time and the iteration limit), so that the hint to the legend stays.
  const std::string shown = status.substr(0, status.find_last_not_of(' ') + 1);
  EXPECT_TRUE(shown.ends_with(LangText("PRV_HELP"))) << status;
  EXPECT_FALSE(Contains(status, std::string(LangText("PRV_MAXITER")) + " " +
                                    std::to_string(first.maxIter)))
      << status;
}

TEST_F(PreviewTest, LeavingGivesBackTheScreenAsItWas) {
  const struct {
    const char* name;
    std::string keys;
    bool quit;
  } cases[] = {
      {"Esc", std::string(1, kKeyEsc), false},
      {"Enter", std::string(1, kKeyEnter), false},
      {"Alt-X after moving",
       Ext(kScanRight) + std::string("p") + Ext(kScanAltX), true},
  };
  for (const auto& c : cases) {
    GridCopy before;
    CopyGrid(before);
    scriptPos = 0;
    seen.clear();
    EXPECT_EQ(Run(c.keys), c.quit) << c.name;
    GridCopy after;
    CopyGrid(after);
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        ASSERT_EQ(after.cells[row][column], before.cells[row][column])
            << c.name << ": cell " << column << "," << row;
      }
    }
    EXPECT_EQ(after.column, 12) << c.name;
    EXPECT_EQ(after.row, 14) << c.name;
    EXPECT_EQ(after.attribute, 0x1E) << c.name;
  }
}

TEST_F(PreviewTest, ProfileShowsTheWholeFlightAndGoesBack) {
  ASSERT_FALSE(Run(std::string("p") + Ext(kScanEnd) + "P"));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(Contains(seen[1].legend, std::string(LangText("PRV_PROF_MAG"))))
      << seen[1].legend;
  EXPECT_NE(seen[1].picture, seen[0].picture);
  EXPECT_TRUE(Contains(
      seen[2].status, std::string(" ") + std::to_string(SmoothedCount()) + "/"))
      << "End moves the cursor";
  EXPECT_NE(seen[2].picture, seen[1].picture) << "the cursor moved";
  EXPECT_FALSE(Contains(seen[3].legend, std::string(LangText("PRV_PROF_MAG"))))
      << "back to the picture";
}

// The demo's smoothing has used up part of the calculated list; S makes
// it whole again out of sight and shows it, and leaves the smoothed list,
// the message window and the file a save writes as they were.
TEST_F(PreviewTest, SwitchesToTheUnsmoothedFlightAndBack) {
  ASSERT_TRUE(demo_.lists.frames.UsedUp());
  const std::string savedBefore = ReadFile("ANIMATIO.PAR");
  const std::size_t count = SmoothedCount();
  const MessageWindowState windowBefore = SaveMessageWindow();
  GridCopy gridBefore;
  CopyGrid(gridBefore);
  // Frame 41 lies in the middle of the flight, where smoothing moves the
  // view.
  const std::string down = Ext(kScanPgDn);
  ASSERT_FALSE(Run(down + down + down + down + std::string("s") + "s"));
  ASSERT_EQ(seen.size(), 7u);
  const std::string smoothedTag =
      std::string(" ") + std::string(LangText("PRV_SMOOTHED"));
  const std::string plainTag =
      std::string(" ") + std::string(LangText("PRV_UNSMOOTHED"));
  const Seen& smoothed = seen[4];
  const Seen& plain = seen[5];
  EXPECT_TRUE(Contains(smoothed.status, " 41/")) << smoothed.status;
  EXPECT_TRUE(Contains(smoothed.status, smoothedTag)) << smoothed.status;
  EXPECT_TRUE(Contains(plain.status, plainTag)) << plain.status;
  EXPECT_TRUE(Contains(
      plain.status,
      std::string(" 41/") + std::to_string(demo_.lists.frames.Size()) + " "))
      << "the same frame of the whole calculated flight: " << plain.status;
  EXPECT_NE(plain.picture, smoothed.picture) << "smoothing moved frame 41";
  EXPECT_TRUE(Contains(seen[6].status, smoothedTag)) << seen[6].status;
  EXPECT_EQ(seen[6].picture, smoothed.picture);
  // Nothing of the calculation shows, and nothing else changed.
  GridCopy gridAfter;
  CopyGrid(gridAfter);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      ASSERT_EQ(gridAfter.cells[row][column], gridBefore.cells[row][column])
          << "cell " << column << "," << row;
    }
  }
  const MessageWindowState windowAfter = SaveMessageWindow();
  EXPECT_EQ(windowAfter.column, windowBefore.column);
  EXPECT_EQ(windowAfter.row, windowBefore.row);
  EXPECT_EQ(windowAfter.lastDrawnPercentage, windowBefore.lastDrawnPercentage);
  EXPECT_FALSE(demo_.lists.frames.UsedUp())
      << "the calculated list is whole again";
  EXPECT_EQ(SmoothedCount(), count);
  SilentReport quiet;
  ASSERT_TRUE(WriteAnimation(demo_.lists.smoothed, demo_.animation, quiet));
  EXPECT_TRUE(ReadFile("ANIMATIO.PAR") == savedBefore)
      << "the smoothed flight saves as before";
}

// G takes the digits typed and goes to that frame on Enter; Backspace
// takes a digit back, Esc and an Enter without digits stay, a number past
// the end goes to the last frame.
TEST_F(PreviewTest, GGoesToTheFrameNumberTyped) {
  const std::string count = std::to_string(SmoothedCount());
  const struct {
    const char* name;
    std::string keys;
    std::string frame;
  } cases[] = {
      {"12 Enter", std::string("g12") + kKeyEnter, "12/"},
      {"129, Backspace, Enter", std::string("G129") + kKeyBackspace + kKeyEnter,
       "12/"},
      {"past the end", std::string("g99999") + kKeyEnter, count + "/"},
      {"Esc", std::string("g5") + kKeyEsc, "1/"},
      {"Enter alone", std::string("g") + kKeyEnter, "1/"},
      {"letters are not taken", std::string("g1x2") + kKeyEnter, "12/"},
  };
  for (const auto& c : cases) {
    scriptPos = 0;
    seen.clear();
    ASSERT_FALSE(Run(c.keys)) << c.name;
    ASSERT_FALSE(seen.empty()) << c.name;
    const std::string& status = seen.back().status;
    EXPECT_TRUE(
        Contains(status, std::string(LangText("PRV_FRAME")) + " " + c.frame))
        << c.name << ": " << status;
  }
  // While digits are typed, the status row asks for them.
  scriptPos = 0;
  seen.clear();
  ASSERT_FALSE(Run(std::string("g4") + kKeyEsc));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(Contains(seen[2].status,
                       std::string(LangText("PRV_GOTO")) + " " + count + ": 4"))
      << seen[2].status;
}

// R writes the frame shown at its entry's own size, FRACTINT's exact
// pixels, beside the animation file under the frame's name, and the status
// row says so.
TEST_F(PreviewTest, RWritesTheFrameAtFullSizeAndNamesTheFile) {
  std::filesystem::remove("APR00010.png");
  ASSERT_FALSE(Run(Ext(kScanPgDn) + "r"));
  ASSERT_EQ(seen.size(), 3u);
  PngContents png;
  std::string error;
  ASSERT_TRUE(ReadPngFile("APR00010.png", png, error)) << error;
  deep::EntryView view;
  ASSERT_TRUE(BuildFrameView(demo_.lists.smoothed.Head(), 10, demo_.entries,
                             render::ViewSource{}, 0, 0, view, nullptr, nullptr,
                             error))
      << error;
  IndexedPicture exact;
  ASSERT_TRUE(render::RenderPicture(view.view, render::RenderOptions{}, exact,
                                    nullptr, error))
      << error;
  EXPECT_EQ(png.width, static_cast<std::uint32_t>(exact.width));
  EXPECT_EQ(png.height, static_cast<std::uint32_t>(exact.height));
  EXPECT_TRUE(png.indices == exact.indices) << "the exact render's pixels";
  const std::string said = std::string(LangText("PRV_WROTE")) +
                           " APR00010.png (" + std::to_string(exact.width) +
                           "x" + std::to_string(exact.height) + ")";
  EXPECT_TRUE(Contains(seen[2].status, said)) << seen[2].status;
  std::filesystem::remove("APR00010.png");
}

// A frame the renderer refuses shows why in the picture's place, whole,
// and the status row keeps the frame's figures.
TEST_F(PreviewTest, ARefusedFrameShowsTheReasonInThePicture) {
  demo_.entries.fracType = "lorenz";  // a type the renderer does not draw
  ASSERT_FALSE(Run(""));
  ASSERT_EQ(seen.size(), 1u);
  // The picture's cells as they were shown, read as words.
  std::string words;
  for (std::size_t i = 0; i < seen[0].picture.size(); ++i) {
    // A row's end is a blank between words.
    const char c = i % kScreenColumns == 0
                       ? ' '
                       : static_cast<char>(seen[0].picture[i].ch);
    if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += c;
  }
  EXPECT_TRUE(Contains(words, std::string(LangText("PRV_REFUSED")) + " "))
      << words;
  EXPECT_TRUE(Contains(words, "lorenz")) << words;
  EXPECT_TRUE(
      Contains(seen[0].status, std::string(LangText("PRV_MAG")) + " 0.667"))
      << seen[0].status;
}

// F1 turns the pages of the keys' legend in the status row; any other key
// brings the figures back.
TEST_F(PreviewTest, F1ShowsTheLegendOfTheKeysPageByPage) {
  const std::string f1 = Ext(kScanF1);
  ASSERT_FALSE(Run(f1 + f1 + f1 + f1 + f1 + Ext(kScanRight)));
  ASSERT_EQ(seen.size(), 7u);
  for (int page = 0; page < 5; ++page) {
    const std::string key = "PRV_KEYS" + std::to_string(page % 4 + 1);
    EXPECT_TRUE(Contains(seen[page + 1].status, std::string(LangText(key))))
        << page << ": " << seen[page + 1].status;
  }
  EXPECT_TRUE(
      Contains(seen[6].status, std::string(LangText("PRV_FRAME")) + " 2/"))
      << seen[6].status;
}

// A key poll for playing: keys are there at once, except that a 'w' in the
// script stands for four frame times without a key, each waited out (a
// look without waiting finds no key then, and counts for nothing).
int waits = 0;
bool PlayingPoll(int timeoutMs) {
  if (scriptPos < script.size() && script[scriptPos] == 'w') {
    if (timeoutMs == 0) return false;
    if (waits < 4) {
      ++waits;
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return false;
    }
    ++scriptPos;
  }
  return true;
}

// The frame number the status row shows.
int FrameShown(const std::string& status) {
  const std::string label = std::string(LangText("PRV_FRAME")) + " ";
  const std::size_t at = status.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(status.c_str() + at + label.size());
}

TEST_F(PreviewTest, PlayingRunsOnTheClockAndTheRateChanges) {
  SetKeyPoll(PlayingPoll);
  waits = 0;
  ASSERT_FALSE(Run(std::string(" +--w ") + Ext(kScanEnd) + " "));
  SetKeyPoll(nullptr);
  ASSERT_EQ(seen.size(), 8u);
  const std::string fps = std::string(" ") + std::string(LangText("PRV_FPS"));
  EXPECT_FALSE(Contains(seen[0].status, fps)) << "paused at first";
  EXPECT_TRUE(Contains(seen[1].status, std::string("25") + fps))
      << seen[1].status;
  EXPECT_TRUE(Contains(seen[2].status, std::string("30") + fps))
      << seen[2].status;
  EXPECT_TRUE(Contains(seen[3].status, std::string("25") + fps))
      << seen[3].status;
  EXPECT_TRUE(Contains(seen[4].status, std::string("20") + fps))
      << seen[4].status;
  // Four frame times went by: at least four frames on, however long each
  // took to draw.
  EXPECT_GE(FrameShown(seen[4].status), 1 + 4) << seen[4].status;
  EXPECT_FALSE(Contains(seen[5].status, fps)) << "Space paused";
  EXPECT_EQ(FrameShown(seen[6].status), static_cast<int>(SmoothedCount()))
      << "End";
  // Space on the last frame plays again from the first.
  EXPECT_EQ(FrameShown(seen[7].status), 1) << seen[7].status;
  EXPECT_TRUE(Contains(seen[7].status, fps)) << seen[7].status;
}

}  // namespace
}  // namespace zr
