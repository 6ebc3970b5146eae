// Picking one name of a list with the arrow keys, in the message window:
// F1 on a file line lists the folder's files this way, so that a name can
// be taken into the line instead of typed.
#ifndef ZOOMREEL_SCREEN_NAME_CHOOSER_H
#define ZOOMREEL_SCREEN_NAME_CHOOSER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// How the names are laid out in a text area `width` columns wide and
// `rows` rows high: every column as wide as the longest name plus a blank
// (at most the whole width), as many columns as fit, filled row by row;
// a page is rows * columns names.
struct ChooserLayout {
  int columnWidth = 1;
  int columns = 1;
  int perPage = 1;
};
ChooserLayout LayoutNames(const std::vector<std::string>& names, int width,
                          int rows);

// The place the key moves the choice to among `count` names (Left/Right
// one name, Up/Down one row, PgUp/PgDn one page, Home/End the ends), kept
// inside the list; other keys leave it where it is.
std::size_t MoveChoice(std::size_t current, std::size_t count,
                       const ChooserLayout& layout, char scanCode);

// Shows the title on the top row of the open message window and names on
// the rows below (the page of the choice, the choice white on blue, a
// status line naming the keys) and reads keys until Enter (the index of
// the name chosen) or Esc (none). The window is cleared first; the title
// and the page last shown stay in it afterwards, without the highlight,
// and later reports follow them. An empty list gives none at once.
std::optional<std::size_t> ChooseName(std::string_view title,
                                      const std::vector<std::string>& names);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_NAME_CHOOSER_H
