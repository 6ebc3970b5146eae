/*
 * Decides whether a save may begin, before any output file is opened here. CheckSaveTargets
 * compares the two output names with each other and with the inputs and hands back a finding,
 * without touching Settings or the screen. SaveMayStart feeds it the current Settings, then looks
 * for a character that would break the PAR text, and passes a finding to the matching Report
 * helper for the message window. The first failure ends the checks, so a refusal gives one reason.
 */
#include "shell/save_checks.h"

#include <cstdio>

#include "screen/message_window.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "textio/same_file.h"

namespace zr {
namespace {

// The save reads a colour map by the first 40 characters of the colours,
// "@" included.
constexpr std::size_t kMapNameLength = 40;

void ReportConflict(const SaveTargetCheck& check) {
  WriteText(kLineEndText);
  switch (check.conflict) {
    case SaveConflict::kSameTargets:
      WriteTextKey("SAVE_SAME_FILES");
      WriteText(" ");
      WriteText(check.target);
      WriteText(", ");
      WriteText(check.other);
      break;
    case SaveConflict::kTargetIsSource:
      WriteTextKey("SAVE_ON_SOURCE");
      WriteText(" ");
      WriteText(check.target);
      break;
    case SaveConflict::kTargetIsMap:
      WriteTextKey("SAVE_ON_MAP");
      WriteText(" ");
      WriteText(check.target);
      break;
    case SaveConflict::kNone: break;
  }
  WriteText(kLineEndText);
}

// "<text> <label of the line> 'c' (place n)".
void ReportParBreak(const ParBreak& broken) {
  WriteText(kLineEndText);
  WriteTextKey("SAVE_PAR_CHAR");
  WriteText(" ");
  WriteTextKey(SettingLine(broken.line).promptKey);
  char detail[32];
  // The place is counted from 0 but shown from 1: '{' in "A{" has place 1 and is reported as place
  // 2.
  std::snprintf(detail, sizeof detail, " '%c' (place %zu)", broken.character,
                broken.place + 1);
  WriteText(detail);
  WriteText(kLineEndText);
}

}  // namespace

SaveTargetCheck CheckSaveTargets(std::string_view aniParFile,
                                 std::string_view batFile,
                                 std::string_view sourceFile,
                                 std::string_view colors) {
  if (SameFile(aniParFile, batFile)) {
    return {SaveConflict::kSameTargets, std::string(aniParFile),
            std::string(batFile)};
  }
  const std::string_view targets[] = {aniParFile, batFile};
  for (std::string_view target : targets) {
    if (SameFile(target, sourceFile)) {
      return {SaveConflict::kTargetIsSource, std::string(target),
              std::string(sourceFile)};
    }
  }
  if (!colors.empty() && colors.front() == '@') {
    // The cut comes before the "@" is dropped, leaving at most 39 characters: "@MAP.MAP" followed
    // by 40 x's names MAP.MAP with 32 x's, a different file.
    const std::string_view map = colors.substr(0, kMapNameLength).substr(1);
    for (std::string_view target : targets) {
      if (SameFile(target, map)) {
        return {SaveConflict::kTargetIsMap, std::string(target),
                std::string(map)};
      }
    }
  }
  return {};
}

bool SaveMayStart() {
  const SaveTargetCheck check = CheckSaveTargets(
      Settings.AniParFilename.View(), Settings.BATFilename.View(),
      Settings.ParFilename.View(), Settings.Colors.View());
  if (check.conflict != SaveConflict::kNone) {
    ReportConflict(check);
    return false;
  }
  const ParBreak broken = FirstParBreak(Settings);
  if (broken.line >= 0) {
    ReportParBreak(broken);
    return false;
  }
  return true;
}

}  // namespace zr
