// ZOOMREEL: fractal zoom animations for FRACTINT, from a few key frames.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "screen/sound_player.h"
#include "screen/terminal.h"
#include "shell/program.h"
#include "shell/program_files.h"
#include "textio/halt.h"

namespace {

// Printed before the terminal is taken, so it cannot come from the
// language file (which may be the thing that is missing).
constexpr const char* kUsage =
    "Usage: zoomreel [KEYS...]\n"
    "       zoomreel --help | --version\n"
    "\n"
    "ZOOMREEL turns the key frames of a FRACTINT PAR file into a zoom\n"
    "animation: an animation PAR file with one entry per frame and a batch\n"
    "file for FRACTINT. It is a full-screen program for a terminal of at\n"
    "least 80x25; start it in the folder that holds your PAR file.\n"
    "\n"
    "Anything after the program name is typed ahead, as if you typed it on\n"
    "the keyboard, followed by Enter: the first key leaves the title screen,\n"
    "the rest goes into the first settings line. So `zoomreel x MY.PAR`\n"
    "starts with MY.PAR as the source PAR file.\n"
    "\n"
    "The language file zoomreel.lng is looked for in the current folder,\n"
    "then beside the program, then in the installed data folder.\n";

constexpr const char* kVersion = "ZOOMREEL Version 2.3\n";

}  // namespace

int main(int argc, char** argv) {
  // Each option counts just as the sole argument: `zoomreel --help x` falls through, and its words
  // are typed ahead like other keys. Neither option needs the language file or a terminal.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  const std::string programFolder = zr::ProgramFolder();
  // Kept as a list, because the failure message below names each place in the order it was tried.
  const auto places = zr::LanguageFilePlaces(
      programFolder, zr::InstalledDataFolders(programFolder));
  // Searched before the terminal is taken, so that the message about a missing file goes to an
  // ordinary stderr.
  const std::optional<std::string> language = zr::FindFirstRegularFile(places);
  if (!language) {
    std::fprintf(stderr,
                 "zoomreel: the language file %s was not found; looked in:\n",
                 zr::kLanguageFileName);
    for (const std::string& place : places) {
      std::fprintf(stderr, "  %s\n", place.c_str());
    }
    return 1;
  }
  // Has to succeed before StartUp, which reads the cursor position and takes the snapshot of the
  // screen.
  if (!zr::StartTerminal()) {
    std::fprintf(stderr,
                 "zoomreel: this program needs an interactive terminal that "
                 "TERM describes (80x25 or larger); start it from a "
                 "terminal window.\n");
    return 1;
  }
  zr::InstallSoundPlayer();
  zr::StartUp(argc, argv);
  // The dereference holds because an empty result has already returned 1 above. The call comes
  // back once the user has quit, by the menu or by Alt-X.
  zr::RunMainBody(*language);
  zr::EndProgram(0);
}
