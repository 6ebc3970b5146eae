#include "shell/settings_editor.h"

#include <string>

#include "par/records.h"
#include "par/source_reader.h"
#include "screen/directory_list.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "textio/number_format.h"

namespace zr {
namespace {

// The line whose editor runs, so that F1 knows which help to give.
int editingLine = 0;

bool IsPrintable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u <= 0x7E;
}

// The keys every editor understands, after the 0 of an extended key has been
// replaced by its scan code.
enum class Key {
  kPrintable, kBackspace, kDel, kLeft, kRight, kHome, kEnd, kUp, kDown,
  kEnter, kEsc, kF1, kAltX, kOther
};

Key ReadEditorKey() {
  lastKey = ReadKey();
  if (lastKey == kKeyExtended) {
    lastKey = ReadKey();
    switch (lastKey) {
      case kScanDel: return Key::kDel;
      case kScanLeft: return Key::kLeft;
      case kScanRight: return Key::kRight;
      case kScanHome: return Key::kHome;
      case kScanEnd: return Key::kEnd;
      case kScanUp: return Key::kUp;
      case kScanDown: return Key::kDown;
      case kScanF1: return Key::kF1;
      case kScanAltX: return Key::kAltX;
      default: return Key::kOther;
    }
  }
  if (lastKey == kKeyEnter) return Key::kEnter;
  if (lastKey == kKeyEsc) return Key::kEsc;
  if (lastKey == kKeyBackspace) return Key::kBackspace;
  if (IsPrintable(lastKey)) return Key::kPrintable;
  return Key::kOther;
}

// Value in the current colours, then filler dots black on light grey in the
// rest of the field's cells; the black on light grey stays current.
void RedrawShort(TextRef value, int startX, int startY) {
  int x, y;
  WhereXY(x, y);
  GotoXY(startX, startY);
  std::size_t length = value.Length();
  for (std::size_t i = 0; i < length; ++i) WriteChar(value.data[i]);
  TextColor(kBlack);
  TextBackground(kLightGrey);
  for (std::size_t i = length; i < value.capacity; ++i) WriteChar(kFillerChar);
  GotoXY(x, y);
}

// 40 cells from `scroll` on, then the markers beside the field that say
// there is more of the value to the left or right.
void RedrawLong(TextRef value, int startX, int startY, std::size_t scroll) {
  int x, y;
  WhereXY(x, y);
  GotoXY(startX, startY);
  std::size_t length = value.Length();
  std::size_t last = value.capacity - 1;
  std::size_t i = 0;
  for (; i < length && i < static_cast<std::size_t>(kVisibleCells); ++i) {
    WriteChar(i + scroll < length ? value.data[i + scroll] : kFillerChar);
  }
  TextColor(kBlack);
  TextBackground(kLightGrey);
  for (; i <= last && i < static_cast<std::size_t>(kVisibleCells); ++i) {
    WriteChar(kFillerChar);
  }
  WriteStringAt(startX - 1, startY, " ");
  WriteStringAt(startX + kVisibleCells, startY, " ");
  TextColor(kRed);
  if (scroll > 0) WriteStringAt(startX - 1, startY, std::string(1, kMoreLeftChar));
  if (scroll + kVisibleCells < length) {
    WriteStringAt(startX + kVisibleCells, startY, std::string(1, kMoreRightChar));
  }
  TextColor(kBlack);
  GotoXY(x, y);
}

// The numeric settings are taken over from the first entry in the setting
// form; a value that does not fit leaves the text as it was.
template <std::size_t N>
void TakeOverNumber(double value, Text<N>& setting) {
  if (value <= 0.0) return;
  Text<8> text;
  if (!FormatReal(value, 2, 8, text)) return;
  StripLeadingBlanks(text);
  setting = text;
}

void AfterSourceLine() {
  ReadSourcePar();
  ReportPendingError();
  if (keyFrameCount > 0) {
    Settings.FracTyp = firstEntry.type;
    Settings.VideoMode = firstEntry.video;
    if (!firstEntry.colors.Empty()) Settings.Colors = firstEntry.colors;
    Settings.addPar = firstEntry.otherKeys;
    TakeOverNumber(firstEntry.velocity, Settings.AnimationVelocity);
    TakeOverNumber(firstEntry.smoothingFactor, Settings.SmoothingFaktor);
    TakeOverNumber(firstEntry.smoothingEnvironment,
                   Settings.SmoothingEnviroment);
  }
  for (int line = 0; line < kSettingsLineCount; ++line) ShowSettingValue(line);
}

void ReplaceNumber(int line, std::string_view key, const char* text) {
  WriteTextKey(key);
  WriteText(kLineEndText);
  LineValue(line).Assign(text);
  ShowSettingValue(line);
}

// The engine needs a velocity above 0, a smoothing environment above 0 and
// below 100 times the velocity, and a smoothing factor above 0; a number
// outside that is replaced by its default with a message.
void CheckNumber(int line, double v) {
  switch (line) {
    case 8:
      if (v <= 0.0) {
        ReplaceNumber(8, "ANV_BIGGER_0", "10.0");
        v = 10.0;
      }
      Settings.AnimationVelocityValue = v / 100.0;
      break;
    case 9:
      if (v <= 0.0) {
        ReplaceNumber(9, "SME_BIGGER_0", "10.0");
        v = 10.0;
      } else if (v >= Settings.AnimationVelocityValue * 10000.0) {
        ReplaceNumber(9, "SME_SMALL100ANV", "5.0");
        v = 5.0;
      }
      Settings.SmoothingEnviromentValue = v / 100.0;
      break;
    case 10:
      if (v <= 0.0) {
        ReplaceNumber(10, "SMF_BIGGER_0", "3.0");
        v = 3.0;
      }
      Settings.SmoothingFaktorValue = v;
      break;
    default:
      break;
  }
}

// The cursor and deletion keys, the same in both text editors.
void MoveOrDelete(Key key, TextRef value, std::size_t& pos) {
  std::size_t length = value.Length();
  switch (key) {
    case Key::kBackspace:
      if (pos > 0) value.Delete(--pos);
      break;
    case Key::kDel:
      value.Delete(pos);
      break;
    case Key::kLeft:
      if (pos > 0) --pos;
      break;
    case Key::kRight:
      if (pos < length) ++pos;
      break;
    case Key::kHome:
      pos = 0;
      break;
    case Key::kEnd:
      pos = length;
      break;
    default:
      break;
  }
}

}  // namespace

