/*
 * Runs RunFrameJob on small text files that stand for pictures, so the results can be checked on
 * disk as well as in the returned counts. The renderers passed in decide what happens to a frame:
 * write its file, fail, throw, raise the stop flag or wait for a turn. They run on the job's
 * worker threads and share the fixture's counters and folder, so what they touch is atomic or
 * locked, and the assertions read it once the job has returned. Where an exact count is expected
 * after a failure, one frame is in flight at a time. The last two tests exercise FrameTurns and
 * the memory limits without a job.
 */
#include "rendertool/frame_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

// Frames whose "picture" is a small file holding the frame's name.
class FrameJobTest : public ::testing::Test {
 protected:
  // Files left by an interrupted run must go first: the job would take them for finished pictures
  // and skip them, which changes the counts.
  void SetUp() override {
    dir_ = fs::absolute("frame job test");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<JobFrame> Frames(std::size_t count) const {
    std::vector<JobFrame> frames;
    for (std::size_t i = 0; i < count; ++i) {
      // Counting from 1000 keeps the names equally long: 37 frames run from F1000 to F1036.
      const std::string name =
          std::string("F").append(std::to_string(1000 + i));
      // The position equals the index in the vector, which the tests rely on when they look up
      // frames[i]. The turn stays 0 here because the job sets it.
      frames.push_back({i, name, (dir_ / (name + ".png")).string()});
    }
    return frames;
  }

  // A renderer that writes the file and records what it was asked.
  FrameRenderer Recorder() {
    return
        [this](const JobFrame& frame, const std::atomic<bool>&, std::string&) {
          // The value includes this frame, so the largest one seen is the number of frames that
          // were in the renderer together.
          const int now = ++concurrent_;
          {
            // The map and the plain int are written from several workers. The lock ends before the
            // sleep, otherwise the frames would run one by one and never overlap.
            std::lock_guard lock(mutex_);
            calls_[frame.position]++;
            maxConcurrent_ = std::max(maxConcurrent_, now);
          }
          // Keeps the frame in flight long enough for other workers to enter, so that the limit on
          // frames in flight is put to use.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          WriteFile(frame.path, frame.name);
          --concurrent_;
          return true;
        };
  }

  fs::path dir_;
  std::mutex mutex_;
  std::map<std::size_t, int> calls_;
  std::atomic<int> concurrent_{0};
  int maxConcurrent_ = 0;
  std::atomic<bool> stop_{false};
};

TEST_F(FrameJobTest, EveryFrameIsRenderedOnceToItsFile) {
  const auto frames = Frames(37);
  FrameJobOptions options;
  options.framesInFlight = 6;
  JobProgress last;
  // The sink can write to a plain local because reports come from the thread that runs the job,
  // not from the workers.
  const FrameJobResult r = RunFrameJob(frames, options, Recorder(), stop_,
                                       [&](const JobProgress& p) { last = p; });
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.progress.rendered, 37u);
  EXPECT_EQ(r.progress.skipped, 0u);
  EXPECT_EQ(last.Done(), 37u) << "the last report is the final state";
  // An upper bound only: scheduling decides whether six frames ever meet.
  EXPECT_LE(maxConcurrent_, 6);
  for (const JobFrame& f : frames) {
    EXPECT_EQ(calls_[f.position], 1) << f.name;
    EXPECT_EQ(ReadFile(f.path), f.name);
  }
}

TEST_F(FrameJobTest, ExistingPicturesAreSkippedUnlessForced) {
  const auto frames = Frames(10);
  // The first, a middle and the last frame. Their content differs from the frame names, so
  // rendering one again would show in the file.
  for (std::size_t i : {0u, 3u, 9u}) WriteFile(frames[i].path, "old");
  FrameJobOptions options;
  options.framesInFlight = 3;
  FrameJobResult r = RunFrameJob(frames, options, Recorder(), stop_, nullptr);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.progress.skipped, 3u);
  EXPECT_EQ(r.progress.rendered, 7u);
  // Uses count, since calls_[3] would insert the entry it is looking for.
  EXPECT_EQ(calls_.count(3), 0u) << "an existing picture is not rendered";
  EXPECT_EQ(ReadFile(frames[3].path), "old");

  calls_.clear();
  options.force = true;
  r = RunFrameJob(frames, options, Recorder(), stop_, nullptr);
  // All ten files exist by now, three old and seven from the first run, and force renders every
  // one again.
  EXPECT_EQ(r.progress.rendered, 10u);
  EXPECT_EQ(ReadFile(frames[3].path), frames[3].name);
}

