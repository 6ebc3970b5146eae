/*
 * Checks the order in which places for the language file are listed, which of them is picked, and
 * how the render tool is named in a suggested command. The first two tests compare paths as plain
 * text for made-up folders. The other two build real files below a root folder that is wiped
 * before and after each test, because the answer there depends on what is on disk.
 */
#include "shell/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zr {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own under the test's working folder.
class ProgramFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An absolute root makes the paths the helpers return absolute too, as the full tool path
    // expected below has to be. Leftovers of a run that was cut short are removed first.
    root_ = fs::absolute("program_files_test");
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Make(const std::string& relative, bool executable) {
    const fs::path path = root_ / relative;
    // The parent folders come first, since an ofstream creates no folders. It is a temporary,
    // closed at the end of its statement, and chmod then sets the exact mode whatever the umask
    // is.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }
  std::string Folder(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  fs::path root_;
};

TEST_F(ProgramFilesTest,
       LanguageFileIsLookedForHereThenBesideTheProgramThenInstalled) {
  EXPECT_EQ(
      LanguageFilePlaces("/opt/zr/bin", {"/opt/zr/bin/../share/zoomreel",
                                         "/usr/local/share/zoomreel"}),
      (std::vector<std::string>{"zoomreel.lng", "/opt/zr/bin/zoomreel.lng",
                                "/opt/zr/bin/../share/zoomreel/zoomreel.lng",
                                "/usr/local/share/zoomreel/zoomreel.lng"}));
  // An unknown program folder and a data folder equal to it leave no
  // empty or repeated place.
  EXPECT_EQ(LanguageFilePlaces("", {"/d/"}),
            (std::vector<std::string>{"zoomreel.lng", "/d/zoomreel.lng"}));
  // Three folders lead to one place: a trailing slash makes no difference to what counts as a
  // repeat.
  EXPECT_EQ(LanguageFilePlaces("/d", {"/d", "/d/"}),
            (std::vector<std::string>{"zoomreel.lng", "/d/zoomreel.lng"}));
}

TEST_F(ProgramFilesTest, InstalledDataFolderFollowsTheProgramsPrefix) {
  const std::vector<std::string> folders = InstalledDataFolders("/opt/zr/bin");
  // Stops the test here on an empty list, since front() of an empty vector is undefined.
  ASSERT_FALSE(folders.empty());
  // The ".." is expected as written, not resolved to /opt/zr/share.
  EXPECT_EQ(folders.front(), "/opt/zr/bin/../share/zoomreel");
}

TEST_F(ProgramFilesTest, FirstRegularFileWinsAndFoldersDoNotCount) {
  // This folder bears the file's name and comes before the real files, so a mere test for
  // existence would pick it.
  const std::string folderNamedLikeFile = Folder("a/zoomreel.lng");
  const std::string second = Make("b/zoomreel.lng", false);
  const std::string third = Make("c/zoomreel.lng", false);
  const std::string missing = (root_ / "none/zoomreel.lng").string();
  EXPECT_EQ(FindFirstRegularFile({missing, folderNamedLikeFile, second, third}),
            second);
  EXPECT_EQ(FindFirstRegularFile({missing, folderNamedLikeFile}), std::nullopt);
}

TEST_F(ProgramFilesTest, RenderToolIsNamedByThePathThatRunsIt) {
  // The space in the folder's name is what makes the full path need quotes.
  const std::string bin = Folder("my bin");
  Make("my bin/zoomreel-render", true);
  const std::string other = Folder("other");
  Make("other/zoomreel-render", true);
  const std::string plainFile = Folder("plain");
  Make("plain/zoomreel-render", false);
  const std::string quotedBeside = "'" + bin + "/zoomreel-render'";
  struct Case {
    const char* what;
    std::string programFolder;
    std::string path;
    std::string expected;
  };
  // With "other" first on the path, the plain name would start the wrong tool, so the full path is
  // expected. The last three cases have no runnable tool beside a known program folder and keep
  // the plain name, even with an empty path.
  const Case cases[] = {
      {"found first on PATH", bin, "/nonexistent:" + bin, "zoomreel-render"},
      {"not on PATH", bin, "/nonexistent", quotedBeside},
      {"another one comes first on PATH", bin, other + ":" + bin, quotedBeside},
      {"empty PATH", bin, "", quotedBeside},
      {"none beside the program", Folder("empty"), bin, "zoomreel-render"},
      {"not executable beside the program", plainFile, "", "zoomreel-render"},
      {"program folder unknown", "", bin, "zoomreel-render"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderToolWord(c.programFolder, c.path), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace zr
