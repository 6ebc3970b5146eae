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

namespace zr {

// Shows the preview until the user leaves it; the grid, cursor and
// attribute are put back as they were. The smoothed list is shown first
// when there is one. TRUE when the user asked to quit (Alt-X). With no
// frames at all, says so in the message window and returns FALSE at once.
bool RunPreview();

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_PREVIEW_H
