// The command that renders a saved animation with zoomreel-render, shown
// after a save so that the way from the animation file to a video is one
// line to copy.
#ifndef ZOOMREEL_SHELL_RENDER_COMMAND_H
#define ZOOMREEL_SHELL_RENDER_COMMAND_H

#include <string>
#include <string_view>

namespace zr {

// "zoomreel-render ANIMATIO.PAR -o frames --video ANIMATIO.mp4": the
// pictures go to the folder "frames" beside the animation file, the video
// beside it named after it. toolWord starts the command as it is (already
// quoted: RenderToolWord). Names a shell would split or expand are quoted.
std::string RenderCommandFor(std::string_view toolWord,
                             std::string_view aniParName);

}  // namespace zr

#endif  // ZOOMREEL_SHELL_RENDER_COMMAND_H
