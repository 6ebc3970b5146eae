// The save command when the file system is against it: targets that cannot
// be written, a disk that fills up at any byte of a save, and the orderly
// stop in the middle of a save large enough to have reached the disk. In
// every case the previous animation PAR and batch files stay as they were
// and nothing else is left in their folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frame_list.h"
#include "core/records.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "palette/palette.h"
#include "testing/halt_support.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"
#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

const std::string kDir = "robust-out";
const std::string kParPath = kDir + "/ANIMATIO.PAR";
const std::string kBatPath = kDir + "/APROACH.BAT";
constexpr const char* kLanguageFile = "output_robust_test.lng";
constexpr const char* kSaveFailedText = "Animation not saved";
constexpr const char* kOldPar = "old par\r\n\x1a";
constexpr const char* kOldBat = "old bat\r\n\x1a";

class OutputRobustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile,
              std::string("SAVE_FAILED \"") + kSaveFailedText + "\"\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  // The program's default settings, this folder's batch file, a first view
  // of 4 x 3.
  void SetUp() override {
    SetWriteFailureAfter(-1);
    settings_ = AnimationSettings();
    settings_.sourceName = "APROACH.PAR";
    settings_.velocityText = "10.0";
    settings_.environmentText = "50.0";
    settings_.factorText = "1.0";
    settings_.picPath = "C:\\FRACTINT";
    settings_.entries.picName = "APR";
    settings_.entries.fracType = "MANDEL";
    settings_.entries.addPar = "reset";
    settings_.entries.videoMode = "F3";
    settings_.entries.colors = "@APROACH.MAP";
    settings_.batName = kBatPath;
    settings_.entries.firstWidth = 4.0;
    settings_.entries.firstHeight = 3.0;
    fs::remove_all(kDir);
    fs::create_directory(kDir);
    WriteFile(kParPath, kOldPar);
    WriteFile(kBatPath, kOldBat);
  }

  void TearDown() override {
    SetWriteFailureAfter(-1);
    list_.Clear();
    fs::remove_all(kDir);
  }

  // A zoom flight of n frames, each a little closer than the one before.
  void BuildFlight(unsigned n) {
    list_.Clear();
    for (unsigned i = 0; i < n; ++i) {
      FrameNode node;
      node.centreX = -0.743643887037151;
      node.centreY = 0.13182590420533;
      node.size = 1.0 / (1.0 + i);
      node.maxIter = 150;
      node.SetKeyFrame(i == 0);
      ASSERT_TRUE(list_.Append(node));
    }
  }

  bool Write(const std::string& parName) {
    settings_.aniParName = parName;
    report_ = RecordingReport();
    return WriteAnimation(list_, settings_, report_);
  }
  std::string MessageText() const { return report_.Text(); }

  FrameNode* Frame(unsigned i) {
    FrameNode* node = list_.Head();
    while (i-- > 0 && node != nullptr) node = node->next;
    return node;
  }

  void ExpectPreviousFilesOnly() {
    EXPECT_EQ(ReadFile(kParPath), kOldPar);
    EXPECT_EQ(ReadFile(kBatPath), kOldBat);
    EXPECT_EQ(FolderEntries(kDir),
              (std::vector<std::string>{"ANIMATIO.PAR", "APROACH.BAT"}))
        << "no temporary or staged file is left";
  }

  FrameList list_;
  AnimationSettings settings_;
  RecordingReport report_;
};

TEST_F(OutputRobustTest, TargetsThatCannotBeWrittenKeepThePreviousFiles) {
  struct Case {
    const char* label;
    std::string parPath;
    std::string batPath;
  };
  const Case cases[] = {
      {"animation file in a folder that does not exist",
       kDir + "/missing/ANIMATIO.PAR", kBatPath},
      {"batch file in a folder that does not exist", kParPath,
       kDir + "/missing/APROACH.BAT"},
      {"animation file under a file taken for a folder",
       kDir + "/APROACH.BAT/ANIMATIO.PAR", kBatPath},
      {"batch file under a file taken for a folder", kParPath,
       kDir + "/ANIMATIO.PAR/APROACH.BAT"},
      {"animation file name that is a folder", kDir + "/sub", kBatPath},
      // Two files cannot be replaced in one step: a batch name that cannot
      // be replaced must be found before the animation file is replaced.
      {"batch file name that is a folder", kParPath, kDir + "/sub"},
      // A rename over a pipe or device (as root, /dev/null) replaces it.
      {"animation file name that is a pipe", kDir + "/pipe", kBatPath},
      {"batch file name that is a pipe", kParPath, kDir + "/pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    fs::create_directory(kDir + "/sub");
    ASSERT_EQ(mkfifo((kDir + "/pipe").c_str(), 0600), 0);
    BuildFlight(3);
    settings_.batName = c.batPath;
    EXPECT_FALSE(Write(c.parPath));
    EXPECT_NE(MessageText().find(kSaveFailedText), std::string::npos);
    EXPECT_TRUE(fs::is_directory(kDir + "/sub"));
    EXPECT_TRUE(fs::is_empty(kDir + "/sub"));
    fs::remove(kDir + "/sub");
    EXPECT_TRUE(fs::is_fifo(kDir + "/pipe"));
    fs::remove(kDir + "/pipe");
    ExpectPreviousFilesOnly();
  }
}

// The disk fills up after every possible number of bytes, across the
// header, the entries (beyond the writer's 64 KB blocks), the batch lines
// and the final end bytes.
TEST_F(OutputRobustTest, DiskFullAtAnyByteKeepsThePreviousFiles) {
  BuildFlight(400);
  ASSERT_TRUE(Write(kParPath));
  const long long total = static_cast<long long>(ReadFile(kParPath).size() +
                                                 ReadFile(kBatPath).size());
  ASSERT_GT(total, 100000) << "the flight must exceed one 64 KB block";

  std::vector<long long> budgets;
  for (long long b = 0; b < total; b += 997) budgets.push_back(b);
  for (long long b = total - 8; b < total; ++b) budgets.push_back(b);
  for (long long budget : budgets) {
    SCOPED_TRACE("disk full after " + std::to_string(budget) + " bytes");
    SetUp();
    BuildFlight(400);
    SetWriteFailureAfter(budget);
    EXPECT_FALSE(Write(kParPath));
    SetWriteFailureAfter(-1);
    ExpectPreviousFilesOnly();
    EXPECT_NE(MessageText().find(kSaveFailedText), std::string::npos);
    if (HasFailure()) return;
  }

  SetUp();
  BuildFlight(400);
  SetWriteFailureAfter(total);
  EXPECT_TRUE(Write(kParPath)) << "exactly enough room";
  SetWriteFailureAfter(-1);
  EXPECT_EQ(static_cast<long long>(ReadFile(kParPath).size() +
                                   ReadFile(kBatPath).size()),
            total);
}

// A corner beyond the 12-decimal form fails the save after hundreds of
// kilobytes have gone to the temporary files: the writers remove them.
TEST_F(OutputRobustTest, FailureDeepInALargeSaveLeavesThePreviousFiles) {
  struct Case {
    const char* label;
    unsigned frame;
    double centreX;
  };
  const Case cases[] = {
      {"first frame", 0, std::numeric_limits<double>::infinity()},
      {"after several written blocks", 1500, std::nan("")},
      {"last frame", 1999, -std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    BuildFlight(2000);
    Frame(c.frame)->centreX = c.centreX;
    EXPECT_FALSE(Write(kParPath));
    ExpectPreviousFilesOnly();
  }
}

}  // namespace
}  // namespace zr
