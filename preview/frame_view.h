// The view of a frame held in memory, made exactly the way a render of the
// saved animation file makes it: the frame's entry is formatted by the
// animation writer's own formatter, read back through the PAR parser, and
// only then turned into a view. A preview and a render of the saved file
// therefore can never disagree.
#ifndef ZOOMREEL_PREVIEW_FRAME_VIEW_H
#define ZOOMREEL_PREVIEW_FRAME_VIEW_H

#include <cstddef>
#include <string>

#include "core/records.h"
#include "deep/entry_render.h"
#include "output/frame_entry.h"
#include "render/render.h"

namespace zr {

// Builds the view of frame `index` (0 for the first) of the list that
// starts at `list`, its entry made with `entrySettings` as the save makes
// it. entryText, when not null, receives the entry as the file would hold
// it (lines ended by "\n", without the empty line after the brace). The
// view is at width x height (both 0: the entry's size), deep where double
// arithmetic does not hold it at that size (deep::BuildEntryView). FALSE
// with a one-line message when the list has no such frame, a value is
// beyond the writer's number forms, the rotated palette's colour map cannot
// be read, the entry does not read back, or the renderers refuse the view.
bool BuildFrameView(const FrameNode* list, std::size_t index,
                    const EntrySettings& entrySettings,
                    const render::ViewSource& source, int width, int height,
                    deep::EntryView& view, std::string* entryText,
                    render::BuildReport* report, std::string& error);

}  // namespace zr

#endif  // ZOOMREEL_PREVIEW_FRAME_VIEW_H