TEST_F(FrameJobTest, AFailingFrameStopsTheJobWithItsMessage) {
  const auto frames = Frames(20);
  auto recorder = Recorder();
  const FrameRenderer failAtFive =
      [&](const JobFrame& f, const std::atomic<bool>& s, std::string& error) {
        if (f.position == 5) {
          error = f.path + ": No space left on device";
          return false;
        }
        return recorder(f, s, error);
      };
  FrameJobOptions options;
  // With one frame in flight the outcome is exact: frames 0 to 4 are written, 5 fails and 6 is
  // never started, hence rendered is 5.
  options.framesInFlight = 1;
  const FrameJobResult r =
      RunFrameJob(frames, options, failAtFive, stop_, nullptr);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.error, frames[5].path + ": No space left on device");
  EXPECT_EQ(r.progress.rendered, 5u);
  EXPECT_FALSE(fs::exists(frames[6].path)) << "nothing starts after a failure";
}

TEST_F(FrameJobTest, AStopEndsTheJobWithTheFramesDoneCounted) {
  const auto frames = Frames(50);
  auto recorder = Recorder();
  const FrameRenderer stopAtTen =
      [&](const JobFrame& f, const std::atomic<bool>& s, std::string& error) {
        // Frame 10 raises the flag but still writes its file and returns true, so it counts.
        // Frames 0 to 9 were handed out before it and also finish, which gives the lower bound of
        // 11 files below.
        if (f.position == 10) stop_ = true;
        return recorder(f, s, error);
      };
  FrameJobOptions options;
  options.framesInFlight = 4;
  const FrameJobResult r =
      RunFrameJob(frames, options, stopAtTen, stop_, nullptr);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.failed);
  std::size_t onDisk = 0;
  for (const JobFrame& f : frames) onDisk += fs::exists(f.path) ? 1 : 0;
  EXPECT_EQ(r.progress.rendered, onDisk);
  EXPECT_GE(onDisk, 11u);
  EXPECT_LT(onDisk, 50u);
}

TEST_F(FrameJobTest, AFrameThatOutlivesTheStopGraceIsReported) {
  const auto frames = Frames(2);
  std::atomic<bool> overdue{false};
  const FrameRenderer slow = [&](const JobFrame&, const std::atomic<bool>& s,
                                 std::string&) {
    stop_ = true;
    // Holds the frame until the job has called stopOverdue, so the test can only end if the
    // overdue report comes while the frame is still running.
    while (!overdue.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag is set by now, so this returns false and the frame counts as not done.
    return !s.load();
  };
  FrameJobOptions options;
  options.framesInFlight = 1;
  options.stopGrace = std::chrono::milliseconds(50);
  options.stopOverdue = [&] { overdue = true; };
  const FrameJobResult r = RunFrameJob(frames, options, slow, stop_, nullptr);
  EXPECT_TRUE(overdue.load());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.progress.rendered, 0u);
}

// Running out of memory in a frame fails the job with the frame's name,
// like any other failure, instead of ending the program.
TEST_F(FrameJobTest, AFrameOutOfMemoryFailsTheJob) {
  const auto frames = Frames(8);
  auto recorder = Recorder();
  const FrameRenderer starved = [&](const JobFrame& f,
                                    const std::atomic<bool>& s,
                                    std::string& error) -> bool {
    // The renderer sets no message; the job has to build it from the frame's path. Frames 0 and 1
    // are done by then.
    if (f.position == 2) throw std::bad_alloc();
    return recorder(f, s, error);
  };
  FrameJobOptions options;
  options.framesInFlight = 1;
  const FrameJobResult r =
      RunFrameJob(frames, options, starved, stop_, nullptr);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error, frames[2].path + ": out of memory");
  EXPECT_EQ(r.progress.rendered, 2u);
}

