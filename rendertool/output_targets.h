// The files a whole-file run writes besides its pictures (the video, the
// contact sheet, the job script), checked before anything is written: each
// must be replaceable, and none may be a file the run reads or another of
// its outputs, also under another name or through a link.
#ifndef ZOOMREEL_RENDERTOOL_OUTPUT_TARGETS_H
#define ZOOMREEL_RENDERTOOL_OUTPUT_TARGETS_H

#include <set>
#include <string>
#include <vector>

namespace zr::rendertool {

// One file the run is to write, with what it is for the messages
// ("the video", "the contact sheet").
struct OutputTarget {
  std::string path;
  std::string what;
};

// What the run reads and writes otherwise: the PAR file, the picture
// folder and the names of the pictures it holds for the frames.
struct RunFiles {
  std::string parFile;
  std::string pictureFolder;
  std::set<std::string> pictureNames;  // file names inside pictureFolder
};

// FALSE with a one-line message when a target cannot be written: exitCode 1
// when it is not a regular file ("PATH: is not a regular file"), 2 when it
// is the PAR file, a picture of a frame or another target.
bool CheckOutputTargets(const std::vector<OutputTarget>& targets,
                        const RunFiles& files, std::string& error,
                        int& exitCode);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_OUTPUT_TARGETS_H
