// ZOOMREEL.INI as anything may have left it. The reader never stops the
// program; whatever it makes of the file, saving those settings and reading
// them again must give them back unchanged, because every value it can take
// in (token characters only, addPar without apostrophes) is one the writer
// writes so that the reader takes it back.
//
// The same bytes, cut at each line end, are then the type, video mode,
// colours and extra keys of a source file's first entry: whatever of them is
// taken over must also survive a save and a new start, any byte included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records.h"
#include "core/report.h"
#include "fuzz/fuzz_support.h"
#include "lang/language.h"
#include "settings/settings.h"

namespace {

constexpr const char* kLanguageFile = "fuzz.lng";

template <std::size_t N>
bool Same(const zr::Text<N>& a, const zr::Text<N>& b) {
  return a.View() == b.View();
}

bool SameTexts(const zr::SettingsRecord& a, const zr::SettingsRecord& b) {
  return Same(a.ParFilename, b.ParFilename) &&
         Same(a.BATFilename, b.BATFilename) && Same(a.PicPath, b.PicPath) &&
         Same(a.Colors, b.Colors) && Same(a.AniParFilename, b.AniParFilename) &&
         Same(a.PicName, b.PicName) && Same(a.FracTyp, b.FracTyp) &&
         Same(a.VideoMode, b.VideoMode) && Same(a.addPar, b.addPar) &&
         Same(a.SmoothingEnviroment, b.SmoothingEnviroment) &&
         Same(a.SmoothingFaktor, b.SmoothingFaktor) &&
         Same(a.AnimationVelocity, b.AnimationVelocity);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  zr::fuzz::WriteBytes(kLanguageFile,
                       "BAD_INI \"bad settings\"\r\n"
                       "INI_NOT_SAVED \"not saved\"\r\n");
  zr::fuzz::Check(
      zr::RunUntilHalt([] { zr::LoadLanguage(kLanguageFile, 10000); }),
      "the fuzzer's language file loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using zr::fuzz::Check;
  // What the settings say is nobody's concern here.
  static zr::SilentReport quiet;
  zr::fuzz::WriteBytes(zr::kSettingsFileName, data, size);
  Check(zr::RunUntilHalt([] { zr::LoadSettings(quiet); }),
        "reading the settings never stops the program");
  const zr::SettingsRecord loaded = zr::Settings;

  Check(zr::SaveSettings(quiet), "the settings can be saved");
  Check(zr::RunUntilHalt([] { zr::LoadSettings(quiet); }),
        "reading saved settings never stops the program");
  Check(SameTexts(loaded, zr::Settings), "saved settings read back unchanged");

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto piece = [&rest] {
    const std::size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + 1);
    return text;
  };
  zr::ParEntry first;
  first.type = piece();
  first.video = piece();
  first.colors = piece();
  first.otherKeys = piece();
  zr::TakeOverFirstEntry(first, quiet);
  const zr::SettingsRecord takenOver = zr::Settings;
  Check(zr::SaveSettings(quiet), "the taken-over settings can be saved");
  Check(zr::RunUntilHalt([] { zr::LoadSettings(quiet); }),
        "reading them again never stops the program");
  Check(SameTexts(takenOver, zr::Settings),
        "taken-over settings read back unchanged");
  return 0;
}
