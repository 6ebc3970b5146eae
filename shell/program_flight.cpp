/*
 * Holds the one flight of the program and runs the steps on it: reading fills the keys,
 * calculating makes frames from them, and smoothing makes the smoothed list from the frames. Each
 * step empties the lists made from older data before it commits its own result, so they are run in
 * that order. The settings for a step or a save are put together anew at each call from the
 * Settings record and the key frames, so a changed setting counts from the next call on.
 */
#include "shell/program_flight.h"

#include <filesystem>
#include <utility>

#include "render/escape_types.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/window_report.h"
#include "textio/search_path.h"

namespace zr {

FlightLists programFlight;
bool colorRotationUsed = false;

// FRACTINT's bailout for a type when an entry gives none: the built-in
// types' own, 4 for mandel, julia, formulas and the types not drawn here.
double DefaultBailoutOf(std::string_view type) {
  const render::BuiltInType* builtIn = render::FindBuiltInType(type);
  return builtIn != nullptr ? builtIn->bailout : 4.0;
}

// The bailout goes with the type the settings hold at the time of the call, not with the key
// frames.
FlightSettings CurrentFlightSettings() {
  return FlightSettings{Settings.AnimationVelocityValue,
                        DefaultBailoutOf(Settings.FracTyp.View())};
}

SmoothSettings CurrentSmoothSettings() {
  return SmoothSettings{Settings.AnimationVelocityValue,
                        Settings.SmoothingEnviromentValue,
                        Settings.SmoothingFaktorValue};
}

// A colour map is looked for beside the source PAR file first, as the
// render tool looks for one beside the file it renders.
std::vector<std::string> MapSearchFolders() {
  // A bare name such as ZOOM.PAR has an empty parent path, so the first argument is then an empty
  // string.
  return SearchFolders(
      std::filesystem::path(std::string(Settings.ParFilename.View()))
          .parent_path()
          .string(),
      EnvironmentSearchFolders());
}

// Only the view size and the cycle range come from the keys, and both from the first key frame;
// the rest is the settings' and the caller's choice about rotation.
EntrySettings EntrySettingsFor(const KeyFrames& keys, bool rotateColors) {
  EntrySettings entries;
  entries.picName = Settings.PicName.View();
  entries.fracType = Settings.FracTyp.View();
  entries.videoMode = Settings.VideoMode.View();
  entries.colors = Settings.Colors.View();
  entries.addPar = Settings.addPar.View();
  entries.firstWidth = keys.firstWidth;
  entries.firstHeight = keys.firstHeight;
  entries.cycle =
      CycleRange{keys.firstEntry.cycleLow, keys.firstEntry.cycleHigh};
  entries.rotateColors = rotateColors;
  entries.mapFolders = MapSearchFolders();
  return entries;
}

AnimationSettings AnimationSettingsFor(const KeyFrames& keys,
                                       bool rotateColors) {
  AnimationSettings settings;
  settings.aniParName = Settings.AniParFilename.View();
  settings.batName = Settings.BATFilename.View();
  settings.picPath = Settings.PicPath.View();
  settings.sourceName = Settings.ParFilename.View();
  // These three go along as the text the settings hold; the calculation and the smoothing use the
  // number fields of the same settings.
  settings.velocityText = Settings.AnimationVelocity.View();
  settings.environmentText = Settings.SmoothingEnviroment.View();
  settings.factorText = Settings.SmoothingFaktor.View();
  settings.entries = EntrySettingsFor(keys, rotateColors);
  settings.definitions = keys.definitions;
  return settings;
}

EntrySettings CurrentEntrySettings() {
  return EntrySettingsFor(programFlight.keys, colorRotationUsed);
}

AnimationSettings CurrentAnimationSettings() {
  return AnimationSettingsFor(programFlight.keys, colorRotationUsed);
}

// The result stays in a local value until the status is known, and programFlight is touched only
// after kRead. That is how a failed read leaves the earlier flight whole.
SourceRead ReadSourceFile() {
  WindowReport report;
  KeyFrameRead read = ReadKeyFrames(Settings.ParFilename.View(), report);
  if (read.status != SourceRead::kRead) {
    RaiseFailure(read.failure);
    return read.status;
  }
  programFlight.smoothed.Clear();
  programFlight.frames.Clear();
  programFlight.keys = std::move(read.keys);
  // Only switched on here, never off: a file without rotation read after one with it leaves the
  // flag true.
  if (programFlight.keys.rotatesColors) colorRotationUsed = true;
  return SourceRead::kRead;
}

void ReportKeyFramePalettes(const KeyFrames& keys,
                            std::string_view flightColors, bool tookOver,
                            Report& report) {
  // Entries and frames must pair up one to one, otherwise there is nothing to say about their
  // palettes.
  if (keys.entries.empty() || keys.entries.size() != keys.frames.Size()) return;
  constexpr int kNamesShown = 8;
  constexpr std::size_t kValueShown = 40;
  int differing = 0;
  // The count runs on past the names shown. With ten differing entries the first brings the
  // heading, eight names are written, the ninth adds ", ..." and the tenth adds nothing. An entry
  // without colours is not counted as different.
  for (const KeyFrameEntry& entry : keys.entries) {
    if (entry.colors.empty() || entry.colors == flightColors) continue;
    if (differing == 0) {
      report.MessageKey("PAL_OWN");
    } else if (differing < kNamesShown) {
      report.Message(",");
    }
    if (differing < kNamesShown) {
      report.Message(" ");
      report.Message(entry.name.View());
    } else if (differing == kNamesShown) {
      report.Message(", ...");
    }
    ++differing;
  }
  if (differing > 0) {
    // After more than eight names the dots already end the line.
    if (differing <= kNamesShown) report.Message(".");
    report.LineEnd();
  }
  // Only the first entry matters here, because it is the one a take-over draws from.
  if (tookOver && keys.entries.front().colors.empty()) {
    report.MessageKey("PAL_KEPT");
    report.Message(" ");
    report.Message(flightColors.substr(0, kValueShown));
    if (flightColors.size() > kValueShown) report.Message("...");
    report.LineEnd();
  }
}

void CalculateProgramFrames() {
  // Emptied before the calculation, so the early return on failure leaves both lists empty.
  programFlight.smoothed.Clear();
  programFlight.frames.Clear();
  WindowReport report;
  FlightResult result =
      CalculateFlight(programFlight.keys, CurrentFlightSettings(), report);
  if (result.failure.Failed()) {
    RaiseFailure(result.failure);
    return;
  }
  programFlight.frames = std::move(result.frames);
}

void SmoothProgramFrames() {
  programFlight.smoothed.Clear();
  WindowReport report;
  SmoothResult result = SmoothFlight(std::move(programFlight.frames),
                                     CurrentSmoothSettings(), report);
  // The frames were moved into the call, so what is left of them is put back before the failure
  // check; returning earlier would lose them on a failed smoothing.
  programFlight.frames = std::move(result.frames);
  if (result.failure.Failed()) {
    RaiseFailure(result.failure);
    return;
  }
  programFlight.smoothed = std::move(result.smoothed);
}

void EmptyProgramFlight() {
  // A fresh value replaces the whole record, so the keys and their definitions go along with both
  // frame lists.
  programFlight = FlightLists{};
  colorRotationUsed = false;
}

}  // namespace zr
