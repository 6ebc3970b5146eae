/*
 * Builds shell words from arguments and paths. ShellWord keeps a plain word bare and hands any
 * other to QuoteShellWord; the path functions first pass the path through NotAnOption.
 */
#include "textio/shell_word.h"

namespace zr {

std::string QuoteShellWord(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped within single quotes, so the quote is closed, an escaped one added,
      // and a new quote opened.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string ShellWord(std::string_view word) {
  // An empty word left bare would vanish from the command line.
  bool plain = !word.empty() && word.front() != '-';
  for (char c : word) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                      c == '-' || c == '/' || c == '+' || c == ',' ||
                      c == ':' || c == '@';
    if (!safe) plain = false;
  }
  return plain ? std::string(word) : QuoteShellWord(word);
}

namespace {

std::string NotAnOption(std::string_view path) {
  return path.starts_with('-') ? "./" + std::string(path) : std::string(path);
}

}  // namespace

std::string QuoteShellPath(std::string_view path) {
  return QuoteShellWord(NotAnOption(path));
}

std::string ShellPath(std::string_view path) {
  return ShellWord(NotAnOption(path));
}

}  // namespace zr
