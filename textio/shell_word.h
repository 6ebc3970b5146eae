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

// A path as a word of a generated command: as QuoteShellWord, with "./"
// put before a relative path that starts with "-", which a program would
// take for an option ("-A.PAR" becomes './-A.PAR').
std::string QuoteShellPath(std::string_view path);

// The same, as ShellWord does it: bare where it can be ("./-A.PAR").
std::string ShellPath(std::string_view path);

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_SHELL_WORD_H
