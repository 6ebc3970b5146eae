// The settings record, its defaults and the settings file ZOOMREEL.INI.
#ifndef ZOOMREEL_SETTINGS_SETTINGS_H
#define ZOOMREEL_SETTINGS_SETTINGS_H

#include <string_view>

#include "core/records.h"
#include "core/report.h"
#include "textio/text.h"

namespace zr {

inline constexpr const char* kSettingsFileName = "ZOOMREEL.INI";

// The twelve text fields carry the keys of the settings file; the three
// doubles are the numbers the engine uses, set when lines 8..10 are left.
struct SettingsRecord {
  Text<40> ParFilename;
  Text<40> BATFilename;
  Text<40> PicPath;
  Text<781> Colors;
  Text<40> AniParFilename;
  Text<3> PicName;
  Text<16> FracTyp;
  Text<6> VideoMode;
  Text<256> addPar;
  Text<8> SmoothingEnviroment;
  Text<8> SmoothingFaktor;
  Text<8> AnimationVelocity;
  double AnimationVelocityValue = 0.1;
  double SmoothingEnviromentValue = 0.5;
  double SmoothingFaktorValue = 1.0;
};

extern SettingsRecord Settings;

// All twelve texts to their defaults. The numbers are not touched.
void SetDefaultSettings();
// What the first key frame of a source file decides: the fractal type, the
// video mode, the extra keys, the colours when it names any, and each of
// its velocity and smoothing numbers that is above 0, in the setting form
// (a number too wide for that form leaves its text as it was). A text the
// settings file could not give back (a byte outside its token characters)
// is not taken over: that line keeps its value and the report names it
// ("INI_NOT_TAKEN").
void TakeOverFirstEntry(const ParEntry& first, Report& report);
// Defaults, then the settings file if there is one; a bad file is reported
// ("BAD_INI") and gives all defaults.
void LoadSettings(Report& report);
// Writes the settings file through a temporary file. FALSE (and
// "INI_NOT_SAVED" in the report) when it could not be written; the old file
// then stays.
bool SaveSettings(Report& report);

}  // namespace zr

#endif  // ZOOMREEL_SETTINGS_SETTINGS_H
