// Words of a POSIX shell command line, for the command lines and scripts
// this tool writes for other programs (GNU parallel, Slurm) to run.
#ifndef ZOOMREEL_RENDERTOOL_SHELL_WORDS_H
#define ZOOMREEL_RENDERTOOL_SHELL_WORDS_H

#include <string>
#include <string_view>
#include <vector>

#include "textio/shell_word.h"

namespace zr::rendertool {

// An argument of a command line: a path, quoted (and never read as an
// option), unless it is one of the tool's own option words or a number,
// which read the same either way and are easier to read bare.
struct CommandWord {
  std::string text;
  bool bare = false;  // option word or number, written as it is
};

// The words joined by blanks, every non-bare word quoted as a path
// (QuoteShellPath).
std::string JoinShellWords(const std::vector<CommandWord>& words);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_SHELL_WORDS_H
