/*
 * Lets the user pick a name from a list drawn over the message window's text area. ChooseName
 * fixes the layout once with LayoutNames, then loops: DrawPage shows the page of the current
 * choice, a key is read, and MoveChoice turns a scan code into the next index. The choice is an
 * index into the whole list, and the page follows from it, so no separate page position has to be
 * kept in step. The window state, cursor and attribute are saved before the first drawing, because
 * drawing changes them.
 */
#include "screen/name_chooser.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"

namespace zr {

ChooserLayout LayoutNames(const std::vector<std::string>& names, int width,
                          int rows) {
  ChooserLayout layout;
  // Starting at 1 gives an empty list, or one of empty names, a column width of 2.
  std::size_t longest = 1;
  for (const std::string& name : names)
    longest = std::max(longest, name.size());
  // A width of 0 or less counts as 1, so the cast to size_t cannot wrap and the division below has
  // a positive divisor.
  const int safeWidth = std::max(width, 1);
  // The minimum is taken in size_t, before the cast to int, so a very long name cannot overflow.
  // With a longest name of 6 in 78 columns, a column is 7 wide and 11 fit; 6 rows then hold 66
  // names.
  layout.columnWidth = static_cast<int>(
      std::min<std::size_t>(longest + 1, static_cast<std::size_t>(safeWidth)));
  layout.columns = std::max(1, safeWidth / layout.columnWidth);
  layout.perPage = layout.columns * std::max(rows, 1);
  return layout;
}

std::size_t MoveChoice(std::size_t current, std::size_t count,
                       const ChooserLayout& layout, char scanCode) {
  // Must come first, as count - 1 would wrap for an empty list.
  if (count == 0) return 0;
  const std::size_t last = count - 1;
  // The indexes are unsigned, so the step is compared before it is subtracted.
  const auto back = [&](std::size_t by) {
    return current >= by ? current - by : 0;
  };
  const auto ahead = [&](std::size_t by) {
    return std::min(last, current + by);
  };
  const std::size_t row = static_cast<std::size_t>(layout.columns);
  const std::size_t page = static_cast<std::size_t>(layout.perPage);
  switch (scanCode) {
    case kScanLeft: return back(1);
    case kScanRight: return ahead(1);
    // Up and Down stay put when there is no name straight above or below, so the choice keeps its
    // column; the page keys stop at the ends of the list instead.
    case kScanUp: return current >= row ? current - row : current;
    case kScanDown: return current + row <= last ? current + row : current;
    case kScanPgUp: return back(page);
    case kScanPgDn: return ahead(page);
    case kScanHome: return 0;
    case kScanEnd: return last;
    // A current index past the end is brought back to the last name here.
    default: return std::min(current, last);
  }
}

namespace {

// Draws the title and the page holding the choice; returns the rows the
// page's names take.
int DrawPage(std::string_view title, const std::vector<std::string>& names,
             const ChooserLayout& layout, const MessageWindowState& area,
             std::size_t choice, bool highlight) {
  // ClearRect fills with the current attribute, so the colours are set before it.
  TextColor(kBlack);
  TextBackground(kLightGrey);
  ClearRect(area.left, area.top, area.right, area.bottom);
  WriteStringAt(
      area.left, area.top,
      title.substr(0, static_cast<std::size_t>(area.right - area.left + 1)));
  const std::size_t page = static_cast<std::size_t>(layout.perPage);
  // Integer division finds the page: with 66 names a page, choice 70 gives a first index of 66.
  const std::size_t first = choice / page * page;
  int rowsUsed = 0;
  for (std::size_t i = first; i < names.size() && i < first + page; ++i) {
    const int slot = static_cast<int>(i - first);
    // Slots run along the rows: with 11 columns of width 7, slot 13 stands 14 cells right of the
    // left edge, in the second row of names.
    const int x = area.left + slot % layout.columns * layout.columnWidth;
    const int y = area.top + 1 + slot / layout.columns;
    rowsUsed = slot / layout.columns + 1;
    const bool chosen = highlight && i == choice;
    TextColor(chosen ? kWhite : kBlack);
    TextBackground(chosen ? kBlue : kLightGrey);
    // A name is cut one short of the column width to keep a blank between neighbours, unless the
    // column is a single cell wide.
    const std::string shown = names[i].substr(
        0, static_cast<std::size_t>(layout.columnWidth -
                                    (layout.columnWidth > 1 ? 1 : 0)));
    WriteStringAt(x, y, shown);
  }
  TextColor(kBlack);
  TextBackground(kLightGrey);
  return rowsUsed;
}

}  // namespace

std::optional<std::size_t> ChooseName(std::string_view title,
                                      const std::vector<std::string>& names) {
  if (names.empty()) return std::nullopt;
  const MessageWindowState area = SaveMessageWindow();
  // The top row holds the title.
  const ChooserLayout layout =
      LayoutNames(names, area.right - area.left + 1, area.bottom - area.top);
  // Attribute and cursor are noted before ShowStatus and DrawPage run, and both are put back at
  // the end.
  const unsigned char attribute = CurrentAttribute();
  int x = 0, y = 0;
  WhereXY(x, y);
  std::size_t choice = 0;
  std::optional<std::size_t> taken;
  ShowStatus("CHOOSER_KEYS");
  for (;;) {
    DrawPage(title, names, layout, area, choice, true);
    GotoXY(x, y);
    const char key = ReadKey();
    if (key == kKeyEnter) {
      taken = choice;
      break;
    }
    if (key == kKeyEsc) break;
    // An extended key arrives as two reads. The second, the scan code, is taken here at once; left
    // unread, it would count as a plain key in the next round.
    if (key == kKeyExtended)
      choice = MoveChoice(choice, names.size(), layout, ReadKey());
  }
  // The last page is drawn once more without the highlight, on Enter and Esc alike; its row count
  // tells where later text may start.
  const int rowsUsed = DrawPage(title, names, layout, area, choice, false);
  // Later reports follow the listing on a fresh line.
  MessageWindowState after = area;
  after.column = area.left;
  // With the title in the top row, this is the last row holding names; the line end written below
  // then moves on from it.
  after.row = area.top + rowsUsed;
  RestoreMessageWindow(after);
  WindowWriteChar(kLineEnd);
  SetAttribute(attribute);
  GotoXY(x, y);
  return taken;
}

}  // namespace zr
