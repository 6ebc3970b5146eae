// What goes to the terminal: only the cells that changed.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_runner.h"

namespace zr::e2e {
namespace {

TEST(TerminalBytesTest, SmallChangeSendsLittle) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen"}) {
    PtyProgram demo;
    ASSERT_TRUE(demo.Start(ZR_SCREEN_DEMO, term)) << term;
    long first = demo.NextStep();
    // The first screen: all 256 glyphs (most of them several bytes each in
    // UTF-8) and the text around them.
    EXPECT_GT(first, 500) << term;
    ASSERT_TRUE(demo.Send("c")) << term;
    long oneCell = demo.NextStep();
    EXPECT_GT(oneCell, 0) << term << ": the changed cell is sent";
    EXPECT_LT(oneCell, 30) << term << ": one cell, not a screen";
    ASSERT_TRUE(demo.Send("c")) << term;
    EXPECT_LT(demo.NextStep(), 30) << term << ": and back";
    ASSERT_TRUE(demo.Send("x")) << term;
    long line = demo.NextStep();
    EXPECT_GT(line, 0) << term;
    EXPECT_LT(line, 200) << term << ": one short line of text";
    ASSERT_TRUE(demo.Send("q")) << term;
    EXPECT_EQ(demo.WaitForExit(), 0) << term;
  }
}

TEST(TerminalBytesTest, NoControlBytesFromTheGrid) {
  // The grid holds every byte value, the control range included; the
  // terminal must only ever receive them as glyphs. Escape sequences and
  // cursor moves use ESC, CR, LF and BS, so those cannot be told apart here;
  // BEL, VT, FF and NUL have no business in the output at all.
  PtyProgram demo;
  ASSERT_TRUE(demo.Start(ZR_SCREEN_DEMO, "xterm-256color"));
  ASSERT_GT(demo.NextStep(), 0);
  const std::string& out = demo.Output();
  for (char forbidden : {'\x07', '\x0B', '\x0C', '\x00'}) {
    EXPECT_EQ(out.find(forbidden), std::string::npos)
        << "byte " << static_cast<int>(forbidden) << " sent raw";
  }
  ASSERT_TRUE(demo.Send("q"));
  EXPECT_EQ(demo.WaitForExit(), 0);
}

}  // namespace
}  // namespace zr::e2e
