// The settings file holds one "key=value" line per text field, written in a
// fixed order; only the value of addPar stands between apostrophes, because
// extra FRACTINT parameters contain blanks.
//
// The reader is lenient about layout and strict about content. Every byte
// outside 0x21..0x7E is a blank between items, so blanks and tabs around "="
// and empty lines do not matter, and a key may even stand on the line before
// its "=". But every item must be one of the twelve keys, followed by "=" and
// a value made only of token characters; anything else makes the whole file
// bad, and a bad file gives all defaults (a half-read file could pair a stale
// source file with the wrong output names). A line end between "=" and the
// value leaves the field empty, so "PicPath=" alone on its line is an empty
// path and not the start of the next line.
//
// A text that does not fit its field (or a key longer than any key can be) is
// never stored beyond the field; it counts as bad like any other item this
// program could not have written itself.
#include "settings/settings.h"

#include <cstddef>

#include "core/records.h"
#include "settings/settings_table.h"
#include "textio/number_format.h"
#include "textio/text_file.h"

namespace zr {

SettingsRecord Settings;

namespace {

constexpr std::size_t kMaxKeyLength = 32;

// One text field of the record as the file sees it.
struct FileField {
  std::string_view key;
  TextSpan text;
  bool quoted;
};

constexpr std::size_t kFieldCount = kSettingsLineCount;

// The fields in the order in which the file is written.
void FileFields(FileField (&fields)[kFieldCount]) {
  for (int line = 0; line < kSettingsLineCount; ++line) {
    const SettingRow& row = SettingLine(line);
    fields[row.fileOrder] =
        FileField{row.fileKey, row.field.span(Settings), row.fileQuoted};
  }
}

// Characters of keys and unquoted values: the same set the editor lets a
// line take, so that what is typed is what the next start reads.
bool IsKeyChar(char c) { return SettingsFileHolds(c, false); }

// Characters of the value of addPar.
bool IsQuotedChar(char c) { return SettingsFileHolds(c, true); }

bool IsBlank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b < 0x21 || b > 0x7E;
}

class SettingsScanner {
 public:
  explicit SettingsScanner(TextReader& reader) : reader_(reader) {}

  // Scans the whole file into Settings; TRUE when it was well formed.
  bool Scan() {
    FileField fields[kFieldCount];
    FileFields(fields);
    SkipBlanks();
    while (!reader_.AtEnd()) {
      lineEnd_ = false;
      char key[kMaxKeyLength];
      std::size_t keyLength = CollectToken(key, kMaxKeyLength);
      SkipBlanks();
      if (current_ != '=') bad_ = true;
      Next();
      lineEnd_ = false;
      SkipBlanks();

      const FileField* field = Find(fields, std::string_view(key, keyLength));
      if (field == nullptr) {
        // Not consumed: whatever stands here is scanned as the next item.
        bad_ = true;
      } else if (field->quoted) {
        ReadQuotedValue(*field);
      } else {
        ReadValue(*field);
      }
      SkipBlanks();
    }
    return !bad_;
  }

 private:
  void Next() { current_ = reader_.ReadChar(); }

  void SkipBlanks() {
    while (IsBlank(current_) && !reader_.AtEnd()) {
      if (current_ == kLineEnd) lineEnd_ = true;
      Next();
    }
  }

  bool InTokenSet(char c) const {
    return quoted_ ? IsQuotedChar(c) : IsKeyChar(c);
  }

  // Collects the token under the cursor. At most capacity characters are
  // stored, the rest is consumed and makes the file bad. Returns the number
  // stored.
  std::size_t CollectToken(char* dest, std::size_t capacity) {
    std::size_t stored = 0;
    while (InTokenSet(current_)) {
      if (stored < capacity) {
        dest[stored++] = current_;
      } else {
        bad_ = true;
      }
      Next();
    }
    return stored;
  }

  // A line end after the "=" means the value was left empty.
  void ReadValue(const FileField& field) {
    TextSpan text = field.text;
    text.Clear();
    if (lineEnd_) return;
    CollectToken(text.data, text.capacity);
  }

