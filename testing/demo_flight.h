// The demo flight as the program makes it, for tests and benchmarks that
// need real frames: the demo's key frames and colour map copied into the
// current folder, the source file read, its first entry taken over into the
// settings, the frames calculated, smoothed when asked, and the animation
// saved to ANIMATIO.PAR (the list the save would write).
#ifndef ZOOMREEL_TESTING_DEMO_FLIGHT_H
#define ZOOMREEL_TESTING_DEMO_FLIGHT_H

#include <filesystem>
#include <string>
#include <utility>

#include "core/frame_list.h"
#include "core/report.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "par/source_reader.h"
#include "settings/settings.h"
#include "shell/program_flight.h"
#include "testing/program_state.h"

namespace zr {

// The demo's lists and the settings its steps and entries were made with.
struct DemoFlight {
  FlightLists lists;
  FlightSettings calculation;
  EntrySettings entries;
  AnimationSettings animation;

  // The list the save wrote: the smoothed one when there is one.
  const FrameList& Saved() const {
    return lists.smoothed.Empty() ? lists.frames : lists.smoothed;
  }
};

// sourceDir is the source tree (ZR_SOURCE_DIR). Starts from the program
// state put back and the shipped language file loaded; the settings keep
// what the first entry handed over.
inline DemoFlight MakeDemoFlight(const std::string& sourceDir, bool smooth) {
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
  SilentReport quiet;
  DemoFlight flight;
  KeyFrameRead read = ReadKeyFrames("APROACH.PAR", quiet);
  flight.lists.keys = std::move(read.keys);
  const KeyFrames& keys = flight.lists.keys;
  TakeOverFirstEntry(keys.firstEntry, quiet);
  flight.calculation = FlightSettings{0.1};
  flight.lists.frames = CalculateFlight(keys, flight.calculation, quiet).frames;
  if (smooth) {
    SmoothResult smoothed = SmoothFlight(std::move(flight.lists.frames),
                                         SmoothSettings{0.1, 0.5, 1.0}, quiet);
    flight.lists.frames = std::move(smoothed.frames);
    flight.lists.smoothed = std::move(smoothed.smoothed);
  }
  flight.entries = EntrySettingsFor(keys, keys.rotatesColors);
  flight.animation = AnimationSettingsFor(keys, keys.rotatesColors);
  flight.animation.aniParName = "ANIMATIO.PAR";
  WriteAnimation(flight.Saved(), flight.animation, quiet);
  return flight;
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_DEMO_FLIGHT_H
