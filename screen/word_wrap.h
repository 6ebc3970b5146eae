// Breaking a text into lines at its blanks, for texts that must fit a
// terminal of any size (the request to enlarge a terminal that is too
// small for the screen).
#ifndef ZOOMREEL_SCREEN_WORD_WRAP_H
#define ZOOMREEL_SCREEN_WORD_WRAP_H

#include <string>
#include <string_view>
#include <vector>

namespace zr {

// The text in lines of at most width characters, broken at blanks; the
// blanks at a break are dropped. A word longer than a line is cut into
// pieces of the width. No lines for an empty text or a width below 1.
std::vector<std::string> WrapAtBlanks(std::string_view text, int width);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_WORD_WRAP_H
