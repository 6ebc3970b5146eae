// What the tests of the program shell share: the key codes as they arrive
// from ReadKey, and a main screen's state without a terminal.
#ifndef ZOOMREEL_SHELL_SHELL_TEST_SUPPORT_H
#define ZOOMREEL_SHELL_SHELL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/settings_lines.h"
#include "testing/program_state.h"

namespace zr::shelltest {

// An extended key: 0, then its scan code.
inline std::string Ext(char scan) { return std::string(1, '\0') + scan; }
inline const std::string kUp = Ext(kScanUp);
inline const std::string kDown = Ext(kScanDown);
inline const std::string kLeft = Ext(kScanLeft);
inline const std::string kRight = Ext(kScanRight);
inline const std::string kHome = Ext(kScanHome);
inline const std::string kEnd = Ext(kScanEnd);
inline const std::string kDel = Ext(kScanDel);
inline const std::string kAltX = Ext(kScanAltX);
inline const std::string kF1 = Ext(kScanF1);
inline const std::string kEnter(1, kKeyEnter);
inline const std::string kEsc(1, kKeyEsc);
inline const std::string kBack(1, kKeyBackspace);

// The shipped texts, the program's state as at start (default settings, no
// keys queued), a grey screen with the message window open.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(ZR_SOURCE_DIR "/demo/zoomreel.lng", kLanguageStoreSize);
    ResetProgramState();
    TextBackground(kLightGrey);
    ClearRect(0, 0, kScreenColumns - 1, kScreenRows - 1);
    OpenMessageWindow(0, 15, 79, 23);
  }
  void TearDown() override { ClearKeyQueue(); }
};

}  // namespace zr::shelltest

#endif  // ZOOMREEL_SHELL_SHELL_TEST_SUPPORT_H
