// What must hold before Save writes anything: its two files are two files
// and neither of them is one of its inputs, and no setting would break the
// form of the animation PAR file where the save writes it.
#ifndef ZOOMREEL_SHELL_SAVE_CHECKS_H
#define ZOOMREEL_SHELL_SAVE_CHECKS_H

#include <string>
#include <string_view>

namespace zr {

enum class SaveConflict {
  kNone,
  kSameTargets,     // the animation PAR file and the batch file are one file
  kTargetIsSource,  // a file to write is the source PAR file
  kTargetIsMap,     // a file to write is the colour map of the colours
};

struct SaveTargetCheck {
  SaveConflict conflict = SaveConflict::kNone;
  std::string target;  // the file to write, as named
  std::string other;   // the file it collides with, as named
};

// The first collision of the files a save would write (SameFile): the
// animation PAR file with the batch file, then each of them with the source
// PAR file, then with the colour map that `colors` names after an "@" (as
// the save reads that name: at most its first 39 characters). kNone when
// there is none.
SaveTargetCheck CheckSaveTargets(std::string_view aniParFile,
                                 std::string_view batFile,
                                 std::string_view sourceFile,
                                 std::string_view colors);

// TRUE when Save may start with the settings as they are. Otherwise FALSE
// after the reason in the message window, naming the file or the line and
// its character ("SAVE_SAME_FILES", "SAVE_ON_SOURCE", "SAVE_ON_MAP",
// "SAVE_PAR_CHAR"); nothing has been written then.
bool SaveMayStart();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_SAVE_CHECKS_H
