#include "rendertool/par_file.h"

#include <fstream>
#include <iterator>

#include "textio/text_file.h"

namespace zr::rendertool {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries,
                        std::string& error,
                        std::vector<ParDefinition>* definitions) {
  entries.clear();
  if (!CanOpenForReading(path)) {
    std::ifstream probe(path);
    error = path + (probe ? ": not a file" : ": no such file");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ParTextFailure failure;
  if (!ReadParEntries(bytes, entries, failure, definitions)) {
    error = path + " line " + std::to_string(failure.line) + ", entry " +
            failure.name + ": " +
            (failure.subject.empty() ? std::string("not a complete PAR entry")
                                     : failure.subject + " cannot be read");
    entries.clear();
    return false;
  }
  if (entries.empty()) {
    error = path + ": holds no entry";
    return false;
  }
  return true;
}

std::string DefinitionNotice(const std::vector<ParDefinition>& definitions,
                             std::string_view name) {
  for (const ParDefinition& d : definitions) {
    if (!SameIgnoringCase(d.name, name)) continue;
    const char* kind = d.kind == DefinitionKind::kFormula  ? "a formula"
                       : d.kind == DefinitionKind::kIfs     ? "an ifs"
                       : d.kind == DefinitionKind::kLsystem ? "an lsystem"
                                                            : "a parameter";
    return d.name + " is " + kind + " definition, not a picture";
  }
  return {};
}

int FindEntry(const std::vector<ParFileEntry>& entries,
              std::string_view name) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].entry.name.View() == name) return static_cast<int>(k);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (SameIgnoringCase(entries[k].entry.name.View(), name)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace zr::rendertool
