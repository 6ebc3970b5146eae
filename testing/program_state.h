// The whole program's state put back between tests and between fuzz inputs.
#ifndef ZOOMREEL_TESTING_PROGRAM_STATE_H
#define ZOOMREEL_TESTING_PROGRAM_STATE_H

namespace zr {

// Puts every module back where the program starts, as far as a test or a
// fuzz input can have moved it: no pending error; the three lists empty and
// no allocation limit; the key-frame records, the first entry and the
// rotation flag at their defaults; default settings and palette; no write
// failure planned; no halt hook; no keys queued and no key source, key poll,
// sound player or present hook of a test's own; no quit requested; a blank
// screen with the main screen's message window open, paging off and no
// progress shown. The language texts stay as loaded: each fixture loads the
// texts it needs.
void ResetProgramState();

}  // namespace zr

#endif  // ZOOMREEL_TESTING_PROGRAM_STATE_H
