/*
 * Compares the quoting functions with tables that give each input its bare and its quoted form,
 * one table for words and one for paths.
 */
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
  // The backslashes are doubled for C++: the shell would see 'it'\''s'. The empty word needs its
  // quotes even in the bare form, or it would be no argument.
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

TEST(ShellWordTest, APathIsNeverReadAsAnOption) {
  struct Case {
    const char* path;
    const char* bare;    // ShellPath
    const char* quoted;  // QuoteShellPath
  };
  // Only a dash at the very start gets "./", so "/abs/-A.PAR" and "a-b" stay as they are. "-my
  // film.mp4" needs both the prefix and, for its blank, the quotes.
  const Case cases[] = {
      {"-A.PAR", "./-A.PAR", "'./-A.PAR'"},
      {"--help", "./--help", "'./--help'"},
      {"-my film.mp4", "'./-my film.mp4'", "'./-my film.mp4'"},
      {"/abs/-A.PAR", "/abs/-A.PAR", "'/abs/-A.PAR'"},
      {"frames", "frames", "'frames'"},
      {"a-b", "a-b", "'a-b'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellPath(c.path), c.bare) << c.path;
    EXPECT_EQ(QuoteShellPath(c.path), c.quoted) << c.path;
  }
}

}  // namespace
}  // namespace zr
