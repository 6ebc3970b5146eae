// The view an entry of a PAR file is rendered from, at the size the command
// line asks for, and the line that names the keys the view leaves out.
#ifndef ZOOMREEL_RENDERTOOL_ENTRY_VIEW_H
#define ZOOMREEL_RENDERTOOL_ENTRY_VIEW_H

#include <string>
#include <string_view>
#include <vector>

#include "deep/entry_render.h"
#include "render/render.h"
#include "rendertool/options.h"
#include "rendertool/par_file.h"

namespace zr::rendertool {

// The view of one entry at the size the request asks for (the entry's own
// size when it asks for none), deep when double arithmetic does not hold it
// at that size (deep::BuildEntryView). parFolder is where a colour map or
// formula file named by the entry is looked for first; then the current
// folder, the request's --path folders and those of ZOOMREEL_PATH;
// parFormulas (may be null) are the frm: entries of its PAR file. FALSE
// with the renderer's one-line message.
bool BuildEntryView(
    const ParFileEntry& entry, const ToolRequest& request,
    const std::string& parFolder, deep::EntryView& view,
    render::BuildReport* report, std::string& error,
    const std::vector<render::FormulaDefinition>* parFormulas = nullptr);

// One line for the ignored keys of a view ("NAME: ignored keys: a, b"), or
// empty when there are none.
std::string IgnoredKeysLine(std::string_view name,
                            const std::vector<std::string>& keys);

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_ENTRY_VIEW_H
