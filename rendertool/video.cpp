/*
 * Makes an MP4 by running ffmpeg over a folder of numbered symbolic links, so the pictures can
 * keep their own names and places. MakeVideo puts that folder beside the video, runs the command
 * from VideoArguments with a log file, and commits the temporary output only when ffmpeg
 * succeeded. On every return after the links are made, Scratch removes them.
 */
#include "rendertool/video.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "rendertool/child_process.h"
#include "textio/replace_file.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

// ffmpeg expands % in an image pattern, so a literal one must be doubled: "50%" becomes "50%%".
std::string EscapePercent(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Removes the folder of links, whatever happened.
struct Scratch {
  // Empty means there is nothing to remove. remove_all does not follow symbolic links, so the
  // pictures themselves stay.
  fs::path links;
  ~Scratch() {
    std::error_code ignored;
    if (!links.empty()) fs::remove_all(links, ignored);
  }
};

}  // namespace

bool FindVideoEncoder(std::string& ffmpeg, std::string& error) {
  ffmpeg = FindProgram("ffmpeg");
  if (ffmpeg.empty()) {
    error =
        "--video needs the ffmpeg program, which is not on the PATH "
        "(on Debian: apt-get install ffmpeg)";
    return false;
  }
  return true;
}

std::string VideoLogPath(const std::string& video) { return video + ".log"; }

// yuv420p needs even sides, so the pad filter rounds each up: 641x480 becomes 642x480. The same
// rate for input and output gives one video frame per picture.
std::vector<std::string> VideoArguments(const std::string& ffmpeg,
                                        const std::string& pattern, int fps,
                                        const std::string& output) {
  const std::string rate = std::to_string(fps);
  // -xerror: a picture that cannot be read fails the video instead of
  // being left out of it.
  return {ffmpeg,
          "-nostdin",
          "-y",
          "-hide_banner",
          "-xerror",
          "-framerate",
          rate,
          "-start_number",
          "0",
          "-i",
          pattern,
          "-vf",
          "pad=ceil(iw/2)*2:ceil(ih/2)*2",
          "-c:v",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-r",
          rate,
          "-movflags",
          "+faststart",
          "-f",
          "mp4",
          output};
}

bool MakeVideo(const VideoJob& job, const std::atomic<bool>* stop,
               std::string& error) {
  if (job.pictures.empty()) {
    error = job.video + ": no pictures to make a video of";
    return false;
  }
  std::error_code ec;
  // Absolute paths keep ffmpeg from reading a "name:" as a protocol.
  const fs::path video = fs::absolute(job.video, ec);
  const fs::path folder = video.parent_path();
  if (!CheckReplaceable(video.string(), error)) return false;
  // The process id keeps the link folders of simultaneous runs on one machine apart.
  const std::string stem =
      "." + video.filename().string() + ".tmp-" + std::to_string(getpid());
  Scratch scratch;
  scratch.links = folder / (stem + "-frames");
  fs::remove_all(scratch.links, ec);
  if (!fs::create_directory(scratch.links, ec)) {
    error = scratch.links.string() + ": " + ec.message();
    // With the path cleared, Scratch leaves alone a folder that was not created here.
    scratch.links.clear();
    return false;
  }
  for (std::size_t i = 0; i < job.pictures.size(); ++i) {
    char number[32];
    // Picture 12 becomes 000012.png. Numbers run from 0 without gaps, matching -start_number 0 and
    // the %06d pattern below.
    std::snprintf(number, sizeof number, "%06zu.png", i);
    // A relative target would be looked up from the links folder, not from the working directory.
    const fs::path target = fs::absolute(job.pictures[i], ec);
    fs::create_symlink(target, scratch.links / number, ec);
    if (ec) {
      error = (scratch.links / number).string() + ": " + ec.message();
      return false;
    }
  }
  // ffmpeg writes into the replacement's temporary file (its name ends in
  // .mp4), which is put in place only when ffmpeg succeeded.
  FileReplacement output;
  ReplaceOptions replaceOptions;
  replaceOptions.suffix = ".mp4";
  if (!output.Begin(video.string(), error, replaceOptions)) return false;
  ChildOptions options;
  options.outputPath = VideoLogPath(video.string());
  options.stop = stop;
  const std::string pattern =
      EscapePercent(scratch.links.string()) + "/%06d.png";
  const ChildResult r = RunChild(
      VideoArguments(job.ffmpeg, pattern, job.fps, output.TemporaryPath()),
      options);
  if (!r.Succeeded()) {
    error =
        video.string() + ": " + (r.error.empty() ? "ffmpeg failed" : r.error);
    // Points to the log only when ffmpeg started, since otherwise it wrote nothing there.
    if (r.started) error += "; see " + options.outputPath;
    return false;
  }
  return output.Commit(error);
}

}  // namespace zr::rendertool
