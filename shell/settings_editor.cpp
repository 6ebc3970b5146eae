#include "shell/settings_editor.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "lang/language.h"
#include "par/source_reader.h"
#include "screen/directory_list.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/name_chooser.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/program_flight.h"
#include "shell/window_report.h"
#include "textio/number_format.h"
#include "textio/search_path.h"

namespace zr {
namespace {

// The line whose editor runs, so that F1 knows which help to give.
int editingLine = 0;

bool IsPrintable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u <= 0x7E;
}

// The keys every editor understands, after the 0 of an extended key has been
// replaced by its scan code.
enum class Key {
  kPrintable,
  kBackspace,
  kDel,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kUp,
  kDown,
  kEnter,
  kEsc,
  kF1,
  kAltX,
  kOther
};

Key ReadEditorKey() {
  lastKey = ReadKey();
  if (lastKey == kKeyExtended) {
    lastKey = ReadKey();
    switch (lastKey) {
      case kScanDel: return Key::kDel;
      case kScanLeft: return Key::kLeft;
      case kScanRight: return Key::kRight;
      case kScanHome: return Key::kHome;
      case kScanEnd: return Key::kEnd;
      case kScanUp: return Key::kUp;
      case kScanDown: return Key::kDown;
      case kScanF1: return Key::kF1;
      case kScanAltX: return Key::kAltX;
      default: return Key::kOther;
    }
  }
  if (lastKey == kKeyEnter) return Key::kEnter;
  if (lastKey == kKeyEsc) return Key::kEsc;
  if (lastKey == kKeyBackspace) return Key::kBackspace;
  if (IsPrintable(lastKey)) return Key::kPrintable;
  return Key::kOther;
}

// How an editor shows its value while the keys come: the key loop is one,
// the views differ.
class FieldView {
 public:
  FieldView(TextSpan value, int startX, int startY)
      : value_(value), startX_(startX), startY_(startY) {}
  virtual ~FieldView() = default;

  TextSpan Value() const { return value_; }

  // The value as it stands.
  virtual void Draw() = 0;
  // Whether a typed character may go in.
  virtual bool TakesCharacter() const = 0;
  // After a key: keeps the cursor inside the value, redraws, and puts the
  // cursor where the next character goes.
  virtual void Follow(std::size_t& pos) = 0;
  // The focus leaves with Up or Down.
  virtual void LeaveByArrow() {}
  // Esc put the value back: show it from its start.
  virtual void ShowRestored() = 0;

 protected:
  TextSpan value_;
  int startX_;
  int startY_;
};

// A value shown in its full capacity of cells. A character typed into a
// full value pushes its last character out.
class ShortView : public FieldView {
 public:
  using FieldView::FieldView;

  void Draw() override { Redraw(); }
  bool TakesCharacter() const override { return true; }
  void Follow(std::size_t& pos) override {
    Redraw();
    if (pos > value_.capacity - 1) pos = value_.capacity - 1;
    GotoXY(startX_ + static_cast<int>(pos), startY_);
  }
  void ShowRestored() override { Redraw(); }

 private:
  // Value in the current colours, then filler dots black on light grey in
  // the rest of the field's cells; the black on light grey stays current.
  void Redraw() {
    int x, y;
    WhereXY(x, y);
    GotoXY(startX_, startY_);
    std::size_t length = value_.Length();
    for (std::size_t i = 0; i < length; ++i) WriteChar(value_.data[i]);
    TextColor(kBlack);
    TextBackground(kLightGrey);
    for (std::size_t i = length; i < value_.capacity; ++i) {
      WriteChar(kFillerChar);
    }
    GotoXY(x, y);
  }
};

// A long value seen through 40 cells that scroll with the cursor. One cell
// stays free, so a value holds at most capacity - 1 characters.
class ScrollingView : public FieldView {
 public:
  using FieldView::FieldView;

