// Save refuses to write over its own files or inputs, or a file that a
// setting would break, and then writes nothing.
#include "shell/save_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_list.h"
#include "lang/language.h"
#include "screen/message_window.h"
#include "screen/sound.h"
#include "settings/settings.h"
#include "shell/main_screen.h"
#include "shell/program_flight.h"
#include "shell/settings_editor.h"
#include "shell/shell_test_support.h"
#include "testing/test_support.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

using namespace zr::shelltest;  // NOLINT: key codes of the tests

// Gives the enumerators as text, so that a failed comparison prints a readable name instead of a
// number.
const char* Name(SaveConflict conflict) {
  switch (conflict) {
    case SaveConflict::kNone: return "none";
    case SaveConflict::kSameTargets: return "same targets";
    case SaveConflict::kTargetIsSource: return "target is source";
    case SaveConflict::kTargetIsMap: return "target is map";
  }
  return "?";
}

// Runs CheckSaveTargets on real files, because many rows use names that differ as text yet reach
// one file. The kNone rows guard the other side: replacing an earlier output, equal names in
// different folders, or colours without "@" must not be refused.
TEST(SaveChecksTest, TargetsThatAreOneFileOrAnInput) {
  WriteFile("SRC.PAR", "key frames");
  WriteFile("MAP.MAP", "0 0 0");
  WriteFile("OLD.PAR", "an earlier animation");
  WriteFile("OLD.BAT", "an earlier batch file");
  // A hard link is a second name for the same file, so no tidying of the path can reveal it; the
  // files themselves have to be compared.
  fs::create_hard_link("SRC.PAR", "HARD.PAR");
  fs::create_hard_link("OLD.PAR", "OLDHARD.BAT");
  fs::create_symlink("SRC.PAR", "SOFT.PAR");
  fs::create_symlink("MAP.MAP", "SOFT.MAP");
  fs::create_directory("sub");
  // ANI.PAR exists in neither spelling of this folder, so that row can collide only if the folder
  // part is resolved through the link.
  fs::create_directory_symlink("sub", "sublink");
  const std::string absoluteSource = fs::absolute("SRC.PAR").string();

  struct Case {
    const char* name;
    std::string ani, bat, source, colors;
    SaveConflict conflict;
    // Stays empty in the kNone rows, since a default SaveTargetCheck names no file.
    std::string target;  // the file to write that is named
  } cases[] = {
      {"new files", "ANI.PAR", "ANI.BAT", "SRC.PAR", "@MAP.MAP",
       SaveConflict::kNone, ""},
      {"earlier files are replaced", "OLD.PAR", "OLD.BAT", "SRC.PAR",
       "@MAP.MAP", SaveConflict::kNone, ""},
      {"one new name twice", "ANI.PAR", "ANI.PAR", "SRC.PAR", "",
       SaveConflict::kSameTargets, "ANI.PAR"},
      {"a new name spelt with ./", "ANI.PAR", "./ANI.PAR", "SRC.PAR", "",
       SaveConflict::kSameTargets, "ANI.PAR"},
      {"a new name spelt through ..", "sub/../ANI.PAR", "ANI.PAR", "SRC.PAR",
       "", SaveConflict::kSameTargets, "sub/../ANI.PAR"},
      {"a new name through a linked folder", "sublink/ANI.PAR", "sub/ANI.PAR",
       "SRC.PAR", "", SaveConflict::kSameTargets, "sublink/ANI.PAR"},
      {"an existing file through a hard link", "OLD.PAR", "OLDHARD.BAT",
       "SRC.PAR", "", SaveConflict::kSameTargets, "OLD.PAR"},
      {"two new names in two folders", "sub/ANI.PAR", "ANI.PAR", "SRC.PAR", "",
       SaveConflict::kNone, ""},
      {"the animation is the source", "SRC.PAR", "ANI.BAT", "SRC.PAR", "",
       SaveConflict::kTargetIsSource, "SRC.PAR"},
      {"the batch file is the source spelt with ./", "ANI.PAR", "./SRC.PAR",
       "SRC.PAR", "", SaveConflict::kTargetIsSource, "./SRC.PAR"},
      {"the source by its absolute name", absoluteSource, "ANI.BAT", "SRC.PAR",
       "", SaveConflict::kTargetIsSource, absoluteSource},
      {"the source through a hard link", "HARD.PAR", "ANI.BAT", "SRC.PAR", "",
       SaveConflict::kTargetIsSource, "HARD.PAR"},
      {"the source through a symbolic link", "ANI.PAR", "SOFT.PAR", "SRC.PAR",
       "", SaveConflict::kTargetIsSource, "SOFT.PAR"},
      {"the map", "ANI.PAR", "MAP.MAP", "SRC.PAR", "@MAP.MAP",
       SaveConflict::kTargetIsMap, "MAP.MAP"},
      {"the map named with ./", "MAP.MAP", "ANI.BAT", "SRC.PAR", "@./MAP.MAP",
       SaveConflict::kTargetIsMap, "MAP.MAP"},
      {"the map through a symbolic link", "ANI.PAR", "MAP.MAP", "SRC.PAR",
       "@SOFT.MAP", SaveConflict::kTargetIsMap, "MAP.MAP"},
      {"colours that name no map", "MAP.MAP", "ANI.BAT", "SRC.PAR", "MAP.MAP",
       SaveConflict::kNone, ""},
      {"the map name as the save reads it", "MAP.MAP", "ANI.BAT", "SRC.PAR",
       "@MAP.MAP" + std::string(40, 'x'), SaveConflict::kNone, ""},
      {"empty names are left to the writer", "", "", "SRC.PAR", "",
       SaveConflict::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveTargetCheck check =
        CheckSaveTargets(c.ani, c.bat, c.source, c.colors);
    EXPECT_STREQ(Name(check.conflict), Name(c.conflict));
    EXPECT_EQ(check.target, c.target);
  }
}

// The message window as one running text: a row filled to the edge goes on
// in the next row, a shorter one ended its line.
// The last line of a language text.
std::string LastLine(const char* key) {
  // Without a line end rfind gives npos, and npos + 1 wraps to 0, so a text of one line comes back
  // whole.
  const std::string text(LangText(key));
  return text.substr(text.rfind(kLineEnd) + 1);
}

// Holds the first tone of each sound played, outside any class because RecordSound is a plain
// function. It is cleared before each step under test, so comparing it with a list of one also
// proves that just one sound was played.
std::vector<int> playedHertz;
void RecordSound(const Tone* tones, int count) {
  if (count > 0) playedHertz.push_back(tones[0].hertz);
}

// The demo flight calculated, then Save with settings that must stop it.
class RefusedSaveTest : public ShellTest {
 protected:
  // Brings the program to the point where a save is possible: source read, flight calculated. The
  // calculation's sound stays in playedHertz for the test to check.
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* name : {"APROACH.PAR", "APROACH.MAP"}) {
      fs::copy_file(fs::path(ZR_SOURCE_DIR) / "demo" / name, name,
                    fs::copy_options::overwrite_existing);
    }
    // These numbers are normally set on leaving their lines, which this set-up never visits. They
    // are the engine's values, not the texts: a velocity text of "10.0" stands for 0.1.
    Settings.AnimationVelocityValue = 0.1;
    Settings.SmoothingEnviromentValue = 0.5;
    Settings.SmoothingFaktorValue = 1.0;
    playedHertz.clear();
    SetSoundPlayer(RecordSound);
    // Enter keeps the source name as it is, but leaving the line is what reads the key frames that
    // the calculation needs.
    QueueKeys(kEnter);
    EditSettingLine(0);
    QueueKeys(kEnter + kUp);  // CALC
    CommandMenu();
  }
  void TearDown() override {
    // The sound player and the flight outlive the fixture, so both are reset here to keep them out
    // of the next test.
    SetSoundPlayer(nullptr);
    EmptyProgramFlight();
    ShellTest::TearDown();
  }
  // Lists each file as its name and content. Comparing two such lists shows a file that was added,
  // removed or changed; sorting is needed because a directory_iterator gives its entries in no
  // fixed order.
  static std::vector<std::string> Folder() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string() + " " +
                      ReadFile(entry.path().filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RefusedSaveTest, RefusalsSayWhyWithTheErrorToneAndWriteNothing) {
  ASSERT_EQ(playedHertz, (std::vector<int>{988}));
  ASSERT_TRUE(colorRotationUsed) << "the demo names its colour map";
  // The row with the batch file on the map depends on this value; with colours that name no map it
  // would be no conflict.
  ASSERT_EQ(Settings.Colors.View(), "@APROACH.MAP");
  // Gives the animation file a known content, so that overwriting it would show in Folder() and
  // the hard link has a file to share.
  WriteFile("ANIMATIO.PAR", "the previous animation");
  fs::create_hard_link("ANIMATIO.PAR", "LINKED.BAT");
  struct Case {
    const char* name;
    const char* ani;
    const char* bat;
    const char* picName;
    const char* addPar;
    const char* key;
    // For SAVE_PAR_CHAR this is the line's label, the character and its place from 1. In "reset }
    // X {" the '}' follows five letters and a blank, so it is at place 7, and the later '{' goes
    // unmentioned because only the first break is reported.
    std::string named;  // what follows the text
  } cases[] = {
      {"batch file on the animation", "ANIMATIO.PAR", "./ANIMATIO.PAR", "APR",
       "reset", "SAVE_SAME_FILES", " ANIMATIO.PAR, ./ANIMATIO.PAR"},
      {"batch file a hard link of the animation", "ANIMATIO.PAR", "LINKED.BAT",
       "APR", "reset", "SAVE_SAME_FILES", " ANIMATIO.PAR, LINKED.BAT"},
      {"animation on the source", "APROACH.PAR", "APROACH.BAT", "APR", "reset",
       "SAVE_ON_SOURCE", " APROACH.PAR"},
      {"batch file on the map", "ANIMATIO.PAR", "APROACH.MAP", "APR", "reset",
       "SAVE_ON_MAP", " APROACH.MAP"},
      {"prefix from a settings file", "ANIMATIO.PAR", "APROACH.BAT", "A{",
       "reset", "SAVE_PAR_CHAR", " Picture name prefix '{' (place 2)"},
      {"extra keys from a first entry", "ANIMATIO.PAR", "APROACH.BAT", "APR",
       "reset } X {", "SAVE_PAR_CHAR", " Additional parameters '}' (place 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings.AniParFilename = c.ani;
    Settings.BATFilename = c.bat;
    // The values are assigned directly because the line editor refuses a typed brace here; this
    // way they reach the check at the save itself.
    Settings.PicName = c.picName;
    Settings.addPar = c.addPar;
    // Taken after the set-up files are written and before the menu runs, so any difference comes
    // from the save attempt.
    const std::vector<std::string> before = Folder();
    playedHertz.clear();
    // The window is opened and cleared for each row, or the text of an earlier refusal could
    // satisfy the searches below.
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    QueueKeys(std::string("  ") + kEnter + kUp);  // Space twice: SAVE
    CommandMenu();
    EXPECT_EQ(playedHertz, (std::vector<int>{220}));
    EXPECT_EQ(Folder(), before) << "nothing written";
    const std::string window = WindowWords();
    // The file name or label follows the last line of the language text, so only that line is
    // joined with it. The expected text goes through Collapsed to match the form in which
    // WindowWords gives the window.
    EXPECT_NE(window.find(Collapsed(LastLine(c.key) + c.named)),
              std::string::npos)
        << window;
    EXPECT_NE(window.find("The animation was not saved; the previous files "
                          "are kept."),
              std::string::npos);
    EXPECT_EQ(window.find("zoomreel-render"), std::string::npos);
  }
  // With names and values that hold, the same flight is saved.
  Settings.AniParFilename = "ANIMATIO.PAR";
  // Nothing is calculated again before this save, so it also shows that the refusals left the
  // flight usable.
  Settings.BATFilename = "APROACH.BAT";
  Settings.PicName = "APR";
  Settings.addPar = "reset";
  playedHertz.clear();
  QueueKeys(std::string("  ") + kEnter + kUp);
  CommandMenu();
  // A successful save gives the same 988 as the calculation did, where each refusal gave 220.
  EXPECT_EQ(playedHertz, (std::vector<int>{988}));
  EXPECT_NE(ReadFile("ANIMATIO.PAR"), "the previous animation");
}

}  // namespace
}  // namespace zr
