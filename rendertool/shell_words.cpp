#include "rendertool/shell_words.h"

namespace zr::rendertool {

std::string QuoteShellWord(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string JoinShellWords(const std::vector<CommandWord>& words) {
  std::string line;
  for (const CommandWord& word : words) {
    if (!line.empty()) line += ' ';
    line += word.bare ? word.text : QuoteShellWord(word.text);
  }
  return line;
}

}  // namespace zr::rendertool
