// Turns the source PAR file into the key-frame list.
#ifndef ZOOMREEL_PAR_SOURCE_READER_H
#define ZOOMREEL_PAR_SOURCE_READER_H

#include <cstdint>
#include <string_view>

#include "par/par_parser.h"

namespace zr {

// Reads the file named by Settings.ParFilename into a fresh key-frame list
// (one node per entry, in file order) and reports into the message window.
// Only a file read whole is taken: it replaces keyFrames, keyFrameCount,
// firstEntry, firstWidth and firstHeight, empties the frame lists and sets
// colorRotationUsed when an entry rotates colours: kRead.
//
// Anything else leaves every list, counter and setting as it was: a missing
// file ("PARA_NOT_FOUND") gives kMissing; kRefused is a fault in the file
// (file, line, entry and what is wrong), a first view without width
// ("FIRST_WIDTH_0"), or a node that cannot be had (the error state is then
// raised for the caller to show).
enum class SourceRead : std::uint8_t { kRead, kMissing, kRefused };
SourceRead ReadSourcePar();

// "<file> line <n>, entry <name>: <subject> <what is wrong> <limit>" and a
// line end into the message window; the subject only for the faults whose
// text follows it, the limit only for the long ones.
void WriteParProblem(std::string_view fileName, const ParProblem& problem);

// The status line's word that the source file was not read.
inline constexpr const char* kSourceNotReadKey = "PARA_FAILED";

}  // namespace zr

#endif  // ZOOMREEL_PAR_SOURCE_READER_H
