// The batch file that renders an animation: two lines per frame, a label and
// a FRACTINT call that renders the frame's entry of the animation PAR file
// into a picture file of the frame's name.
#ifndef ZOOMREEL_OUTPUT_BATCH_WRITER_H
#define ZOOMREEL_OUTPUT_BATCH_WRITER_H

#include <string_view>

#include "textio/text_file.h"

namespace zr {

// Writes the text up to its first NUL, unwrapped; kLineEnd becomes CR LF.
void WriteBatText(TextWriter& bat, std::string_view text);

// ":<frameName>" and
// "FRACTINT @<aniParName>/<frameName> batch=yes sound=off overwrite=yes
// savename=<picPath>\<frameName>" (the "\" only when picPath is not empty),
// each ended by a line end.
void WriteBatchFrame(TextWriter& bat, std::string_view aniParName,
                     std::string_view frameName, std::string_view picPath);

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_BATCH_WRITER_H
