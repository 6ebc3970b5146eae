#include "screen/colour_term.h"

#include "textio/text.h"

namespace zr {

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
