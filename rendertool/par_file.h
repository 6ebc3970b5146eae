// A whole PAR file read for rendering: every entry parsed, with the text it
// was written as, so that a picture can carry the PAR text that made it.
#ifndef ZOOMREEL_RENDERTOOL_PAR_FILE_H
#define ZOOMREEL_RENDERTOOL_PAR_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "par/par_text.h"

namespace zr::rendertool {

using ParFileEntry = ParTextEntry;

// Reads every entry of the file in file order (see ReadParEntries: blocks
// named comment are left out). FALSE with a one-line message naming the
// file when it is missing, not a regular file, holds no entry, or has an
// entry the reader refuses (named by its line, its name and the key the
// fault is about); entries is then empty.
// The definition entries (frm:, ifs:, lsys:, par:) are no pictures: they
// go to definitions, when given, and a file of nothing else holds no entry.
bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries,
                        std::string& error,
                        std::vector<ParDefinition>* definitions = nullptr);

// "<name> is a formula definition, not a picture" for a definition named
// name (case as FindEntry compares), the kind named; empty when there is none.
std::string DefinitionNotice(const std::vector<ParDefinition>& definitions,
                             std::string_view name);

// Index of the entry named name: the first with exactly that name, else the
// first whose name differs only in the case of the letters a to z; -1 when
// there is none.
int FindEntry(const std::vector<ParFileEntry>& entries, std::string_view name);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_PAR_FILE_H
