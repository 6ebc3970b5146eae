/*
 * Runs a table of TERM and COLORTERM values through DirectColourTermFor; an empty result means
 * there is no other description to try before TERM's own.
 */
#include "screen/colour_term.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(ColourTermTest, DirectDescriptionIsTriedWhereColortermSaysSo) {
  // A name without '-' is a family as a whole; "-odd" has nothing before its dash.
  const struct {
    const char* term;
    const char* colorterm;
    const char* expected;
  } cases[] = {
      {"xterm-256color", "truecolor", "xterm-direct"},
      {"tmux-256color", "24bit", "tmux-direct"},
      {"alacritty", "TrueColor", "alacritty-direct"},
      {"xterm-direct", "truecolor", ""},  // already direct
      {"xterm-256color", "", ""},         // nothing announced
      {"xterm-256color", "yes", ""},
      {"", "truecolor", ""},
      {"-odd", "truecolor", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectColourTermFor(c.term, c.colorterm), c.expected)
        << c.term << " with COLORTERM=" << c.colorterm;
  }
}

}  // namespace
}  // namespace zr
