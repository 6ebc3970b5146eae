// The language file is a sequence of items, told apart by their first
// character: an upper-case letter starts an entry (key, then any number of
// quoted parts), ';' starts a comment that runs to the end of its line, NUL
// or the end of the file ends loading. Between items only blanks and line
// ends are skipped. The parts of one entry are stored one after another,
// joined by one kLineEnd, and the text ends with NUL.
//
// The loader never writes past the table, a key or the store. A file that
// does not fit them (a 16th key character, one text beyond the table, a
// store that overflows) is a file that cannot be used as a whole, like a
// malformed one, and makes the orderly stop; without texts nothing can be
// said on the screen, so the stop names the file, the line and what is
// wrong on standard error. A key, part or comment cut off by the end of
// the file simply ends there. Loading builds a fresh table and store and
// takes them over only when the whole file has been read.
#include "lang/language.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "textio/halt.h"
#include "textio/text_file.h"

namespace zr {
namespace {

constexpr std::size_t kMaxTexts = kMaxLanguageTexts;
constexpr std::size_t kTableEntries = kMaxTexts + 1;  // the last: the end mark
constexpr std::size_t kKeyCapacity = 16;  // room for 15 characters and NUL

struct LangEntry {
  Text<kKeyCapacity> key;
  const char* text = nullptr;  // into the store; nullptr at the end mark
};

struct LangTable {
  LangEntry entries[kTableEntries];
  std::size_t count = 0;
  std::unique_ptr<char[]> store;
};

LangTable table;

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == kLineEnd; }

// "<file> line <n>: <what is wrong>", or "<file>: ..." without a line.
[[noreturn]] void Refuse(std::string_view fileName, unsigned line,
                         std::string_view what) {
  std::string reason(fileName);
  if (line > 0) reason += " line " + std::to_string(line);
  reason += ": ";
  reason += what;
  HaltWithReason(reason);
}

// Reads one file into a table of its own; every failure is the orderly stop
// with its reason.
class Loader {
 public:
  Loader(TextReader& reader, LangTable& target, std::size_t storeSize,
         std::string_view fileName)
      : reader_(reader),
        target_(target),
        storeSize_(storeSize),
        fileName_(fileName) {}

  void Run() {
    current_ = ' ';
    SkipBlanksAndLineEnds();
    while (current_ != '\0') {
      entryLine_ = line_;
      if (current_ >= 'A' && current_ <= 'Z') {
        ReadEntry();
      } else if (current_ == ';') {
        SkipComment();
      } else {
        Fail("a line must start with a key in capitals or with ;");
      }
      SkipBlanksAndLineEnds();
    }
    target_.entries[target_.count] = LangEntry{};
  }

 private:
  void Next() {
    if (current_ == kLineEnd) ++line_;
    current_ = reader_.ReadChar();
  }

  // Named by the line the entry being read starts on.
  [[noreturn]] void Fail(std::string_view what) {
    Refuse(fileName_, entryLine_, what);
  }

  void SkipBlanksAndLineEnds() {
    while (IsBlankOrLineEnd(current_)) Next();
  }

  void SkipComment() {
    while (current_ != kLineEnd && current_ != '\0') Next();
  }

  void Store(char c) {
    if (writePos_ >= storeSize_) {
      Fail("the texts need more room than the " + std::to_string(storeSize_) +
           " bytes of the text store");
    }
    target_.store[writePos_++] = c;
  }

  void ReadEntry() {
    if (target_.count >= kMaxTexts) {
      Fail("more than " + std::to_string(kMaxTexts) + " texts");
    }
    LangEntry& entry = target_.entries[target_.count];
    std::size_t keyLength = 0;
    while (!IsBlankOrLineEnd(current_) && current_ != '\0') {
      if (keyLength + 1 >= kKeyCapacity) {
        Fail("a key longer than " + std::to_string(kKeyCapacity - 1) +
             " characters");
      }
      entry.key.data[keyLength++] = current_;
      Next();
    }
    entry.text = target_.store.get() + writePos_;
    SkipBlanksAndLineEnds();
    bool firstPart = true;
    while (current_ == '"' || current_ == '\'') {
      if (!firstPart) Store(kLineEnd);
      firstPart = false;
      const char quote = current_;
      Next();
      // A NUL cannot be part of a text; it ends the part and, seen again by
      // the item loop, the loading.
      while (current_ != quote && current_ != '\0') {
        Store(current_);
        Next();
      }
      if (current_ == quote) Next();
      SkipBlanksAndLineEnds();
    }
    Store('\0');
    ++target_.count;
  }

  TextReader& reader_;
  LangTable& target_;
  std::size_t storeSize_;
  std::size_t writePos_ = 0;
  char current_ = ' ';
  std::string_view fileName_;
  unsigned line_ = 1;       // of current_
  unsigned entryLine_ = 1;  // where the item being read starts
};

const LangEntry* FindEntry(std::string_view key) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.entries[i].key.View() == key) return &table.entries[i];
  }
  return nullptr;
}

}  // namespace

void LoadLanguage(std::string_view fileName, std::size_t storeSize) {
  std::unique_ptr<TextReader> reader(new (std::nothrow) TextReader);
  if (!reader) Refuse(fileName, 0, "no memory to read it");
  if (!reader->Open(fileName)) {
    Refuse(fileName, 0, "the language file cannot be read");
  }
  std::unique_ptr<LangTable> fresh(new (std::nothrow) LangTable);
  if (!fresh) Refuse(fileName, 0, "no memory for its table");
  // Even an empty store gets a valid block, so that text references always
  // point into memory we own.
  fresh->store.reset(new (std::nothrow) char[storeSize > 0 ? storeSize : 1]);
  if (!fresh->store) Refuse(fileName, 0, "no memory for its texts");
  Loader(*reader, *fresh, storeSize, fileName).Run();
  reader->Close();
  for (std::size_t i = 0; i <= fresh->count; ++i) {
    table.entries[i] = fresh->entries[i];
  }
  table.count = fresh->count;
  table.store = std::move(fresh->store);
}

std::string_view LangText(std::string_view key) {
  const LangEntry* entry = FindEntry(key);
  return entry ? std::string_view(entry->text)
               : std::string_view(kTextNotFound);
}

bool HasLangText(std::string_view key) { return FindEntry(key) != nullptr; }

void WriteLangText(std::string_view key, CharWriter writeChar) {
  for (char c : LangText(key)) writeChar(c);
}

void GetLangText(std::string_view key, char* dest, std::size_t capacity) {
  if (capacity == 0) return;
  const std::string_view text = LangText(key);
  const std::size_t n = text.size() < capacity ? text.size() : capacity;
  std::memcpy(dest, text.data(), n);
  if (n < capacity) std::memset(dest + n, 0, capacity - n);
}

}  // namespace zr
