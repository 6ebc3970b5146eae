#include "par/par_text.h"

#include <memory>
#include <new>

#include "par/par_parser.h"

namespace zr {
namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsCommentBlock(std::string_view name) {
  constexpr std::string_view kComment = "comment";
  if (name.size() != kComment.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Lower(name[i]) != kComment[i]) return false;
  }
  return true;
}

// An entry's name as far as the text shows it: up to a blank, a brace or a
// line end, at most 31 characters; a picture's name also up to "(", ";" or
// "[", where FRACTINT's scan of names ends it.
std::string NameOf(std::string_view text) {
  constexpr std::size_t kMaxName = 31;
  std::size_t end = 0;
  while (end < text.size() && end < kMaxName && text[end] != '{' &&
         !Blank(text[end])) {
    ++end;
  }
  std::string_view name = text.substr(0, end);
  if (DefinitionKindOf(name) == DefinitionKind::kNone) {
    name = name.substr(0, name.find_first_of("(;["));
  }
  return std::string(name);
}

// The whole name, however long: a definition's may be.
std::string FullNameOf(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != '{' && !Blank(text[end])) ++end;
  return std::string(text.substr(0, end));
}

std::string WithNewlines(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      text += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      text += raw[i];
    }
  }
  return text;
}

}  // namespace

bool ReadParText(std::string_view bytes, std::vector<ParEntry>& entries,
                 ParProblem* problem) {
  entries.clear();
  if (problem != nullptr) *problem = ParProblem();
  std::unique_ptr<ParParser> parser(new (std::nothrow) ParParser);
  if (!parser) return false;
  parser->OpenBytes(bytes);
  ParEntry entry;
  ParStatus status;
  while ((status = parser->Read(entry)) == ParStatus::kEntry) {
    entries.push_back(entry);
  }
  if (problem != nullptr && status == ParStatus::kFault) {
    *problem = parser->Problem();
  }
  return status == ParStatus::kEnd;
}

std::vector<std::string> EntryTexts(std::string_view bytes,
                                    std::size_t* unreadFrom,
                                    std::vector<unsigned>* firstLines) {
  std::vector<std::string> texts;
  const std::size_t endByte = bytes.find('\x1A');
  const std::size_t n =
      endByte == std::string_view::npos ? bytes.size() : endByte;
  std::size_t i = 0;
  if (unreadFrom != nullptr) *unreadFrom = bytes.size();
  if (firstLines != nullptr) firstLines->clear();
  // Lines are counted up to where each text starts: CR LF, a lone CR and
  // a lone LF each end one, as the parser counts them.
  unsigned line = 1;
  std::size_t counted = 0;
  auto lineAt = [&](std::size_t pos) {
    for (; counted < pos; ++counted) {
      const char c = bytes[counted];
      if (c == '\n' ||
          (c == '\r' && (counted + 1 >= n || bytes[counted + 1] != '\n'))) {
        ++line;
      }
    }
    return line;
  };
  auto skipLine = [&] {
    while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
  };
  for (;;) {
    while (i < n && Blank(bytes[i])) ++i;
    if (i >= n) break;
    if (bytes[i] == ';') {
      skipLine();
      continue;
    }
    const std::size_t start = i;
    if (unreadFrom != nullptr) *unreadFrom = start;
    if (firstLines != nullptr) firstLines->push_back(lineAt(start));
    ++i;  // the name's first character is always taken
    while (i < n && bytes[i] != ' ' && bytes[i] != '{') ++i;
    const bool definition = DefinitionKindOf(bytes.substr(start, i - start)) !=
                            DefinitionKind::kNone;
    // What else a picture's name line holds before its brace is passed
    // over, as FRACTINT passes over it.
    while (!definition && i < n && bytes[i] != '{' && bytes[i] != '\n' &&
           bytes[i] != '\r') {
      ++i;
    }
    while (i < n && Blank(bytes[i])) ++i;
    if (i >= n || bytes[i] != '{') break;
    ++i;
    bool closed = false;
    // A definition's body is no list of items: its first "}" outside a
    // ";" comment ends it, wherever it stands.
    while (definition && i < n) {
      if (bytes[i] == ';') {
        skipLine();
        continue;
      }
      if (bytes[i++] == '}') {
        closed = true;
        break;
      }
    }
    while (!definition && i < n) {
      // An item starts here, after blanks and continued lines.
      while (i < n && (Blank(bytes[i]) || bytes[i] == '\\')) ++i;
      if (i >= n) break;
      if (bytes[i] == '}') {
        closed = true;
        ++i;
        break;
      }
      if (bytes[i] == ';' &&
          (i + 1 >= n || Blank(bytes[i + 1]) || bytes[i + 1] == '=')) {
        skipLine();
        continue;
      }
      while (i < n && !Blank(bytes[i])) ++i;
    }
    if (!closed) break;
    texts.push_back(WithNewlines(bytes.substr(start, i - start)));
    if (unreadFrom != nullptr) *unreadFrom = bytes.size();
  }
  if (firstLines != nullptr && firstLines->size() > texts.size() + 1) {
    firstLines->resize(texts.size() + 1);
  }
  return texts;
}

bool ReadParEntries(std::string_view bytes, std::vector<ParTextEntry>& entries,
                    ParTextFailure& failure,
                    std::vector<ParDefinition>* definitions) {
  entries.clear();
  if (definitions != nullptr) definitions->clear();
  failure = ParTextFailure();
  std::size_t unread = 0;
  std::vector<unsigned> firstLines;
  const std::vector<std::string> texts =
      EntryTexts(bytes, &unread, &firstLines);
  std::vector<ParEntry> parsed;
  ParProblem problem;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string& text = texts[k];
    const std::string name = NameOf(text);
    if (IsCommentBlock(name)) continue;
    const DefinitionKind kind = DefinitionKindOf(name);
    if (kind != DefinitionKind::kNone) {
      if (definitions != nullptr) {
        definitions->push_back({kind, FullNameOf(text), text, firstLines[k]});
      }
      continue;
    }
    // The brace that starts an item closes the entry even where it opens
    // the continuation line of a value, which the parser would take it into.
    const std::string separated = text.substr(0, text.size() - 1) + " }";
    if (!ReadParText(separated, parsed, &problem) || parsed.size() != 1) {
      failure.position = k;
      failure.name = name;
      failure.line = firstLines[k] + (problem.line > 0 ? problem.line - 1 : 0);
      failure.subject = problem.subject.Str();
      failure.fault = problem.fault;
      failure.limit = problem.limit;
      return false;
    }
    entries.push_back({parsed[0], text});
  }
  if (unread < bytes.size()) {
    failure.position = texts.size();
    failure.name = NameOf(bytes.substr(unread));
    failure.line =
        firstLines.size() > texts.size() ? firstLines[texts.size()] : 0;
    // The parser says what the text lacks (its brace, mostly), and on
    // which of its lines.
    if (!ReadParText(bytes.substr(unread), parsed, &problem)) {
      failure.fault = problem.fault;
      failure.limit = problem.limit;
      failure.subject = problem.subject.Str();
      if (problem.line > 0) failure.line += problem.line - 1;
    }
    return false;
  }
  return true;
}

}  // namespace zr
