// Formula lookup; see formula_source.h.
#include "render/formula_source.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "textio/text.h"

namespace zr::render {
namespace {

namespace fs = std::filesystem;

// Formula files are small; a file far beyond any formula collection is
// not read.
constexpr std::uintmax_t kLargestFormulaFile = 64u << 20;

// Answers false for a path that is not a regular file, is over the size limit or cannot be opened,
// and text then keeps its old value. The size is checked before any byte is read, so a huge file
// costs no memory.
bool ReadWhole(const fs::path& path, std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kLargestFormulaFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

// The file name in folder: exactly as written, else the one entry whose
// name differs only in case (PAR files written on DOS name FRACTINT.FRM
// for fractint.frm).
bool FindInFolder(const fs::path& folder, const std::string& name,
                  fs::path& found) {
  std::error_code ec;
  const fs::path exact = folder / name;
  if (fs::is_regular_file(exact, ec)) {
    found = exact;
    return true;
  }
  // Only reached when the exact spelling is absent. Directory order is unspecified, so if several
  // names differ from the wanted one only in case, the first one listed is taken.
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : it) {
    if (EqualsIgnoringCase(entry.path().filename().string(), name) &&
        entry.is_regular_file(ec)) {
      found = entry.path();
      return true;
    }
  }
  return false;
}

// The last part of a name written on DOS or Unix.
std::string BaseName(std::string_view name) {
  // C:\FRACT\NAMED.FRM gives NAMED.FRM. A name ending in a separator gives an empty string, which
  // LoadFormula skips.
  const std::size_t cut = name.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? name
                                                   : name.substr(cut + 1));
}

// Only kNotHere lets the search go on. kRefused means the entry was found but did not compile, and
// it ends the search just as kFound does.
enum class Search { kFound, kNotHere, kRefused };

// Looks for the entry in text; compiles it when it is there.
Search TryText(std::string_view text, std::string_view name,
               std::string_view prefix, const std::string& where,
               unsigned firstLine, formula::FormulaProgram& program,
               std::string& error) {
  std::size_t offset = 0;
  if (!formula::FindFormulaEntry(text, name, prefix, offset))
    return Search::kNotHere;
  formula::FormulaError fault;
  if (formula::CompileFormulaEntry(text, offset, program, fault))
    return Search::kFound;
  std::string what(formula::FormulaErrorText(fault.code));
  error = "formula " + std::string(name) + " in " + where;
  if (fault.line > 0) {
    error += ", line " +
             std::to_string(static_cast<long long>(fault.line) + firstLine - 1);
  }
  error += ": " + what;
  return Search::kRefused;
}

// An unreadable file counts as kNotHere, so it does not stop the search. where is set only on
// success.
Search TryFile(const fs::path& path, std::string_view name,
               formula::FormulaProgram& program, std::string& where,
               std::string& error) {
  std::string text;
  if (!ReadWhole(path, text)) return Search::kNotHere;
  const Search result =
      TryText(text, name, {}, path.string(), 1, program, error);
  if (result == Search::kFound) where = path.string();
  return result;
}

}  // namespace

std::vector<fs::path> FormulaFolders(const ViewSource& source) {
  std::vector<fs::path> folders;
  if (!source.parFolder.empty()) folders.emplace_back(source.parFolder);
  folders.emplace_back(".");
  // The count is taken before the loop appends to the same vector; testing against folders.size()
  // would never end. A PAR folder P gives P, ., P/formulas, ./formulas.
  const std::size_t plain = folders.size();
  for (std::size_t i = 0; i < plain; ++i)
    folders.push_back(folders[i] / "formulas");
  return folders;
}

bool LoadFormula(const ViewSource& source, std::string_view formulaFile,
                 std::string_view formulaName, formula::FormulaProgram& program,
                 std::string& where, std::string& error) {
  const std::string fileName =
      formulaFile.empty() ? "fractint.frm" : BaseName(formulaFile);
  const std::vector<fs::path> folders = FormulaFolders(source);
  std::vector<fs::path> tried;
  // Tries each file once, even when it is reached by different paths, as when the PAR file's
  // folder is the current one. Skipping a repeat loses nothing: any answer but kNotHere has
  // already ended the search.
  auto attempt = [&](const fs::path& path) {
    for (const fs::path& seen : tried) {
      std::error_code ec;
      if (seen == path || fs::equivalent(seen, path, ec))
        return Search::kNotHere;
    }
    tried.push_back(path);
    return TryFile(path, formulaName, program, where, error);
  };

  // The named file, in each folder in turn.
  for (const fs::path& folder : folders) {
    fs::path path;
    if (fileName.empty() || !FindInFolder(folder, fileName, path)) continue;
    const Search s = attempt(path);
    // On a refusal error already holds TryText's message, so false is returned without touching
    // it.
    if (s != Search::kNotHere) return s == Search::kFound;
  }
  // The formulas written into the PAR file.
  if (source.parFormulas != nullptr) {
    for (const FormulaDefinition& d : *source.parFormulas) {
      const std::string place = "the PAR file's frm: entry";
      const Search s =
          TryText(d.text, formulaName, "frm:", place, d.line, program, error);
      if (s == Search::kFound)
        where = "frm:" + std::string(formulaName) + " of the PAR file";
      if (s != Search::kNotHere) return s == Search::kFound;
    }
  }
  // Every other formula file of the folders, by name within each.
  for (const fs::path& folder : folders) {
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const fs::directory_entry& entry : it) {
      std::string ext = entry.path().extension().string();
      if (EqualsIgnoringCase(ext, ".frm") && entry.is_regular_file(ec))
        files.push_back(entry.path());
    }
    // Sorted because directory order is unspecified: when two files hold the same name, the choice
    // must not vary between systems. The named file may be listed again here, and attempt passes
    // over it.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      const Search s = attempt(path);
      if (s != Search::kNotHere) return s == Search::kFound;
    }
  }
  // Reached only when every place answered kNotHere, so no refusal message is overwritten.
  error =
      "formulaname=" + std::string(formulaName) + ": no such formula in " +
      fileName +
      ", in the PAR file's frm: entries or in the other .frm files (looked in";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    error += (i == 0 ? " " : ", ") + folders[i].string();
  }
  error += ")";
  return false;
}

}  // namespace zr::render
