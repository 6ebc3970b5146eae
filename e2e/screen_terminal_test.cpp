// The screen on a real terminal: the demo program runs in tmux, and what
// the pane shows is checked cell by cell.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/screen_demo.h"
#include "e2e/tmux_harness.h"
#include "screen/colour_match.h"
#include "screen/cp437.h"

namespace zr::e2e {
namespace {

constexpr const char* kMarker = "BEFORE-THE-DEMO";

std::string Cwd() { return std::filesystem::current_path().string(); }

// Starts the demo and waits for its first screen.
void StartDemo(TmuxSession& session, const StartOptions& options) {
  ASSERT_TRUE(session.Start({ZR_SCREEN_DEMO}, Cwd(), options));
  ASSERT_TRUE(session.WaitFor("KEY 0:")) << session.Screen();
}

StartOptions WithMarker(const std::string& term) {
  StartOptions options;
  options.term = term;
  options.before = std::string("printf '%s\\n' ") + kMarker;
  return options;
}

// The text of cells first..first+count-1 of a row, from a coloured capture
// (one entry per cell, so multi-byte glyphs count once).
std::string CellsText(const std::vector<CapturedCell>& row, int first,
                      int count) {
  std::string text;
  for (int i = first; i < first + count && i < static_cast<int>(row.size());
       ++i) {
    text += row[static_cast<std::size_t>(i)].text;
  }
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ScreenTerminalTest, EveryByteShowsItsGlyph) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, StartOptions()));
  std::vector<std::vector<CapturedCell>> cells = session.CaptureCells();
  ASSERT_GE(cells.size(), 10u);
  for (int b = 0; b < 256; ++b) {
    const auto& row = cells[static_cast<std::size_t>(2 + b / 32)];
    ASSERT_EQ(row.size(), 80u)
        << "row of byte " << b << " lost its layout: a control code leaked";
    std::string expected = Utf8(Cp437ToUnicode(static_cast<unsigned char>(b)));
    EXPECT_EQ(row[static_cast<std::size_t>(b % 32)].text, expected)
        << "byte " << b;
  }
  const struct {
    int column, row;
    const char* glyph;
  } named[] = {
      {9, 8, "╔"},  {13, 8, "═"}, {27, 8, "█"}, {25, 9, "∙"},
      {16, 2, "►"}, {27, 2, "←"}, {7, 2, "•"},
  };
  for (const auto& n : named) {
    EXPECT_EQ(cells[static_cast<std::size_t>(n.row)]
                   [static_cast<std::size_t>(n.column)]
                       .text,
              n.glyph)
        << "column " << n.column << " row " << n.row;
  }
  // Nothing beyond the 32 glyphs of each row: no byte moved the cursor.
  for (int r = 2; r < 10; ++r) {
    EXPECT_EQ(CellsText(cells[static_cast<std::size_t>(r)], 32, 48),
              std::string(48, ' '))
        << "row " << r;
  }
}

TEST(ScreenTerminalTest, ColoursOfCells) {
  // A 16-colour terminal (pairs of their own) and an 8-colour one (bold for
  // bright foregrounds, light grey on black as the default pair).
  for (const char* term : {"tmux-256color", "screen"}) {
    TmuxSession session;
    StartOptions options;
    options.term = term;
    ASSERT_NO_FATAL_FAILURE(StartDemo(session, options));
    const struct {
      int column;
      int fg, bg;
      const char* what;
    } cases[] = {
        {0, 14, 1, "yellow on blue"},        {1, 4, 7, "red on light grey"},
        {2, 0, 2, "black on green"},         {3, 15, 4, "white on red"},
        {4, 7, 0, "light grey on black"},    {5, 8, 0, "dark grey on black"},
        {6, 13, 3, "light magenta on cyan"}, {7, 1, 6, "blue on brown"},
    };
    std::vector<std::vector<CapturedCell>> cells = session.CaptureCells();
    ASSERT_GE(cells.size(), 12u) << term;
    for (const auto& c : cases) {
      const CapturedCell& cell = cells[11][static_cast<std::size_t>(c.column)];
      PcColour colour = ToPcColour(cell);
      EXPECT_EQ(cell.text, std::string(1, static_cast<char>('A' + c.column)))
          << term << ": " << c.what;
      EXPECT_EQ(colour.fg, c.fg) << term << ": " << c.what;
      EXPECT_EQ(colour.bg, c.bg) << term << ": " << c.what;
    }
  }
}

