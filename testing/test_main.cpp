// The main of every unit test: each test process works in a fresh folder of
// its own, because CTest runs the tests of one folder side by side and many
// of them create files with fixed names (ZOOMREEL.INI, ANIMATIO.PAR, ...).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kDirVariable = "ZR_TEST_DIR";

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string dir;
  bool own = false;
  // A death-test child started anew keeps its parent's folder.
  if (const char* inherited = std::getenv(kDirVariable)) {
    dir = inherited;
  } else {
    std::string pattern =
        (std::filesystem::current_path() / "zr-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      perror("mkdtemp");
      return 1;
    }
    dir = pattern;
    own = true;
    setenv(kDirVariable, dir.c_str(), 1);
  }
  if (chdir(dir.c_str()) != 0) {
    perror("chdir");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  if (own) {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::path(dir).parent_path(),
                                  ignored);
    std::filesystem::remove_all(dir, ignored);
  }
  return result;
}
