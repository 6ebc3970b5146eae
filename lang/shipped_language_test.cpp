// Keeps the shipped language file honest: every key the program looks up is
// there, and every text fits the place where the program shows it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lang/language.h"

namespace zr {
namespace {

constexpr std::size_t kStoreSize =
    kLanguageStoreSize;  // as the program loads it

// Where a text is shown decides how much room it has.
enum class Place {
  kPrompt,           // settings label from column 2, must end before column 36
  kStatus,           // status line, the 79 columns after column 1 of row 24
  kMenuLabel,        // one of the seven menu items, at most 30 characters
  kTitle,            // row 24 of the title screen, 80 columns
  kMessage,          // message window, 78 columns a line, any number of lines
  kHelp,             // message window, several lines of 78 columns
  kErrorLine,        // message window and the 80-character error text: one line
  kBeforeName,       // one line, followed by up to 40 characters of a name
  kBeforeDirectory,  // one line, followed by "X:" and up to 40 characters
  kAfterNumber,      // one line, written after a 5-column number
  kAfterWhere,       // one line, after a file name, line number and entry name
  kAfterCount,  // the error text's one line, after up to 12 digits and a blank
  kTinyTerminal,  // alone on a terminal narrower than 20 columns
  kWord,          // a label among numbers on a status row: 10 characters
  kLegend,        // a part of the profile's one-line legend: 20 characters
  kStatusField,   // the whole of the preview's status row: 78 characters
};

struct KeyUse {
  const char* key;
  Place place;
};

const KeyUse kKeys[] = {
    {"PROMPT0", Place::kPrompt},
    {"PROMPT1", Place::kPrompt},
    {"PROMPT2", Place::kPrompt},
    {"PROMPT3", Place::kPrompt},
    {"PROMPT4", Place::kPrompt},
    {"PROMPT5", Place::kPrompt},
    {"PROMPT6", Place::kPrompt},
    {"PROMPT7", Place::kPrompt},
    {"PROMPT8", Place::kPrompt},
    {"PROMPT9", Place::kPrompt},
    {"PROMPT10", Place::kPrompt},
    {"PROMPT11", Place::kPrompt},
    {"COMM_0", Place::kStatus},
    {"COMM_1", Place::kStatus},
    {"COMM_2", Place::kStatus},
    {"COMM_3", Place::kStatus},
    {"COMM_4", Place::kStatus},
    {"COMM_5", Place::kStatus},
    {"COMM_6", Place::kStatus},
    {"COMM_7", Place::kStatus},
    {"COMM_8", Place::kStatus},
    {"COMM_9", Place::kStatus},
    {"COMM_10", Place::kStatus},
    {"COMM_11", Place::kStatus},
    {"COMM_12", Place::kStatus},
    {"MNU_CALC", Place::kMenuLabel},
    {"MNU_SMOO", Place::kMenuLabel},
    {"MNU_SAVE", Place::kMenuLabel},
    {"MNU_DEFA", Place::kMenuLabel},
    {"MNU_INFO", Place::kMenuLabel},
    {"MNU_QUIT", Place::kMenuLabel},
    {"MNU_H0", Place::kStatus},
    {"MNU_H1", Place::kStatus},
    {"MNU_H2", Place::kStatus},
    {"MNU_H3", Place::kStatus},
    {"MNU_H4", Place::kStatus},
    {"MNU_H5", Place::kStatus},
    {"MNU_RES0", Place::kStatus},
    {"MNU_RES1", Place::kStatus},
    {"MNU_RES2", Place::kStatus},
    {"HELP_TYPE", Place::kHelp},
    {"HELP_VIDEO", Place::kHelp},
    {"HELP_COLORS", Place::kHelp},
    {"HELP_ANV", Place::kHelp},
    {"HELP_SME", Place::kHelp},
    {"HELP_SMF", Place::kHelp},
    {"HELP_ADD_PARA", Place::kHelp},
    {"NOREAL", Place::kStatus},
    {"SME_BIGGER_0", Place::kMessage},
    {"SME_SMALL100ANV", Place::kMessage},
    {"SMF_BIGGER_0", Place::kMessage},
    {"PRESS_KEY", Place::kTitle},
    {"PRESS_KEY_ESC", Place::kStatus},
    {"BAD_INI", Place::kMessage},
    {"READING_PARA", Place::kMessage},
    // Follows "a, b, c, " on the same line; the list wraps by itself.
    {"PARA_READ", Place::kMessage},
    {"PARA_NOT_FOUND", Place::kBeforeName},
    // Followed by names, or by a value of up to 43 characters; the last
    // line wraps by itself.
    {"PAL_OWN", Place::kMessage},
    {"PAL_KEPT", Place::kMessage},
    {"FRAMES_CALC", Place::kAfterNumber},
    {"FRAMES_ONE_KEY", Place::kErrorLine},
    // "<text> 1.42e+08<key> <entry name> <asks> 1.33e+08.": parts of a line
    // that wraps by itself.
    {"LAND_FIRST", Place::kMessage},
    {"LAND_LAST", Place::kMessage},
    {"LAND_KEY", Place::kMessage},
    {"LAND_ASKS", Place::kMessage},
    {"LAND_HOLD_FIRST", Place::kMessage},
    {"LAND_HOLD_LAST", Place::kMessage},
    {"WRONGMAP", Place::kMessage},
    {"DIRECTORY", Place::kBeforeDirectory},
    {"MAPS_NONE", Place::kMessage},
    {"DIR_NOT_FOUND", Place::kMessage},
    {"DRIVE_NOT_FOUND", Place::kMessage},
    {"ANV_BIGGER_0", Place::kErrorLine},
    {"CALC_INVALID", Place::kErrorLine},
    {"INI_NOT_SAVED", Place::kMessage},
    // Source values the settings file cannot hold
    {"INI_NOT_TAKEN", Place::kMessage},
    {"FIRST_WIDTH_0", Place::kMessage},
    {"SAVE_FAILED", Place::kMessage},
    {"TERM_TOO_SMALL", Place::kStatus},
    // After a save, followed by the render command on a line of its own.
    {"RENDER_CMD", Place::kMessage},
    {"CALC_TOO_LONG", Place::kAfterCount},
    {"SAVE_NUMBER", Place::kMessage},
    {"SAVE_BAD_COLOR", Place::kMessage},
    // Faults in the source PAR file.
    {"PARA_FAILED", Place::kErrorLine},
    {"PARA_FAILED", Place::kStatus},
    {"PAR_AT_LINE", Place::kAfterWhere},
    {"PAR_IN_ENTRY", Place::kAfterWhere},
    {"PAR_NO_BRACE", Place::kAfterWhere},
    {"PAR_NOT_CLOSED", Place::kAfterWhere},
    {"PAR_KEY_LONG", Place::kAfterWhere},
    {"PAR_NO_EQUALS", Place::kAfterWhere},
    {"PAR_NUMBER", Place::kAfterWhere},
    {"PAR_COUNT", Place::kAfterWhere},
    {"PAR_NUMBER_LONG", Place::kAfterWhere},
    {"PAR_VALUE_LONG", Place::kAfterWhere},
    {"PAR_CORNERS", Place::kAfterWhere},
    {"PAR_CYCLERANGE", Place::kAfterWhere},
    {"PAR_PARAMS", Place::kAfterWhere},
    {"PAR_CENTERMAG", Place::kAfterWhere},
    {"PAR_MAG_ZERO", Place::kAfterWhere},
    {"PAR_ZR_LETTER", Place::kAfterWhere},
    {"PAR_ZR_FORM", Place::kAfterWhere},
    {"PAR_ZR_HOLD", Place::kAfterWhere},
    {"PAR_CONTINUE", Place::kAfterWhere},
    // First use: what a command did, why a command cannot run, and the
    // request to a terminal too small even to wrap it.
    {"SMOOTHED", Place::kAfterNumber},
    // Followed by two file names with their sizes; the line wraps by itself.
    {"SAVED", Place::kAfterNumber},
    {"BYTES", Place::kAfterNumber},
    {"INI_SAVED", Place::kBeforeName},
    {"MNU_NEED_CALC", Place::kStatus},
    {"TERM_TINY", Place::kTinyTerminal},
    // A save refused before it writes: each followed by a name or a line's
    // label and a character; the last line wraps by itself.
    {"SAVE_SAME_FILES", Place::kMessage},
    {"SAVE_ON_SOURCE", Place::kMessage},
    {"SAVE_ON_MAP", Place::kMessage},
    {"SAVE_PAR_CHAR", Place::kMessage},
    // Why a typed character is not taken.
    // The preview: labels among the numbers of its status row, its texts
    // there and in the picture's place, the parts of the profile's legend.
    {"PRV_FRAME", Place::kWord},
    {"PRV_MAG", Place::kWord},
    {"PRV_SINCE_KEY", Place::kWord},
    {"PRV_MAXITER", Place::kWord},
    {"PRV_MS", Place::kWord},
    {"PRV_FPS", Place::kWord},
    {"PRV_SMOOTHED", Place::kWord},
    {"PRV_UNSMOOTHED", Place::kWord},
    {"PRV_KEY", Place::kWord},
    {"PRV_HELP", Place::kWord},
    {"PRV_WROTE", Place::kWord},
    {"PRV_GOTO", Place::kStatus},
    {"PRV_RENDERING", Place::kStatus},
    {"PRV_KEYS1", Place::kStatusField},
    {"PRV_KEYS2", Place::kStatusField},
    {"PRV_KEYS3", Place::kStatusField},
    {"PRV_KEYS4", Place::kStatusField},
    {"PRV_REFUSED", Place::kMessage},
    {"PRV_NO_FRAMES", Place::kMessage},
    {"PRV_PROF_MAG", Place::kLegend},
    {"PRV_PROF_ROT", Place::kLegend},
    {"PRV_PROF_KEYS", Place::kLegend},
    {"PRV_PROF_CONV", Place::kLegend},
    {"TYPED_BLANK", Place::kStatus},
    {"TYPED_EQUALS", Place::kStatus},
    {"TYPED_QUOTE", Place::kStatus},
    {"TYPED_OTHER", Place::kStatus},
    {"TYPED_BRACE", Place::kStatus},
    {"TYPED_SEMICOLON", Place::kStatus},
};

constexpr std::size_t kWindowColumns = 78;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(kLineEnd, start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool SingleLine(Place place) {
  return place != Place::kMessage && place != Place::kHelp;
}

// The most characters a one-line text may have in its place.
std::size_t MaxLength(Place place) {
  switch (place) {
    case Place::kPrompt: return 35 - 2;
    case Place::kStatus: return 79;
    case Place::kMenuLabel: return 30;
    case Place::kTitle: return 80;
    case Place::kMessage:
    case Place::kHelp:
    // Also kept in the 80-character error text.
    case Place::kErrorLine: return kWindowColumns;
    case Place::kBeforeName: return kWindowColumns - 40;
    case Place::kBeforeDirectory: return kWindowColumns - 2 - 40;
    case Place::kAfterNumber: return kWindowColumns - 5;
    // "DEMO.PAR line 120, entry Valley: maxiter= " takes about 30.
    case Place::kAfterWhere: return kWindowColumns - 30;
    case Place::kAfterCount: return 80 - 13;
    case Place::kTinyTerminal: return 19;
    case Place::kWord: return 10;
    case Place::kLegend: return 20;
    case Place::kStatusField: return 78;
  }
  return 0;
}

class ShippedLanguage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadLanguage(ZR_SOURCE_DIR "/demo/zoomreel.lng", kStoreSize);
  }
};

TEST_F(ShippedLanguage, EveryKeyIsThereAndFitsItsPlace) {
  for (const KeyUse& use : kKeys) {
    if (!HasLangText(use.key)) {
      ADD_FAILURE() << use.key << " is missing";
      continue;
    }
    const std::string_view text = LangText(use.key);
    EXPECT_FALSE(text.empty()) << use.key;
    const std::vector<std::string_view> lines = SplitLines(text);
    if (SingleLine(use.place)) {
      EXPECT_EQ(lines.size(), 1u) << use.key << " must be a single line";
    }
    if (use.place == Place::kHelp) {
      EXPECT_GE(lines.size(), 3u)
          << use.key << " should explain in several lines";
    }
    for (std::string_view line : lines) {
      EXPECT_LE(line.size(), MaxLength(use.place))
          << use.key << ": \"" << line << "\"";
      for (char c : line) {
        // Control characters would move the cursor or show as odd glyphs.
        EXPECT_GE(static_cast<unsigned char>(c), 0x20u)
            << use.key << " holds control character "
            << static_cast<int>(static_cast<unsigned char>(c));
      }
    }
  }
}

TEST_F(ShippedLanguage, MenuFitsRow14) {
  std::size_t total = 0;
  for (const KeyUse& use : kKeys) {
    if (use.place != Place::kMenuLabel) continue;
    Text<31> label;
    GetLangText(use.key, label);
    EXPECT_EQ(label.View(), LangText(use.key)) << use.key << " was cut";
    total += label.Length();
  }
  EXPECT_LE(total, 80u);
  // The menu starts at column 40 - total / 2 and must end on row 14.
  EXPECT_LE(40 - total / 2 + total, 80u);
}

// The reason a greyed-out command gives stands after its hint.
TEST_F(ShippedLanguage, GreyedHintsWithTheirReasonFitTheStatusLine) {
  for (const char* hint : {"MNU_H1", "MNU_H2", "MNU_H6"}) {
    EXPECT_LE(LangText(hint).size() + LangText("MNU_NEED_CALC").size(),
              MaxLength(Place::kStatus))
        << hint;
  }
}

// The profile's legend row holds its four parts with the blanks between
// them.
TEST_F(ShippedLanguage, ProfileLegendFitsItsRow) {
  const std::size_t row = 1 + LangText("PRV_PROF_MAG").size() + 2 +
                          LangText("PRV_PROF_ROT").size() + 2 +
                          LangText("PRV_PROF_KEYS").size() + 3 +
                          LangText("PRV_PROF_CONV").size();
  EXPECT_LE(row, 80u);
}

}  // namespace
}  // namespace zr
