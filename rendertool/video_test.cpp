/*
 * Tests video making against the real ffmpeg: a fixture writes small numbered pictures to a folder
 * of its own, MakeVideo turns them into a file, and ffprobe reads that file back for comparison.
 * The failure tests check what remains on disk and what the message says. FindVideoEncoder runs in
 * the setup, so a machine without ffmpeg fails there and the test bodies are not entered.
 */
#include "rendertool/video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "rendertool/child_process.h"
#include "rendertool/test_pictures.h"
#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

// What ffprobe says of the first video stream and the file.
std::map<std::string, std::string> Probe(const fs::path& video) {
  const fs::path out = video.string() + ".probe";
  ChildOptions options;
  options.outputPath = out.string();
  // With -count_frames ffprobe decodes the stream, so nb_read_frames is a real count and not a
  // header value.
  const ChildResult r = RunChild(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
       "-show_entries", "stream=codec_name,pix_fmt,width,height,nb_read_frames",
       "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1",
       video.string()},
      options);
  std::map<std::string, std::string> fields;
  // A failed probe gives an empty map; the caller's lookups then yield empty strings, which fail
  // its comparisons.
  if (!r.Succeeded()) return fields;
  std::istringstream lines(ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  fs::remove(out);
  return fields;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space, quotes and %d are deliberate: the folder becomes part of ffmpeg's printf-style
    // input pattern, where an unescaped % would be read as a number field.
    dir_ = fs::absolute("video test 'a' %d");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(FindVideoEncoder(ffmpeg_, error_)) << error_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Frames(int count, int width, int height) {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
      paths.push_back((dir_ / ("F " + std::to_string(k) + ".png")).string());
      EXPECT_TRUE(WriteTestFrame(paths.back(), k, width, height));
    }
    return paths;
  }

  fs::path dir_;
  std::string ffmpeg_;
  std::string error_;
};

TEST_F(VideoTest, FramesSizeAndDurationAreWhatWasAsked) {
  struct Case {
    const char* name;
    int frames, width, height, fps;
    const char* width_out;
    const char* height_out;
    double duration;
  };
  // Duration is frames / fps: 12 / 25 = 0.48 s and 7 / 10 = 0.7 s. Odd sizes grow by one pixel,
  // 33x21 to 34x22.
  const Case cases[] = {
      {"even size", 12, 64, 48, 25, "64", "48", 0.48},
      {"odd sizes made even", 7, 33, 21, 10, "34", "22", 0.7},
  };
  for (const Case& c : cases) {
    VideoJob job;
    job.ffmpeg = ffmpeg_;
    job.pictures = Frames(c.frames, c.width, c.height);
    job.video = (dir_ / "my 'film'.mp4").string();
    job.fps = c.fps;
    ASSERT_TRUE(MakeVideo(job, nullptr, error_))
        << c.name << ": " << error_ << "\n"
        << ReadFile(VideoLogPath(job.video));
    auto probe = Probe(job.video);
    EXPECT_EQ(probe["codec_name"], "h264") << c.name;
    EXPECT_EQ(probe["pix_fmt"], "yuv420p") << c.name;
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(c.frames)) << c.name;
    EXPECT_EQ(probe["width"], c.width_out) << c.name;
    EXPECT_EQ(probe["height"], c.height_out) << c.name;
    // The tolerance is half a frame, 0.02 s at 25 fps, so one frame too many or too few (0.04 s)
    // fails. std::stod throws on empty text, hence the "0".
    EXPECT_NEAR(std::stod(probe["duration"].empty() ? "0" : probe["duration"]),
                c.duration, 0.5 / c.fps)
        << c.name;
    EXPECT_FALSE(ReadFile(VideoLogPath(job.video)).empty())
        << "ffmpeg's log is kept";
    // Nothing but the pictures, the video and its log.
    for (const std::string& name : FolderEntries(dir_)) {
      EXPECT_TRUE(name.starts_with("F ") || name.starts_with("my 'film'.mp4"))
          << c.name << ": left behind: " << name;
    }
    // Otherwise F 7 to F 11 of the first case would still lie there during the second, which
    // writes only F 0 to F 6.
    for (const std::string& p : job.pictures) fs::remove(p);
  }
}

TEST_F(VideoTest, AFailedRunLeavesTheOldVideoAndNamesTheLog) {
  VideoJob job;
  job.ffmpeg = ffmpeg_;
  job.pictures = Frames(3, 16, 16);
  job.video = (dir_ / "film.mp4").string();
  WriteFile(job.video, "old video");
  // The broken picture is the middle one, so the run fails on its input after a good first
  // picture.
  WriteFile(job.pictures[1], "not a picture");
  EXPECT_FALSE(MakeVideo(job, nullptr, error_));
  EXPECT_NE(error_.find(VideoLogPath(job.video)), std::string::npos) << error_;
  EXPECT_EQ(ReadFile(job.video), "old video");
  EXPECT_EQ(FolderEntries(dir_).size(), 5u)
      << "3 pictures, the video and the log";

  job.pictures.clear();
  EXPECT_FALSE(MakeVideo(job, nullptr, error_));
  EXPECT_NE(error_.find("no pictures"), std::string::npos) << error_;
}

TEST_F(VideoTest, AMissingEncoderIsSaidBeforeAnything) {
  const char* saved = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string path = saved != nullptr ? saved : "";
  setenv("PATH", dir_.c_str(), 1);
  std::string found;
  const bool ok = FindVideoEncoder(found, error_);
  // Restored before the checks, so that later tests in this process find ffmpeg and ffprobe again.
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(ok);
  EXPECT_NE(error_.find("ffmpeg"), std::string::npos) << error_;
}

}  // namespace
}  // namespace zr::rendertool
