// Where the formula of a type=formula entry is found, in FRACTINT's order:
// the formula file the entry names (formulafile=, fractint.frm when it
// names none), then a frm:NAME entry of the PAR file being read, then every
// other .frm file of the formula folders, until one holds an entry of that
// name. The first entry found is the formula: when FRACTINT refuses its
// text, the entry is refused, without looking further.
#ifndef ZOOMREEL_RENDER_FORMULA_SOURCE_H
#define ZOOMREEL_RENDER_FORMULA_SOURCE_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula.h"
#include "render/render.h"

namespace zr::render {

// The folders a formula file is looked for in, in order: the PAR file's
// folder (when there is one), the current folder, then the formulas/
// subfolder of each. The one place to change when files are looked for
// along a search path.
std::vector<std::filesystem::path> FormulaFolders(const ViewSource& source);

// Finds the formula formulaName (the file formulaFile first; empty means
// fractint.frm) and compiles it. TRUE with program set and where naming
// the file it came from (or "frm:" and the PAR file's line). FALSE with a
// message: the formula found nowhere (saying where it was looked for), or
// its text refused ("formula NAME in WHERE, line N: what is wrong").
bool LoadFormula(const ViewSource& source, std::string_view formulaFile,
                 std::string_view formulaName, formula::FormulaProgram& program,
                 std::string& where, std::string& error);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_FORMULA_SOURCE_H
