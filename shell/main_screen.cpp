#include "shell/main_screen.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/frame_list.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "par/source_reader.h"
#include "preview/preview.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "settings/settings.h"
#include "shell/complete_frames.h"
#include "shell/error_report.h"
#include "shell/program_files.h"
#include "shell/program_flight.h"
#include "shell/render_command.h"
#include "shell/save_checks.h"
#include "shell/settings_editor.h"
#include "shell/settings_lines.h"
#include "shell/window_report.h"

namespace zr {
namespace {

constexpr const char* kTitle = "ZOOMREEL Version 2.3";
constexpr int kTitleColumn = 30;

constexpr int kMenuItemCount = 7;
enum MenuItem { kCalc, kSmoo, kSave, kView, kDefa, kInfo, kQuit };

struct MenuEntry {
  const char* textKey;
  const char* hintKey;
  const char* statusKey;  // shown while the command runs, or none
  bool selectableOnEntry;
  // An item that is not selectable says why after its hint. It needs the
  // frames of a calculation: Enter runs it only while such frames are in
  // memory.
  const char* notReadyKey;
};

const MenuEntry kMenu[kMenuItemCount] = {
    {"MNU_CALC", "MNU_H0", nullptr, true, nullptr},
    {"MNU_SMOO", "MNU_H1", "MNU_RES0", false, "MNU_NEED_CALC"},
    {"MNU_SAVE", "MNU_H2", "MNU_RES1", false, "MNU_NEED_CALC"},
    {"MNU_VIEW", "MNU_H6", "MNU_RES3", false, "MNU_NEED_CALC"},
    {"MNU_DEFA", "MNU_H3", "MNU_RES2", true, nullptr},
    {"MNU_INFO", "MNU_H4", nullptr, true, nullptr},
    {"MNU_QUIT", "MNU_H5", nullptr, true, nullptr},
};

const char* const kContactLines[] = {
    "Made for fractal animators by the ZOOMREEL developers.",
    "Questions, bug reports and ideas: see README.md of your copy.",
    "Free to use and share. Happy zooming!",
};

struct MenuState {
  Text<31> texts[kMenuItemCount];
  bool selectable[kMenuItemCount];
  int totalLength = 0;
  int selection = kCalc;
};

void ClearMenuRow() {
  TextColor(kBlack);
  TextBackground(kLightGrey);
  ClearRect(0, kMenuRow, kScreenColumns - 1, kMenuRow);
}

void DrawMenu(const MenuState& menu) {
  int column = 40 - menu.totalLength / 2;
  if (column < 0) column = 0;
  GotoXY(column, kMenuRow);
  ClearMenuRow();
  for (int item = 0; item < kMenuItemCount; ++item) {
    if (item == menu.selection) {
      TextColor(kYellow);
      TextBackground(kBlue);
    } else if (menu.selectable[item]) {
      TextColor(kBlack);
      TextBackground(kCyan);
    } else {
      TextColor(kBrown);
      TextBackground(kCyan);
    }
    // Texts too long for the row are cut rather than wrapped onto the
    // message window.
    for (char c : menu.texts[item].View()) {
      int x, y;
      WhereXY(x, y);
      if (y != kMenuRow) break;
      WriteChar(c);
    }
  }
}

// The selected item's hint, and for an item that cannot be chosen the
// reason after it, cut at the end of the status line.
void ShowMenuHint(const MenuState& menu) {
  const MenuEntry& entry = kMenu[menu.selection];
  ShowStatus(entry.hintKey);
  if (menu.selectable[menu.selection] || entry.notReadyKey == nullptr) return;
  const unsigned char saved = CurrentAttribute();
  TextColor(kBlack);
  TextBackground(kGreen);
  for (char c : LangText(entry.notReadyKey)) {
    int x, y;
    WhereXY(x, y);
    if (y != kScreenRows - 1 || x >= kScreenColumns) break;
    WriteChar(c);
  }
  SetAttribute(saved);
}

// An item that is not selectable still runs on frames an earlier
// calculation left in memory; without any there is nothing it could do.
bool CanRun(const MenuState& menu) {
  if (menu.selectable[menu.selection]) return true;
  if (kMenu[menu.selection].notReadyKey == nullptr) return true;
  return !programFlight.frames.Empty() || !programFlight.smoothed.Empty();
}

void RunCalc(MenuState& menu) {
  const SourceRead read = ReadSourceFile();
  // The frames calculated before, if any, stay as they were.
  if (read == SourceRead::kRefused) ReportSourceNotRead();
  if (read != SourceRead::kRead) return;
  if (programFlight.keys.frames.Empty()) return;
  {
    WindowReport report;
    ReportKeyFramePalettes(programFlight.keys, Settings.Colors.View(), false,
                           report);
  }
  CalculateProgramFrames();
  if (ErrorFlag) {
    ReportPendingError();
    return;
  }
  menu.selectable[kSmoo] = true;
  menu.selectable[kSave] = true;
  menu.selectable[kView] = true;
  SuccessChime();
}

void RunSmoo() {
  SmoothCompleteFrames();
  if (ErrorFlag) {
    programFlight.smoothed.Clear();
    ReportPendingError();
    return;
  }
  WriteNumber(static_cast<std::uint16_t>(programFlight.smoothed.Size()));
  WriteTextKey("SMOOTHED");
  WriteText(kLineEndText);
  // Smoothing moves the ends that no hold frames keep in place.
  WindowReport report;
  ReportFlightEnds(programFlight.smoothed, programFlight.keys, false, report);
  SuccessChime();
}

// "name (size bytes)" of a file just written.
void WriteFileAndSize(std::string_view name) {
  std::error_code error;
  const std::uintmax_t size =
      std::filesystem::file_size(std::string(name), error);
  WriteText(name);
  WriteText(" (");
  WriteText(error ? std::string("?") : std::to_string(size));
  WriteTextKey("BYTES");
  WriteText(")");
}

// One line that says what the save wrote.
void ReportSaved(const FrameList& list) {
  WriteNumber(static_cast<std::uint16_t>(list.Size()));
  WriteTextKey("SAVED");
  WriteFileAndSize(Settings.AniParFilename.View());
  WriteText(", ");
  WriteFileAndSize(Settings.BATFilename.View());
  WriteText(kLineEndText);
}

// Where the settings went, as a full path.
void ReportSettingsStored() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  path /= kSettingsFileName;
  WriteTextKey("INI_SAVED");
  WriteText(error ? std::string(kSettingsFileName) : path.string());
  WriteText(kLineEndText);
}

void RunSave() {
  // Refused before any frame is recalculated or any byte written.
  if (!SaveMayStart()) {
    ErrorTone();
    return;
  }
  const FrameList* list = &programFlight.smoothed;
  if (list->Empty()) {
    // An earlier smoothing run may have used up the frame list; the files
    // must hold the whole animation.
    EnsureCompleteFrames();
    if (ErrorFlag) {
      ReportPendingError();
      return;
    }
    list = &programFlight.frames;
  }
  WindowReport report;
  if (WriteAnimation(*list, CurrentAnimationSettings(), report)) {
    ReportSaved(*list);
    WriteTextKey("RENDER_CMD");
    WriteText(kLineEndText);
    const char* path = std::getenv("PATH");
    WriteText(
        RenderCommandFor(RenderToolWord(ProgramFolder(), path ? path : ""),
                         Settings.AniParFilename.View()));
    WriteText(kLineEndText);
    SuccessChime();
  } else {
    ErrorTone();
  }
}

void RunCommand(MenuState& menu) {
  const MenuEntry& entry = kMenu[menu.selection];
  if (entry.statusKey) ShowStatus(entry.statusKey);
  switch (menu.selection) {
    case kCalc: RunCalc(menu); break;
    case kSmoo: RunSmoo(); break;
    case kSave: RunSave(); break;
    case kView:
      // Alt-X in the preview ends the program as it does everywhere.
      if (RunPreview(programFlight, CurrentFlightSettings(),
                     CurrentEntrySettings())) {
        quitFlag = true;
      }
      break;
    case kDefa: {
      WindowReport report;
      if (SaveSettings(report)) {
        ReportSettingsStored();
      } else {
        ErrorTone();
      }
      break;
    }
    case kInfo:
      TextColor(kBlack);
      TextBackground(kLightGrey);
      WriteText(kLineEndText);
      ShowInfo();
      break;
    default: break;
  }
}

}  // namespace

