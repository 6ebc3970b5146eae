/*
 * Splits the animation's path into folder and stem, builds the frames and video paths from them,
 * and joins all three paths, each passed through ShellPath on its own, behind the unchanged tool
 * word.
 */
#include "shell/render_command.h"

#include "textio/shell_word.h"

namespace zr {

std::string RenderCommandFor(std::string_view toolWord,
                             std::string_view aniParName) {
  // "out/zoom.par" gives the folder "out/", slash included, and the file "zoom.par".
  const std::size_t slash = aniParName.find_last_of('/');
  const std::string_view folder = slash == std::string_view::npos
                                      ? std::string_view()
                                      : aniParName.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos
                              ? aniParName
                              : aniParName.substr(slash + 1);
  // Only the last extension goes, and a leading dot is part of the name: ".PAR" gives ".PAR.mp4".
  const std::size_t dot = file.find_last_of('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
  std::string command(toolWord);
  return command + " " + ShellPath(aniParName) + " -o " +
         ShellPath(std::string(folder) + "frames") + " --video " +
         ShellPath(std::string(folder) + std::string(stem) + ".mp4");
}

}  // namespace zr
