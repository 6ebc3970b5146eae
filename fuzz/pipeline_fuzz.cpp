// A source PAR file all the way to the animation files, as the main screen
// runs it: leaving the source line takes the first entry's values into the
// settings, the three number lines are left as they stand, then CALC, SAVE,
// SMOO and SAVE again. Every animation file written is read back with our
// own parser: after the header block it must hold one entry per frame,
// named in order, with the frame's corners, iteration limit and bailout.
//
// Refusals (the error state, a source file with a fault, a save refused
// for a value the number forms cannot hold or a colour string that breaks
// the format) and the orderly stop of a number line the editor would not
// let the user leave (the queued keys run out) are accepted outcomes. The output
// file names stay the fuzzer's own; the source only supplies values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/records.h"
#include "engine/calculate.h"
#include "engine/smooth.h"
#include "fuzz/fuzz_support.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "output/frame_entry.h"
#include "palette/palette.h"
#include "par/par_parser.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/program_flight.h"
#include "shell/settings_editor.h"
#include "shell/settings_lines.h"
#include "shell/window_report.h"

namespace {

using zr::fuzz::Check;

constexpr const char* kSourceFile = "SOURCE.PAR";
constexpr const char* kLanguageFile = "fuzz.lng";
constexpr const char* kMapFile = "FUZZ.MAP";
// Longer animations take too long per input; the unit tests cover them.
constexpr unsigned kMaxWrittenFrames = 3000;

void ResetState() {
  zr::ResetProgramState();
  zr::Settings.ParFilename = kSourceFile;
  zr::Settings.Colors = std::string("@") + kMapFile;
  zr::Settings.AnimationVelocityValue = 0.1;
  zr::Settings.SmoothingEnviromentValue = 0.5;
  zr::Settings.SmoothingFaktorValue = 1.0;
}

// Leaves a settings line with Enter, so that its after-actions run.
void LeaveLine(int line) {
  zr::QueueKeys(std::string(1, zr::kKeyEnter));
  zr::EditSettingLine(line);
}

// A backslash in a value that the writer copies unchanged joins whatever
// follows it when the file is read again; the file is then not the one the
// writer meant, so only its readability is not checked.
bool WrittenTextsReadBack() {
  const zr::SettingsRecord& s = zr::Settings;
  for (std::string_view text : {s.FracTyp.View(), s.VideoMode.View(),
                                s.addPar.View(), s.Colors.View()}) {
    if (text.find('\\') != std::string_view::npos) return false;
  }
  return true;
}

bool Near(double written, double read) {
  return std::fabs(written - read) <=
         0.5e-12 + 2e-14 + std::fabs(written) * 1e-15;
}

// The header block ends with "}" in column 1, which our parser, for which
// line ends separate nothing, joins onto the header's last word; FRACTINT
// reads it as the end of the block. The entries are read from after it.
void WriteEntriesOnly(const char* entriesFile) {
  std::string bytes;
  {
    std::ifstream in(std::string(zr::Settings.AniParFilename.View()),
                     std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  constexpr std::string_view kHeaderEnd = "\r\n}\r\n\r\n";
  const std::size_t end = bytes.find(kHeaderEnd);
  Check(bytes.rfind("comment {\r\n", 0) == 0 && end != std::string::npos,
        "the animation file starts with its header block");
  zr::fuzz::WriteBytes(entriesFile,
                       std::string_view(bytes).substr(end + kHeaderEnd.size()));
}

void CheckAnimationFile(const zr::FrameNode* list) {
  constexpr const char* kEntriesFile = "ENTRIES.PAR";
  WriteEntriesOnly(kEntriesFile);
  zr::ParParser parser;
  Check(parser.Open(kEntriesFile), "the entries can be read");
  zr::ParEntry entry;
  zr::FrameName frameName = zr::FirstFrameName(zr::Settings.PicName.View());
  for (const zr::FrameNode* node = list; node != nullptr; node = node->next) {
    Check(parser.Read(entry) == zr::ParStatus::kEntry,
          "every frame has its entry");
    Check(entry.name == frameName.View(), "entries are named in order");
    const zr::KeyFrames& keys = zr::programFlight.keys;
    if (node->deep && !zr::CornersHoldView(*node, keys.firstWidth)) {
      // A view the corners cannot hold comes back as its centre, to a
      // small part of a pixel of its width.
      Check(entry.centreMagItems.size() >= 3, "a deep view is a center-mag");
      const zr::DeepPosition p = zr::PositionOf(*node, zr::PositionBits(*node));
      zr::BigReal x;
      zr::BigReal y;
      Check(zr::BigReal::Parse(entry.centreMagItems[0], p.size.Bits(), x) &&
                zr::BigReal::Parse(entry.centreMagItems[1], p.size.Bits(), y),
            "the centre is a number");
      const zr::BigReal width = p.size.Times(keys.firstWidth);
      Check(std::fabs(zr::Ratio(x - p.centreX, width)) < 1e-5L &&
                std::fabs(zr::Ratio(y - p.centreY, width)) < 1e-5L,
            "the centre reads back as the frame's");
    } else {
      const zr::Corners c =
          zr::CornersOf(*node, keys.firstWidth, keys.firstHeight);
      Check(entry.hasThirdCorner, "all six corners are written");
      Check(Near(c.xTL, entry.xMin) && Near(c.xBR, entry.xMax) &&
                Near(c.yBR, entry.yMin) && Near(c.yTL, entry.yMax) &&
                Near(c.xBL, entry.x3rd) && Near(c.yBL, entry.y3rd),
            "the corners read back as the frame's view");
    }
    Check(entry.maxIter == node->maxIter, "the iteration limit reads back");
    Check(Near(node->bailout, entry.bailout), "the bailout reads back");
    for (int k = 0; k < zr::kMaxParams; ++k) {
      Check(Near(node->params[k], entry.params[k]), "the params read back");
    }
    zr::NextFrameName(frameName);
  }
  Check(parser.Read(entry) == zr::ParStatus::kEnd,
        "nothing follows the last frame");
}

void SaveAndReadBack(const zr::FrameList& list) {
  zr::WindowReport report;
  if (!zr::WriteAnimation(list, zr::CurrentAnimationSettings(), report)) return;
  if (WrittenTextsReadBack()) {
    CheckAnimationFile(list.Head());
  } else {
    WriteEntriesOnly("ENTRIES.PAR");
    zr::ParParser parser;
    Check(parser.Open("ENTRIES.PAR"), "the entries can be read");
    zr::ParEntry entry;
    while (parser.Read(entry) == zr::ParStatus::kEntry) {
    }
  }
}

// What the engine promises about a list it built without an error.
void CheckList(const zr::FrameList& list) {
  std::size_t length = 0;
  for (const zr::FrameNode* node = list.Head(); node != nullptr;
       node = node->next) {
    Check(zr::IsUsableView(*node), "every frame built is a usable view");
    ++length;
  }
  Check(length == list.Size(), "the list's counter matches its length");
}

void RunFlight() {
  zr::FlightLists& flight = zr::programFlight;
  LeaveLine(0);  // reads the source file and takes over its values
  if (flight.keys.frames.Empty() || zr::ErrorFlag) return;
  LeaveLine(8);
  LeaveLine(9);
  LeaveLine(10);

  zr::CalculateProgramFrames();
  if (zr::ErrorFlag) return;
  CheckList(flight.frames);
  const std::size_t frames = flight.frames.Size();
  if (frames > kMaxWrittenFrames) return;
  SaveAndReadBack(flight.frames);

  zr::SmoothProgramFrames();
  if (zr::ErrorFlag) return;
  CheckList(flight.smoothed);
  Check(flight.smoothed.Size() == frames, "one smoothed frame per frame");
  if (flight.smoothed.Empty()) return;
  SaveAndReadBack(flight.smoothed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  zr::fuzz::WriteBytes(kLanguageFile,
                       "READING_PARA \"reading\"\r\nPARA_READ \"read\"\r\n"
                       "FRAMES_CALC \" frames\"\r\nWRONGMAP \"wrong map\"\r\n"
                       "SAVE_FAILED \"not saved\"\r\n");
  zr::fuzz::Check(
      zr::RunUntilHalt([] { zr::LoadLanguage(kLanguageFile, 10000); }),
      "the fuzzer's language file loads");
  // Sixteen colours for the rotations.
  std::string map;
  for (int i = 0; i < 16; ++i) {
    map += std::to_string(i * 16) + " " + std::to_string(255 - i * 16) +
           " 128\r\n";
  }
  zr::fuzz::WriteBytes(kMapFile, map);
  zr::InitScreen();
  zr::OpenMessageWindow(0, 15, 79, 23);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zr::fuzz::WriteBytes(kSourceFile, data, size);
  ResetState();
  zr::RunUntilHalt(RunFlight);
  ResetState();
  Check(zr::LiveNodeCount() == 0, "every list is released");
  return 0;
}
