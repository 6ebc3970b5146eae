#include "shell/render_command.h"

namespace zr {
namespace {

// A name as a shell reads it back: bare when it holds only characters no
// shell treats specially, else in single quotes.
std::string ShellName(std::string_view name) {
  bool plain = !name.empty();
  for (char c : name) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
                      c == '/' || c == '+' || c == ',' || c == ':' || c == '@';
    if (!safe) plain = false;
  }
  if (plain && name.front() != '-') return std::string(name);
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string RenderCommandFor(std::string_view aniParName) {
  const std::size_t slash = aniParName.find_last_of('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : aniParName.substr(0, slash + 1);
  std::string_view file =
      slash == std::string_view::npos ? aniParName : aniParName.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0
                                    ? file
                                    : file.substr(0, dot);
  return "zoomreel-render " + ShellName(aniParName) + " -o " +
         ShellName(std::string(folder) + "frames") + " --video " +
         ShellName(std::string(folder) + std::string(stem) + ".mp4");
}

}  // namespace zr