// Frames drawn in turn: with many in flight the turns still go one after
// another in file order, the pictures that were there take no turn, and a
// frame that fails in its turn passes it on all the same.
TEST_F(FrameJobTest, FramesInTurnAreDrawnInFileOrder) {
  const auto frames = Frames(24);
  for (std::size_t kept : {3u, 4u, 11u}) WriteFile(frames[kept].path, "kept");
  FrameTurns turns;
  std::vector<std::size_t> order;  // positions, as their turns came
  std::atomic<bool> inTurn{false};
  std::atomic<bool> overlapped{false};
  const FrameRenderer inOrder =
      [&](const JobFrame& f, const std::atomic<bool>& s, std::string& error) {
        if (!turns.Wait(f.turn, s)) return false;
        // exchange returns the former value, so true means another frame was still inside its
        // turn.
        if (inTurn.exchange(true)) overlapped = true;
        {
          std::lock_guard lock(mutex_);
          order.push_back(f.position);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must be cleared before Pass: the next frame may enter at once and would otherwise report
        // an overlap that did not happen.
        inTurn = false;
        // Passed before the failure below, so frames waiting behind frame 20 are not left stuck on
        // its turn.
        turns.Pass();
        if (f.position == 20) {
          error = "twenty fails";
          return false;
        }
        WriteFile(f.path, f.name);
        return true;
      };
  FrameJobOptions options;
  options.framesInFlight = 6;
  const FrameJobResult r =
      RunFrameJob(frames, options, inOrder, stop_, nullptr);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error, "twenty fails");
  EXPECT_FALSE(overlapped);
  // Positions 0 to 20 are 21 frames, less the three kept ones: frame 20 has turn 17, so 18 turns
  // have passed when it fails.
  ASSERT_GE(order.size(), 18u);  // up to frame 20 at least
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Maps a turn back to its position by adding the kept pictures before it: turn 2 is frame 2,
    // turn 3 is 3 + 2 = 5, turn 8 is 10, and turn 9 is 9 + 2 + 1 = 12.
    const std::size_t position = k + (k >= 3 ? 2 : 0) + (k >= 9 ? 1 : 0);
    EXPECT_EQ(order[k], position) << "turn " << k;
  }
}

// A stop ends the frames waiting for their turn.
TEST_F(FrameJobTest, AStopEndsTheFramesWaitingForTheirTurn) {
  FrameTurns turns;
  std::atomic<bool> stop{false};
  // Only sets the flag and wakes nobody, so Wait has to notice the stop by itself.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  EXPECT_TRUE(turns.Wait(0, stop));
  EXPECT_FALSE(turns.Wait(1, stop)) << "turn 0 never passed";
  // The thread refers to the local stop flag and must end before it goes out of scope.
  stopper.join();
}

// Frames in flight: one per worker as far as memory holds them, never none.
TEST(FramesInFlightTest, FollowTheWorkersWithinMemory) {
  constexpr std::uint64_t kMiB = 1u << 20;
  // With 4 bytes a pixel plus 1 MiB, a 4000 x 4000 frame takes 65,048,576 bytes. 366 MiB is
  // 383,778,816 bytes, which holds five of them but only one of 8000 x 8000 (257,048,576 bytes).
  const struct {
    unsigned workers;
    std::uint64_t frameBytes;
    std::uint64_t memory;
    unsigned frames;
  } cases[] = {
      {15, FrameBytes(640, 480), 4096 * kMiB,
       15},  // small frames: one per worker
      {100, FrameBytes(16, 16), 256 * kMiB, 100},   // more than 64 workers
      {15, FrameBytes(8000, 8000), 366 * kMiB, 1},  // a 1.5 GB limit's share
      {15, FrameBytes(4000, 4000), 366 * kMiB, 5},
      {15, FrameBytes(16384, 16384), 100 * kMiB, 1},  // too large: still one
      {0, FrameBytes(640, 480), 4096 * kMiB, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FramesWithinMemory(c.workers, c.frameBytes, c.memory), c.frames)
        << c.workers << " workers, " << c.frameBytes << " bytes a frame, "
        << c.memory << " bytes";
  }
  EXPECT_EQ(FrameBytes(8000, 8000), 4u * 8000 * 8000 + kMiB);
  // The amount depends on the machine, so only its being above zero can be checked.
  EXPECT_GT(MemoryForFrames(), 0u);
}

}  // namespace
}  // namespace zr::rendertool
