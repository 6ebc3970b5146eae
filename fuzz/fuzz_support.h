// What every fuzz target shares: a private working folder for the files the
// readers open, and a check that stops the fuzzer when an invariant breaks.
//
// The program answers a malformed language file (and, outside the save, a
// colour string) with the orderly stop, which ends the process; a source
// file with a fault is a reported refusal. Under the fuzzer a stop is an
// accepted result: the targets run such steps with RunUntilHalt
// (testing/halt_support.h) and then put the module state that outlives a
// call back with ResetProgramState (testing/program_state.h).
#ifndef ZOOMREEL_FUZZ_FUZZ_SUPPORT_H
#define ZOOMREEL_FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "testing/halt_support.h"
#include "testing/program_state.h"

namespace zr::fuzz {

// An invariant of the code under test; a broken one is a finding.
inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

inline void RemoveWorkFolder() {
  if (WorkFolder().empty()) return;
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(WorkFolder(), ignored);
}

// Moves the process into a fresh folder of its own, so that fixed names
// such as ZOOMREEL.INI never meet another process's files: below
// ZR_FUZZ_WORK when that is set (the fuzz script's scratch folder, removed
// even after a crash), else in memory when the system has it, because the
// targets write a file or two per input.
inline void EnterWorkFolder() {
  if (!WorkFolder().empty()) return;
  const char* base = std::getenv("ZR_FUZZ_WORK");
  if (base == nullptr && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
  if (base == nullptr) base = std::getenv("TMPDIR");
  if (base == nullptr) base = "/tmp";
  std::string pattern = std::string(base) + "/zr-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("zr-fuzz work folder");
    std::abort();
  }
  WorkFolder() = pattern;
  std::atexit(RemoveWorkFolder);
}

inline void WriteBytes(const char* name, const std::uint8_t* data,
                       std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  Check(f != nullptr, "the input file can be created");
  if (size > 0) {
    Check(std::fwrite(data, 1, size, f) == size, "the input file is written");
  }
  std::fclose(f);
}

inline void WriteBytes(const char* name, std::string_view text) {
  WriteBytes(name, reinterpret_cast<const std::uint8_t*>(text.data()),
             text.size());
}

}  // namespace zr::fuzz

#endif  // ZOOMREEL_FUZZ_FUZZ_SUPPORT_H
