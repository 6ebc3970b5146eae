// A video of the pictures, made by the ffmpeg program (H.264, yuv420p,
// which every player shows), run as a child process.
//
// ffmpeg reads numbered pictures, so the pictures are linked in file order
// as 000000.png, 000001.png, ... in a temporary folder beside the video;
// the video is written to a temporary name beside its target and renamed
// when ffmpeg succeeded. ffmpeg's own output goes to a log beside the video.
#ifndef ZOOMREEL_RENDERTOOL_VIDEO_H
#define ZOOMREEL_RENDERTOOL_VIDEO_H

#include <atomic>
#include <string>
#include <vector>

namespace zr::rendertool {

// The ffmpeg program on the PATH. FALSE with a message saying how to get
// it when there is none.
bool FindVideoEncoder(std::string& ffmpeg, std::string& error);

// Where ffmpeg's output is kept: the video's name with ".log" added.
std::string VideoLogPath(const std::string& video);

struct VideoJob {
  std::string ffmpeg;                 // the program
  std::vector<std::string> pictures;  // in the order they are shown
  std::string video;                  // the file to write
  int fps = 25;
};

// The arguments ffmpeg is run with: numbered pictures from `pattern`
// (printf-style, "%%" for a literal %), sizes padded to even numbers for
// yuv420p, written as MP4 to `output`.
std::vector<std::string> VideoArguments(const std::string& ffmpeg,
                                        const std::string& pattern, int fps,
                                        const std::string& output);

// Makes the video. FALSE with a message (naming the log when ffmpeg
// failed) when it could not; the video is then as it was, and no temporary
// file or folder is left. stop, when set, ends ffmpeg early (a failure).
bool MakeVideo(const VideoJob& job, const std::atomic<bool>* stop,
               std::string& error);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_VIDEO_H
