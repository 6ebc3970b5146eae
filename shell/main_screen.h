// The main screen: settings lines, command menu, message window and status
// line, with one focus moving a line at a time.
#ifndef ZOOMREEL_SHELL_MAIN_SCREEN_H
#define ZOOMREEL_SHELL_MAIN_SCREEN_H

namespace zr {

inline constexpr int kMenuRow = 14;

// Builds the screen, loads the settings and runs the focus loop until the
// user quits.
void MainScreen();

// The program name and the contact lines, into the message window.
void ShowInfo();

// Runs the menu line until the user leaves it; returns move-up.
bool CommandMenu();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_MAIN_SCREEN_H
