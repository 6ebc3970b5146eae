// The save command: the animation PAR file (a comment header and one
// complete FRACTINT entry per frame) and, in the same pass, the batch file
// that renders every entry.
#ifndef ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
#define ZOOMREEL_OUTPUT_ANIMATION_WRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "core/frame_list.h"
#include "core/report.h"
#include "output/frame_entry.h"

namespace zr {

// What the save reads besides the frames: the names of the two files and of
// the source file, the picture folder, the three numbers as the settings
// show them (for the header), what every entry shares, and the source
// file's definition entries.
struct AnimationSettings {
  std::string aniParName;
  std::string batName;
  std::string picPath;
  std::string sourceName;
  std::string velocityText;
  std::string environmentText;
  std::string factorText;
  EntrySettings entries;
  std::vector<ParDefinition> definitions;
};

// The definitions among `definitions` that FRACTINT looks up for entries of
// type `fracType` with the extra keys `addPar`: the formula that
// formulaname= names for the formula types, the ifs that ifs= (or ifs3d=)
// names for the ifs types, the lsystem that lname= names for lsystem. Types
// compare in any case, names as FRACTINT compares them (case-blind, cut at
// 18 characters, ending before a formula's symmetry); a name defined
// twice gives its first definition, the one FRACTINT finds. None, in file
// order, when the frames use none.
std::vector<const ParDefinition*> UsedDefinitions(
    std::string_view fracType, std::string_view addPar,
    const std::vector<ParDefinition>& definitions);

// Writes the animation PAR file and the batch file for `frames`. Each entry
// is the one FormatFrameEntry gives for that frame. Both files are written
// to temporary files and put in place together only when both are complete,
// so a failed or stopped save leaves the previous files as they were; the
// report has the save's progress. The definitions the frames use
// (UsedDefinitions) stand once, as the source file has them, between the
// comment entry and the first frame, so that FRACTINT finds them in the
// file it renders.
//
// FALSE on failure, after a report of why, the previous files kept:
// "WRONGMAP" when colour rotation needs a colour map that cannot be read,
// "SAVE_FAILED" when a file cannot be created or written, "SAVE_NUMBER"
// with the frame, the key and the value when a corner, the zoom, the
// bailout or a param is beyond the number forms, and "SAVE_BAD_COLOR" with
// the character and its place when the colour string breaks the colour
// format while colours rotate.
bool WriteAnimation(const FrameList& frames, const AnimationSettings& settings,
                    Report& report);

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
