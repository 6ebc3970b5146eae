// The renderer: from a parsed PAR entry to FRACTINT's picture.
//
// BuildView turns a ParEntry into a View (checking every key that would
// change the picture), RenderPicture computes the colour index of every
// pixel. In exact mode every index equals what FRACTINT 20.x (release 2004,
// floating point) draws with passes=1 and periodicity=0; fast mode follows
// the same rules in double arithmetic, guesses (RenderOptions::guesses),
// and differs in boundary pixels of deep views and where a guess is wrong.
#ifndef ZOOMREEL_RENDER_RENDER_H
#define ZOOMREEL_RENDER_RENDER_H

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "palette/indexed_picture.h"
#include "render/executor.h"
#include "render/stop_token.h"
#include "render/view.h"

namespace zr::render {

// A formula written into the PAR file: its text from "frm:Name" to the
// closing brace, and the line of the file where it starts (1 = first).
struct FormulaDefinition {
  std::string text;
  unsigned line = 1;
};

// Where a "colors=@NAME" map file is looked for (FindNamedFile): first the
// folder of the PAR file the entry came from, then the current folder, then
// moreFolders in order (the command line's, then ZOOMREEL_PATH's), each
// with its maps/ subfolder. Empty parFolder: from the current folder on. A
// formula is looked for as formula_source.h says, parFormulas (may be null)
// being the frm: entries of the PAR file.
struct ViewSource {
  std::string parFolder;
  std::vector<std::string> moreFolders = {};
  const std::vector<FormulaDefinition>* parFormulas = nullptr;
};

// What BuildView learnt besides the view.
struct BuildReport {
  // Keys of the entry that have no effect on the picture, each once, in the
  // order they first appear (for example "batch", "sound", "passes").
  std::vector<std::string> ignoredKeys;
  // Choices made for the entry that a user may want to know: the default
  // palette in use, an unknown video key read as 320x200.
  std::vector<std::string> notes;
};

// Fills view from entry. FALSE with a one-line message in error (naming the
// entry and the key or value) when the entry asks for something this
// renderer does not draw: a type other than mandel/julia/formula, a
// formula that cannot be found or that FRACTINT refuses, a key such as
// decomp= or potential=, a value out of range, a map file that cannot be
// read, or a view so deep that FRACTINT would leave double arithmetic. On
// failure view and report are unspecified. report may be null.
bool BuildView(const ParEntry& entry, const ViewSource& source, View& view,
               BuildReport* report, std::string& error);

// What BuildView may accept besides the views it draws itself.
struct BuildOptions {
  // Set: a view too deep for double arithmetic is built all the same (every
  // other key checked as always) and marked view.deep, for the deep-zoom
  // renderer; unset: it is refused as too deep.
  bool acceptDeep = false;
};

// BuildView with options; the overload above is this one with the defaults.
bool BuildView(const ParEntry& entry, const ViewSource& source,
               const BuildOptions& options, View& view, BuildReport* report,
               std::string& error);

// How far a picture's render has come, for a display of progress: the
// render's threads add to `done` as rows end, and any other thread may read
// both meanwhile. Pixels copied from a mirror are counted in neither.
struct RenderProgress {
  std::atomic<std::uint64_t> total{
      0};  // pixels to compute; set before the rows start
  std::atomic<std::uint64_t> done{0};  // computed pixels of the rows that ended
};

enum class RenderMode {
  kExact,  // FRACTINT's own pixels (80-bit extended orbits where needed)
  kFast,   // the same rules in double arithmetic
};

struct RenderOptions {
  RenderMode mode = RenderMode::kExact;
  // Threads of the shared render executor the picture may use at once
  // (0: one per hardware thread).
  int threads = 0;
  // Set: the render ends early, within a row or so, and fails.
  StopToken stop;
  // Inside pixels ended early where the orbit is proven never to escape
  // (an exact return to an earlier value): the indices stay the same. Off:
  // every orbit to the end (guesses aside).
  bool shortcuts = true;
  // Set: RenderPicture keeps it up to date while the rows are drawn (it
  // must outlive the call). Null: no count is kept.
  RenderProgress* progress = nullptr;
  // Fast mode only: besides, orbits that come back within half a pixel of
  // an earlier iterate end as inside (FRACTINT's periodicity checking),
  // and where no symmetry copies pixels and the colour is the count's
  // alone, areas whose border has one count are filled without computing
  // them (render/guess.h). A fast picture then agrees with exact mode on at
  // least 90 % of its pixels rather than following the double loop to the
  // end. Off: every fast pixel computed, every orbit to its end (or to a
  // proven shortcut).
  bool guesses = true;
};

// Figures of one render, for benchmarks and the tools' summaries.
struct RenderStats {
  std::uint64_t pixels = 0;  // pixels computed (mirrored copies not counted)
  std::uint64_t extendedPixels = 0;  // pixels computed in extended precision
  // Pixels exact mode iterated in double-double (RowStats::precisePixels).
  std::uint64_t precisePixels = 0;
  std::uint64_t iterations =
      0;  // orbit steps of the outcomes, shortcuts or not
  std::uint64_t provenInside = 0;  // pixels a shortcut ended early as inside
  std::uint64_t skippedIterations = 0;  // the steps those shortcuts left out
  // Fast mode's guesses: pixels filled from the solid border of their block
  // and not computed (not in pixels).
  std::uint64_t guessedPixels = 0;
  // Frames drawn after another (RenderPictureAfter): pixels taken from the
  // frame before and not computed (not in pixels).
  std::uint64_t reusedPixels = 0;
  // Of the pixels computed, those whose orbit went on from where it stood
  // in the frame before, under a higher limit.
  std::uint64_t continuedPixels = 0;
};

// The sides a picture may have, in pixels.
inline constexpr int kMinPictureSide = 2;
inline constexpr int kMaxPictureSide = 16384;

// The end of RenderPicture's message when memory ran out.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// TRUE when a picture's tasks all ran; else FALSE with the message that
// names the picture: "NAME: stopped" or "NAME: out of memory".
bool TasksDone(const std::string& name, TasksEnd end, std::string& error);

// Renders view at view.width x view.height into picture (its palette the
// view's), its rows as tasks of the shared executor (render/executor.h);
// the caller waits. FALSE with a message when the view cannot be drawn (a size below 2x2 or above 16384
// on a side, a view marked deep, a setting no path supports), when options.stop was set
// ("NAME: stopped") or when memory ran out ("NAME: out of memory"); picture
// is then empty. stats may be null. Not to be called from an executor task.
bool RenderPicture(const View& view, const RenderOptions& options,
                   IndexedPicture& picture, RenderStats* stats,
                   std::string& error);

struct FrameMemory;  // render/reuse.h

// The tolerance RenderPictureAfter takes an old pixel within, in pixels of
// the new frame along each of its directions.
inline constexpr double kReuseTolerance = 0.5;

// RenderPicture for the frames of a flight drawn one after another. In
// fast mode with guesses, a view whose colour is its count's alone
// (CanRemember in render/reuse.h) is drawn by solid guessing whatever its
// symmetry, each pixel the guesses need taken from `previous` where it can
// be (the frame before as this call left it in `memory`, see
// render/reuse.h; an empty one or one of another type, parameter or
// bailout gives nothing), and leaves itself in `memory` for the next
// frame. Any other view is drawn by RenderPicture and leaves `memory`
// empty. The pixels do not depend on the number of threads, but do on the
// frames drawn before. previous and memory must be different objects.
// stats->reusedPixels counts the pixels taken, continuedPixels the orbits
// taken on.
bool RenderPictureAfter(const View& view, const RenderOptions& options,
                        const FrameMemory& previous, IndexedPicture& picture,
                        FrameMemory& memory, RenderStats* stats,
                        std::string& error, double tolerance = kReuseTolerance);

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_RENDER_H
