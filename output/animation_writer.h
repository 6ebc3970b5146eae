// The save command: the animation PAR file (a comment header and one
// complete FRACTINT entry per frame) and, in the same pass, the batch file
// that renders every entry.
#ifndef ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
#define ZOOMREEL_OUTPUT_ANIMATION_WRITER_H

#include <string>

#include "core/frame_list.h"
#include "core/report.h"
#include "output/frame_entry.h"

namespace zr {

// What the save reads besides the frames: the names of the two files and of
// the source file, the picture folder, the three numbers as the settings
// show them (for the header), and what every entry shares.
struct AnimationSettings {
  std::string aniParName;
  std::string batName;
  std::string picPath;
  std::string sourceName;
  std::string velocityText;
  std::string environmentText;
  std::string factorText;
  EntrySettings entries;
};

// Writes the animation PAR file and the batch file for `frames`. Each entry
// is the one FormatFrameEntry gives for that frame. Both files are written
// to temporary files and put in place together only when both are complete,
// so a failed or stopped save leaves the previous files as they were; the
// report has the save's progress.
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
