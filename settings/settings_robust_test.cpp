// The settings file when the file system or the file is against it: a
// working folder that is gone, a disk that fills up at any byte of a save,
// and settings files of 20 MB that were never written by this program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "lang/language.h"
#include "settings/settings.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"
#include "textio/text_file.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLanguageFile = "settings_robust_test.lng";
constexpr const char* kBadIniText = "Settings file is bad";
constexpr const char* kNotSavedText = "Settings not saved";
constexpr std::size_t kHugeBytes = 20u << 20;

// Every test runs in a folder of its own, so that a folder listing shows
// exactly what the settings code left there.
class SettingsRobustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("BAD_INI \"") + kBadIniText +
                                 "\"\r\nINI_NOT_SAVED \"" + kNotSavedText +
                                 "\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    home_ = fs::current_path();
    folder_ = home_ / ("robust-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    fs::current_path(folder_);
    SetWriteFailureAfter(-1);
    OpenWindow();
  }

  void TearDown() override {
    SetWriteFailureAfter(-1);
    fs::current_path(home_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void OpenWindow() { report_ = RecordingReport(); }
  bool ShowsText(const char* text) const {
    return report_.Text().find(text) != std::string::npos;
  }

  RecordingReport report_;
  fs::path home_;
  fs::path folder_;
};

TEST_F(SettingsRobustTest,
       WorkingFolderThatIsGoneFailsTheSaveAndGivesDefaults) {
  fs::remove(fs::current_path());
  SetDefaultSettings();
  Settings.PicName = "GON";
  EXPECT_FALSE(SaveSettings(report_));
  EXPECT_TRUE(ShowsText(kNotSavedText));

  OpenWindow();
  LoadSettings(report_);
  EXPECT_EQ(Settings.PicName, "APR") << "nothing to read: the defaults";
  EXPECT_FALSE(ShowsText(kBadIniText));
}

TEST_F(SettingsRobustTest, DiskFullAtAnyByteKeepsThePreviousFile) {
  const std::string previous = "PicName=OLD\r\nVideoMode=VGA\r\n\x1A";
  SetDefaultSettings();
  Settings.addPar = std::string(200, 'p');
  ASSERT_TRUE(SaveSettings(report_));
  const long long size =
      static_cast<long long>(ReadFile(kSettingsFileName).size());

  for (long long bytes = 0; bytes < size; ++bytes) {
    SCOPED_TRACE("disk full after " + std::to_string(bytes) + " bytes");
    WriteFile(kSettingsFileName, previous);
    OpenWindow();
    SetWriteFailureAfter(bytes);
    EXPECT_FALSE(SaveSettings(report_));
    SetWriteFailureAfter(-1);
    EXPECT_EQ(ReadFile(kSettingsFileName), previous);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{kSettingsFileName})
        << "no temporary file is left";
    EXPECT_TRUE(ShowsText(kNotSavedText));
    if (HasFailure()) return;
  }
  SetWriteFailureAfter(size);
  EXPECT_TRUE(SaveSettings(report_)) << "exactly enough room";
  SetWriteFailureAfter(-1);
  LoadSettings(report_);
  EXPECT_EQ(Settings.addPar, std::string(200, 'p'));
}

// A pipe in the settings file's place would wait for a writer forever: it
// is no settings file, so the defaults stand without a message.
TEST_F(SettingsRobustTest, PipeInPlaceOfTheFileGivesTheDefaultsSilently) {
  ASSERT_EQ(mkfifo(kSettingsFileName, 0600), 0);
  SetDefaultSettings();
  Settings.PicName = "OLD";
  LoadSettings(report_);
  EXPECT_EQ(Settings.PicName, "APR");
  EXPECT_FALSE(ShowsText(kBadIniText));
}

// None of these is a file the program writes; each is read to its end (or
// to its end byte) without storing past a field, and gives the defaults.
TEST_F(SettingsRobustTest, TwentyMegabyteFilesGiveTheDefaults) {
  std::mt19937 random(7u);
  std::string noise(kHugeBytes, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);

  struct Case {
    const char* label;
    std::string file;
    bool bad;
    const char* picName;
  };
  const Case cases[] = {
      {"random bytes", noise, true, "APR"},
      {"one key of 20 MB", std::string(kHugeBytes, 'K'), true, "APR"},
      {"a value of 20 MB", "PicPath=" + std::string(kHugeBytes, 'v'), true,
       "APR"},
      {"addPar never closed", "addPar='" + std::string(kHugeBytes, 'a'), true,
       "APR"},
      {"20 MB of blanks and line ends",
       [] {
         std::string s;
         while (s.size() < kHugeBytes) s += " \t\r\n\n\r\x7f\xff";
         return s;
       }(),
       false, "APR"},
      {"a good line, then 20 MB after the end byte",
       "PicName=XYZ\r\n\x1a" + std::string(kHugeBytes, '='), false, "XYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(kSettingsFileName, c.file);
    OpenWindow();
    SetDefaultSettings();
    Settings.PicName = "OLD";
    LoadSettings(report_);
    EXPECT_EQ(ShowsText(kBadIniText), c.bad);
    EXPECT_EQ(Settings.PicName, c.picName);
    EXPECT_EQ(Settings.PicPath, "C:\\FRACTINT");
    EXPECT_EQ(Settings.addPar, "reset");
  }
}

}  // namespace
}  // namespace zr