// How a terminal shows a picture pixel: its own colour where the terminal
// takes direct colours (values below 8 would be palette entries there), the
// nearest palette entry on 256-colour terminals, the nearest text colour
// (dark ones for the background) on 8-colour terminals.
enum class Expect { kDirect, kPalette, kText };

int ExpectedColour(Expect expect, Rgb rgb, bool background) {
  switch (expect) {
    case Expect::kDirect: {
      int value = rgb.r << 16 | rgb.g << 8 | rgb.b;
      return kDirectColour + (value < 8 ? 8 : value);
    }
    case Expect::kPalette: return NearestPaletteColour(rgb);
    case Expect::kText: return NearestTextColour(rgb, background ? 8 : 16);
  }
  return -2;
}

TEST(ScreenTerminalTest, PicturesInTheBestColoursTheTerminalHas) {
  const struct {
    const char* term;
    const char* colorterm;  // COLORTERM, when set
    Expect expect;
  } cases[] = {
      {"tmux-direct", nullptr, Expect::kDirect},
      {"tmux-256color", nullptr, Expect::kPalette},
      {"xterm-256color", nullptr, Expect::kPalette},
      {"screen", nullptr, Expect::kText},
      // What most terminals announce: 24-bit colour in COLORTERM only.
      {"tmux-256color", "truecolor", Expect::kDirect},
      {"tmux-256color", "24bit", Expect::kDirect},
      // No direct description of the family: the palette as before.
      {"screen-256color", "truecolor", Expect::kPalette},
  };
  const std::string halfBlock = Utf8(Cp437ToUnicode(kUpperHalfBlock));
  for (const auto& c : cases) {
    TmuxSession session;
    StartOptions options;
    options.term = c.term;
    if (c.colorterm)
      options.environment.push_back(std::string("COLORTERM=") + c.colorterm);
    ASSERT_NO_FATAL_FAILURE(StartDemo(session, options));
    // Twice: the second picture reuses the pairs of the first.
    for (int round = 0; round < 2; ++round) {
      session.SendKeys({"p"});
      ASSERT_TRUE(session.WaitForRow(21, "PICTURE DONE")) << c.term;
      session.SendKeys({"a"});
      ASSERT_TRUE(session.WaitFor("KEY " + std::to_string(round + 1)))
          << c.term;
    }
    std::vector<std::vector<CapturedCell>> cells = session.CaptureCells();
    ASSERT_GE(cells.size(), 20u) << c.term;
    int wrong = 0;
    for (int y = 0; y < kDemoPictureRows; ++y) {
      const auto& row = cells[static_cast<std::size_t>(kDemoPictureRow + y)];
      ASSERT_EQ(row.size(), 80u) << c.term << " row " << y;
      for (int x = 0; x < 80 && wrong < 5; ++x) {
        const CapturedCell& cell = row[static_cast<std::size_t>(x)];
        const Rgb upper = DemoPixel(x, 2 * y);
        const Rgb lower = DemoPixel(x, 2 * y + 1);
        int fg = cell.fg;
        int bg = cell.bg;
        if (c.expect == Expect::kText) {
          PcColour pc = ToPcColour(cell);
          fg = pc.fg;
          bg = pc.bg;
        }
        const bool right = cell.text == halfBlock &&
                           fg == ExpectedColour(c.expect, upper, false) &&
                           bg == ExpectedColour(c.expect, lower, true);
        if (!right) {
          ++wrong;
          ADD_FAILURE() << c.term << ": cell " << x << "," << y << " shows "
                        << cell.text << " fg " << fg << " bg " << bg;
        }
      }
    }
    // The text around the picture keeps its colours: on a direct-colour
    // terminal bright yellow goes as its own colour, blue as palette blue.
    const CapturedCell& yellowOnBlue = cells[11][0];
    if (c.expect == Expect::kDirect) {
      EXPECT_EQ(yellowOnBlue.fg, kDirectColour + 0xFFFF55) << c.term;
      EXPECT_EQ(yellowOnBlue.bg, 4) << c.term;
    } else {
      EXPECT_EQ(ToPcColour(yellowOnBlue).fg, 14) << c.term;
      EXPECT_EQ(ToPcColour(yellowOnBlue).bg, 1) << c.term;
    }
    session.SendKeys({"q"});
    EXPECT_EQ(session.WaitForExit(), 0) << c.term;
  }
}

