// A whole PAR file read for rendering: every entry checked by the parser and
// kept as the text it was written as, so that a picture can carry the PAR
// text that made it. Only the text is kept: a parsed entry is a record of
// fixed size, many times the text of a short entry, so a file of millions
// of entries is parsed again entry by entry where it is used.
#ifndef ZOOMREEL_RENDERTOOL_PAR_FILE_H
#define ZOOMREEL_RENDERTOOL_PAR_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "par/par_text.h"
#include "render/render.h"

namespace zr::rendertool {

struct ParFileEntry {
  std::string name;  // as the parser reads it
  std::string text;  // as EntryTexts gives it
};

// Reads every entry of the file in file order (see ReadParEntries: blocks
// named comment are left out). FALSE with a one-line message naming the
// file when it is missing, not a regular file (a pipe is refused without
// being opened, so that it cannot hold the program up), holds no entry, or
// has an entry the reader refuses (named by its line, its name and the key
// the fault is about); entries is then empty.
// The definition entries (frm:, ifs:, lsys:, par:) are no pictures: they
// go to definitions, when given, and a file of nothing else holds no entry.
bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries, std::string& error,
                        std::vector<ParDefinition>* definitions = nullptr);

// The frm: entries among definitions, as the renderer looks formulas up.
std::vector<render::FormulaDefinition> FormulaDefinitionsOf(
    const std::vector<ParDefinition>& definitions);

// "<name> is a formula definition, not a picture" for a definition named
// name (case as FindEntry compares), the kind named; empty when there is none.
std::string DefinitionNotice(const std::vector<ParDefinition>& definitions,
                             std::string_view name);

// The entry parsed from its text. FALSE with a message naming the entry
// when the parser refuses it (never for an entry ReadParFileEntries gave).
bool ParseParFileEntry(const ParFileEntry& entry, ParEntry& parsed,
                       std::string& error);

// Index of the entry named name, each entry known by its first 18
// characters as FRACTINT knows it (FractintEntryName): the first in the
// file whose such name is name but for the case of the letters a to z, as
// FRACTINT's @FILE/NAME takes it, even when a later entry has the very
// case of name; -1 when there is none (always for a name of more than 18
// characters, which FRACTINT finds nowhere either).
int FindEntry(const std::vector<ParFileEntry>& entries, std::string_view name);

// For a name FindEntry does not find: when it is longer than the names
// FRACTINT knows and the first of the entries FindEntry finds by its first
// 18 characters, a sentence that names what to ask for instead; else empty.
std::string ShortNameHint(const std::vector<ParFileEntry>& entries,
                          std::string_view name);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_PAR_FILE_H
