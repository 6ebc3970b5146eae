/*
 * Runs the program from the first screen state to the cleared screen at the end. StartUp has to
 * come first, as it queues the command-line keys: the title screen uses up the first of them, and
 * the rest are left for the settings lines of MainScreen. RunMainBody then goes through its stages
 * in a fixed order, with the language texts loaded before anything is drawn.
 */
#include "shell/program.h"

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "shell/error_report.h"
#include "shell/main_screen.h"
#include "shell/program_flight.h"

namespace zr {
namespace {

// The product name in slanted block letters (rows 3..10) and the version
// (rows 15..19), each row exactly 80 characters of code page 437.
const char* const kNameArt[8] = {
    "       \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDC\xDB\xDB\xDB\xDB\xDB\xDB\xDC  \xDC\xDB\xDB\xDB\xDB\xDB\xDB\xDC  \xDB\xDB\xDB  \xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDC  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB ",
    "           \xDC\xDB\xDF  \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB\xDF\xDC\xDC\xDF\xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB        \xDB\xDB        \xDB\xDB  ",
    "         \xDC\xDB\xDF   \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB \xDB\xDB \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB        \xDB\xDB        \xDB\xDB   ",
    "       \xDC\xDB\xDF    \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB \xDB\xDB \xDB\xDB  \xDB\xDB\xDC\xDC\xDC\xDC\xDB\xDF  \xDB\xDB\xDC\xDC\xDC\xDC    \xDB\xDB\xDC\xDC\xDC\xDC    \xDB\xDB    ",
    "      \xDC\xDB\xDF     \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB \xDF\xDF \xDB\xDB  \xDB\xDB\xDF\xDB\xDB\xDF\xDF   \xDB\xDB\xDF\xDF\xDF\xDF    \xDB\xDB\xDF\xDF\xDF\xDF    \xDB\xDB    ",
    "    \xDC\xDB\xDF      \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB \xDF\xDB\xDC    \xDB\xDB        \xDB\xDB        \xDB\xDB     ",
    "  \xDC\xDB\xDF       \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDB\xDB  \xDB\xDB   \xDB\xDB   \xDB\xDB        \xDB\xDB        \xDB\xDB      ",
    " \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDF\xDB\xDB\xDB\xDB\xDB\xDB\xDF  \xDF\xDB\xDB\xDB\xDB\xDB\xDB\xDF  \xDB\xDB    \xDB\xDB  \xDB\xDB    \xDF\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB ",
};
const char* const kVersionArt[5] = {
    "                      \xDB\xDB   \xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB\xDB      \xDB\xDB\xDB\xDB\xDB\xDB\xDB                           ",
    "                      \xDB\xDB   \xDB\xDB         \xDB\xDB           \xDB\xDB                           ",
    "                       \xDB\xDB \xDB\xDB     \xDB\xDB\xDB\xDB\xDB\xDB\xDB       \xDB\xDB\xDB\xDB\xDB\xDB                           ",
    "                       \xDF\xDB\xDC\xDB\xDF     \xDB\xDB                \xDB\xDB                           ",
    "                        \xDB\xDB\xDB      \xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB                           ",
};

constexpr int kNameArtRow = 3;
constexpr int kVersionArtRow = 15;
// The rules on rows 1 and 12 leave one empty row above and below the name, which fills rows 3 to
// 10.
constexpr int kTopRuleRow = 1;
constexpr int kBottomRuleRow = 12;
constexpr char kDoubleRule = static_cast<char>(0xCD);

// The sign of blanksBefore picks the side that stays blank. With 5, columns 0 to 4 are blank and
// the rule fills 5 to 79; with -5, the rule fills 0 to 74 and columns 75 to 79 are blank. With 0
// the rule spans the whole row.
void WriteRule(int row, int blanksBefore) {
  GotoXY(0, row);
  for (int x = 0; x < kScreenColumns; ++x) {
    bool blank = blanksBefore > 0 ? x < blanksBefore
                                  : x >= kScreenColumns + blanksBefore;
    WriteChar(blank ? ' ' : kDoubleRule);
  }
}

}  // namespace

void StartUp(int argc, char** argv) {
  int column = 0, row = 0;
  // The cursor position is read first because InitScreen takes it over; the snapshot follows once
  // the screen state is set up.
  WhereXY(column, row);
  InitScreen(column, row);
  SaveScreen();
  ClearError();
  QueueCommandLine(argc, argv);
}

void TitleScreen() {
  TextBackground(kBlack);
  TextColor(kYellow);
  ClearRect(0, 0, kScreenColumns - 1, kScreenRows - 1);
  WriteRule(kTopRuleRow, 5);
  TextColor(kRed);
  // The bound repeats the size of kNameArt, as the 5 below repeats that of kVersionArt; array and
  // loop have to change together.
  for (int r = 0; r < 8; ++r) {
    GotoXY(0, kNameArtRow + r);
    WriteString(kNameArt[r]);
  }
  TextColor(kYellow);
  WriteRule(kBottomRuleRow, -5);
  TextColor(kGreen);
  for (int r = 0; r < 5; ++r) {
    GotoXY(0, kVersionArtRow + r);
    WriteString(kVersionArt[r]);
  }
  TextColor(kRed);
  GotoXY(0, kScreenRows - 1);
  // The prompt comes from the language file, so LoadLanguage must have run by now.
  WriteLangText("PRESS_KEY", WriteChar);
  // An extended key is consumed whole, so that nothing of it reaches the
  // first settings line.
  if (ReadKey() == kKeyExtended) ReadKey();
}

void RunMainBody(std::string_view languagePath) {
  LoadLanguage(languagePath, kLanguageStoreSize);
  TitleScreen();
  // The menu lets smoothing, saving and the preview run whenever frames are in memory, so the
  // flight has to be empty before the main screen opens.
  EmptyProgramFlight();
  ResetProgress();
  MainScreen();
  // The colours are set before ClearRect, which fills with the current ones; otherwise the screen
  // would keep those of the main screen.
  TextColor(kLightGrey);
  TextBackground(kBlack);
  ClearRect(0, 0, kScreenColumns - 1, kScreenRows - 1);
  GotoXY(0, 0);
}

}  // namespace zr
