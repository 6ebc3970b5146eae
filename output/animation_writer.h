// The save command: the animation PAR file (a comment header and one
// complete FRACTINT entry per frame) and, in the same pass, the batch file
// that renders every entry.
#ifndef ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
#define ZOOMREEL_OUTPUT_ANIMATION_WRITER_H

#include <string_view>

#include "par/records.h"
#include "textio/text.h"

namespace zr {

// Every entry, batch label and picture file of a frame shares this name.
using FrameName = Text<8>;

// PicName followed by zeros up to eight characters ("APR00000").
FrameName FirstFrameName(std::string_view picName);

// Counts the name on like an odometer from its last character: a "9" turns
// to "0" and carries to the left, any other character steps to the next
// character code and ends the carry (APR99999 is followed by APS00000).
void NextFrameName(FrameName& name);

// Writes the animation PAR file aniParName and the batch file named by the
// settings for the frame list that starts at frames, reading the settings,
// framesAdded and the key-frame state. Both files are written to temporary
// files and put in place together only when both are complete, so a failed
// or stopped save leaves the previous files as they were.
//
// FALSE on failure, after a report in the message window: "WRONGMAP" when
// colour rotation needs a colour map that cannot be read, "SAVE_FAILED"
// when a file cannot be created or written. A corner, zoom or value that the
// number forms cannot hold, and a colour string that breaks the colour
// format while colours rotate, make the orderly stop (the previous files
// stay, the temporary ones are removed).
//
// With rotation, each frame's palette is rotated by its colorRotation
// rounded half up, taken modulo the length of the cycle range, so that any
// finite amount works; a rotation that is not finite moves nothing.
bool WriteAnimation(std::string_view aniParName, const FrameNode* frames);

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_ANIMATION_WRITER_H