  void Draw() override { Redraw(scroll_); }
  bool TakesCharacter() const override { return value_.Length() < Last(); }
  void Follow(std::size_t& pos) override {
    const std::size_t last = Last();
    scroll_ = 0;
    if (pos > last) pos = last;
    if (pos > 35) scroll_ = pos - 35;
    if (pos + 5 > last) scroll_ = last - kVisibleCells;
    Redraw(scroll_);
    GotoXY(startX_ + static_cast<int>(pos - scroll_), startY_);
  }
  void LeaveByArrow() override {
    GotoXY(startX_, startY_);
    Redraw(0);
  }
  void ShowRestored() override { Redraw(0); }

 private:
  std::size_t Last() const { return value_.capacity - 1; }

  // 40 cells from `scroll` on, then the markers beside the field that say
  // there is more of the value to the left or right.
  void Redraw(std::size_t scroll) {
    int x, y;
    WhereXY(x, y);
    GotoXY(startX_, startY_);
    const std::size_t length = value_.Length();
    const std::size_t last = Last();
    std::size_t i = 0;
    for (; i < length && i < static_cast<std::size_t>(kVisibleCells); ++i) {
      WriteChar(i + scroll < length ? value_.data[i + scroll] : kFillerChar);
    }
    TextColor(kBlack);
    TextBackground(kLightGrey);
    for (; i <= last && i < static_cast<std::size_t>(kVisibleCells); ++i) {
      WriteChar(kFillerChar);
    }
    WriteStringAt(startX_ - 1, startY_, " ");
    WriteStringAt(startX_ + kVisibleCells, startY_, " ");
    TextColor(kRed);
    if (scroll > 0) {
      WriteStringAt(startX_ - 1, startY_, std::string(1, kMoreLeftChar));
    }
    if (scroll + kVisibleCells < length) {
      WriteStringAt(startX_ + kVisibleCells, startY_,
                    std::string(1, kMoreRightChar));
    }
    TextColor(kBlack);
    GotoXY(x, y);
  }

  std::size_t scroll_ = 0;
};

// The cursor and deletion keys.
void MoveOrDelete(Key key, TextSpan value, std::size_t& pos) {
  const std::size_t length = value.Length();
  switch (key) {
    case Key::kBackspace:
      if (pos > 0) value.Delete(--pos);
      break;
    case Key::kDel: value.Delete(pos); break;
    case Key::kLeft:
      if (pos > 0) --pos;
      break;
    case Key::kRight:
      if (pos < length) ++pos;
      break;
    case Key::kHome: pos = 0; break;
    case Key::kEnd: pos = length; break;
    default: break;
  }
}

// A status-line text shown while the cursor stays in the field.
void ShowStatusInPlace(std::string_view key) {
  int x, y;
  WhereXY(x, y);
  ShowStatus(key);
  GotoXY(x, y);
}

// The reason for a character the line does not take stands on the status
// line until the next key that is not refused, which brings the hint back.
class Refusals {
 public:
  explicit Refusals(const SettingRow& row) : row_(row) {}

  // TRUE when the key is a character the line refuses; its reason is shown.
  bool Refused(Key key) {
    const char* reason =
        key == Key::kPrintable ? RefusedCharacterKey(row_, lastKey) : nullptr;
    if (reason != nullptr) {
      ShowStatusInPlace(reason);
      shown_ = true;
      return true;
    }
    if (shown_) {
      ShowStatusInPlace(row_.hintKey);
      shown_ = false;
    }
    return false;
  }

