// Turns the source PAR file into the key-frame list.
#ifndef ZOOMREEL_PAR_SOURCE_READER_H
#define ZOOMREEL_PAR_SOURCE_READER_H

#include <cstdint>
#include <string_view>

#include "core/frame_list.h"
#include "core/report.h"
#include "par/par_parser.h"

namespace zr {

// Reads the source PAR file at path into a fresh key-frame list (one node
// per entry, in file order), saying what it does through the report: a
// blank line, then "READING_PARA", the entries' names and "PARA_READ" for a
// file read whole (kRead; `keys` holds it, with the first view's width and
// height and the first entry when there is one, and rotatesColors when an
// entry rotates colours).
//
// Otherwise `keys` is empty: a missing file ("PARA_NOT_FOUND" and the path)
// gives kMissing; kRefused is a fault in the file (file, line, entry and
// what is wrong), a first view without width ("FIRST_WIDTH_0"), or a node
// that cannot be had (then `failure` says "Heap overflow!" for the caller
// to show).
enum class SourceRead : std::uint8_t { kRead, kMissing, kRefused };
struct KeyFrameRead {
  SourceRead status = SourceRead::kRefused;
  KeyFrames keys;
  StepFailure failure;
};
KeyFrameRead ReadKeyFrames(std::string_view path, Report& report);

// "<file> line <n>, entry <name>: <subject> <what is wrong> <limit>" and a
// line end into the report; the subject only for the faults whose text
// follows it, the limit only for the long ones.
void WriteParProblem(std::string_view fileName, const ParProblem& problem,
                     Report& report);

// The status line's word that the source file was not read.
inline constexpr const char* kSourceNotReadKey = "PARA_FAILED";

}  // namespace zr

#endif  // ZOOMREEL_PAR_SOURCE_READER_H
