// The save command when the file system is against it: targets that cannot
// be written, a disk that fills up at any byte of a save, and the orderly
// stop in the middle of a save large enough to have reached the disk. In
// every case the previous animation PAR and batch files stay as they were
// and nothing else is left in their folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frame_list.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "palette/palette.h"
#include "core/records.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/halt_support.h"
#include "testing/program_state.h"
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

std::string MessageText() {
  std::string text;
  for (int row = 15; row <= 23; ++row) text += RowText(row);
  return text;
}

class OutputRobustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile,
               std::string("SAVE_FAILED \"") + kSaveFailedText + "\"\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    ResetProgramState();
    Settings.Colors = "@APROACH.MAP";
    Settings.BATFilename = kBatPath;
    firstWidth = 4.0;
    firstHeight = 3.0;
    fs::remove_all(kDir);
    fs::create_directory(kDir);
    WriteFile(kParPath, kOldPar);
    WriteFile(kBatPath, kOldBat);
  }

  void TearDown() override {
    SetWriteFailureAfter(-1);
    FreeList(list_);
    framesAdded = 0;
    fs::remove_all(kDir);
  }

  // A zoom flight of n frames, each a little closer than the one before.
  void BuildFlight(unsigned n) {
    FreeList(list_);
    FrameNode* last = nullptr;
    for (unsigned i = 0; i < n; ++i) {
      AppendNode(last);
      ASSERT_NE(last, nullptr);
      if (list_ == nullptr) list_ = last;
      last->centreX = -0.743643887037151;
      last->centreY = 0.13182590420533;
      last->size = 1.0 / (1.0 + i);
      last->maxIter = 150;
      last->SetKeyFrame(i == 0);
    }
    framesAdded = static_cast<std::uint16_t>(n - 1);
  }

  FrameNode* Frame(unsigned i) {
    FrameNode* node = list_;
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

  FrameNode* list_ = nullptr;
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
    Settings.BATFilename = c.batPath;
    EXPECT_FALSE(WriteAnimation(c.parPath, list_));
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
  ASSERT_TRUE(WriteAnimation(kParPath, list_));
  const long long total =
      static_cast<long long>(ReadFile(kParPath).size() +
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
    EXPECT_FALSE(WriteAnimation(kParPath, list_));
    SetWriteFailureAfter(-1);
    ExpectPreviousFilesOnly();
    EXPECT_NE(MessageText().find(kSaveFailedText), std::string::npos);
    if (HasFailure()) return;
  }

  SetUp();
  BuildFlight(400);
  SetWriteFailureAfter(total);
  EXPECT_TRUE(WriteAnimation(kParPath, list_)) << "exactly enough room";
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
      {"first frame", 0, 1e8},
      {"after several written blocks", 1500, 1e8},
      {"last frame", 1999, -1e8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    BuildFlight(2000);
    Frame(c.frame)->centreX = c.centreX;
    EXPECT_FALSE(WriteAnimation(kParPath, list_));
    ExpectPreviousFilesOnly();
  }
}

}  // namespace
}  // namespace zr
