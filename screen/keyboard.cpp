#include "screen/keyboard.h"

#include <deque>
#include <string>

#include "screen/screen.h"
#include "textio/halt.h"

namespace zr {
namespace {

// Keys waiting to be delivered before any real key: the command-line text
// and whatever tests or tools feed in.
std::deque<char> keyQueue;
KeySource keySource = nullptr;
KeyPoll keyPoll = nullptr;
// The code after an extended-key 0 is a scan code, not a character; it is
// never taken for Ctrl-C.
bool scanCodeNext = false;

// Exit code of a break by Ctrl-C, as a shell reports a program ended by
// SIGINT.
constexpr int kBreakExitCode = 130;

}  // namespace

char ReadKey() {
  char key;
  if (!keyQueue.empty()) {
    key = keyQueue.front();
    keyQueue.pop_front();
  } else if (keySource) {
    // The user must see the screen as it stands before being asked for a key.
    PresentScreen();
    key = keySource();
  } else {
    // No key will ever come: waiting would hang the program.
    Halt();
  }
  if (scanCodeNext) {
    scanCodeNext = false;
    return key;
  }
  if (key == kKeyCtrlC) EndProgram(kBreakExitCode);
  scanCodeNext = key == kKeyExtended;
  return key;
}

void QueueKeys(std::string_view codes) {
  keyQueue.insert(keyQueue.end(), codes.begin(), codes.end());
}

void QueueCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    if (argv[i]) line += argv[i];
  }
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return;
  QueueKeys(std::string_view(line).substr(first));
  QueueKeys(std::string_view(&kKeyEnter, 1));
}

void ClearKeyQueue() {
  keyQueue.clear();
  scanCodeNext = false;
}

void SetKeySource(KeySource source) { keySource = source; }

bool KeyWaiting(int timeoutMs) {
  if (!keyQueue.empty()) return true;
  if (!keySource) return false;
  if (!keyPoll) return true;
  PresentScreen();
  return keyPoll(timeoutMs < 0 ? 0 : timeoutMs);
}

void SetKeyPoll(KeyPoll poll) { keyPoll = poll; }

}  // namespace zr
