// The preview: the frames of the calculated (or smoothed) flight as
// pictures on the text screen, one at a time or playing, and the profile
// of the whole flight.
//
// Keys: Right/Left one frame, PgDn/PgUp ten, Home/End the first and last,
// Space plays and pauses, + and - change the rate, K the next key frame,
// S the smoothed or the unsmoothed list (when both are there; a list that
// smoothing used up is calculated again for it), P the profile and back,
// Esc or Enter back to where the preview was called.
#ifndef ZOOMREEL_PREVIEW_PREVIEW_H
#define ZOOMREEL_PREVIEW_PREVIEW_H

#include "core/frame_list.h"
#include "engine/calculate.h"
#include "output/frame_entry.h"

namespace zr {

// Shows the preview of the lists until the user leaves it; the grid, cursor
// and attribute are put back as they were. The smoothed list is shown first
// when there is one. A frame list that smoothing used up is calculated
// again from the key frames with `calculation` when the user asks for it,
// and then replaces it in `lists`. Entries are made with `entries`. TRUE
// when the user asked to quit (Alt-X). With no frames at all, says so in
// the message window and returns FALSE at once.
bool RunPreview(FlightLists& lists, const FlightSettings& calculation,
                const EntrySettings& entries);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_PREVIEW_H
