// An entry's picture by whichever renderer its view needs: the built-in
// renderer while double arithmetic holds the view, the deep-zoom renderer
// past it. The tools and the preview build and draw every entry through
// here, so that a deep entry is drawn wherever a frame goes.
#ifndef ZOOMREEL_DEEP_ENTRY_RENDER_H
#define ZOOMREEL_DEEP_ENTRY_RENDER_H

#include <string>

#include "core/records.h"
#include "deep/deep_view.h"
#include "palette/indexed_picture.h"
#include "render/render.h"

namespace zr::deep {

// The view of an entry. view.deep tells which renderer draws it; a deep
// view is drawn from deepView (whose settings are view).
struct EntryView {
  render::View view;
  DeepView deepView;
};

// Builds the view of entry at width x height (both 0: the entry's own
// size), checking every key as render::BuildView does. A view too deep for
// double arithmetic at that size becomes a deep view. FALSE with a one-line
// message (naming the entry): BuildView's refusals, and, for a view past
// double precision (the message then names its magnification, from the
// entry's text at full length), a view given by neither center-mag= nor
// corners=, a type, power or rule DeepFormulaOf refuses, or inside=bof60
// or bof61. out is then unspecified; report may be null.
bool BuildEntryView(const ParEntry& entry, const render::ViewSource& source,
                    int width, int height, EntryView& out,
                    render::BuildReport* report, std::string& error);

// Draws view into picture (its palette the view's): with
// render::RenderPicture and options, or, for a deep view, with RenderDeep
// with options.threads and options.stop. FALSE with the renderer's message; picture is then
// empty.
bool RenderEntryView(const EntryView& view,
                     const render::RenderOptions& options,
                     IndexedPicture& picture, std::string& error);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_ENTRY_RENDER_H
