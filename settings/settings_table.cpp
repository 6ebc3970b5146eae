#include "settings/settings_table.h"

namespace zr {
namespace {

using R = SettingsRecord;

constexpr NumberRule kNoNumber{};

// Rows are the screen's lines (row = line + 2). F1 lists a folder for the
// file-name lines (the folder a file is in) and shows a help text where the meaning needs explaining.
// The engine needs a velocity above 0, a smoothing environment above 0 and
// below 100 times the velocity (both in percent), and a smoothing factor
// above 0.
constexpr SettingRow kRows[kSettingsLineCount] = {
    {FieldOf<&R::ParFilename>(), "ParFilename", 0, false, "APROACH.PAR",
     "PROMPT0", "COMM_0", 40, EditorKind::kShort, HelpKind::kFileFolder,
     "*.PAR", kNoNumber, AfterLeaving::kReadSourceFile},
    {FieldOf<&R::BATFilename>(), "BATFilename", 1, false, "APROACH.BAT",
     "PROMPT1", "COMM_1", 40, EditorKind::kShort, HelpKind::kFileFolder,
     "*.BAT", kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::AniParFilename>(), "AniParFilename", 3, false,
     "ANIMATIO.PAR", "PROMPT2", "COMM_2", 40, EditorKind::kShort,
     HelpKind::kFileFolder, "*.PAR", kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::PicName>(), "PicName", 5, false, "APR", "PROMPT3", "COMM_3",
     3, EditorKind::kShort, HelpKind::kNone, "", kNoNumber,
     AfterLeaving::kNothing},
    {FieldOf<&R::PicPath>(), "PicPath", 4, false, "C:\\FRACTINT", "PROMPT4",
     "COMM_4", 40, EditorKind::kShort, HelpKind::kDirectory, "*.*",
     kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::FracTyp>(), "FracTyp", 6, false, "MANDEL", "PROMPT5",
     "COMM_5", 16, EditorKind::kShort, HelpKind::kHelpText, "HELP_TYPE",
     kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::VideoMode>(), "VideoMode", 7, false, "F3", "PROMPT6",
     "COMM_6", 6, EditorKind::kShort, HelpKind::kHelpText, "HELP_VIDEO",
     kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::Colors>(), "Colors", 2, false, "APROACH.MAP", "PROMPT7",
     "COMM_7", 40, EditorKind::kScrolling, HelpKind::kHelpText,
     "HELP_COLORS", kNoNumber, AfterLeaving::kNothing},
    {FieldOf<&R::AnimationVelocity>(), "AnimationVelocity", 11, false,
     "10.0", "PROMPT8", "COMM_8", 8, EditorKind::kNumber,
     HelpKind::kHelpText, "HELP_ANV",
     {&R::AnimationVelocityValue, 100.0, "ANV_BIGGER_0", "10.0"},
     AfterLeaving::kCheckNumber},
    {FieldOf<&R::SmoothingEnviroment>(), "SmoothingEnviroment", 9, false,
     "50.0", "PROMPT9", "COMM_9", 8, EditorKind::kNumber, HelpKind::kHelpText,
     "HELP_SME",
     {&R::SmoothingEnviromentValue, 100.0, "SME_BIGGER_0", "10.0",
      &R::AnimationVelocityValue, 10000.0, "SME_SMALL100ANV", "5.0"},
     AfterLeaving::kCheckNumber},
    {FieldOf<&R::SmoothingFaktor>(), "SmoothingFaktor", 10, false, "1.0",
     "PROMPT10", "COMM_10", 8, EditorKind::kNumber, HelpKind::kHelpText,
     "HELP_SMF", {&R::SmoothingFaktorValue, 1.0, "SMF_BIGGER_0", "3.0"},
     AfterLeaving::kCheckNumber},
    {FieldOf<&R::addPar>(), "addPar", 8, true, "reset", "PROMPT11",
     "COMM_11", 40, EditorKind::kScrolling, HelpKind::kHelpText,
     "HELP_ADD_PARA", kNoNumber, AfterLeaving::kNothing},
};

// Rows that contradict themselves do not build: every place in the file
// taken once, a number rule exactly on the number lines, and no more cells
// than the value can fill, the scrolling lines aside.
constexpr bool RowsAgree() {
  bool placeTaken[kSettingsLineCount] = {};
  for (const SettingRow& row : kRows) {
    if (row.fileOrder < 0 || row.fileOrder >= kSettingsLineCount ||
        placeTaken[row.fileOrder]) {
      return false;
    }
    placeTaken[row.fileOrder] = true;
    const bool number = row.editor == EditorKind::kNumber;
    if (number != (row.number.engineValue != nullptr) ||
        number != (row.after == AfterLeaving::kCheckNumber)) {
      return false;
    }
    if (row.editor != EditorKind::kScrolling &&
        static_cast<std::size_t>(row.cells) != row.field.capacity) {
      return false;
    }
  }
  return true;
}
static_assert(RowsAgree(), "the settings lines contradict themselves");

}  // namespace

const SettingRow& SettingLine(int line) { return kRows[line]; }

}  // namespace zr
