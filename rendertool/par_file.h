// A whole PAR file read for rendering: every entry parsed, with the text it
// was written as, so that a picture can carry the PAR text that made it.
#ifndef ZOOMREEL_RENDERTOOL_PAR_FILE_H
#define ZOOMREEL_RENDERTOOL_PAR_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "par/records.h"

namespace zr::rendertool {

struct ParFileEntry {
  ParEntry entry;
  // From the first character of the name to the closing brace, line ends
  // as "\n"; empty when the entry's text could not be told apart.
  std::string text;
};

// Reads every entry of the file in file order. FALSE with a one-line
// message naming the file when it is missing, not a regular file, holds no
// entry, or is not a PAR file the reader accepts; entries is then empty.
bool ReadParFileEntries(const std::string& path,
                        std::vector<ParFileEntry>& entries,
                        std::string& error);

// The texts of the entries of a PAR file's bytes, in order: each from the
// first character of its name to its closing brace (a "}" that starts an
// item, outside a ";" comment), CR LF and lone CR turned into "\n".
// Comment lines between entries are skipped. Stops at the first entry
// without an opening or closing brace.
std::vector<std::string> EntryTexts(std::string_view bytes);

// Index of the entry named name: the first with exactly that name, else the
// first whose name differs only in the case of the letters a to z; -1 when
// there is none.
int FindEntry(const std::vector<ParFileEntry>& entries, std::string_view name);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_PAR_FILE_H
