// The exit codes of zoomreel-render, shared by its single-picture and
// whole-file modes.
#ifndef ZOOMREEL_RENDERTOOL_EXIT_CODES_H
#define ZOOMREEL_RENDERTOOL_EXIT_CODES_H

namespace zr::rendertool {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;  // the picture could not be written
inline constexpr int kExitBadInput = 2;

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_EXIT_CODES_H
