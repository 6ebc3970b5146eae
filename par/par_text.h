// PAR text held in memory, read through the PAR parser by the rules of a
// file, a fault returned as a status; and a PAR file cut into its entries'
// texts, each read on its own.
#ifndef ZOOMREEL_PAR_PAR_TEXT_H
#define ZOOMREEL_PAR_PAR_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "par/par_parser.h"

namespace zr {

// Reads every entry of bytes, in order, into entries. FALSE when the
// parser refuses the text (a syntax error or a value beyond its field);
// entries then holds the entries before the refused one, whose position
// (0-based) is entries.size().
// problem, when given, receives the parser's fault (kNone on success).
struct ParProblem;
bool ReadParText(std::string_view bytes, std::vector<ParEntry>& entries,
                 ParProblem* problem = nullptr);

// The texts of the entries of a PAR file's bytes, in order: each from the
// first character of its name to its closing brace (a "}" that starts an
// item, outside a ";" comment; an item ends at a blank or a line end; a
// definition entry's is its first "}" outside a ";" comment), CR LF
// and lone CR turned into "\n". Comment lines between entries are skipped.
// Stops at the first entry without an opening or closing brace, and at a
// 0x1A byte; unreadFrom, when given, is then where the unread text starts
// (bytes.size() when nothing but blanks and comment lines is left).
// firstLines, when given, receives the line (1 for the first) on which each
// text starts, and then the line of the unread text when there is one.
std::vector<std::string> EntryTexts(
    std::string_view bytes, std::size_t* unreadFrom = nullptr,
    std::vector<unsigned>* firstLines = nullptr);

struct ParTextEntry {
  ParEntry entry;
  std::string text;  // as EntryTexts gives it
};

// Every entry of a PAR file's bytes, each text of EntryTexts read on its own
// with its closing brace set apart, so that an entry whose brace stands at
// the start of a line never runs on into the next one. Blocks named
// "comment" (any case) hold remarks, such as the animation file's header,
// and are left out; definition entries (frm:, ifs:, lsys:, par:) are no
// pictures either and go to definitions, when given, in file order. FALSE when an entry is refused or text that is no
// complete entry follows the last one; failure then says where, and entries
// holds the entries before it.
struct ParTextFailure {
  std::size_t position = 0;  // among the entries' texts, 0-based
  std::string name;          // the refused entry's name, as far as it goes
  unsigned line = 0;         // the line of the file the fault is on
  std::string subject;       // the key the fault is about; may be empty
  ParFault fault = ParFault::kNone;  // the parser's; kNone when it gave none
  unsigned limit = 0;  // the most characters allowed, for the long ones
};
bool ReadParEntries(std::string_view bytes, std::vector<ParTextEntry>& entries,
                    ParTextFailure& failure,
                    std::vector<ParDefinition>* definitions = nullptr);

}  // namespace zr

#endif  // ZOOMREEL_PAR_PAR_TEXT_H
