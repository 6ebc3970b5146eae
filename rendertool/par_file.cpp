#include "rendertool/par_file.h"

#include <fstream>
#include <iterator>

#include "par/par_parser.h"
#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr::rendertool {
namespace {

// The PAR parser answers a syntax error with the orderly stop. A tool that
// reads a user's file must report it instead and go on, so while it reads,
// the stop's hook unwinds back here; the parser's own state is then reset.
struct ParserStopped {};
[[noreturn]] void ThrowParserStopped() { throw ParserStopped{}; }

bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string WithNewlines(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      text += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      text += raw[i];
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> EntryTexts(std::string_view bytes) {
  std::vector<std::string> texts;
  // A 0x1A byte ends a text file.
  const std::size_t endByte = bytes.find('\x1A');
  if (endByte != std::string_view::npos) bytes = bytes.substr(0, endByte);
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto skipLine = [&] {
    while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
  };
  for (;;) {
    while (i < n && Blank(bytes[i])) ++i;
    if (i >= n) break;
    if (bytes[i] == ';') {
      skipLine();
      continue;
    }
    const std::size_t start = i;
    ++i;  // the name's first character is always taken
    while (i < n && bytes[i] != ' ' && bytes[i] != '{') ++i;
    while (i < n && Blank(bytes[i])) ++i;
    if (i >= n || bytes[i] != '{') break;
    ++i;
    bool closed = false;
    while (i < n) {
      // An item starts here, after blanks and continued lines.
      while (i < n && (Blank(bytes[i]) || bytes[i] == '\\')) ++i;
      if (i >= n) break;
      if (bytes[i] == '}') {
        closed = true;
        ++i;
        break;
      }
      if (bytes[i] == ';' && (i + 1 >= n || Blank(bytes[i + 1]) ||
                              bytes[i + 1] == '=')) {
        skipLine();
        continue;
      }
      while (i < n && !Blank(bytes[i])) ++i;
    }
    if (!closed) break;
    texts.push_back(WithNewlines(bytes.substr(start, i - start)));
  }
  return texts;
}

bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries,
                        std::string& error) {
  entries.clear();
  if (!CanOpenForReading(path)) {
    std::ifstream probe(path);
    error = path + (probe ? ": not a file" : ": no such file");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});

  bool stopped = false;
  SetHaltHook(ThrowParserStopped);
  try {
    OpenParFile(path);
    ParFileEntry item;
    while (ReadParEntry(item.entry)) entries.push_back(item);
  } catch (const ParserStopped&) {
    stopped = true;
  }
  SetHaltHook(nullptr);
  ResetParser();
  if (stopped) {
    error = path + ": not a PAR file this reader accepts (entry " +
            std::to_string(entries.size() + 1) + " has a syntax error)";
    entries.clear();
    return false;
  }
  if (entries.empty()) {
    error = path + ": holds no entry";
    return false;
  }
  // The texts go with their entries only when both readings found the same
  // entries; otherwise no entry claims a text that may not be its own.
  const std::vector<std::string> texts = EntryTexts(bytes);
  bool agree = texts.size() == entries.size();
  for (std::size_t k = 0; agree && k < texts.size(); ++k) {
    agree = texts[k].starts_with(entries[k].entry.name.View());
  }
  if (agree) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      entries[k].text = texts[k];
    }
  }
  return true;
}

int FindEntry(const std::vector<ParFileEntry>& entries,
              std::string_view name) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].entry.name.View() == name) return static_cast<int>(k);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (SameIgnoringCase(entries[k].entry.name.View(), name)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace zr::rendertool
