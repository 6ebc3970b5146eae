#include "rendertool/output_targets.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "rendertool/exit_codes.h"
#include "textio/replace_file.h"
#include "textio/same_file.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

}  // namespace

bool CheckOutputTargets(const std::vector<OutputTarget>& targets,
                        const RunFiles& files, std::string& error,
                        int& exitCode) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const OutputTarget& target = targets[i];
    if (!CheckReplaceable(target.path, error)) {
      exitCode = kExitWriteFailed;
      return false;
    }
    exitCode = kExitBadInput;
    const std::string own = "; " + target.what + " needs a name of its own";
    if (SameFile(target.path, files.parFile)) {
      error = target.path + ": is the PAR file this run reads" + own;
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFile(target.path, targets[j].path)) {
        error = target.path + ": is " + targets[j].what + " as well" + own;
        return false;
      }
    }
    // A picture of a frame: by its name in the picture folder (it may not
    // exist yet), or, when the target exists, by being the same file as a
    // picture that does (a hard link elsewhere, a link to it).
    const fs::path path(target.path);
    const std::string folder =
        path.has_parent_path() ? path.parent_path().string() : std::string(".");
    const std::string name = path.filename().string();
    bool isPicture = files.pictureNames.count(name) > 0 &&
                     SameFile(folder, files.pictureFolder);
    struct stat info;
    if (!isPicture && stat(target.path.c_str(), &info) == 0) {
      for (const std::string& picture : files.pictureNames) {
        if (SameFile(target.path,
                     (fs::path(files.pictureFolder) / picture).string())) {
          isPicture = true;
          break;
        }
      }
    }
    if (isPicture) {
      error = target.path + ": is the picture of a frame in " +
              files.pictureFolder + own;
      return false;
    }
  }
  return true;
}

}  // namespace zr::rendertool
