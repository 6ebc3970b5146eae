/*
 * Prepares one PAR entry for rendering: it gathers the folders to search, parses the entry and
 * hands both to deep::BuildEntryView with the requested size. A second helper formats the keys
 * that were ignored.
 */
#include "rendertool/entry_view.h"

#include <utility>

#include "textio/search_path.h"

namespace zr::rendertool {

bool BuildEntryView(const ParFileEntry& entry, const ToolRequest& request,
                    const std::string& parFolder, deep::EntryView& view,
                    render::BuildReport* report, std::string& error,
                    const std::vector<render::FormulaDefinition>* parFormulas) {
  render::ViewSource source;
  // Kept apart from moreFolders, where the request's folders come before those of the environment;
  // the order of that list is kept.
  source.parFolder = parFolder;
  source.moreFolders = request.pathFolders;
  for (std::string& folder : EnvironmentSearchFolders()) {
    source.moreFolders.push_back(std::move(folder));
  }
  source.parFormulas = parFormulas;
  ParEntry parsed;
  // An entry that does not parse ends here, with view and report untouched.
  if (!ParseParFileEntry(entry, parsed, error)) return false;
  return deep::BuildEntryView(parsed, source, request.width, request.height,
                              view, report, error);
}

std::string IgnoredKeysLine(std::string_view name,
                            const std::vector<std::string>& keys) {
  if (keys.empty()) return "";
  std::string line = std::string(name) + ": ignored keys:";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    line += (i == 0 ? " " : ", ") + keys[i];
  }
  return line;
}

}  // namespace zr::rendertool
