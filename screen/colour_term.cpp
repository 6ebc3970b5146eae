#include "screen/colour_term.h"

#include <cctype>

namespace zr {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DirectColourTermFor(std::string_view term,
                                std::string_view colorterm) {
  if (!EqualsIgnoringCase(colorterm, "truecolor") &&
      !EqualsIgnoringCase(colorterm, "24bit")) {
    return {};
  }
  // The family is the name before its first '-' ("xterm" of
  // "xterm-256color", "tmux" of "tmux-256color"); descriptions with a
  // "-direct" part already say what they can.
  if (term.empty() || term.find("direct") != std::string_view::npos) return {};
  const std::string_view family = term.substr(0, term.find('-'));
  if (family.empty()) return {};
  return std::string(family) + "-direct";
}

}  // namespace zr