void ShowInfo() {
  TextColor(kBlack);
  TextBackground(kLightGrey);
  WriteText(kTitle);
  WriteText(kLineEndText);
  for (const char* line : kContactLines) {
    WriteText(line);
    WriteText(kLineEndText);
  }
}

bool CommandMenu() {
  MenuState menu;
  for (int item = 0; item < kMenuItemCount; ++item) {
    GetLangText(kMenu[item].textKey, menu.texts[item]);
    menu.selectable[item] = kMenu[item].selectableOnEntry;
    menu.totalLength += static_cast<int>(menu.texts[item].Length());
  }
  for (;;) {
    DrawMenu(menu);
    ShowMenuHint(menu);
    GotoXY(kScreenColumns, kScreenRows - 1);
    lastKey = ReadKey();
    if (lastKey == kKeyEnter) {
      // The hint with its reason stays, and the menu is drawn again.
      if (!CanRun(menu)) continue;
      ClearMenuRow();
      if (menu.selection == kQuit) {
        quitFlag = true;
        return false;
      }
      RunCommand(menu);
      if (quitFlag) return true;
    } else if (lastKey == ' ') {
      menu.selection = (menu.selection + 1) % kMenuItemCount;
    } else if (lastKey == kKeyExtended) {
      lastKey = ReadKey();
      switch (lastKey) {
        case kScanRight:
          do {
            menu.selection = (menu.selection + 1) % kMenuItemCount;
          } while (!menu.selectable[menu.selection]);
          break;
        case kScanLeft:
          do {
            menu.selection =
                menu.selection > 0 ? menu.selection - 1 : kMenuItemCount - 1;
          } while (!menu.selectable[menu.selection]);
          break;
        case kScanUp: ClearMenuRow(); return true;
        case kScanAltX: quitFlag = true; return true;
        default: break;
      }
    }
  }
}

