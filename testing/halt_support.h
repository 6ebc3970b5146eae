// The orderly stop under test: turned into an exception a test or a fuzz
// target can go on from, or let through in a death test's child.
//
// The stop ends the process, which a test can only watch from outside. With
// the hook installed the stop throws HaltSignal instead; the exception
// unwinds through the code under test, whose locals (files, buffers) clean
// up after themselves, and module state that outlives a call is then put
// back with ResetProgramState.
#ifndef ZOOMREEL_TESTING_HALT_SUPPORT_H
#define ZOOMREEL_TESTING_HALT_SUPPORT_H

#include <unistd.h>

#include "textio/halt.h"

namespace zr {

// What the throwing hook throws.
struct HaltSignal {};

// The hook: the orderly stop throws HaltSignal.
inline void ThrowHaltSignal() { throw HaltSignal{}; }

// Installs the throwing hook for its lifetime; the stop exits again after.
class ThrowOnHalt {
 public:
  ThrowOnHalt() { SetHaltHook(ThrowHaltSignal); }
  ~ThrowOnHalt() { SetHaltHook(nullptr); }
  ThrowOnHalt(const ThrowOnHalt&) = delete;
  ThrowOnHalt& operator=(const ThrowOnHalt&) = delete;
};

// Runs the step with the throwing hook; TRUE when it returned, FALSE when it
// made the orderly stop. The hook stays installed afterwards, so that a
// fuzz target's later steps stop the same way.
template <typename Step>
bool RunUntilHalt(Step&& step) {
  SetHaltHook(ThrowHaltSignal);
  try {
    step();
  } catch (const HaltSignal&) {
    return false;
  }
  return true;
}

// The statement of a death test that expects the orderly stop: the stop
// runs as in the program (no hook) and its message, which goes to standard
// output, is sent to the error stream where EXPECT_EXIT looks for it, e.g.
//   EXPECT_EXIT(HaltInDeathTest([&] { DecodeColors(text, p); }),
//               ::testing::ExitedWithCode(2), "HALT called");
template <typename Step>
void HaltInDeathTest(Step&& step) {
  SetHaltHook(nullptr);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  step();
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_HALT_SUPPORT_H
