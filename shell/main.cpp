// ZOOMREEL: fractal zoom animations for FRACTINT, from a few key frames.
#include <cstdio>

#include "screen/sound_player.h"
#include "screen/terminal.h"
#include "shell/program.h"
#include "textio/halt.h"

int main(int argc, char** argv) {
  if (!zr::StartTerminal()) {
    std::fprintf(stderr,
                 "zoomreel: this program needs an interactive terminal that "
                 "TERM describes (80x25 or larger); start it from a "
                 "terminal window.\n");
    return 1;
  }
  zr::InstallSoundPlayer();
  zr::StartUp(argc, argv);
  zr::RunMainBody();
  zr::EndProgram(0);
}
