// The save command: the animation PAR file (a comment header and one
// complete FRACTINT entry per frame) and, in the same pass, the batch file
// that renders every entry.
#ifndef ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
#define ZOOMREEL_OUTPUT_ANIMATION_WRITER_H

#include <string_view>

#include "output/frame_entry.h"
#include "core/records.h"

namespace zr {

// Writes the animation PAR file aniParName and the batch file named by the
// settings for the frame list that starts at `list`, reading the settings,
// framesAdded and the key-frame state. Each entry is the one
// FormatFrameEntry gives for that frame. Both files are written to
// temporary files and put in place together only when both are complete,
// so a failed or stopped save leaves the previous files as they were.
//
// FALSE on failure, after a report in the message window, the previous
// files kept: "WRONGMAP" when colour rotation needs a colour map that
// cannot be read, "SAVE_FAILED" when a file cannot be created or written,
// "SAVE_NUMBER" with the frame, the key and the value when a corner, the
// zoom, the bailout or a param is beyond the number forms, and
// "SAVE_BAD_COLOR" with the character and its place when the colour string
// breaks the colour format while colours rotate.
bool WriteAnimation(std::string_view aniParName, const FrameNode* list);

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
