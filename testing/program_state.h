// What the program's shell and the screen hold, put back between tests and
// between fuzz inputs. The computing steps hold nothing: a test builds the
// values it hands them.
#ifndef ZOOMREEL_TESTING_PROGRAM_STATE_H
#define ZOOMREEL_TESTING_PROGRAM_STATE_H

namespace zr {

// Puts back where the program starts what a test or a fuzz input can have
// moved: no write failure planned, no halt hook, no allocation limit; the
// shell's pending error, its three lists and its rotation flag cleared,
// default settings, no quit requested; no keys queued and no key source,
// key poll, sound player or present hook of a test's own; a blank screen
// with the main screen's message window open, paging off and no progress
// shown. The language texts stay as loaded: each fixture loads the texts it
// needs.
void ResetProgramState();

}  // namespace zr

#endif  // ZOOMREEL_TESTING_PROGRAM_STATE_H