void MainScreen() {
  TextBackground(kLightGrey);
  ClearRect(0, 0, kScreenColumns - 1, kScreenRows - 1);
  TextBackground(kBlue);
  TextColor(kYellow);
  ClearRect(0, 0, kScreenColumns - 1, 0);
  WriteStringAt(kTitleColumn, 0, kTitle);
  TextBackground(kGreen);
  ClearRect(0, kScreenRows - 1, kScreenColumns - 1, kScreenRows - 1);

  TextColor(kBlack);
  TextBackground(kLightGrey);
  for (int line = 0; line < kSettingsLineCount; ++line) {
    GotoXY(kPromptColumn, kFirstSettingsRow + line);
    WriteLangText(LineInfo(line).promptKey, WriteChar);
  }
  OpenMessageWindow(0, 15, 79, 23);
  // Loaded settings describe no source file yet, so no key frame rotates
  // colours.
  colorRotationUsed = false;
  WindowReport report;
  LoadSettings(report);
  for (int line = 0; line < kSettingsLineCount; ++line) ShowSettingValue(line);
  ShowInfo();

  int focus = 0;
  quitFlag = false;
  while (!quitFlag) {
    ShowLineHint(focus);
    GotoXY(kValueColumn, kFirstSettingsRow + focus);
    bool moveUp = focus < kMenuLine ? EditSettingLine(focus) : CommandMenu();
    if (moveUp && focus > 0) {
      --focus;
    } else if (!moveUp && focus < kMenuLine) {
      ++focus;
    }
  }
}

}  // namespace zr
