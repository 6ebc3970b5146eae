// The folder an end-to-end test runs the program in: named after the running
// test, emptied, and holding the demo's key frames, colour map and language
// file as the repository ships them.
#ifndef ZOOMREEL_E2E_DEMO_FOLDER_H
#define ZOOMREEL_E2E_DEMO_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>

namespace zr::e2e {

inline std::filesystem::path MakeDemoFolder() {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::current_path() /
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"APROACH.PAR", "APROACH.MAP", "zoomreel.lng"}) {
    fs::copy_file(fs::path(ZR_SOURCE_DIR) / "demo" / name, dir / name);
  }
  return dir;
}

}  // namespace zr::e2e

#endif  // ZOOMREEL_E2E_DEMO_FOLDER_H