bool EditShortField(TextRef value) {
  std::string backup(value.View());
  int startX, startY;
  WhereXY(startX, startY);
  std::size_t pos = 0;

  TextColor(kWhite);
  TextBackground(kBlue);
  RedrawShort(value, startX, startY);

  Key key = ReadEditorKey();
  if (key == Key::kPrintable) value.Assign("");
  RedrawShort(value, startX, startY);
  for (;;) {
    switch (key) {
      case Key::kPrintable:
        value.Insert(pos, lastKey);
        ++pos;
        break;
      case Key::kBackspace:
      case Key::kDel:
      case Key::kLeft:
      case Key::kRight:
      case Key::kHome:
      case Key::kEnd:
        MoveOrDelete(key, value, pos);
        break;
      case Key::kUp:
        return true;
      case Key::kDown:
      case Key::kEnter:
        return false;
      case Key::kEsc:
        value.Assign(backup);
        RedrawShort(value, startX, startY);
        return false;
      case Key::kF1:
        FieldHelp(editingLine);
        break;
      case Key::kAltX:
        quitFlag = true;
        return false;
      case Key::kOther:
        break;
    }
    RedrawShort(value, startX, startY);
    if (pos > value.capacity - 1) pos = value.capacity - 1;
    GotoXY(startX + static_cast<int>(pos), startY);
    key = ReadEditorKey();
  }
}

bool EditLongField(TextRef value) {
  std::string backup(value.View());
  int startX, startY;
  WhereXY(startX, startY);
  const std::size_t last = value.capacity - 1;
  std::size_t pos = 0;
  std::size_t scroll = 0;

  TextColor(kWhite);
  TextBackground(kBlue);
  RedrawLong(value, startX, startY, scroll);

  Key key = ReadEditorKey();
  if (key == Key::kPrintable) value.Assign("");
  RedrawLong(value, startX, startY, scroll);
  for (;;) {
    switch (key) {
      case Key::kPrintable:
        // One cell stays free, so a value holds at most capacity - 1.
        if (value.Length() < last) {
          value.Insert(pos, lastKey);
          ++pos;
        }
        break;
      case Key::kBackspace:
      case Key::kDel:
      case Key::kLeft:
      case Key::kRight:
      case Key::kHome:
      case Key::kEnd:
        MoveOrDelete(key, value, pos);
        break;
      case Key::kUp:
      case Key::kDown:
        GotoXY(startX, startY);
        RedrawLong(value, startX, startY, 0);
        return key == Key::kUp;
      case Key::kEnter:
        return false;
      case Key::kEsc:
        value.Assign(backup);
        RedrawLong(value, startX, startY, 0);
        return false;
      case Key::kF1:
        FieldHelp(editingLine);
        break;
      case Key::kAltX:
        quitFlag = true;
        return false;
      case Key::kOther:
        break;
    }
    scroll = 0;
    if (pos > last) pos = last;
    if (pos > 35) scroll = pos - 35;
    if (pos + 5 > last) scroll = last - kVisibleCells;
    RedrawLong(value, startX, startY, scroll);
    GotoXY(startX + static_cast<int>(pos - scroll), startY);
    key = ReadEditorKey();
  }
}

bool EditRealField(TextRef value, double& target) {
  int x, y;
  WhereXY(x, y);
  bool moveUp;
  for (;;) {
    GotoXY(x, y);
    moveUp = EditShortField(value);
    if (ParseReal(value.View(), target)) break;
    ShowStatus("NOREAL");
  }
  return moveUp;
}

void FieldHelp(int line) {
  int x, y;
  WhereXY(x, y);
  unsigned char attribute = CurrentAttribute();
  WriteText(kLineEndText);
  SetPaging(true);
  const SettingsLine& info = LineInfo(line);
  if (info.help == HelpKind::kDirectory) {
    ListDirectory(LineValue(line).View(), info.helpArg);
  } else if (info.help == HelpKind::kHelpText) {
    WriteTextKey(info.helpArg);
    WriteText(kLineEndText);
  }
  SetPaging(false);
  ShowLineHint(line);
  SetAttribute(attribute);
  GotoXY(x, y);
}

bool EditSettingLine(int line) {
  editingLine = line;
  GotoXY(kValueColumn, kFirstSettingsRow + line);
  const SettingsLine& info = LineInfo(line);
  TextRef value = LineValue(line);
  bool moveUp = false;
  switch (info.editor) {
    case EditorKind::kShort:
      moveUp = EditShortField(value);
      break;
    case EditorKind::kScrolling:
      moveUp = EditLongField(value);
      break;
    case EditorKind::kNumber: {
      double v = 0.0;
      moveUp = EditRealField(value, v);
      CheckNumber(line, v);
      break;
    }
  }
  if (line == 0) AfterSourceLine();
  return moveUp;
}

}  // namespace zr
