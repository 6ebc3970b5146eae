// The program's frame: start-up, title screen, main body and ending.
#ifndef ZOOMREEL_SHELL_PROGRAM_H
#define ZOOMREEL_SHELL_PROGRAM_H

#include <string_view>

namespace zr {

// Sets up the state of every module, parts that others depend on first:
// screen state and its snapshot, error state and the command-line keys.
// The terminal (if any) is started by the caller.
void StartUp(int argc, char** argv);

// Draws the title screen and waits for one key (an extended key whole).
void TitleScreen();

// The language file at languagePath, title screen, empty frame lists, main
// screen, then the cleared screen. Returns when the user has quit.
void RunMainBody(std::string_view languagePath);

}  // namespace zr

#endif  // ZOOMREEL_SHELL_PROGRAM_H