 private:
  const SettingRow& row_;
  bool shown_ = false;
};

// The key loop of every text editor, white on blue until the first key.
// The first printable key the line takes replaces the whole value (a
// refused one changes nothing); Esc puts back `undo`.
bool EditField(FieldView& view, std::string_view undo, const SettingRow& row) {
  TextSpan value = view.Value();
  std::size_t pos = 0;
  Refusals refusals(row);

  TextColor(kWhite);
  TextBackground(kBlue);
  view.Draw();

  Key key = ReadEditorKey();
  while (refusals.Refused(key)) key = ReadEditorKey();
  if (key == Key::kPrintable) value.Assign("");
  view.Draw();
  // After F1, as at the start, a printable key replaces the whole value.
  bool replaceOnTyping = false;
  for (;;) {
    if (replaceOnTyping && key != Key::kF1) {
      replaceOnTyping = false;
      if (key == Key::kPrintable) {
        value.Assign("");
        pos = 0;
      }
    }
    switch (key) {
      case Key::kPrintable:
        if (view.TakesCharacter()) {
          value.Insert(pos, lastKey);
          ++pos;
        }
        break;
      case Key::kBackspace:
      case Key::kDel:
      case Key::kLeft:
      case Key::kRight:
      case Key::kHome:
      case Key::kEnd: MoveOrDelete(key, value, pos); break;
      case Key::kUp:
      case Key::kDown: view.LeaveByArrow(); return key == Key::kUp;
      case Key::kEnter: return false;
      case Key::kEsc:
        value.Assign(undo);
        view.ShowRestored();
        return false;
      case Key::kF1:
        if (const std::optional<std::string> chosen = FieldHelp(editingLine)) {
          value.Assign(*chosen);
          pos = value.Length();
          view.Draw();
        }
        replaceOnTyping = true;
        break;
      case Key::kAltX: quitFlag = true; return false;
      case Key::kOther: break;
    }
    view.Follow(pos);
    key = ReadEditorKey();
    while (refusals.Refused(key)) key = ReadEditorKey();
  }
}

// The text editor of the line's kind, from the cursor position on.
bool EditText(TextSpan value, const SettingRow& row, std::string_view undo) {
  int startX, startY;
  WhereXY(startX, startY);
  if (row.editor == EditorKind::kScrolling) {
    ScrollingView view(value, startX, startY);
    return EditField(view, undo, row);
  }
  ShortView view(value, startX, startY);
  return EditField(view, undo, row);
}

// The short editor until the text is a valid real number, stored in target.
// Esc puts back the value the line had when the focus arrived, also after a
// text that was refused.
bool EditNumber(TextSpan value, const SettingRow& row, double& target) {
  int x, y;
  WhereXY(x, y);
  const std::string undo(value.View());
  bool moveUp;
  for (;;) {
    GotoXY(x, y);
    moveUp = EditText(value, row, undo);
    if (ParseReal(value.View(), target)) break;
    ShowStatus("NOREAL");
  }
  return moveUp;
}

void ReplaceNumber(int line, std::string_view key, const char* text) {
  WriteTextKey(key);
  WriteText(kLineEndText);
  LineValue(line).Assign(text);
  ShowSettingValue(line);
}

// A number outside its line's rule is replaced by the rule's default, with
// a message; the engine's number is set either way.
void CheckNumber(int line, double v) {
  const NumberRule& rule = LineInfo(line).number;
  const char* key = nullptr;
  const char* replacement = nullptr;
  if (v <= 0.0) {
    key = rule.notPositiveKey;
    replacement = rule.notPositiveText;
  } else if (rule.limitBy != nullptr &&
             v >= Settings.*rule.limitBy * rule.limitFactor) {
    key = rule.tooLargeKey;
    replacement = rule.tooLargeText;
  }
  if (replacement != nullptr) {
    ReplaceNumber(line, key, replacement);
    ParseReal(replacement, v);
  }
  Settings.*rule.engineValue = v / rule.divisor;
}

// The folder a file-name line points into: the folder itself when the line
// names one, otherwise the folder part of the file name, or the current
// folder (empty) for a bare name.
std::string FolderOf(std::string_view name) {
  const std::string text(name);
  std::error_code error;
  if (!text.empty() && std::filesystem::is_directory(text, error)) return text;
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

// The files of the line's folder in a chooser; the name taken keeps the
// folder as the line gave it. A name that would not fit the line is not
// taken (the status line says so).
std::optional<std::string> ChooseFileFor(int line, std::string_view pattern) {
  const std::string folder = FolderOf(LineValue(line).View());
  const FolderListing listing = ReadFolderListing(folder, pattern);
  if (listing.failureKey || listing.names.empty()) {
    ListDirectory(folder, pattern);
    return std::nullopt;
  }
  SetPaging(false);
  const std::optional<std::size_t> index = ChooseName(
      std::string(LangText("DIRECTORY")) + listing.directory, listing.names);
  if (!index) return std::nullopt;
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  name += listing.names[*index];
  if (name.size() > LineValue(line).capacity) {
    ShowStatusUntilKey("CHOOSE_TOO_LONG");
    return std::nullopt;
  }
  // A chosen name obeys the line's rules as a typed one does.
  for (char c : name) {
    if (const char* reason = RefusedCharacterKey(LineInfo(line), c)) {
      ShowStatusUntilKey(reason);
      return std::nullopt;
    }
  }
  return name;
}

// The colour map files in the places a save looks for the Colours line's
// map, each place that holds some with its heading, in the search's order;
// when none holds any, the places looked in.
void ListColourMaps() {
  const std::vector<std::string> folders = MapSearchFolders();
  bool listed = false;
  for (const std::string& place : SearchPlaces(NamedFileKind::kMap, folders)) {
    const FolderListing listing = ReadFolderListing(place, "*.MAP");
    if (listing.failureKey != nullptr || listing.names.empty()) continue;
    WriteTextKey("DIRECTORY");
    WriteText(listing.directory);
    WriteText(kLineEndText);
    for (const std::string& name : listing.names) ListEntry(name);
    WriteText(kLineEndText);
    listed = true;
  }
  if (!listed) {
    WriteTextKey("MAPS_NONE");
    WriteText(" ");
    WriteText(SearchedPlaces("", NamedFileKind::kMap, folders, "."));
    WriteText(kLineEndText);
  }
}

// Leaving the source line reads the key frames anew; the first of them
// decides the settings it carries, but only from a file read whole.
void AfterSourceLine() {
  const SourceRead read = ReadSourceFile();
  if (read == SourceRead::kRefused) {
    ReportSourceNotRead();
  } else if (read == SourceRead::kRead && !programFlight.keys.frames.Empty()) {
    WindowReport report;
    TakeOverFirstEntry(programFlight.keys.firstEntry, report);
    ReportKeyFramePalettes(programFlight.keys, Settings.Colors.View(), true,
                           report);
  }
  for (int line = 0; line < kSettingsLineCount; ++line) ShowSettingValue(line);
}

}  // namespace

std::optional<std::string> FieldHelp(int line) {
  int x, y;
  WhereXY(x, y);
  unsigned char attribute = CurrentAttribute();
  WriteText(kLineEndText);
  SetPaging(true);
  const SettingRow& info = LineInfo(line);
  std::optional<std::string> chosen;
  if (info.help == HelpKind::kDirectory) {
    ListDirectory(LineValue(line).View(), info.helpArg);
  } else if (info.help == HelpKind::kFileFolder) {
    chosen = ChooseFileFor(line, info.helpArg);
  } else if (info.help == HelpKind::kHelpText) {
    WriteTextKey(info.helpArg);
    WriteText(kLineEndText);
  } else if (info.help == HelpKind::kColourMaps) {
    WriteTextKey(info.helpArg);
    WriteText(kLineEndText);
    ListColourMaps();
  }
  SetPaging(false);
  ShowLineHint(line);
  SetAttribute(attribute);
  GotoXY(x, y);
  return chosen;
}

bool EditSettingLine(int line) {
  editingLine = line;
  GotoXY(kValueColumn, kFirstSettingsRow + line);
  const SettingRow& info = LineInfo(line);
  TextSpan value = LineValue(line);
  bool moveUp = false;
  double number = 0.0;
  if (info.editor == EditorKind::kNumber) {
    moveUp = EditNumber(value, info, number);
  } else {
    const std::string undo(value.View());
    moveUp = EditText(value, info, undo);
  }
  switch (info.after) {
    case AfterLeaving::kNothing: break;
    case AfterLeaving::kCheckNumber: CheckNumber(line, number); break;
    case AfterLeaving::kReadSourceFile: AfterSourceLine(); break;
  }
  return moveUp;
}

}  // namespace zr
