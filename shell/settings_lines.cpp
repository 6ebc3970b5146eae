#include "shell/settings_lines.h"

#include <cstring>

#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace zr {

bool quitFlag = false;
char lastKey = 0;

namespace {

// Rows are line + 2; the F1 action lists a directory for the file-name lines
// and shows a help text for the lines whose meaning needs explaining.
const SettingsLine kLines[kSettingsLineCount] = {
    {"PROMPT0", "COMM_0", EditorKind::kShort, 40, HelpKind::kDirectory, "*.PAR"},
    {"PROMPT1", "COMM_1", EditorKind::kShort, 40, HelpKind::kDirectory, "*.BAT"},
    {"PROMPT2", "COMM_2", EditorKind::kShort, 40, HelpKind::kDirectory, "*.PAR"},
    {"PROMPT3", "COMM_3", EditorKind::kShort, 3, HelpKind::kNone, ""},
    {"PROMPT4", "COMM_4", EditorKind::kShort, 40, HelpKind::kDirectory, "*.*"},
    {"PROMPT5", "COMM_5", EditorKind::kShort, 16, HelpKind::kHelpText, "HELP_TYPE"},
    {"PROMPT6", "COMM_6", EditorKind::kShort, 6, HelpKind::kHelpText, "HELP_VIDEO"},
    {"PROMPT7", "COMM_7", EditorKind::kScrolling, 40, HelpKind::kHelpText, "HELP_COLORS"},
    {"PROMPT8", "COMM_8", EditorKind::kNumber, 8, HelpKind::kHelpText, "HELP_ANV"},
    {"PROMPT9", "COMM_9", EditorKind::kNumber, 8, HelpKind::kHelpText, "HELP_SME"},
    {"PROMPT10", "COMM_10", EditorKind::kNumber, 8, HelpKind::kHelpText, "HELP_SMF"},
    {"PROMPT11", "COMM_11", EditorKind::kScrolling, 40, HelpKind::kHelpText, "HELP_ADD_PARA"},
};

template <std::size_t N>
TextRef RefOf(Text<N>& text) {
  return TextRef{text.data, N};
}

}  // namespace

std::size_t TextRef::Length() const {
  const void* nul = std::memchr(data, 0, capacity);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data)
             : capacity;
}

void TextRef::Assign(std::string_view s) {
  std::size_t n = s.size() < capacity ? s.size() : capacity;
  std::memmove(data, s.data(), n);
  if (n < capacity) std::memset(data + n, 0, capacity - n);
}

void TextRef::Insert(std::size_t pos, char c) {
  std::size_t len = Length();
  if (pos > len) pos = len;
  if (pos >= capacity) return;
  std::size_t keep = len - pos;
  if (pos + 1 + keep > capacity) keep = capacity - pos - 1;
  std::memmove(data + pos + 1, data + pos, keep);
  data[pos] = c;
  std::size_t end = pos + 1 + keep;
  if (end < capacity) std::memset(data + end, 0, capacity - end);
}

void TextRef::Delete(std::size_t pos) {
  std::size_t len = Length();
  if (pos >= len) return;
  std::memmove(data + pos, data + pos + 1, len - pos - 1);
  data[len - 1] = 0;
}

const SettingsLine& LineInfo(int line) { return kLines[line]; }

TextRef LineValue(int line) {
  switch (line) {
    case 0: return RefOf(Settings.ParFilename);
    case 1: return RefOf(Settings.BATFilename);
    case 2: return RefOf(Settings.AniParFilename);
    case 3: return RefOf(Settings.PicName);
    case 4: return RefOf(Settings.PicPath);
    case 5: return RefOf(Settings.FracTyp);
    case 6: return RefOf(Settings.VideoMode);
    case 7: return RefOf(Settings.Colors);
    case 8: return RefOf(Settings.AnimationVelocity);
    case 9: return RefOf(Settings.SmoothingEnviroment);
    case 10: return RefOf(Settings.SmoothingFaktor);
    default: return RefOf(Settings.addPar);
  }
}

void ShowSettingValue(int line) {
  TextRef value = LineValue(line);
  std::size_t length = value.Length();
  TextColor(kBlack);
  TextBackground(kLightGrey);
  GotoXY(kValueColumn, kFirstSettingsRow + line);
  std::size_t n = value.capacity < kVisibleCells ? value.capacity
                                                 : kVisibleCells;
  for (std::size_t i = 0; i < n; ++i) {
    WriteChar(i < length ? value.data[i] : kFillerChar);
  }
  if (length > static_cast<std::size_t>(kVisibleCells)) {
    TextColor(kRed);
    WriteChar(kMoreRightChar);
    TextColor(kBlack);
  } else {
    WriteChar(' ');
  }
}

void ShowLineHint(int line) {
  ShowStatus(line >= kMenuLine ? kMenuHintKey : kLines[line].hintKey);
}

}  // namespace zr
