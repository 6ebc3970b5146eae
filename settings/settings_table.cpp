/*
 * Keeps the twelve settings lines in one constant table and decides which characters a line's
 * value may hold. The functions reach a row by its line number or are handed one. Two separate
 * rules apply: what the settings file can give back, and what the animation PAR file can stand at
 * the place where the value is written. RefusedCharacterKey asks both, in that order, for a single
 * character, while FirstParBreak applies just the second to the texts of a whole record. The
 * table's consistency is proved while compiling, so nothing has to be set up before the first
 * call.
 */
#include "settings/settings_table.h"

namespace zr {
namespace {

using R = SettingsRecord;

// Its engineValue is null, and that null is what RowsAgree takes as the sign of a line without a
// number rule.
constexpr NumberRule kNoNumber{};

// Rows are the screen's lines (row = line + 2). F1 lists a folder for the
// file-name lines (the folder a file is in) and shows a help text where the meaning needs explaining.
// The engine needs a velocity above 0, a smoothing environment above 0 and
// below 100 times the velocity (both in percent), and a smoothing factor
// above 0.
constexpr SettingRow kRows[kSettingsLineCount] = {
    {FieldOf<&R::ParFilename>(), "ParFilename", 0, false, "APROACH.PAR",
     "PROMPT0", "COMM_0", 40, EditorKind::kShort, HelpKind::kFileFolder,
     "*.PAR", kNoNumber, AfterLeaving::kReadSourceFile, ParUse::kComment},
    {FieldOf<&R::BATFilename>(), "BATFilename", 1, false, "APROACH.BAT",
     "PROMPT1", "COMM_1", 40, EditorKind::kShort, HelpKind::kFileFolder,
     "*.BAT", kNoNumber, AfterLeaving::kNothing, ParUse::kComment},
    {FieldOf<&R::AniParFilename>(), "AniParFilename", 3, false, "ANIMATIO.PAR",
     "PROMPT2", "COMM_2", 40, EditorKind::kShort, HelpKind::kFileFolder,
     "*.PAR", kNoNumber, AfterLeaving::kNothing, ParUse::kNone},
    {FieldOf<&R::PicName>(), "PicName", 5, false, "APR", "PROMPT3", "COMM_3", 3,
     EditorKind::kShort, HelpKind::kNone, "", kNoNumber, AfterLeaving::kNothing,
     ParUse::kEntryWord},
    {FieldOf<&R::PicPath>(), "PicPath", 4, false, "C:\\FRACTINT", "PROMPT4",
     "COMM_4", 40, EditorKind::kShort, HelpKind::kDirectory, "*.*", kNoNumber,
     AfterLeaving::kNothing, ParUse::kNone},
    {FieldOf<&R::FracTyp>(), "FracTyp", 6, false, "MANDEL", "PROMPT5", "COMM_5",
     16, EditorKind::kShort, HelpKind::kHelpText, "HELP_TYPE", kNoNumber,
     AfterLeaving::kNothing, ParUse::kEntryWord},
    {FieldOf<&R::VideoMode>(), "VideoMode", 7, false, "F3", "PROMPT6", "COMM_6",
     6, EditorKind::kShort, HelpKind::kHelpText, "HELP_VIDEO", kNoNumber,
     AfterLeaving::kNothing, ParUse::kEntryWord},
    {FieldOf<&R::Colors>(), "Colors", 2, false, "APROACH.MAP", "PROMPT7",
     "COMM_7", 40, EditorKind::kScrolling, HelpKind::kColourMaps, "HELP_COLORS",
     kNoNumber, AfterLeaving::kNothing, ParUse::kEntryWord},
    {FieldOf<&R::AnimationVelocity>(),
     "AnimationVelocity",
     11,
     false,
     "10.0",
     "PROMPT8",
     "COMM_8",
     8,
     EditorKind::kNumber,
     HelpKind::kHelpText,
     "HELP_ANV",
     {&R::AnimationVelocityValue, 100.0, "ANV_BIGGER_0", "10.0"},
     AfterLeaving::kCheckNumber,
     ParUse::kComment},
    {FieldOf<&R::SmoothingEnviroment>(),
     "SmoothingEnviroment",
     9,
     false,
     "50.0",
     "PROMPT9",
     "COMM_9",
     8,
     EditorKind::kNumber,
     HelpKind::kHelpText,
     "HELP_SME",
     {&R::SmoothingEnviromentValue, 100.0, "SME_BIGGER_0", "10.0",
      &R::AnimationVelocityValue, 10000.0, "SME_SMALL100ANV", "5.0"},
     AfterLeaving::kCheckNumber,
     ParUse::kComment},
    {FieldOf<&R::SmoothingFaktor>(),
     "SmoothingFaktor",
     10,
     false,
     "1.0",
     "PROMPT10",
     "COMM_10",
     8,
     EditorKind::kNumber,
     HelpKind::kHelpText,
     "HELP_SMF",
     {&R::SmoothingFaktorValue, 1.0, "SMF_BIGGER_0", "3.0"},
     AfterLeaving::kCheckNumber,
     ParUse::kComment},
    {FieldOf<&R::addPar>(), "addPar", 8, true, "reset", "PROMPT11", "COMM_11",
     40, EditorKind::kScrolling, HelpKind::kHelpText, "HELP_ADD_PARA",
     kNoNumber, AfterLeaving::kNothing, ParUse::kEntryKeys},
};

// Rows that contradict themselves do not build: every place in the file
// taken once, a number rule exactly on the number lines, and no more cells
// than the value can fill, the scrolling lines aside.
constexpr bool RowsAgree() {
  // Twelve rows with twelve different places in 0..11 leave no gap, so finding no duplicate is
  // enough to show that each place is used.
  bool placeTaken[kSettingsLineCount] = {};
  for (const SettingRow& row : kRows) {
    // The range is tested first because fileOrder is then used as an index into placeTaken.
    if (row.fileOrder < 0 || row.fileOrder >= kSettingsLineCount ||
        placeTaken[row.fileOrder]) {
      return false;
    }
    placeTaken[row.fileOrder] = true;
    const bool number = row.editor == EditorKind::kNumber;
    // Editor, rule and leaving action must agree. A kNumber row with a null engineValue fails, and
    // so does a text row that asks for kCheckNumber.
    if (number != (row.number.engineValue != nullptr) ||
        number != (row.after == AfterLeaving::kCheckNumber)) {
      return false;
    }
    // The test is for equality: PicName with its 3 cells needs a capacity of exactly 3, and fewer
    // cells than the capacity fail too.
    if (row.editor != EditorKind::kScrolling &&
        static_cast<std::size_t>(row.cells) != row.field.capacity) {
      return false;
    }
  }
  return true;
}
static_assert(RowsAgree(), "the settings lines contradict themselves");

}  // namespace

// The line is not checked, so the caller must keep it in 0..11. The reference points into the
// constant table and stays valid while the program runs.
const SettingRow& SettingLine(int line) { return kRows[line]; }

bool SettingsFileHolds(char c, bool quoted) {
  // As an unsigned char the byte 0xE4 is 228 whether or not plain char is signed, and so lies
  // above 0x7E.
  const unsigned char b = static_cast<unsigned char>(c);
  if (quoted) return b >= 0x20 && b <= 0x7E && b != '\'';
  // Starting at 0x21 shuts out the blank. An apostrophe is allowed here, just as "=" is allowed in
  // a quoted value.
  return b >= 0x21 && b <= 0x7E && b != '=';
}

bool BreaksParForm(ParUse use, char c) {
  switch (use) {
    case ParUse::kNone: return false;
    case ParUse::kComment: return c == '{' || c == '}';
    case ParUse::kEntryWord:
      return c == ' ' || c == '{' || c == '}' || c == ';';
    case ParUse::kEntryKeys: return c == '{' || c == '}' || c == ';';
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

const char* RefusedCharacterKey(const SettingRow& row, char c) {
  // The settings file's rule comes first, so a blank on a bare entry-word line is answered with
  // TYPED_BLANK and does not get as far as the PAR rule.
  if (!SettingsFileHolds(c, row.fileQuoted)) {
    if (c == ' ') return "TYPED_BLANK";
    if (c == '=') return "TYPED_EQUALS";
    if (c == '\'') return "TYPED_QUOTE";
    return "TYPED_OTHER";
  }
  // With the rows above, only braces and ";" can still be refused here, which is why two keys are
  // enough.
  if (BreaksParForm(row.par, c)) {
    return c == ';' ? "TYPED_SEMICOLON" : "TYPED_BRACE";
  }
  return nullptr;
}

ParBreak FirstParBreak(SettingsRecord& record) {
  for (int line = 0; line < kSettingsLineCount; ++line) {
    const SettingRow& row = kRows[line];
    const std::string_view value = row.field.span(record).View();
    for (std::size_t place = 0; place < value.size(); ++place) {
      if (BreaksParForm(row.par, value[place])) {
        return ParBreak{line, place, value[place]};
      }
    }
  }
  return ParBreak{};
}

}  // namespace zr
