// The whole-file mode of zoomreel-render, run as a user runs it: the program
// as a child process on the demo flight, checked by what it leaves.
#include "rendertool/whole_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "picture/png_file.h"
#include "rendertool/child_process.h"
#include "testing/test_support.h"
#include "textio/replace_file.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

constexpr int kDemoFrames = 194;

const std::string kFlight =
    std::string(ZR_SOURCE_DIR) + "/e2e/expected/ANIMATIO.PAR";

struct ProgramRun {
  ChildResult result;
  std::string out;
  std::string err;
};

// Runs the program with the arguments; standard error is kept apart from
// standard output by a shell around it.
ProgramRun RunProgram(const std::vector<std::string>& args,
                      ChildOptions options = {}) {
  static int serial = 0;
  const std::string out =
      fs::absolute("run" + std::to_string(++serial) + ".out");
  const std::string err = out + ".err";
  std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" 2>\"$ZR_ERR\"",
                                   "sh", ZR_RENDER_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  options.outputPath = out;
  options.environment.push_back("ZR_ERR=" + err);
  ProgramRun run;
  run.result = RunChild(argv, options);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Pictures(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".png") {
      files[e.path().filename().string()] = ReadFile(e.path());
    }
  }
  return files;
}

// Files that are not finished pictures.
std::vector<std::string> Strays(const fs::path& dir) {
  std::vector<std::string> strays;
  for (const std::string& name : FolderEntries(dir)) {
    if (!name.ends_with(".png") || name.starts_with("."))
      strays.push_back(name);
  }
  return strays;
}

// One uninterrupted run of the whole demo flight in fast mode at a small
// size, the reference the other ways of rendering are compared with.
class WholeFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference_ = new std::map<std::string, std::string>();
    const ProgramRun run =
        RunProgram({kFlight, "-o", "reference", "--fast", "--size", "96x60"});
    ASSERT_TRUE(run.result.Succeeded()) << run.err;
    *reference_ = Pictures("reference");
  }
  static void TearDownTestSuite() { delete reference_; }

  static std::map<std::string, std::string>* reference_;
};
std::map<std::string, std::string>* WholeFileTest::reference_ = nullptr;

TEST_F(WholeFileTest, TheDemoFlightGivesOnePicturePerFrameNamedAfterIt) {
  ASSERT_EQ(reference_->size(), static_cast<std::size_t>(kDemoFrames));
  EXPECT_TRUE(reference_->count("APR00000.png"));
  EXPECT_TRUE(reference_->count("APR00193.png"));
  EXPECT_TRUE(Strays("reference").empty());
  PngContents png;
  std::string error;
  ASSERT_TRUE(ReadPngFile("reference/APR00100.png", png, error)) << error;
  EXPECT_EQ(png.width, 96u);
  EXPECT_EQ(png.height, 60u);
}

TEST_F(WholeFileTest, FrameRangesAndStepsTakeTheirEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"range",
       {"--frames", "190-193"},
       {"APR00190.png", "APR00191.png", "APR00192.png", "APR00193.png"}},
      {"step from the range start",
       {"--frames", "10-30", "--every", "10"},
       {"APR00010.png", "APR00020.png", "APR00030.png"}},
      {"step over the whole file",
       {"--every", "97"},
       {"APR00000.png", "APR00097.png"}},
  };
  for (const Case& c : cases) {
    fs::remove_all("part");
    std::vector<std::string> args = {kFlight,  "-o",     "part",
                                     "--fast", "--size", "96x60"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunProgram(args);
    ASSERT_TRUE(run.result.Succeeded()) << c.name << ": " << run.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Pictures("part")) {
      names.push_back(name);
      EXPECT_EQ(bytes, reference_->at(name)) << c.name << ": " << name;
    }
    EXPECT_EQ(names, c.expected) << c.name;
  }
}

TEST_F(WholeFileTest, BadRequestsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"range past the file", {"--frames", "100-194"}, "0-193"},
      {"range backwards", {"--frames", "9-3"}, "--frames 9-3"},
      {"step zero", {"--every", "0"}, "--every 0"},
      {"bad fps", {"--video", "v.mp4", "--fps", "0"}, "--fps 0"},
      {"both ways of spreading", {"--jobs", "2", "--slurm", "2"}, "choose one"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kFlight, "-o", "refused"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.result.exitCode, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists("refused")) << c.name;
  }
}

