/*
 * Turns the texts of --frames and --every into a FrameSelection, expands that into file positions,
 * and cuts the positions into runs that can be written as options again. Each parser sets only its
 * own fields, and only on success, so the two options can be read in either order into one
 * selection. SelectFrames relies on the step being at least 1, which ParseFrameStep ensures.
 */
#include "rendertool/frame_selection.h"

#include <charconv>
#include <limits>

namespace zr::rendertool {
namespace {

// A whole number of plain digits, nothing before or after.
bool ParseCount(std::string_view text, std::size_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading blank or plus sign and reports a number too large for size_t
  // through ec. Comparing ptr with end refuses leftovers, such as the "2-3" that remains of
  // "1-2-3" after the first dash.
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseFrameRange(std::string_view text, FrameSelection& selection,
                     std::string& error) {
  const std::size_t dash = text.find('-');
  std::size_t first = 0;
  std::size_t last = 0;
  bool ok = false;
  if (dash == std::string_view::npos) {
    ok = ParseCount(text, first);
    last = first;
  } else {
    ok = ParseCount(text.substr(0, dash), first) &&
         ParseCount(text.substr(dash + 1), last);
  }
  if (!ok) {
    error = "--frames " + std::string(text) +
            ": expected A-B, two frame positions counted from 0";
    return false;
  }
  if (last < first) {
    error =
        "--frames " + std::string(text) + ": the range ends before it starts";
    return false;
  }
  selection.first = first;
  selection.last = last;
  return true;
}

bool ParseFrameStep(std::string_view text, FrameSelection& selection,
                    std::string& error) {
  std::size_t every = 0;
  // A step of 0 would keep the loop in SelectFrames on the same position forever.
  if (!ParseCount(text, every) || every == 0) {
    error =
        "--every " + std::string(text) + ": expected a whole number from 1 up";
    return false;
  }
  selection.every = every;
  return true;
}

bool SelectFrames(const FrameSelection& selection, std::size_t frameCount,
                  std::vector<std::size_t>& positions, std::string& error) {
  positions.clear();
  // Has to come before frameCount - 1, which would wrap around for 0.
  if (frameCount == 0) {
    error = "the file holds no entries";
    return false;
  }
  const std::size_t last = selection.last.value_or(frameCount - 1);
  if (selection.first >= frameCount || last >= frameCount) {
    error = "--frames " + FrameRangeText({selection.first, last, 1}) +
            ": the file has entries 0-" + std::to_string(frameCount - 1);
    return false;
  }
  // For 2 to 9 by 3 this takes 2, 5 and 8, then leaves because 9 - 8 is less than 3. Without that
  // test a huge step could wrap p round to a small value and go on.
  for (std::size_t p = selection.first; p <= last; p += selection.every) {
    positions.push_back(p);
    if (last - p < selection.every) break;  // no overflow past the end
  }
  return true;
}

std::vector<FrameSelection> SplitIntoChunks(
    const std::vector<std::size_t>& positions, std::size_t every,
    std::size_t chunks) {
  std::vector<FrameSelection> out;
  if (positions.empty() || chunks == 0) return out;
  // Gives every run at least one position; with an empty run, start + length - 1 would point
  // before the run.
  if (chunks > positions.size()) chunks = positions.size();
  // The remainder is spread over the first runs: 38 positions in 7 chunks give base 5 and extra 3,
  // so three runs of 6 and four of 5.
  const std::size_t base = positions.size() / chunks;
  const std::size_t extra = positions.size() % chunks;
  std::size_t start = 0;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t length = base + (i < extra ? 1 : 0);
    out.push_back({positions[start], positions[start + length - 1], every});
    start += length;
  }
  return out;
}

std::string FrameRangeText(const FrameSelection& chunk) {
  // Without an end the text names the first position alone, as the file's length is not known
  // here.
  const std::size_t last = chunk.last.value_or(chunk.first);
  return std::to_string(chunk.first) + "-" + std::to_string(last);
}

}  // namespace zr::rendertool
