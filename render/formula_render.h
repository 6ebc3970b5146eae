// Drawing the views of FRACTINT's per-step engine: a type=formula view,
// every computed pixel running the view's compiled formula
// (formula/formula_run.h), and the built-in escape-time types
// (escape_types.h); each pixel coloured by the view's inside, outside and
// log-map rules.
#ifndef ZOOMREEL_RENDER_FORMULA_RENDER_H
#define ZOOMREEL_RENDER_FORMULA_RENDER_H

#include <string>
#include <vector>

#include "formula/formula_run.h"
#include "palette/indexed_picture.h"
#include "render/colour.h"
#include "render/corners.h"
#include "render/escape_types.h"
#include "render/render.h"
#include "render/symmetry.h"

namespace zr::render {

// The orbit of one pixel of a formula view on runner, counted as FRACTINT
// counts it (the loop runs for iterations 1 .. maxit - 1; the first that
// ends the orbit is the count), with z at the end and the inside value of
// the view's inside rule; records keeps what the rules watch along the
// orbit, colouring (may be null) gives the outside rules' values.
GeneralOutcome RunFormulaPixel(formula::FormulaRunner& runner,
                               OrbitRecords& records,
                               const Colouring* colouring, const View& view,
                               double re, double im, int col, int row);

// Sets progress to none of the tasks' pixels done.
void StartProgress(RenderProgress& progress, const std::vector<RowTask>& tasks);

// Draws the formula view (view.formula set) over the planned tasks of its
// cleaned corners and grid into picture, as RenderPicture does. Where the
// formula reads what an earlier pixel left (formula::ReadsAcrossPixels),
// every pixel runs on one runner in FRACTINT's order on one thread; else
// the rows run on the executor, one runner per slot. May throw
// std::bad_alloc; FALSE with "NAME: stopped" when options.stop was set.
bool DrawFormulaPicture(const View& view, const RenderOptions& options,
                        const CornerSet& corners, const PixelGrid& grid,
                        const std::vector<RowTask>& tasks,
                        IndexedPicture& picture, RenderStats* stats,
                        std::string& error);

// The same for a view of a built-in escape-time type (view.builtIn set,
// escape_types.h).
bool DrawBuiltInPicture(const View& view, const RenderOptions& options,
                        const PixelGrid& grid,
                        const std::vector<RowTask>& tasks,
                        IndexedPicture& picture, RenderStats* stats,
                        std::string& error);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_FORMULA_RENDER_H
