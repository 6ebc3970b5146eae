// The program's ways of ending: the orderly stop and the normal end.
//
// Modules register end-of-program actions (the screen puts back what the
// terminal showed, the file writers remove their temporary files). Every end
// runs them, newest first, exactly once.
#ifndef ZOOMREEL_TEXTIO_HALT_H
#define ZOOMREEL_TEXTIO_HALT_H

#include <string_view>

namespace zr {

using EndAction = void (*)();

// Registers an action that runs on every end of the program. Registering the
// same action twice keeps one registration.
void AddEndAction(EndAction action);

// Runs the registered actions, newest first; each runs at most once per
// process, also when an end is reached again from inside an action.
void RunEndActions();

// The orderly stop: runs the end actions, prints a line break, "===> ",
// a blank, "HALT called" and a line break to standard output and exits with
// code 2. When a halt hook is installed (tests, fuzzing), the hook is called
// first instead; a hook that returns still leads to the exit.
[[noreturn]] void Halt();

// The orderly stop for a reason the screen can no longer show (the language
// file): as Halt, but after the end actions have restored the terminal and
// before the halt text, the reason goes to standard error as one line.
[[noreturn]] void HaltWithReason(std::string_view reason);

// Runs the end actions and exits with the given code, printing nothing.
[[noreturn]] void EndProgram(int exitCode);

// Test seam: a hook that takes the place of the orderly stop. It must not
// return normally (throw or long-jump); pass nullptr to remove it.
using HaltHook = void (*)();
void SetHaltHook(HaltHook hook);

// Number of halts requested since start; lets tests see that a halt happened.
int HaltCount();

}  // namespace zr

#endif  // ZOOMREEL_TEXTIO_HALT_H
