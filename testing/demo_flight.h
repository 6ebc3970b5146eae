// The demo flight as the program makes it, for tests and benchmarks that
// need real frames: the demo's key frames and colour map copied into the
// current folder, the source file read, its first entry taken over into the
// settings, the frames calculated, smoothed when asked, and the animation
// saved to ANIMATIO.PAR (the list the save would write).
#ifndef ZOOMREEL_TESTING_DEMO_FLIGHT_H
#define ZOOMREEL_TESTING_DEMO_FLIGHT_H

#include <filesystem>
#include <string>

#include "engine/calculate.h"
#include "core/frame_list.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "core/records.h"
#include "par/source_reader.h"
#include "settings/settings.h"
#include "testing/program_state.h"

namespace zr {

// sourceDir is the source tree (ZR_SOURCE_DIR). Starts from the whole
// program state put back and the shipped language file loaded.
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
  TakeOverFirstEntry(firstEntry);
  CalculateFrames();
  if (smooth) SmoothFrames();
  WriteAnimation("ANIMATIO.PAR", smoothedCount != 0 ? smoothedFrames : frames);
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_DEMO_FLIGHT_H
