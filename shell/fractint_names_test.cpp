// FRACTINT's type names that hold parentheses, and its function= values,
// through the whole program: a source file read, the frames calculated and
// smoothed, the animation saved, and every saved frame read back with the
// same type and the same function= item, nothing of either cut off.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frame_list.h"
#include "core/records.h"
#include "core/report.h"
#include "lang/language.h"
#include "output/animation_writer.h"
#include "par/par_text.h"
#include "settings/settings.h"
#include "shell/program_flight.h"
#include "testing/program_state.h"
#include "testing/test_support.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

const std::string kDir = "fn" + std::to_string(getpid());

struct NameCase {
  const char* type;
  const char* functions;  // the function= value
};

// Every type name FRACTINT lists with parentheses, each with function=
// values of its own (FRACTINT's names of the functions it offers).
const NameCase kNames[] = {
    {"lambda(fn||fn)", "conj/trunc"},
    {"julia(fn||fn)", "sin/sqr"},
    {"mandel(fn||fn)", "cosxx/ident"},
    {"manlam(fn||fn)", "exp/recip"},
    {"fn(z)+fn(pix)", "sinh/cosh"},
    {"fn(z*z)", "tan"},
    {"sqr(1/fn)", "log"},
    {"sqr(fn)", "cotanh"},
};

TEST(FractintNamesTest, TypesWithParenthesesAndFunctionsSurviveTheFlight) {
  fs::remove_all(kDir);
  fs::create_directory(kDir);
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.type);
    ResetProgramState();
    LoadLanguage(ZR_SOURCE_DIR "/demo/zoomreel.lng", kLanguageStoreSize);
    const std::string source = kDir + "/SOURCE.PAR";
    const std::string items = std::string("type=") + c.type +
                              " function=" + c.functions + " passes=1";
    WriteFile(source, "First {\r\n  reset=2004 " + items +
                          " center-mag=0/0/1 params=1/0.4\r\n  }\r\n"
                          "Second { " +
                          items + " center-mag=0.1/0/3 }\r\n");
    Settings.ParFilename = source;
    Settings.AnimationVelocityValue = 0.5;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    SilentReport quiet;
    ASSERT_EQ(ReadSourceFile(), SourceRead::kRead);
    const KeyFrames& keys = programFlight.keys;
    EXPECT_EQ(keys.firstEntry.type.Str(), c.type);
    TakeOverFirstEntry(keys.firstEntry, quiet);
    CalculateProgramFrames();
    SmoothProgramFrames();
    const FrameList& smoothed = programFlight.smoothed;
    ASSERT_FALSE(smoothed.Empty());
    const std::string saved = kDir + "/ANIMATIO.PAR";
    AnimationSettings animation = CurrentAnimationSettings();
    animation.aniParName = saved;
    animation.batName = kDir + "/ANIMATIO.BAT";
    ASSERT_TRUE(WriteAnimation(smoothed, animation, quiet));

    std::vector<ParTextEntry> entries;
    ParTextFailure failure;
    ASSERT_TRUE(ReadParEntries(ReadFile(saved), entries, failure))
        << failure.name << " line " << failure.line << " " << failure.subject;
    ASSERT_EQ(entries.size(), smoothed.Size());
    const std::string functionItem =
        std::string("function=") + c.functions + " ";
    for (const ParTextEntry& e : entries) {
      EXPECT_EQ(e.entry.type.Str(), c.type) << e.entry.name.Str();
      const std::string other = e.entry.otherKeys.Str();
      EXPECT_NE(other.find(functionItem), std::string::npos) << other;
      EXPECT_EQ(other.find(')'), std::string::npos) << other;
    }
  }
  ResetProgramState();
  fs::remove_all(kDir);
}

}  // namespace
}  // namespace zr
