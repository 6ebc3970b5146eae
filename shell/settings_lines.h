// The twelve settings lines of the main screen: one table that the editors,
// the value display and the hints all read.
#ifndef ZOOMREEL_SHELL_SETTINGS_LINES_H
#define ZOOMREEL_SHELL_SETTINGS_LINES_H

#include <cstddef>
#include <string_view>

namespace zr {

inline constexpr int kSettingsLineCount = 12;
inline constexpr int kMenuLine = 12;
inline constexpr int kFirstSettingsRow = 2;
inline constexpr int kPromptColumn = 2;
inline constexpr int kValueColumn = 36;
inline constexpr int kVisibleCells = 40;
inline constexpr char kFillerChar = static_cast<char>(0xF9);
inline constexpr char kMoreRightChar = 0x10;
inline constexpr char kMoreLeftChar = 0x11;

enum class EditorKind { kShort, kScrolling, kNumber };
enum class HelpKind { kNone, kDirectory, kHelpText };

// A view of one setting's character array: the value ends at its first NUL
// or at the capacity.
struct TextRef {
  char* data;
  std::size_t capacity;

  std::size_t Length() const;
  std::string_view View() const { return std::string_view(data, Length()); }
  void Assign(std::string_view s);
  // Inserts c at pos; when the value is full its last character is lost.
  void Insert(std::size_t pos, char c);
  // Deletes the character at pos; nothing when pos is at or past the end.
  void Delete(std::size_t pos);
};

struct SettingsLine {
  const char* promptKey;
  const char* hintKey;
  EditorKind editor;
  int cells;             // value cells on the screen
  HelpKind help;
  const char* helpArg;   // pattern for a listing, or the help text key
};

// Line 0..11; the menu line's hint is kMenuHintKey.
const SettingsLine& LineInfo(int line);
inline constexpr const char* kMenuHintKey = "COMM_12";

// The setting behind a line (a field of Settings).
TextRef LineValue(int line);

// Redraws the value cells of a line, black on light grey, filler dots after
// the value and a red marker when the value is longer than 40 characters.
void ShowSettingValue(int line);

// The line's hint (0..12) in the status line.
void ShowLineHint(int line);

// Shared by the editors and the main loop.
extern bool quitFlag;
extern char lastKey;

}  // namespace zr

#endif  // ZOOMREEL_SHELL_SETTINGS_LINES_H
