#include "textio/shell_word.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(ShellWordTest, BareOnlyWhereTheShellReadsTheWordAsItIs) {
  struct Case {
    const char* word;
    const char* bare;    // ShellWord
    const char* quoted;  // QuoteShellWord
  };
  const Case cases[] = {
      {"ANIMATIO.PAR", "ANIMATIO.PAR", "'ANIMATIO.PAR'"},
      {"run/demo/frames", "run/demo/frames", "'run/demo/frames'"},
      {"my film.mp4", "'my film.mp4'", "'my film.mp4'"},
      {"it's", "'it'\\''s'", "'it'\\''s'"},
      {"$HOME*", "'$HOME*'", "'$HOME*'"},
      {"-o", "'-o'", "'-o'"},
      {"", "''", "''"},
      {"a\nb", "'a\nb'", "'a\nb'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellWord(c.word), c.bare) << c.word;
    EXPECT_EQ(QuoteShellWord(c.word), c.quoted) << c.word;
  }
}

}  // namespace
}  // namespace zr
