// Arguments written into command lines and scripts that a POSIX shell reads
// (the render command the program suggests, the job lists and Slurm scripts
// of the render tool).
#ifndef ZOOMREEL_TEXTIO_SHELL_WORD_H
#define ZOOMREEL_TEXTIO_SHELL_WORD_H

#include <string>
#include <string_view>

namespace zr {

// The argument as a single-quoted shell word that the shell reads back as
// exactly these bytes: blanks, quotes, $, backslashes and line breaks
// included (a single quote becomes '\'').
std::string QuoteShellWord(std::string_view word);

// The same argument, bare when it holds only characters no shell treats
// specially and does not start with "-", else quoted: easier to read in a
// message, read back the same.
std::string ShellWord(std::string_view word);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_SHELL_WORD_H
