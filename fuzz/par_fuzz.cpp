// The source PAR file as the user gives it: the parser and the key-frame
// reader over arbitrary bytes. A fault in the file is a reported refusal,
// which is fine; a crash, a hang, a stop, a leak or key frames that do not
// match their list are not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/frame_list.h"
#include "core/real_helpers.h"
#include "core/records.h"
#include "core/report.h"
#include "fuzz/fuzz_support.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "par/source_reader.h"

namespace {

constexpr const char* kSourceFile = "SOURCE.PAR";
constexpr const char* kLanguageFile = "fuzz.lng";

void CheckKeyFrames(const zr::KeyFrames& keys) {
  using zr::fuzz::Check;
  unsigned count = 0;
  double previousAngle = 0.0;
  for (const zr::FrameNode* n = keys.frames.Head(); n != nullptr; n = n->next) {
    if (count > 0 && std::isfinite(n->angle) && std::isfinite(previousAngle)) {
      // The reader turns every view the short way round from the one before.
      Check(std::fabs(n->angle - previousAngle) <= zr::kPi + 1e-9,
            "consecutive key frames differ by at most half a turn");
    }
    previousAngle = n->angle;
    ++count;
  }
  Check(count == keys.frames.Size(), "the list's count is its length");
  Check(zr::LiveNodeCount() == static_cast<long>(count),
        "no node lives outside the key-frame list");
  if (count > 0) {
    Check(keys.firstWidth > 0.0 && std::isfinite(keys.firstWidth),
          "sizes are measured in a real first width");
    Check(keys.frames.Head()->size == 1.0, "the first key frame has size 1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  zr::fuzz::WriteBytes(kLanguageFile,
                       "READING_PARA \"reading\"\r\nPARA_READ \"read\"\r\n"
                       "PARA_NOT_FOUND \"missing \"\r\n"
                       "FIRST_WIDTH_0 \"no width\"\r\n");
  zr::fuzz::Check(
      zr::RunUntilHalt([] { zr::LoadLanguage(kLanguageFile, 10000); }),
      "the fuzzer's language file loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zr::fuzz::WriteBytes(kSourceFile, data, size);
  zr::SetAllocationLimit(-1);
  {
    zr::SilentReport quiet;
    const zr::KeyFrameRead result = zr::ReadKeyFrames(kSourceFile, quiet);
    CheckKeyFrames(result.keys);
    zr::fuzz::Check(
        result.status == zr::SourceRead::kRead || result.keys.frames.Empty(),
        "a refused read gives no key frames");
  }
  zr::fuzz::Check(zr::LiveNodeCount() == 0, "the key frames go with the read");
  // The same bytes read straight: a refusal names a fault and a line of
  // the file, and a fault is never followed by more entries.
  zr::ParParser parser;
  parser.OpenBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  zr::ParEntry entry;
  zr::ParStatus status;
  while ((status = parser.Read(entry)) == zr::ParStatus::kEntry) {
  }
  if (status == zr::ParStatus::kFault) {
    const zr::ParProblem& problem = parser.Problem();
    zr::fuzz::Check(!zr::ParFaultKey(problem.fault).empty(),
                    "a fault has its message");
    zr::fuzz::Check(problem.line >= 1, "a fault names a line of the file");
    zr::fuzz::Check(parser.Read(entry) == zr::ParStatus::kFault,
                    "a fault stays");
  } else {
    zr::fuzz::Check(parser.Problem().fault == zr::ParFault::kNone,
                    "the end of a file without fault names none");
  }
  return 0;
}
