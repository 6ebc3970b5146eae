// The flight the program holds, and the steps on it as the menu runs them:
// the shell reads the settings, calls a step with values, and commits what
// the step returns. Every step reports into the message window; a step's
// failure becomes the pending error.
#ifndef ZOOMREEL_SHELL_PROGRAM_FLIGHT_H
#define ZOOMREEL_SHELL_PROGRAM_FLIGHT_H

#include <string>
#include <string_view>
#include <vector>

#include "core/frame_list.h"
#include "core/report.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "output/animation_writer.h"
#include "par/source_reader.h"

namespace zr {

// The key frames last read, the frames last calculated and smoothed.
extern FlightLists programFlight;
// Some key frames read since the settings were loaded rotate colours; the
// save then rotates the palette of every frame.
extern bool colorRotationUsed;

// The steps' settings, from the settings record and the key frames held.
FlightSettings CurrentFlightSettings();
SmoothSettings CurrentSmoothSettings();
EntrySettings CurrentEntrySettings();
AnimationSettings CurrentAnimationSettings();
// Where a colour map the Colours line names is looked for (SearchFolders):
// beside the source PAR file first, then the current folder and the
// folders of ZOOMREEL_PATH.
std::vector<std::string> MapSearchFolders();
// The same for entries and a save of a flight through `keys`, from the
// settings record, with the colours rotating or not.
EntrySettings EntrySettingsFor(const KeyFrames& keys, bool rotateColors);
AnimationSettings AnimationSettingsFor(const KeyFrames& keys,
                                       bool rotateColors);

// Reads the source file the settings name. A file read whole replaces the
// key frames, empties the frame and smoothed lists and may set
// colorRotationUsed; anything else leaves the flight as it was (a failure
// the reader returned is the pending error).
SourceRead ReadSourceFile();

// Says what becomes of the key frames' palettes, given the Colours line's
// value `flightColors` that every frame takes: "PAL_OWN" and the names of
// the key frames whose own colors= differ from it (the first eight, then
// "..."), and with tookOver, when the first entry has no colours, "PAL_KEPT"
// and the value the line kept (its first 40 characters, then "..."). Says
// nothing for key frames without the reader's entries.
void ReportKeyFramePalettes(const KeyFrames& keys,
                            std::string_view flightColors, bool tookOver,
                            Report& report);

// Calculates the frames from the key frames held with the velocity setting.
// The smoothed list is emptied; the frame list becomes the result, or
// empty on failure with the pending error raised.
void CalculateProgramFrames();

// Smooths the frame list held with the settings' numbers. The smoothed list
// becomes the result, or empty on failure with the pending error raised;
// the frame list is what smoothing left of it (used up for a long flight).
void SmoothProgramFrames();

// Empties the three lists and clears colorRotationUsed: the program's
// start.
void EmptyProgramFlight();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_PROGRAM_FLIGHT_H