TEST(ScreenTerminalTest, KeysArriveAsPcCodes) {
  struct KeyCase {
    const char* name;
    std::vector<std::string> keys;  // tmux key names
    std::string bytes;              // or raw bytes when keys is empty
    const char* expected;
  };
  const KeyCase cases[] = {
      {"up", {"Up"}, "", "00 48"},
      {"down", {"Down"}, "", "00 50"},
      {"left", {"Left"}, "", "00 4B"},
      {"right", {"Right"}, "", "00 4D"},
      {"home", {"Home"}, "", "00 47"},
      {"end", {"End"}, "", "00 4F"},
      {"f1", {"F1"}, "", "00 3B"},
      {"del", {"DC"}, "", "00 53"},
      {"page up", {"PPage"}, "", "00 49"},
      {"page down", {"NPage"}, "", "00 51"},
      {"esc alone", {"Escape"}, "", "1B"},
      {"alt-x", {"M-x"}, "", "00 2D"},
      {"enter", {"Enter"}, "", "1E"},
      {"backspace", {"BSpace"}, "", "08"},
      {"letter", {"a"}, "", "61"},
      {"home as ESC [ 1 ~", {}, "\x1B[1~", "00 47"},
      {"end as ESC [ 4 ~", {}, "\x1B[4~", "00 4F"},
      {"f1 as ESC O P", {}, "\x1BOP", "00 3B"},
      {"line feed", {}, "\n", "1E"},
      {"ctrl-h", {}, "\x08", "08"},
  };
  // tmux-256color knows Home and End; xterm-256color does not list the
  // sequences tmux sends for them; screen is an 8-colour terminal.
  for (const char* term : {"tmux-256color", "xterm-256color", "screen"}) {
    TmuxSession session;
    StartOptions options;
    options.term = term;
    ASSERT_NO_FATAL_FAILURE(StartDemo(session, options));
    int count = 0;
    for (const KeyCase& c : cases) {
      if (c.keys.empty()) {
        session.SendBytes(c.bytes);
      } else if (c.keys.size() == 1) {
        session.SendKeys({c.keys[0]});
      }
      std::string expected =
          "KEY " + std::to_string(++count) + ": " + c.expected;
      EXPECT_TRUE(session.WaitForRow(13, expected))
          << term << ": " << c.name << "; row 13 shows \"" << session.Row(13)
          << "\"";
      // Nothing more than the key itself: no stray codes follow it.
      EXPECT_EQ(TrimRight(session.Row(13)), expected) << term << ": " << c.name;
    }
  }
}

TEST(ScreenTerminalTest, NormalEndGivesTheScreenBack) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, WithMarker("tmux-256color")));
  EXPECT_EQ(session.Row(0).find(kMarker), std::string::npos)
      << "the demo draws on a screen of its own";
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> rows = session.Capture();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, std::string(kMarker).size()), kMarker);
  EXPECT_EQ(session.Screen().find("SCREEN DEMO"), std::string::npos)
      << session.Screen();
  int column, row;
  bool visible;
  session.Cursor(column, row, visible);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 1) << "the cursor stands where the shell left it";
  EXPECT_TRUE(visible);
}

TEST(ScreenTerminalTest, TerminationSignalsEndCleanly) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TmuxSession session;
    ASSERT_NO_FATAL_FAILURE(StartDemo(session, WithMarker("tmux-256color")));
    ASSERT_TRUE(session.Signal(signal)) << "signal " << signal;
    EXPECT_EQ(session.WaitForExit(), 128 + signal) << "signal " << signal;
    EXPECT_TRUE(session.WaitForRow(0, kMarker)) << "signal " << signal;
    EXPECT_EQ(session.Screen().find("SCREEN DEMO"), std::string::npos)
        << "signal " << signal;
    int column, row;
    bool visible;
    session.Cursor(column, row, visible);
    EXPECT_TRUE(visible) << "signal " << signal;
  }
}