  void ReadQuotedValue(const FileField& field) {
    quoted_ = true;
    if (current_ != '\'') bad_ = true;
    Next();
    ReadValue(field);
    if (current_ != '\'') bad_ = true;
    Next();
    quoted_ = false;
  }

  static const FileField* Find(const FileField (&fields)[kFieldCount],
                               std::string_view key) {
    for (const FileField& field : fields) {
      if (field.key == key) return &field;
    }
    return nullptr;
  }

  TextReader& reader_;
  char current_ = ' ';
  bool lineEnd_ = false;
  bool bad_ = false;
  bool quoted_ = false;
};

}  // namespace

void SetDefaultSettings() {
  for (int line = 0; line < kSettingsLineCount; ++line) {
    SettingText(line).Assign(SettingLine(line).defaultText);
  }
}

namespace {

// A number of the first entry in the setting form; a value that is not
// above 0 or does not fit leaves the text as it was.
template <std::size_t N>
void TakeOverNumber(double value, Text<N>& setting) {
  if (value <= 0.0) return;
  Text<8> text;
  if (!FormatReal(value, 2, 8, text)) return;
  StripLeadingBlanks(text);
  setting = text;
}

// Whether the settings file gives text back as it was written: the reader
// takes only token characters into a value.
bool Storable(std::string_view text, bool quoted) {
  for (char c : text) {
    if (!(quoted ? IsQuotedChar(c) : IsKeyChar(c))) return false;
  }
  return true;
}

// A text of the first entry into its setting, unless the settings file could
// not hold it: a source file may carry UTF-8 names, control bytes or an
// apostrophe in the extra keys, and storing such a value would make the next
// start throw every stored setting away. The line then keeps its value and
// the window names it.
template <std::size_t N, std::size_t M>
void TakeOverText(const Text<N>& value, Text<M>& setting, Report& report) {
  const TextSpan span = setting.Span();
  for (int line = 0; line < kSettingsLineCount; ++line) {
    const SettingRow& row = SettingLine(line);
    if (row.field.span(Settings).data != span.data) continue;
    if (Storable(value.View(), row.fileQuoted)) {
      setting = value;
    } else {
      report.LineEnd();
      report.MessageKey("INI_NOT_TAKEN");
      report.Message(" ");
      report.Message(row.fileKey);
      report.LineEnd();
    }
    return;
  }
}

}  // namespace

void TakeOverFirstEntry(const ParEntry& first, Report& report) {
  TakeOverText(first.type, Settings.FracTyp, report);
  TakeOverText(first.video, Settings.VideoMode, report);
  if (!first.colors.Empty()) {
    TakeOverText(first.colors, Settings.Colors, report);
  }
  TakeOverText(first.otherKeys, Settings.addPar, report);
  TakeOverNumber(first.velocity, Settings.AnimationVelocity);
  TakeOverNumber(first.smoothingFactor, Settings.SmoothingFaktor);
  TakeOverNumber(first.smoothingEnvironment, Settings.SmoothingEnviroment);
}

void LoadSettings(Report& report) {
  SetDefaultSettings();
  if (!FileExists(kSettingsFileName)) return;
  TextReader reader;
  if (!reader.Open(kSettingsFileName)) return;
  SettingsScanner scanner(reader);
  bool good = scanner.Scan();
  reader.Close();
  if (!good) {
    report.LineEnd();
    report.MessageKey("BAD_INI");
    report.LineEnd();
    SetDefaultSettings();
  }
}

bool SaveSettings(Report& report) {
  FileField fields[kFieldCount];
  FileFields(fields);
  TextWriter writer;
  bool saved = writer.Create(kSettingsFileName);
  if (saved) {
    for (const FileField& field : fields) {
      writer.Write(field.key);
      writer.WriteChar('=');
      if (field.quoted) writer.WriteChar('\'');
      writer.Write(field.text.View());
      if (field.quoted) writer.WriteChar('\'');
      writer.WriteChar(kLineEnd);
    }
    saved = writer.Commit();
  }
  if (!saved) {
    report.LineEnd();
    report.MessageKey("INI_NOT_SAVED");
    report.LineEnd();
  }
  return saved;
}

}  // namespace zr
