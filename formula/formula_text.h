// The reading half of the formula compiler, shared with the compiler
// proper: locating the entry, its name and symmetry, the token check that
// refuses what FRACTINT refuses, and the prepared text the expression
// reader works on.
#ifndef ZOOMREEL_FORMULA_FORMULA_TEXT_H
#define ZOOMREEL_FORMULA_FORMULA_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula.h"

namespace zr::formula {

// An entry read up to its prepared text.
struct PreparedFormula {
  std::string name;
  FormulaSymmetry symmetry = FormulaSymmetry::kNone;
  // Lower case, no blanks, statements separated by one `,` or the `:`.
  std::string text;
  // For every character of text, the offset in the source it came from
  // (for the line of a fault the expression reader finds).
  std::vector<std::size_t> sourceOffset;
  std::size_t braceOffset = 0;  // where the entry's `{` is
};

// Reads the entry at offset: name, symmetry, the token check, the prepared
// text. False with error set on a refusal.
bool PrepareFormula(std::string_view text, std::size_t offset,
                    PreparedFormula& prepared, FormulaError& error);

// The error for a fault at source offset `at` of an entry whose `{` is at
// braceOffset.
FormulaError ErrorAt(std::string_view text, std::size_t braceOffset,
                     std::size_t at, FormulaErrorCode code);

}  // namespace zr::formula

#endif  // ZOOMREEL_FORMULA_FORMULA_TEXT_H