TEST(ScreenTerminalTest, CtrlCEndsAtOnce) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, WithMarker("tmux-256color")));
  session.SendKeys({"C-c"});
  EXPECT_EQ(session.WaitForExit(), 130);
  EXPECT_TRUE(session.WaitForRow(0, kMarker));
}

TEST(ScreenTerminalTest, OrderlyStopMessageOnTheNormalScreen) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, WithMarker("tmux-256color")));
  session.SendKeys({"h"});
  EXPECT_EQ(session.WaitForExit(), 2);
  std::vector<std::string> rows = session.Capture();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, std::string(kMarker).size()), kMarker);
  EXPECT_NE(session.Screen().find("===>  HALT called"), std::string::npos)
      << session.Screen();
  EXPECT_EQ(session.Screen().find("SCREEN DEMO"), std::string::npos);
}

TEST(ScreenTerminalTest, SmallTerminalAsksForMoreRoomThenCarriesOn) {
  TmuxSession session;
  StartOptions options;
  options.columns = 60;
  options.rows = 20;
  ASSERT_TRUE(session.Start({ZR_SCREEN_DEMO}, Cwd(), options));
  EXPECT_TRUE(session.WaitFor("enlarge the terminal")) << session.Screen();
  // Keys typed while nothing can be seen are dropped.
  session.SendKeys({"a"});
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor("SCREEN DEMO")) << session.Screen();
  EXPECT_TRUE(session.WaitForRow(13, "KEY 0:"));
  EXPECT_EQ(session.Screen().find("enlarge"), std::string::npos);
  EXPECT_EQ(session.Cell(16, 2).text, "►") << "redrawn from the grid";
  session.SendKeys({"Up"});
  EXPECT_TRUE(session.WaitForRow(13, "KEY 1: 00 48")) << session.Row(13);
}

TEST(ScreenTerminalTest, NonUtf8LocaleDrawsLookAlikes) {
  TmuxSession session;
  StartOptions options;
  options.locale = "C";
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, options));
  std::vector<std::vector<CapturedCell>> cells = session.CaptureCells();
  ASSERT_GE(cells.size(), 10u);
  for (int r = 2; r < 10; ++r) {
    const auto& row = cells[static_cast<std::size_t>(r)];
    EXPECT_EQ(row.size(), 80u) << "row " << r << " keeps its layout";
    EXPECT_EQ(CellsText(row, 32, 48), std::string(48, ' ')) << "row " << r;
  }
  // Line-drawing characters through the terminal's alternate set; tmux
  // reports them as box-drawing glyphs again.
  EXPECT_EQ(cells[8][13].text, "─") << "0xCD as a line";
  EXPECT_EQ(cells[5][1].text, "a") << "plain ASCII stays";
  EXPECT_EQ(cells[6][0].text, "C") << "0x80 as its look-alike";
}

TEST(ScreenTerminalTest, CursorShownWhereTheGridHasIt) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, StartOptions()));
  int column, row;
  bool visible;
  session.Cursor(column, row, visible);
  EXPECT_FALSE(visible) << "column 80 hides the cursor";
  session.SendKeys({"v"});
  EXPECT_TRUE(session.WaitForCursor(10, 20, true)) << "shown at 10, 20";
  session.SendKeys({"a"});
  EXPECT_TRUE(session.WaitForRow(13, "KEY 1: 61"));
  session.Cursor(column, row, visible);
  EXPECT_FALSE(visible) << "hidden again";
}

TEST(ScreenTerminalTest, SoundWithoutADeviceRingsTheBell) {
  // No sound card here (nor in CI): the bell stands in, and nothing the
  // sound library might say reaches the screen.
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartDemo(session, StartOptions()));
  const std::vector<std::string> old = session.Capture();
  EXPECT_FALSE(session.BellRang()) << "no bell before the sound";
  session.SendKeys({"s"});
  ASSERT_TRUE(session.WaitForRow(15, "SOUND DONE"));
  std::vector<std::string> rows = session.Capture();
  ASSERT_EQ(rows.size(), old.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r == 15) continue;
    EXPECT_EQ(rows[r], old[r]) << "row " << r << " unchanged";
  }
  EXPECT_TRUE(session.BellRang());
}

TEST(ScreenTerminalTest, WithoutATerminalSaysSoAndEnds) {
  std::string command =
      std::string(ZR_SCREEN_DEMO) + " < /dev/null > demo-out.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace zr::e2e
