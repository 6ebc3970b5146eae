// Small helpers the unit tests share: files as bytes, the entries of a
// folder, and the text of the message window.
#ifndef ZOOMREEL_TESTING_TEST_SUPPORT_H
#define ZOOMREEL_TESTING_TEST_SUPPORT_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace zr {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file by exactly these bytes.
inline void WriteFile(const std::filesystem::path& path,
                      std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(
    const std::filesystem::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text with every run of blanks and line ends as one blank: how a text
// reads whatever the window made of its line breaks.
inline std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == kLineEnd;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// The message window's text as words: the rows joined, blanks collapsed.
// The window wraps texts at blanks, so a message reads whole here wherever
// its lines were broken.
inline std::string WindowWords() {
  std::string text;
  for (int row = 16; row <= 22; ++row) text += RowText(row).substr(1, 78) + " ";
  return Collapsed(text);
}

// The text area of the main screen's message window: one line per row
// without trailing blanks, trailing empty lines dropped.
inline std::string WindowLines() {
  std::string text;
  std::string pending;
  for (int row = 16; row <= 22; ++row) {
    std::string line = RowText(row).substr(1, 78);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 16) pending += '\n';
    pending += line;
    if (!line.empty()) {
      text += pending;
      pending.clear();
    }
  }
  return text;
}

// The six corners FRACTINT itself rendered for each entry of the PAR file
// it saved (par/testdata/SAVED.PAR), by entry name, in the order of
// corners=: xMin, xMax, yMin, yMax, x3rd, y3rd.
inline std::map<std::string, std::vector<double>> FractintCorners() {
  std::ifstream in(std::string(ZR_SOURCE_DIR) + "/par/testdata/CORNERS.tsv");
  std::map<std::string, std::vector<double>> corners;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::getline(fields, name, '\t');
    std::vector<double>& values = corners[name];
    std::string value;
    while (std::getline(fields, value, '\t')) {
      values.push_back(std::stod(value));
    }
  }
  return corners;
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_TEST_SUPPORT_H
