/*
 * Fills lines greedily: each word joins the waiting line if it fits, otherwise that line is stored
 * and the word starts a new one.
 */
#include "screen/word_wrap.h"

namespace zr {

std::vector<std::string> WrapAtBlanks(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const std::size_t room = static_cast<std::size_t>(width);
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    i = end;
    // The 1 is the blank between words: "ab" and "cd" need 5.
    const std::size_t needed =
        line.empty() ? word.size() : line.size() + 1 + word.size();
    if (needed <= room) {
      if (!line.empty()) line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word wider than a line fills whole lines; its rest starts the next.
    while (word.size() > room) {
      lines.emplace_back(word.substr(0, room));
      word.remove_prefix(room);
    }
    // Never empty, as the loop stops at room or fewer: 8 characters at width 3 leave 2.
    line = std::string(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace zr