TEST_F(WholeFileTest, ARunAgainKeepsWhatIsThereAndForceRendersAll) {
  fs::create_directories("again");
  WriteFile("again/APR00001.png", reference_->at("APR00001.png"));
  const auto inode = [] {
    struct stat st {};
    stat("again/APR00001.png", &st);
    return st.st_ino;
  };
  const auto kept = inode();
  ProgramRun run = RunProgram(
      {kFlight, "-o", "again", "--fast", "--size", "96x60", "--frames", "0-3"});
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  EXPECT_NE(run.out.find("4 of 4 frames (1 were there already)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(inode(), kept) << "the picture that was there is kept";
  run = RunProgram({kFlight, "-o", "again", "--fast", "--size", "96x60",
                    "--frames", "0-3", "--force", "--quiet"});
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  EXPECT_NE(inode(), kept) << "--force renders it again";
  EXPECT_EQ(ReadFile("again/APR00001.png"), reference_->at("APR00001.png"));
  EXPECT_EQ(run.err, "") << "--quiet shows no progress";
}

// Pictures that are there but are not what their frames ask for are
// rendered again, and the run says how many: broken files, a picture of
// another size (an earlier run at another --size) and the picture of
// another entry.
TEST_F(WholeFileTest, KeptPicturesThatDoNotMatchTheirFramesAreRenderedAgain) {
  const std::vector<std::string> args = {
      kFlight, "-o", "resume", "--fast", "--size", "96x60", "--frames", "0-5"};
  fs::create_directories("resume");
  ProgramRun run = RunProgram({kFlight, "-o", "resume", "--fast", "--size",
                               "48x30", "--frames", "2-2", "--quiet"});
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  const std::string whole = reference_->at("APR00000.png");
  WriteFile("resume/APR00000.png",
            whole.substr(0, whole.size() / 2));  // cut short
  WriteFile("resume/APR00001.png", "");          // empty
  // resume/APR00002.png: 48x30, not 96x60
  WriteFile("resume/APR00003.png",
            reference_->at("APR00004.png"));  // another entry
  std::string damaged = reference_->at("APR00005.png");
  damaged[damaged.size() / 2] ^= 0x40;  // one bit flipped
  WriteFile("resume/APR00005.png", damaged);
  WriteFile("resume/APR00004.png",
            reference_->at("APR00004.png"));  // right: kept

  run = RunProgram(args);
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  EXPECT_NE(
      run.err.find("zoomreel-render: 5 pictures in resume did not match their "
                   "frames and will be rendered again (resume/APR00000.png: "),
      std::string::npos)
      << run.err;
  EXPECT_NE(
      run.out.find("6 of 6 frames (1 were there already; 5 more were there but "
                   "did not match and were rendered again)"),
      std::string::npos)
      << run.out;
  for (int i = 0; i <= 5; ++i) {
    const std::string name = "APR0000" + std::to_string(i) + ".png";
    EXPECT_EQ(ReadFile("resume/" + name), reference_->at(name)) << name;
  }
  run = RunProgram(args);
  EXPECT_NE(run.out.find("6 of 6 frames (6 were there already)"),
            std::string::npos)
      << run.out;
}

// A killed run (SIGKILL cannot be handled) leaves its temporaries; the
// next run removes those of processes that are gone, and only those.
TEST_F(WholeFileTest, TemporariesOfKilledRunsGoWhenTheNextRunStarts) {
  fs::create_directories("killed");
  FileReplacement probe;
  std::string error;
  ASSERT_TRUE(probe.Begin("killed/probe", error)) << error;
  const std::string own = fs::path(probe.TemporaryPath()).filename().string();
  const std::string tail = own.substr(own.find('-', own.find(".zrtmp-") + 7));
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = "APR00001.png.zrtmp-" + std::to_string(gone) + tail;
  const std::string live =
      "APR00002.png.zrtmp-" + std::to_string(getpid()) + "-x" + tail;
  WriteFile("killed/" + stale, "half a picture");
  WriteFile("killed/" + live, "being written");
  const ProgramRun run =
      RunProgram({kFlight, "-o", "killed", "--fast", "--size", "96x60",
                  "--frames", "0-0", "--quiet"});
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  EXPECT_FALSE(fs::exists("killed/" + stale));
  EXPECT_TRUE(fs::exists("killed/" + live)) << "its process still runs";
  EXPECT_TRUE(fs::exists(probe.TemporaryPath()));
}

// The files written besides the pictures are refused before anything is
// written when they are not regular files (exit 1) or are the run's own
// input or pictures, also under another name (exit 2). The character
// device is reached through a link, so that a faulty run could only
// replace the link.
TEST_F(WholeFileTest, TargetsThatAreNoFilesOrTheRunsInputsAreRefused) {
  const fs::path dir = fs::absolute("targets");
  fs::create_directories(dir / "frames");
  fs::create_directories(dir / "jobs");
  fs::copy_file(kFlight, dir / "ANIMATIO.PAR");
  for (const char* name : {"APR00000.png", "APR00001.png"}) {
    WriteFile(dir / "frames" / name, reference_->at(name));
  }
  ASSERT_EQ(mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "jobs/render.sbatch").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null.png");
  fs::create_symlink(dir / "ANIMATIO.PAR", dir / "link.mp4");
  fs::create_hard_link(dir / "frames/APR00001.png", dir / "hard.png");
  fs::create_directories(dir / "folder.png");
  const std::string par = (dir / "ANIMATIO.PAR").string();
  const std::string frames = (dir / "frames").string();
  const auto at = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"--video", at("pipe.mp4")},
       1,
       at("pipe.mp4") + ": is not a regular file"},
      {{"--sheet", at("null.png")},
       1,
       at("null.png") + ": is not a regular file"},
      {{"--sheet", at("folder.png")},
       1,
       at("folder.png") + ": is a folder, not a regular file"},
      {{"--video", par},
       2,
       par + ": is the PAR file this run reads; the video needs a name"},
      {{"--video", at("link.mp4")},
       2,
       at("link.mp4") + ": is the PAR file this run reads"},
      {{"--sheet", frames + "/APR00000.png"},
       2,
       "APR00000.png: is the picture of a frame in"},
      {{"--sheet", frames + "/APR00003.png"},
       2,
       "APR00003.png: is the picture of a frame in"},
      {{"--sheet", at("hard.png")},
       2,
       at("hard.png") + ": is the picture of a frame in"},
      {{"--sheet", at("x.png"), "--video", at("x.png")},
       2,
       at("x.png") +
           ": is the video as well; the contact sheet needs a name of its own"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {par,      "-o",    frames,     "--fast",
                                     "--size", "96x60", "--frames", "0-3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.result.exitCode, c.exitCode) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(dir / "frames"),
              (std::vector<std::string>{"APR00000.png", "APR00001.png"}))
        << c.message << ": nothing was rendered";
  }
  const ProgramRun slurm = RunProgram({par, "-o", at("jobs"), "--slurm", "2"});
  EXPECT_EQ(slurm.result.exitCode, 1) << slurm.err;
  EXPECT_NE(slurm.err.find("render.sbatch: is not a regular file"),
            std::string::npos)
      << slurm.err;
  struct stat st {};
  ASSERT_EQ(stat((dir / "pipe.mp4").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(stat((dir / "jobs/render.sbatch").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat((dir / "null.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(par), ReadFile(kFlight));
  EXPECT_EQ(FolderEntries(dir / "jobs"),
            std::vector<std::string>{"render.sbatch"});
}

// Stopped half-way by Ctrl-C, the run leaves only whole pictures, says how
// many, and the same command then renders the rest: the same bytes as one
// uninterrupted run.
TEST_F(WholeFileTest, AStoppedRunResumesToTheSamePictures) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    const fs::path dir = std::string("stopped ") + c.name;
    // One thread and a larger size keep the run long enough to stop it.
    const std::vector<std::string> args = {kFlight,     "-o",     dir.string(),
                                           "--fast",    "--size", "96x60",
                                           "--threads", "1"};
    std::atomic<bool> stop{false};
    std::jthread watcher([&](std::stop_token token) {
      while (!token.stop_requested()) {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(dir, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
          ++n;
        }
        if (n >= 10) {
          stop = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    ChildOptions options;
    options.stop = &stop;
    options.stopSignal = c.signal;
    const ProgramRun stopped = RunProgram(args, options);
    watcher.request_stop();
    watcher.join();
    ASSERT_TRUE(stop.load())
        << c.name << ": the run ended before it could be stopped";
    EXPECT_EQ(stopped.result.exitCode, 128 + c.signal)
        << c.name << ": it stopped itself within a second, not killed; "
        << stopped.err;
    EXPECT_TRUE(Strays(dir).empty())
        << c.name << ": " << ::testing::PrintToString(Strays(dir));
    const auto partial = Pictures(dir);
    EXPECT_LT(partial.size(), static_cast<std::size_t>(kDemoFrames)) << c.name;
    EXPECT_NE(stopped.err.find("stopped: " + std::to_string(partial.size()) +
                               " of 194"),
              std::string::npos)
        << c.name << ": " << stopped.err;
    for (const auto& [name, bytes] : partial) {
      EXPECT_EQ(bytes, reference_->at(name))
          << c.name << ": " << name << " is whole";
    }

    const ProgramRun resumed = RunProgram(args);
    ASSERT_TRUE(resumed.result.Succeeded()) << c.name << ": " << resumed.err;
    EXPECT_NE(resumed.out.find("(" + std::to_string(partial.size()) +
                               " were there already)"),
              std::string::npos)
        << c.name << ": " << resumed.out;
    EXPECT_EQ(Pictures(dir), *reference_) << c.name;
  }
}

// A full disk: a tiny tmpfs when this test may mount one, else a folder
// whose permissions refuse (which root ignores, so root without mounting
// cannot run this test).
// --reuse draws each frame of the flight from the one before: every frame
// within fast mode's agreement with exact mode, the same pictures on one
// thread and on many, and pictures of their own (the frames did take from
// the ones before).
TEST_F(WholeFileTest, FramesDrawnFromTheOneBeforeAgreeWithExactMode) {
  const std::vector<std::string> common = {kFlight, "--size", "96x60",
                                           "--quiet"};
  const auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = common;
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(args);
  };
  ProgramRun r = run({"-o", "reuse1", "--fast", "--reuse", "--threads", "1"});
  ASSERT_TRUE(r.result.Succeeded()) << r.err;
  r = run({"-o", "reuse5", "--fast", "--reuse", "--threads", "5"});
  ASSERT_TRUE(r.result.Succeeded()) << r.err;
  r = run({"-o", "exact"});
  ASSERT_TRUE(r.result.Succeeded()) << r.err;
  const auto one = Pictures("reuse1");
  ASSERT_EQ(one.size(), static_cast<std::size_t>(kDemoFrames));
  EXPECT_EQ(Pictures("reuse5"), one);
  std::size_t own = 0;
  for (const auto& [name, bytes] : one) {
    own += bytes != reference_->at(name) ? 1 : 0;
    PngContents drawn;
    PngContents exact;
    std::string error;
    ASSERT_TRUE(ReadPngFile("reuse1/" + name, drawn, error)) << error;
    ASSERT_TRUE(ReadPngFile("exact/" + name, exact, error)) << error;
    ASSERT_EQ(drawn.indices.size(), exact.indices.size()) << name;
    std::size_t same = 0;
    for (std::size_t i = 0; i < drawn.indices.size(); ++i)
      same += drawn.indices[i] == exact.indices[i] ? 1 : 0;
    EXPECT_GE(static_cast<double>(same),
              0.9 * static_cast<double>(drawn.indices.size()))
        << name;
  }
  EXPECT_GT(own, 0u);
}

TEST_F(WholeFileTest, AWriteErrorNamesTheFileAndTheReason) {
  const fs::path dir = fs::absolute("small disk");
  fs::create_directories(dir);
  std::string reason;
  bool mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (mounted) {
    reason = "No space left on device";
  } else if (geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    reason = "Permission denied";
  } else {
    GTEST_SKIP() << "running as root without the right to mount a tmpfs: "
                    "no way to make a write fail";
  }
  const ProgramRun run =
      RunProgram({kFlight, "-o", dir.string(), "--fast", "--size", "96x60"});
  EXPECT_EQ(run.result.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(dir.string() + "/APR"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  EXPECT_TRUE(Strays(dir).empty()) << ::testing::PrintToString(Strays(dir));
  for (const auto& [name, bytes] : Pictures(dir)) {
    EXPECT_EQ(bytes, reference_->at(name)) << name << " is whole";
  }
  if (mounted) {
    EXPECT_FALSE(Pictures(dir).empty())
        << "some pictures fit before the disk was full";
    umount(dir.c_str());
  } else {
    fs::permissions(dir, fs::perms::owner_all);
  }
}

TEST_F(WholeFileTest, GnuParallelRunsTheJobListToTheSamePictures) {
  const ProgramRun list = RunProgram({kFlight, "-o", "parallel 'out'", "--fast",
                                      "--size", "96x60", "--jobs", "4"});
  ASSERT_TRUE(list.result.Succeeded()) << list.err;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 4) << list.out;
  EXPECT_FALSE(fs::exists("parallel 'out'")) << "the list renders nothing";
  WriteFile("jobs.txt", list.out);
  ChildOptions options;
  options.stdinPath = fs::absolute("jobs.txt").string();
  options.outputPath = fs::absolute("parallel.log").string();
  const ChildResult r =
      RunChild({"parallel", "--will-cite", "-j", "4"}, options);
  ASSERT_TRUE(r.Succeeded()) << r.error << "\n" << ReadFile("parallel.log");
  EXPECT_EQ(Pictures("parallel 'out'"), *reference_);
}

TEST_F(WholeFileTest, SlurmTasksRenderTheSamePictures) {
  const ProgramRun made = RunProgram({kFlight, "-o", "slurm $out", "--fast",
                                      "--size", "96x60", "--slurm", "3"});
  ASSERT_TRUE(made.result.Succeeded()) << made.err;
  const fs::path script = fs::path("slurm $out") / "render.sbatch";
  ASSERT_TRUE(fs::exists(script)) << made.out;
  EXPECT_NE(made.out.find("sbatch"), std::string::npos) << made.out;
  for (int task = 0; task < 3; ++task) {
    ChildOptions options;
    options.environment = {"SLURM_ARRAY_TASK_ID=" + std::to_string(task)};
    const ChildResult r = RunChild({"sh", script.string()}, options);
    EXPECT_TRUE(r.Succeeded()) << "task " << task << ": " << r.error;
  }
  EXPECT_EQ(Pictures("slurm $out"), *reference_);
}

// The acceptance run: the flight to pictures and on to a video, and then
// --video alone on the complete folder, which only assembles.
TEST_F(WholeFileTest, TheFlightBecomesAVideoOfItsFrames) {
  fs::create_directories("film");
  fs::copy("reference", "film/frames");
  const ProgramRun run =
      RunProgram({kFlight, "-o", "film/frames", "--fast", "--size", "96x60",
                  "--video", "film/demo flight.mp4", "--fps", "25"});
  ASSERT_TRUE(run.result.Succeeded()) << run.err;
  EXPECT_NE(run.out.find("rendered 0 in"), std::string::npos)
      << "a complete folder is only assembled: " << run.out;
  const fs::path probeOut = fs::absolute("probe.txt");
  ChildOptions options;
  options.outputPath = probeOut.string();
  ASSERT_TRUE(
      RunChild(
          {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
           "-show_entries",
           "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate",
           "-show_entries", "format=duration", "-of",
           "default=noprint_wrappers=1", "film/demo flight.mp4"},
          options)
          .Succeeded());
  EXPECT_EQ(ReadFile(probeOut),
            "codec_name=h264\nwidth=96\nheight=60\npix_fmt=yuv420p\n"
            "r_frame_rate=25/1\nnb_read_frames=194\nduration=7.760000\n");
}

TEST_F(WholeFileTest, AMissingFfmpegIsSaidBeforeRendering) {
  const fs::path bin = fs::absolute("bin without ffmpeg");
  fs::create_directories(bin);
  fs::create_symlink("/bin/sh", bin / "sh");
  ChildOptions options;
  options.environment = {"PATH=" + bin.string()};
  const ProgramRun run =
      RunProgram({kFlight, "-o", "no video", "--video", "v.mp4"}, options);
  EXPECT_EQ(run.result.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("ffmpeg"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("no video")) << "nothing was rendered";
}

// The program under resource limits the shell sets first ("ulimit -v N"
// and the like).
ProgramRun RunLimited(const std::string& limits,
                      const std::vector<std::string>& args) {
  static int serial = 0;
  const std::string out =
      fs::absolute("limited" + std::to_string(++serial) + ".out");
  const std::string err = out + ".err";
  std::vector<std::string> argv = {"sh", "-c",
                                   limits + " && exec \"$@\" 2>\"$ZR_ERR\"",
                                   "sh", ZR_RENDER_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.outputPath = out;
  options.environment.push_back("ZR_ERR=" + err);
  ProgramRun run;
  run.result = RunChild(argv, options);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// AddressSanitizer reserves terabytes of address space at start, so a
// program built with it cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimitsWork = false;
#else
constexpr bool kAddressLimitsWork = true;
#endif
#else
constexpr bool kAddressLimitsWork = true;
#endif

// More workers than pictures the writer used to track at once: every
// picture is written, the same bytes as with the default workers.
TEST_F(WholeFileTest, ManyWorkersWriteTheirPicturesSideBySide) {
  std::string tiny;
  constexpr int kTinyEntries = 400;
  for (int i = 0; i < kTinyEntries; ++i) {
    tiny.append("T").append(std::to_string(1000 + i));
    tiny.append(" { type=mandel maxiter=")
        .append(std::to_string(20 + i % 50))
        .append(" }\n");
  }
  WriteFile("TINY.PAR", tiny);
  struct Case {
    const char* name;
    std::string par;
    std::vector<std::string> size;
    const char* threads;
    std::size_t pictures;
  };
  const Case cases[] = {
      {"tiny entries, 65 workers",
       "TINY.PAR",
       {"--size", "16x16"},
       "65",
       kTinyEntries},
      {"tiny entries, 100 workers",
       "TINY.PAR",
       {"--size", "16x16"},
       "100",
       kTinyEntries},
      {"demo flight, 100 workers",
       kFlight,
       {"--size", "96x60"},
       "100",
       kDemoFrames},
  };
  for (const Case& c : cases) {
    const fs::path dir = std::string("many ") + c.threads + " " + c.par;
    std::vector<std::string> args = {c.par,    "-o",        dir.string(),
                                     "--fast", "--threads", c.threads};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const ProgramRun run = RunProgram(args);
    ASSERT_TRUE(run.result.Succeeded()) << c.name << ": " << run.err;
    const auto pictures = Pictures(dir);
    EXPECT_EQ(pictures.size(), c.pictures) << c.name;
    EXPECT_TRUE(Strays(dir).empty()) << c.name;
    if (c.par == kFlight) {
      EXPECT_EQ(pictures, *reference_) << c.name;
    }
    fs::remove_all(dir);
  }
}

// Out of memory and threads that cannot start end in a message or in
// fewer threads, never in an abort: a frame too large for the address
// space fails with exit 1 and leaves no file; frames that fit are kept in
// flight only as far as memory goes (15 workers at 4000x4000 took some
// 15 x 48 MB at once before); a stack size that lets few threads or none
// start still renders every picture.
TEST_F(WholeFileTest, ScarceMemoryAndThreadsFailCleanlyOrGoOnWithLess) {
  if (!kAddressLimitsWork)
    GTEST_SKIP() << "address-space limits do not work with ASan";
  struct Case {
    const char* name;
    const char* limits;
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // in standard error; null: the run succeeds
  };
  const Case cases[] = {
      {"a frame larger than memory",
       "ulimit -v 250000",
       {"--size", "16384x16384", "--frames", "0-1"},
       1,
       "out of memory"},
      {"frames in flight bounded by memory",
       "ulimit -v 1500000",
       {"--size", "4000x4000", "--fast", "--frames", "0-14", "--threads", "15"},
       0,
       nullptr},
      {"only a few threads start",
       "ulimit -s 200000 && ulimit -v 900000",
       {"--size", "96x60", "--fast"},
       0,
       nullptr},
      {"no thread starts",
       "ulimit -s 2000000 && ulimit -v 900000",
       {"--size", "96x60", "--fast"},
       0,
       nullptr},
  };
  for (const Case& c : cases) {
    const fs::path dir = std::string("scarce ") + c.name;
    std::vector<std::string> args = {kFlight, "-o", dir.string(), "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunLimited(c.limits, args);
    EXPECT_EQ(run.result.exitCode, c.exitCode) << c.name << ": " << run.err;
    if (c.message != nullptr) {
      EXPECT_NE(run.err.find(c.message), std::string::npos)
          << c.name << ": " << run.err;
      EXPECT_TRUE(FolderEntries(dir).empty())
          << c.name << ": " << ::testing::PrintToString(FolderEntries(dir));
    } else {
      EXPECT_TRUE(Strays(dir).empty()) << c.name;
      if (c.args[1] == "96x60") {
        EXPECT_EQ(Pictures(dir), *reference_) << c.name;
      }
    }
    fs::remove_all(dir);
  }
  // One entry to one picture, the same way.
  const ProgramRun one = RunLimited(
      "ulimit -v 250000",
      {kFlight + "/APR00000", "-o", "huge.png", "--size", "16384x16384"});
  EXPECT_EQ(one.result.exitCode, 1) << one.err;
  EXPECT_NE(one.err.find("out of memory"), std::string::npos) << one.err;
  EXPECT_FALSE(fs::exists("huge.png"));
  // A deep frame as well: the message names the entry.
  WriteFile("DEEP1.PAR",
            "Deep { type=mandel maxiter=1000 center-mag=-0.743643887037158704"
            "752191506114774/0.131825904205311970493132056385139/1e20 }\n");
  const ProgramRun deep =
      RunLimited("ulimit -v 250000",
                 {"DEEP1.PAR", "-o", "huge.png", "--size", "16384x16384"});
  EXPECT_EQ(deep.result.exitCode, 1) << deep.err;
  EXPECT_NE(deep.err.find("Deep: out of memory"), std::string::npos)
      << deep.err;
  EXPECT_FALSE(fs::exists("huge.png"));
}

// Ctrl-C or SIGTERM in the middle of a single large frame stops the frame
// itself, exact or deep: the program ends at once, by its orderly way
// (128 + the signal, the "stopped" line), with neither the picture nor a
// temporary. The child would be killed if it took a second (RunChild's
// grace); the time from the signal to its end is recorded as stop_ms.
TEST_F(WholeFileTest, AStopEndsEvenOneLargeFrameAtOnce) {
  // Every pixel inside at maxiter 30000 (or nearly every one, in the deep
  // view by a seahorse-valley point at 1e20): many seconds of work on two
  // threads.
  WriteFile("LONG.PAR",
            "Long { type=mandel maxiter=30000 corners=-0.2/-0.1/0/0.05 }\n");
  WriteFile("DEEP.PAR",
            "Deep { type=mandel maxiter=30000 center-mag=-0.743643887037158704"
            "752191506114774/0.131825904205311970493132056385139/1e20 }\n");
  struct Case {
    const char* name;
    const char* file;
    int signal;
  };
  const Case cases[] = {{"exact Ctrl-C", "LONG.PAR", SIGINT},
                        {"exact SIGTERM", "LONG.PAR", SIGTERM},
                        {"deep Ctrl-C", "DEEP.PAR", SIGINT},
                        {"deep SIGTERM", "DEEP.PAR", SIGTERM}};
  for (const Case& c : cases) {
    const fs::path dir = std::string("one frame ") + c.name;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point asked;
    std::jthread asker([&](std::stop_token token) {
      // The folder is made just before the render starts.
      while (!token.stop_requested() && !fs::exists(dir)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      asked = std::chrono::steady_clock::now();
      stop = true;
    });
    ChildOptions options;
    options.stop = &stop;
    options.stopSignal = c.signal;
    const ProgramRun run = RunProgram(
        {c.file, "-o", dir.string(), "--size", "1920x1080", "--threads", "2"},
        options);
    const auto ended = std::chrono::steady_clock::now();
    asker.request_stop();
    asker.join();
    ASSERT_TRUE(stop.load())
        << c.name << ": the frame ended before it could be stopped";
    const double ms =
        std::chrono::duration<double, std::milli>(ended - asked).count();
    std::string property = std::string("stop_ms_") + c.name;
    std::replace(property.begin(), property.end(), ' ', '_');
    RecordProperty(property, std::to_string(ms));
    EXPECT_EQ(run.result.exitCode, 128 + c.signal)
        << c.name << ": not stopped by itself within RunChild's second (" << ms
        << " ms); " << run.err;
    EXPECT_NE(run.err.find("stopped: 0 of 1 frames"), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_TRUE(FolderEntries(dir).empty())
        << c.name << ": " << ::testing::PrintToString(FolderEntries(dir));
  }
}

}  // namespace
}  // namespace zr::rendertool
