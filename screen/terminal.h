// The terminal backend: the one module that talks to the real terminal.
//
// The grid of screen/screen.h stays the truth. Once started, the backend
// shows the grid on the terminal's alternate screen (sending only the cells
// that changed since the last time), delivers keys to ReadKey as PC key
// codes, and gives the user's screen back at every end of the program.
#ifndef ZOOMREEL_SCREEN_TERMINAL_H
#define ZOOMREEL_SCREEN_TERMINAL_H

namespace zr {

// Takes over the terminal and installs the present hook, the key source and
// an end action that gives the terminal back; SIGTERM, SIGHUP and SIGINT
// then run the end actions and exit with 128 + the signal number. Call it
// before SaveScreen, so that the grid is restored before the terminal is
// let go. FALSE (and nothing changed) when standard input or output is not
// an interactive terminal or the terminal type is unknown.
bool StartTerminal();

// Gives the terminal back: the user's screen and cursor return. Does
// nothing when the terminal is not taken; safe to call more than once.
void StopTerminal();

// Rings the terminal's bell; nothing when the terminal is not taken.
void RingBell();

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_TERMINAL_H
