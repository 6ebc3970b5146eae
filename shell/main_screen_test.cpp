/*
 * Drives CommandMenu with queued keys and judges the result by the return value, quitFlag and the
 * screen rows read back. The menu loops until it is left, so each key sequence has to end in Up,
 * Alt-X or Enter on QUIT.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/settings_lines.h"
#include "shell/shell_test_support.h"

namespace zr {
namespace {

using namespace zr::shelltest;  // NOLINT: key codes of the tests

class CommandMenuTest : public ShellTest {
 protected:
  std::string Status() { return RowText(24).substr(1); }
  // A prefix is compared because the status line can hold more than the hint: for an unselectable
  // item such as SMOO the reason follows it.
  static bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
  }
};

// The status line keeps the hint of the item that was selected last, so it
// tells where the selection went before Up left the menu.
TEST_F(CommandMenuTest, ArrowsSkipItemsThatAreNotSelectable) {
  const std::string right = Ext(kScanRight), left = Ext(kScanLeft);
  // Right from CALC (item 0) steps over items 1 to 3, unselectable on entry, and stops on DEFA
  // (item 4), whose hint key is MNU_H3. Space moves one item whatever its state, so seven of them
  // lead back to 0.
  struct Case {
    const char* name;
    std::string keys;
    const char* hintKey;
  } cases[] = {
      {"entry selects CALC", "", "MNU_H0"},
      {"Right from CALC skips SMOO and SAVE", right, "MNU_H3"},
      {"Right from QUIT wraps to CALC", right + right + right + right,
       "MNU_H0"},
      {"Left from CALC goes to QUIT", left, "MNU_H5"},
      {"Left from DEFA skips back to CALC", right + left, "MNU_H0"},
      {"Space reaches SMOO", " ", "MNU_H1"},
      {"Space twice reaches SAVE", "  ", "MNU_H2"},
      {"Space wraps after QUIT", "       ", "MNU_H0"},
  };
  for (const Case& c : cases) {
    QueueKeys(c.keys + Ext(kScanUp));
    EXPECT_TRUE(CommandMenu()) << c.name;
    EXPECT_TRUE(StartsWith(Status(), LangText(c.hintKey))) << c.name;
    EXPECT_FALSE(quitFlag) << c.name;
    // Up clears the menu row.
    EXPECT_EQ(RowText(kMenuRow), std::string(80, ' ')) << c.name;
  }
}

TEST_F(CommandMenuTest, UnselectableItemsAreBrownOnCyan) {
  // The lambda captures nothing, so that it converts to a plain function pointer; what it sees is
  // handed to the test through statics.
  static Cell smoo, calc;
  static int menuStart;
  // The key source looks at the menu as drawn, then answers Alt-X.
  static bool once;
  once = false;
  SetKeySource(+[]() -> char {
    // The returned 0 serves as the extended-key prefix and the queued scan code is read after it.
    QueueKeys(std::string(1, kScanAltX));
    if (once) return 0;
    once = true;
    std::string row = RowText(kMenuRow);
    menuStart = static_cast<int>(row.find(std::string(LangText("MNU_SMOO"))));
    smoo = CellAt(menuStart, kMenuRow);
    calc = CellAt(static_cast<int>(row.find(std::string(LangText("MNU_CALC")))),
                  kMenuRow);
    return 0;
  });
  EXPECT_TRUE(CommandMenu());
  SetKeySource(nullptr);
  EXPECT_TRUE(quitFlag);
  EXPECT_GE(menuStart, 0);
  // An attribute is the text colour plus 16 times the background colour.
  EXPECT_EQ(smoo.attr, kBrown + kCyan * 16);
  EXPECT_EQ(calc.attr, kYellow + kBlue * 16);
}

TEST_F(CommandMenuTest, QuitSetsTheFlagAndMovesDown) {
  QueueKeys(Ext(kScanLeft) + std::string(1, kKeyEnter));
  EXPECT_FALSE(CommandMenu());
  EXPECT_TRUE(quitFlag);
}

TEST_F(CommandMenuTest, InfoAppendsTheInfoTextAfterAnEmptyLine) {
  // The \x1E ends the line: x stays on row 16 and the cursor moves to row 17. The line end that
  // the Info command writes first leaves row 17 blank, so the title lands on row 18.
  WriteText("x\x1E");
  QueueKeys(Ext(kScanLeft) + Ext(kScanLeft) + std::string(1, kKeyEnter) +
            Ext(kScanUp));
  EXPECT_TRUE(CommandMenu());
  EXPECT_EQ(RowText(16).substr(1, 2), "x ");
  EXPECT_EQ(RowText(17).substr(1, 78), std::string(78, ' '));
  EXPECT_EQ(RowText(18).substr(1, 20), "ZOOMREEL Version 2.3");
}

}  // namespace
}  // namespace zr
