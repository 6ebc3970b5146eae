// The language file as anything may have left it, loaded into the full text
// store and into one that is far too small. A file the loader cannot use
// whole is the orderly stop; a failed load keeps the texts loaded before it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lang/language.h"

namespace {

constexpr const char* kLanguageFile = "fuzz.lng";
constexpr std::size_t kStoreSize = zr::kLanguageStoreSize;
// A key the fuzzer's own file always has, to tell whether a failed load
// left the earlier table in place.
constexpr std::string_view kSentinelKey = "ZZFUZZSENTINEL";
constexpr std::string_view kSentinelText = "kept";

void LoadSentinel() {
  zr::fuzz::WriteBytes(kLanguageFile, "ZZFUZZSENTINEL 'kept'\n");
  zr::fuzz::Check(
      zr::RunUntilHalt([] { zr::LoadLanguage(kLanguageFile, kStoreSize); }),
      "the sentinel language file loads");
}

// Keys as the loader would read them: an upper-case letter at the start of
// a line, up to the next blank or line end. Good enough to look up texts
// that the file may hold.
void LookUpKeysOf(std::string_view file) {
  using zr::fuzz::Check;
  std::size_t pos = 0;
  while (pos < file.size()) {
    const std::size_t end = file.find_first_of(" \r\n", pos);
    const std::string_view key = file.substr(
        pos, (end == std::string_view::npos ? file.size() : end) - pos);
    if (!key.empty() && key.size() <= 15 && key[0] >= 'A' && key[0] <= 'Z') {
      const std::string_view text = zr::LangText(key);
      Check(text.find('\0') == std::string_view::npos,
            "a text ends at its NUL");
      Check(text.size() < kStoreSize, "a text lies within the store");
      char small[8];
      std::memset(small, 'x', sizeof small);
      zr::GetLangText(key, small, 5);
      Check(small[5] == 'x', "GetLangText keeps to its capacity");
      std::string written;
      static std::string* sink = nullptr;
      sink = &written;
      zr::WriteLangText(key, [](char c) { sink->push_back(c); });
      Check(written == text, "WriteLangText passes the text looked up");
    }
    const std::size_t next = file.find_first_of("\r\n", pos);
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using zr::fuzz::Check;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  LoadSentinel();
  zr::fuzz::WriteBytes(kLanguageFile, data, size);
  if (zr::RunUntilHalt([] { zr::LoadLanguage(kLanguageFile, kStoreSize); })) {
    LookUpKeysOf(file);
  } else {
    Check(zr::LangText(kSentinelKey) == kSentinelText,
          "a failed load keeps the earlier texts");
  }

  // A store that cannot hold the texts must stop the load, not overflow.
  const std::size_t smallStore = size % 64;
  LoadSentinel();
  zr::fuzz::WriteBytes(kLanguageFile, data, size);
  if (!zr::RunUntilHalt(
          [smallStore] { zr::LoadLanguage(kLanguageFile, smallStore); })) {
    Check(zr::LangText(kSentinelKey) == kSentinelText,
          "a failed load keeps the earlier texts");
  } else {
    LookUpKeysOf(file);
  }
  return 0;
}
