/*
 * Reads a PAR file whole, cuts it into entry texts and runs each through the parser, keeping only
 * name and text of those that are pictures. One bad entry refuses the whole file, with its line
 * counted from the start of the file. An entry kept this way is parsed again by ParseParFileEntry
 * when its values are needed. The lookups by name work on the kept list, and the definitions
 * collected beside it serve the formula list and the notice that a name is no picture.
 */
#include "rendertool/par_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "textio/text.h"
#include "textio/text_file.h"

namespace zr::rendertool {

// Both outputs are emptied before the first check. A refusal later on empties entries again but
// not definitions, which may then hold what came before the bad entry, so use them only after
// TRUE.
bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries, std::string& error,
                        std::vector<ParDefinition>* definitions) {
  entries.clear();
  if (definitions != nullptr) definitions->clear();
  // What stands at the path is looked at before it is opened: opening a
  // pipe for reading waits for a writer.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    // ENOTDIR arises when a file stands where the path needs a folder, as in A.PAR/X; for the user
    // that is a missing file too.
    error = path + (errno == ENOENT || errno == ENOTDIR
                        ? std::string(": no such file")
                        : ": " + std::string(std::strerror(errno)));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": not a file";
    return false;
  }
  if (!CanOpenForReading(path)) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t unread = 0;
  std::vector<unsigned> firstLines;
  std::vector<std::string> texts = EntryTexts(bytes, &unread, &firstLines);
  const std::string rest =
      unread < bytes.size() ? bytes.substr(unread) : std::string();
  // Gives the memory back before the parsing starts, as the texts already hold the content a
  // second time; clear() would keep it allocated. The rest had to be copied out first.
  std::string().swap(bytes);
  // Each text is read on its own, as ReadParEntries reads a file's; only
  // its name and text are kept.
  const auto refuse = [&](const ParTextFailure& failure, unsigned firstLine) {
    const unsigned line = firstLine + (failure.line > 0 ? failure.line - 1 : 0);
    // The parser's own words for what is wrong, as the program gives them
    // (in English: the render tool speaks nothing else).
    const std::string what =
        EnglishParFault(failure.fault, failure.subject, failure.limit);
    error = path + " line " + std::to_string(line) + ", entry " + failure.name +
            ": " +
            (what.empty() ? std::string("not a complete PAR entry") : what);
    entries.clear();
    return false;
  };
  entries.reserve(texts.size());
  std::vector<ParTextEntry> one;
  std::vector<ParDefinition> found;
  ParTextFailure failure;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (!ReadParEntries(texts[k], one, failure, &found)) {
      return refuse(failure, firstLines[k]);
    }
    if (definitions != nullptr) {
      for (ParDefinition& definition : found) {
        // The parser saw this text alone, so the line within the file has to come from firstLines.
        definition.line = firstLines[k];
        definitions->push_back(std::move(definition));
      }
    }
    if (one.empty()) continue;  // a comment block or a definition
    // The text is moved out, so texts[k] must not be used after this.
    entries.push_back({one[0].entry.name.Str(), std::move(texts[k])});
  }
  // Text left over belongs to no complete entry. It is parsed only to learn the fault, and the
  // file is refused whatever the parser returns.
  if (!rest.empty()) {
    // Its line counts from the start of the rest.
    ReadParEntries(rest, one, failure);
    return refuse(failure, firstLines.size() > texts.size()
                               ? firstLines[texts.size()]
                               : 0);
  }
  if (entries.empty()) {
    error = path + ": holds no entry";
    return false;
  }
  return true;
}

// Anything but exactly one entry is a failure, and parsed then keeps its old value.
bool ParseParFileEntry(const ParFileEntry& entry, ParEntry& parsed,
                       std::string& error) {
  std::vector<ParTextEntry> one;
  ParTextFailure failure;
  if (!ReadParEntries(entry.text, one, failure) || one.size() != 1) {
    error = entry.name + ": not a complete PAR entry";
    return false;
  }
  parsed = one[0].entry;
  return true;
}

std::vector<render::FormulaDefinition> FormulaDefinitionsOf(
    const std::vector<ParDefinition>& definitions) {
  std::vector<render::FormulaDefinition> formulas;
  for (const ParDefinition& d : definitions) {
    if (d.kind == DefinitionKind::kFormula)
      formulas.push_back({d.text, d.line});
  }
  return formulas;
}

std::string DefinitionNotice(const std::vector<ParDefinition>& definitions,
                             std::string_view name) {
  for (const ParDefinition& d : definitions) {
    if (!EqualsIgnoringCase(d.name, name)) continue;
    // The last branch takes whatever kind is not named before it.
    const char* kind = d.kind == DefinitionKind::kFormula   ? "a formula"
                       : d.kind == DefinitionKind::kIfs     ? "an ifs"
                       : d.kind == DefinitionKind::kLsystem ? "an lsystem"
                                                            : "a parameter";
    return d.name + " is " + kind + " definition, not a picture";
  }
  return {};
}

// Only the entry's name is cut to 18 characters, not the name asked for, so a name of 19 can match
// nothing.
int FindEntry(const std::vector<ParFileEntry>& entries, std::string_view name) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (EqualsIgnoringCase(FractintEntryName(entries[k].name), name)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

std::string ShortNameHint(const std::vector<ParFileEntry>& entries,
                          std::string_view name) {
  if (name.size() <= kFractintEntryNameLength) return {};
  // Cutting the asked name the same way repeats the search as FRACTINT would need it typed. The
  // hint then quotes the entry's own spelling, not the user's.
  const int k = FindEntry(entries, FractintEntryName(name));
  if (k < 0) return {};
  const std::string_view known =
      FractintEntryName(entries[static_cast<std::size_t>(k)].name);
  return "FRACTINT knows an entry by the first " +
         std::to_string(kFractintEntryNameLength) +
         " characters of its name: ask for " + std::string(known);
}

}  // namespace zr::rendertool
