/*
 * Joins words into one command line, adding a blank only once the line has text.
 */
#include "rendertool/shell_words.h"

namespace zr::rendertool {

std::string JoinShellWords(const std::vector<CommandWord>& words) {
  std::string line;
  for (const CommandWord& word : words) {
    if (!line.empty()) line += ' ';
    line += word.bare ? word.text : QuoteShellPath(word.text);
  }
  return line;
}

}  // namespace zr::rendertool
