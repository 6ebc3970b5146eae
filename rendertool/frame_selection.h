// Which entries of an animation file a whole-file render takes, and how the
// taken frames split into contiguous chunks for many processes.
//
// Frames are counted by position in the file, from 0. A selection is the
// range first..last (inclusive) stepped by `every`: first, first + every,
// ... up to last. Because the step is counted from the start of the range,
// any contiguous run of selected frames is itself a selection with the same
// step, which is what lets a chunk be handed to another process as plain
// --frames and --every options.
#ifndef ZOOMREEL_RENDERTOOL_FRAME_SELECTION_H
#define ZOOMREEL_RENDERTOOL_FRAME_SELECTION_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::rendertool {

struct FrameSelection {
  std::size_t first = 0;
  std::optional<std::size_t> last;  // none: to the end of the file
  std::size_t every = 1;
};

// Reads the value of --frames: "A-B" with A <= B, or a single position "A".
// FALSE with a message in error naming the value otherwise.
bool ParseFrameRange(std::string_view text, FrameSelection& selection,
                     std::string& error);

// Reads the value of --every: a whole number from 1 up.
bool ParseFrameStep(std::string_view text, FrameSelection& selection,
                    std::string& error);

// The positions the selection takes from a file of frameCount entries, in
// file order. FALSE with a message when the range starts or ends beyond the
// file.
bool SelectFrames(const FrameSelection& selection, std::size_t frameCount,
                  std::vector<std::size_t>& positions, std::string& error);

// Splits the taken positions into at most `chunks` contiguous runs whose
// lengths differ by at most one, each given back as a selection of its own
// (first and last taken position, the same step). Fewer runs than asked
// when there are fewer frames; none when there are none.
std::vector<FrameSelection> SplitIntoChunks(
    const std::vector<std::size_t>& positions, std::size_t every,
    std::size_t chunks);

// The --frames value of a chunk: "A-B".
std::string FrameRangeText(const FrameSelection& chunk);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_FRAME_SELECTION_H
