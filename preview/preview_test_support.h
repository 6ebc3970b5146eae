// The demo flight as the program makes it, for the preview's tests: the
// source file read, its first entry's values taken into the settings, the
// frames calculated, smoothed when asked, and the animation saved.
#ifndef ZOOMREEL_PREVIEW_PREVIEW_TEST_SUPPORT_H
#define ZOOMREEL_PREVIEW_PREVIEW_TEST_SUPPORT_H

#include <filesystem>
#include <string>

#include "engine/calculate.h"
#include "engine/frame_list.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/program_state.h"

namespace zr::previewtest {

// Copies the demo's files from the source tree at sourceDir into the
// current folder and makes its flight; with smooth also the smoothed list.
// The animation file ANIMATIO.PAR holds the list the save would write.
inline void MakeDemoFlight(const std::string& sourceDir, bool smooth) {
  namespace fs = std::filesystem;
  const fs::path demo = fs::path(sourceDir) / "demo";
  for (const char* name : {"APROACH.PAR", "APROACH.MAP"}) {
    fs::copy_file(demo / name, name, fs::copy_options::overwrite_existing);
  }
  ResetProgramState();
  LoadLanguage((demo / "zoomreel.lng").string(), kLanguageStoreSize);
  Settings.ParFilename = "APROACH.PAR";
  Settings.AnimationVelocityValue = 0.1;
  Settings.SmoothingEnviromentValue = 0.5;
  Settings.SmoothingFaktorValue = 1.0;
  ReadSourcePar();
  Settings.FracTyp = firstEntry.type;
  Settings.VideoMode = firstEntry.video;
  if (!firstEntry.colors.Empty()) Settings.Colors = firstEntry.colors;
  Settings.addPar = firstEntry.otherKeys;
  CalculateFrames();
  if (smooth) SmoothFrames();
  WriteAnimation("ANIMATIO.PAR", smoothedCount != 0 ? smoothedFrames : frames);
}

}  // namespace zr::previewtest

#endif  // ZOOMREEL_PREVIEW_PREVIEW_TEST_SUPPORT_H
