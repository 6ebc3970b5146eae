#include "settings/settings.h"

#include "par/records.h"
#include "textio/text_file.h"

namespace zr {

SettingsRecord Settings;

void SetDefaultSettings() {
  Settings.ParFilename = "APROACH.PAR";
  Settings.BATFilename = "APROACH.BAT";
  Settings.PicPath = "C:\\FRACTINT";
  Settings.Colors = "APROACH.MAP";
  Settings.AniParFilename = "ANIMATIO.PAR";
  Settings.PicName = "APR";
  Settings.FracTyp = "MANDEL";
  Settings.VideoMode = "F3";
  Settings.addPar = "reset";
  Settings.SmoothingEnviroment = "50.0";
  Settings.SmoothingFaktor = "1.0";
  Settings.AnimationVelocity = "10.0";
  // Defaults describe no source file, so no key frame rotates colours.
  colorRotationUsed = false;
}

bool FileExists(std::string_view name) { return CanOpenForReading(name); }

}  // namespace zr
