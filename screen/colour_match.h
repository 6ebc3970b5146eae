// Direct colours brought to what a terminal can show: the 16 text colours
// or the 256-colour palette that xterm-compatible terminals share.
#ifndef ZOOMREEL_SCREEN_COLOUR_MATCH_H
#define ZOOMREEL_SCREEN_COLOUR_MATCH_H

#include "screen/screen.h"

namespace zr {

// The colour a text colour 0..15 stands for (the PC text palette: light
// grey is AAAAAA, brown AA5500, the bright ones add 55 to each channel).
Rgb TextColourRgb(int colour);

// The text colour nearest to rgb among colours 0..count-1 (8 for the
// backgrounds, 16 for the foregrounds), by squared distance; on a tie the
// lower number.
int NearestTextColour(Rgb rgb, int count);

// The entry 16..255 of the 256-colour palette nearest to rgb: the 6x6x6
// cube (levels 0, 95, 135, 175, 215, 255) or the 24 greys (8, 18, .. 238).
// Entries 0..15 are left out because every terminal sets them its own way.
int NearestPaletteColour(Rgb rgb);

// The colour of palette entry 16..255 (others: black).
Rgb PaletteColourRgb(int index);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_COLOUR_MATCH_H
