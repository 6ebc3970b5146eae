// Direct colour for terminals that announce it in COLORTERM rather than in
// their TERM: most terminals set TERM=xterm-256color and
// COLORTERM=truecolor, and the terminal description with 24-bit colour is
// the same name with "-direct".
#ifndef ZOOMREEL_SCREEN_COLOUR_TERM_H
#define ZOOMREEL_SCREEN_COLOUR_TERM_H

#include <string>
#include <string_view>

namespace zr {

// The terminal description to try before TERM's own: TERM's family name
// with "-direct" ("xterm-256color" gives "xterm-direct") when colorterm is
// "truecolor" or "24bit" (any case) and TERM does not already name a direct
// description; empty otherwise. The caller falls back to TERM when the
// system has no description of that name.
std::string DirectColourTermFor(std::string_view term,
                                std::string_view colorterm);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_COLOUR_TERM_H
