#include "preview/frame_view.h"

#include <vector>

#include "output/frame_entry.h"
#include "par/par_text.h"

namespace zr {
namespace {

std::string FrameLabel(std::size_t index) {
  return "frame " + std::to_string(index);
}

// The entry as a picture's text: "\n" line ends, no trailing empty line.
std::string PlainLines(const std::string& crlf) {
  std::string text;
  text.reserve(crlf.size());
  for (char c : crlf) {
    if (c != '\r') text += c;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

bool BuildFrameView(const FrameNode* list, std::size_t index,
                    const EntrySettings& entrySettings,
                    const render::ViewSource& source, int width, int height,
                    deep::EntryView& view, std::string* entryText,
                    render::BuildReport* report, std::string& error) {
  std::string text;
  switch (FormatFrameEntry(list, index, entrySettings, text)) {
    case FrameEntryStatus::kOk: break;
    case FrameEntryStatus::kNoSuchFrame:
      error = FrameLabel(index) + ": the flight has no such frame";
      return false;
    case FrameEntryStatus::kColorMapUnreadable:
      error = FrameLabel(index) +
              ": the colour map of the rotated palette "
              "cannot be read";
      return false;
    case FrameEntryStatus::kColorsBroken:
      error = FrameLabel(index) +
              ": the rotated colour string breaks the "
              "colour format";
      return false;
    case FrameEntryStatus::kValueOutOfRange:
      error = FrameLabel(index) + ": a value is beyond what a PAR entry holds";
      return false;
  }
  std::vector<ParEntry> entries;
  if (!ReadParText(text, entries) || entries.size() != 1) {
    error = FrameLabel(index) + ": its entry does not read back";
    return false;
  }
  if (!deep::BuildEntryView(entries[0], source, width, height, view, report,
                            error)) {
    return false;
  }
  if (entryText != nullptr) *entryText = PlainLines(text);
  return true;
}

}  // namespace zr
