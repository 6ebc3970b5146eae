/*
 * Lays out text by character count for a limited width. FitStatus joins the fields, hides one and
 * tries again until the row fits; WrapWords fills lines word by word in a single pass.
 */
#include "preview/status_row.h"

#include <algorithm>

namespace zr {

std::string FitStatus(const std::vector<StatusField>& fields,
                      std::size_t width) {
  std::vector<bool> shown(fields.size(), true);
  auto join = [&] {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!shown[i] || fields[i].text.empty()) continue;
      if (!row.empty()) row += "  ";
      row += fields[i].text;
    }
    return row;
  };
  for (;;) {
    std::string row = join();
    if (row.size() <= width) return row;
    // fields.size() means none chosen yet and is tested first, so fields[drop] is never read with
    // it.
    std::size_t drop = fields.size();
    std::size_t left = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!shown[i] || fields[i].text.empty()) continue;
      ++left;
      if (drop == fields.size() || fields[i].rank >= fields[drop].rank)
        drop = i;
    }
    if (left <= 1) {
      row.resize(width);
      return row;
    }
    shown[drop] = false;
  }
}

std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  // At width 0 a long word would never get shorter and the loop would not end.
  width = std::max<std::size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      // On a full line this subtraction wraps round, so the test below checks line.size() first.
      const std::size_t room = line.empty() ? width : width - line.size() - 1;
      if (line.size() < width && word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {
        // A word longer than a whole line.
        line = word.substr(0, width);
        word.remove_prefix(width);
        lines.push_back(line);
        line.clear();
      } else {
        // The word is kept and tried again on the empty line.
        lines.push_back(line);
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace zr
