// The search for files entries name: which file wins where several places
// hold one, FRACTINT's subfolders and map extension, and the places a
// message names.
#include "textio/search_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zr {
namespace {

namespace fs = std::filesystem;

class SearchPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Absolute, because a test below changes the current folder while At still has to reach the
    // same tree.
    root_ = fs::absolute("search_path_test").string();
    // The folder's name is fixed, so what an interrupted run left behind is removed first.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates the parent folders too, which is how "par/c.map/x" turns c.map into a folder. The
  // contents do not matter, as the search looks only at names and file types.
  void Make(const std::string& relative) {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "0 0 0\n";
  }
  // Only builds the name; the file need not exist.
  std::string At(const std::string& relative) const {
    return (fs::path(root_) / relative).string();
  }

  std::string root_;
};

// The folders are searched in the order par, path, env. Each case creates its files, looks for one
// name and gives the file that must win, as in the first case, where par/c.map is preferred to two
// others of the same name.
TEST_F(SearchPathTest,
       FirstFolderThatHoldsTheFileWinsAndItsSubfolderComesRightAfterIt) {
  struct Case {
    const char* label;
    std::vector<std::string> files;
    const char* name;
    NamedFileKind kind;
    const char* found;  // relative to the root; empty: not found
  };
  const Case cases[] = {
      {"beside the PAR file",
       {"par/c.map", "par/maps/c.map", "path/c.map"},
       "c.map",
       NamedFileKind::kMap,
       "par/c.map"},
      {"the PAR file's maps/ before a later folder",
       {"par/maps/c.map", "path/c.map"},
       "c.map",
       NamedFileKind::kMap,
       "par/maps/c.map"},
      {"a later folder's maps/",
       {"path/maps/chroma.map"},
       "chroma.map",
       NamedFileKind::kMap,
       "path/maps/chroma.map"},
      {"the second later folder",
       {"env/c.map"},
       "c.map",
       NamedFileKind::kMap,
       "env/c.map"},
      {"a map name without extension takes .map",
       {"path/maps/chroma.map"},
       "chroma",
       NamedFileKind::kMap,
       "path/maps/chroma.map"},
      {"a map is not looked for in formulas/",
       {"par/formulas/c.map"},
       "c.map",
       NamedFileKind::kMap,
       ""},
      {"a formula file in formulas/",
       {"env/formulas/fract.frm"},
       "fract.frm",
       NamedFileKind::kFormula,
       "env/formulas/fract.frm"},
      {"an ifs file in ifs/",
       {"par/ifs/fractint.ifs"},
       "fractint.ifs",
       NamedFileKind::kIfs,
       "par/ifs/fractint.ifs"},
      {"an lsystem file in lsystem/",
       {"path/lsystem/fractint.l"},
       "fractint.l",
       NamedFileKind::kLsystem,
       "path/lsystem/fractint.l"},
      {"a folder is no file",
       {"par/c.map/x"},
       "c.map",
       NamedFileKind::kMap,
       ""},
      {"a name with a folder of its own",
       {"path/maps/sub/c.map"},
       "sub/c.map",
       NamedFileKind::kMap,
       "path/maps/sub/c.map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs an empty tree: par/c.map from the first case would otherwise win in the
    // second, which expects par/maps/c.map.
    TearDown();
    SetUp();
    for (const std::string& f : c.files) Make(f);
    const std::vector<std::string> folders =
        SearchFolders(At("par"), {At("path"), At("env")});
    // A value no search would give, to show that path is left alone when nothing is found.
    std::string path = "before";
    const bool found = FindNamedFile(c.name, c.kind, folders, path);
    // An empty string in found stands for a search that must fail.
    EXPECT_EQ(found, c.found[0] != '\0');
    EXPECT_EQ(path, found ? At(c.found) : "before");
  }
}

TEST_F(SearchPathTest,
       TheCurrentFolderComesAfterThePARFileAndKeepsTheBareName) {
  // The files are crossed on purpose: c.map lies directly in cwd but only in the subfolder of par,
  // and only.map the other way round.
  Make("cwd/c.map");
  Make("cwd/maps/only.map");
  Make("par/only.map");
  Make("par/maps/c.map");
  const fs::path before = fs::current_path();
  // "." means the process's current folder, so the test has to move there to have files found
  // through it.
  fs::current_path(At("cwd"));
  const std::vector<std::string> folders = SearchFolders(At("par"), {});
  EXPECT_EQ(folders, (std::vector<std::string>{At("par"), "."}));
  std::string path;
  // The maps/ of an earlier folder comes before a later folder itself, so cwd/c.map loses.
  EXPECT_TRUE(FindNamedFile("c.map", NamedFileKind::kMap, folders, path));
  EXPECT_EQ(path, At("par/maps/c.map"));
  // par is left out of the list here, since par/only.map would be found first.
  EXPECT_TRUE(FindNamedFile("only.map", NamedFileKind::kMap, {"."}, path));
  EXPECT_EQ(path, "./maps/only.map");
  // With an empty PAR folder and no others the list is just ".", and the result carries no "./" in
  // front.
  EXPECT_TRUE(
      FindNamedFile("c.map", NamedFileKind::kMap, SearchFolders("", {}), path));
  EXPECT_EQ(path, "c.map");
  // An absolute name is only itself.
  EXPECT_TRUE(FindNamedFile(At("par/only.map"), NamedFileKind::kMap, {}, path));
  EXPECT_EQ(path, At("par/only.map"));
  // cwd/maps/only.map exists and "." is cwd, yet an absolute name is not looked for in any folder
  // or subfolder.
  EXPECT_FALSE(
      FindNamedFile(At("cwd/only.map"), NamedFileKind::kMap, {"."}, path));
  // Moved back before TearDown removes the tree the process stands in, and because SetUp of a
  // later test builds its root from the current folder.
  fs::current_path(before);
}

TEST(SearchPathListTest, ColonSeparatedFoldersAndTheMessage) {
  // The double colon and the one at the end give empty items, which are dropped; the blank in "/c
  // d" belongs to the name.
  EXPECT_EQ(SplitSearchPath("/a:b::/c d:"),
            (std::vector<std::string>{"/a", "b", "/c d"}));
  EXPECT_TRUE(SplitSearchPath("").empty());
  // A folder named twice is searched once.
  const std::vector<std::string> folders =
      SearchFolders("/p", {"/q", "/p", "."});
  // "." is added before the extra folders, so the later "/p" and "." are repeats and "/q" comes
  // last.
  EXPECT_EQ(folders, (std::vector<std::string>{"/p", ".", "/q"}));
  EXPECT_EQ(SearchedPlaces("c.map", NamedFileKind::kMap, folders,
                           "the current folder"),
            "/p, /p/maps, the current folder, ./maps, /q, /q/maps");
  EXPECT_EQ(SearchedPlaces("f.frm", NamedFileKind::kFormula, {"."}, "."),
            "., ./formulas");
  // An absolute name was looked for only as itself, so the message leaves the folders out.
  EXPECT_EQ(SearchedPlaces("/x/c.map", NamedFileKind::kMap, folders, "."),
            "/x/c.map");
}

TEST(SearchPathListTest, TheEnvironmentVariableIsRead) {
  // The last argument, 1, overwrites a value already set, so the caller's environment does not
  // change the result.
  setenv("ZOOMREEL_PATH", "/usr/share/fractint:/opt/maps", 1);
  EXPECT_EQ(EnvironmentSearchFolders(),
            (std::vector<std::string>{"/usr/share/fractint", "/opt/maps"}));
  // Lets the unset case be tested, and keeps the value from the tests that follow.
  unsetenv("ZOOMREEL_PATH");
  EXPECT_TRUE(EnvironmentSearchFolders().empty());
}

}  // namespace
}  // namespace zr
