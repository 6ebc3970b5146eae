// Key input, in the key codes of the PC keyboard: an ordinary key arrives as
// its character, Enter as kLineEnd, an extended key as 0 and then, on the
// next call, its scan code.
#ifndef ZOOMREEL_SCREEN_KEYBOARD_H
#define ZOOMREEL_SCREEN_KEYBOARD_H

#include <string_view>

#include "textio/text.h"

namespace zr {

inline constexpr char kKeyBackspace = 0x08;
inline constexpr char kKeyEsc = 0x1B;
inline constexpr char kKeyEnter = kLineEnd;
inline constexpr char kKeyCtrlC = 0x03;
inline constexpr char kKeyExtended = 0x00;

inline constexpr char kScanF1 = 0x3B;
inline constexpr char kScanHome = 0x47;
inline constexpr char kScanUp = 0x48;
inline constexpr char kScanLeft = 0x4B;
inline constexpr char kScanRight = 0x4D;
inline constexpr char kScanPgUp = 0x49;
inline constexpr char kScanEnd = 0x4F;
inline constexpr char kScanDown = 0x50;
inline constexpr char kScanPgDn = 0x51;
inline constexpr char kScanDel = 0x53;
inline constexpr char kScanAltX = 0x2D;

// The next key code. Queued keys come first, then the key source. Ctrl-C
// ends the program at once (the end actions restore the terminal). With
// nothing queued and no key source the program cannot go on: orderly stop.
char ReadKey();

// Queues key codes to be delivered before any real key (in order).
void QueueKeys(std::string_view codes);
// Queues the command-line text: everything after the program name, joined
// by blanks, leading blanks removed, followed by Enter when any text remains.
void QueueCommandLine(int argc, char** argv);
// Drops every queued key.
void ClearKeyQueue();

// Where real keys come from: returns the next key code, waiting for it.
// The terminal backend installs one; tests may install their own.
using KeySource = char (*)();
void SetKeySource(KeySource source);

// TRUE when ReadKey can deliver a key without waiting; waits up to
// timeoutMs for one to arrive. Queued keys count, and so does a key source
// without a key poll (it is taken to have its keys ready). The screen is
// sent before any wait. With no key anywhere: FALSE at once.
bool KeyWaiting(int timeoutMs);

// How the key source is asked whether a key arrives within timeoutMs,
// without taking it. The terminal backend installs one.
using KeyPoll = bool (*)(int timeoutMs);
void SetKeyPoll(KeyPoll poll);

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_KEYBOARD_H
