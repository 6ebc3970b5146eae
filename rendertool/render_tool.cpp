#include "rendertool/render_tool.h"

#include <csignal>
#include <filesystem>
#include <string>

#include "picture/png_file.h"
#include "render/render.h"
#include "rendertool/entry_view.h"
#include "rendertool/options.h"
#include "rendertool/par_file.h"
#include "rendertool/picture_paths.h"
#include "rendertool/progress.h"
#include "rendertool/whole_file.h"
#include "textio/replace_file.h"
#include "textio/same_file.h"

namespace zr::rendertool {
namespace {

constexpr std::string_view kProgram = "zoomreel-render";

void Report(std::ostream& err, std::string_view message) {
  err << kProgram << ": " << message << '\n';
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent =
      std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

extern "C" void OnStopSignal(int signal) {
  RemoveLiveTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallStopHandlers() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

int RunRenderTool(const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
  ToolRequest request;
  std::string error;
  if (!ParseToolArguments(args, request, error)) {
    Report(err, error);
    return kExitBadInput;
  }
  if (request.help) {
    out << ToolHelpText();
    return kExitOk;
  }

  std::vector<ParFileEntry> entries;
  std::vector<ParDefinition> definitions;
  const bool read =
      ReadParFileEntries(request.parFile, entries, error, &definitions);
  if (request.entryGiven && FindEntry(entries, request.entryName) < 0) {
    const std::string notice = DefinitionNotice(definitions, request.entryName);
    if (!notice.empty()) {
      Report(err, request.parFile + ": " + notice);
      return kExitBadInput;
    }
  }
  if (!read) {
    Report(err, error);
    return kExitBadInput;
  }
  const std::vector<render::FormulaDefinition> formulas =
      FormulaDefinitionsOf(definitions);
  if (request.WholeFile())
    return RunWholeFile(request, entries, out, err, &formulas);
  int index = 0;
  if (request.entryGiven) {
    index = FindEntry(entries, request.entryName);
    if (index < 0) {
      std::string names;
      constexpr std::size_t kNamesShown = 8;
      for (std::size_t k = 0; k < entries.size() && k < kNamesShown; ++k) {
        // The names that find them.
        names += (k == 0 ? "" : ", ");
        names += FractintEntryName(entries[k].name);
      }
      if (entries.size() > kNamesShown) names += ", ...";
      const std::string hint = ShortNameHint(entries, request.entryName);
      Report(err, request.parFile + ": no entry named " + request.entryName +
                      (hint.empty() ? " (it has " + names + ")"
                                    : " (" + hint + ")"));
      return kExitBadInput;
    }
  }
  const ParFileEntry& entry = entries[static_cast<std::size_t>(index)];
  const std::string name = entry.name;
  const std::string path = PicturePath(request.output, name);
  if (SameFile(path, request.parFile)) {
    Report(
        err,
        path +
            ": is the PAR file this run reads; the picture needs a name of its own");
    return kExitBadInput;
  }

  deep::EntryView view;
  render::BuildReport report;
  if (!BuildEntryView(entry, request, FolderOf(request.parFile), view, &report,
                      error, &formulas)) {
    Report(err, error);
    return kExitBadInput;
  }
  const std::string ignored = IgnoredKeysLine(name, report.ignoredKeys);
  if (!ignored.empty()) Report(err, ignored);

  render::RenderOptions options;
  options.mode =
      request.fast ? render::RenderMode::kFast : render::RenderMode::kExact;
  options.threads = request.threads;
  // A long render (a large maxiter, a big picture) shows how far it is on
  // standard error: redrawn in place on a terminal, a plain line now and
  // then in a log; one that ends within a moment shows nothing.
  render::RenderProgress progress;
  options.progress = &progress;
  IndexedPicture picture;
  bool drawn = false;
  {
    PictureProgressDisplay display(stderr, ProgressStyleFor(stderr, false),
                                   name, progress);
    drawn = deep::RenderEntryView(view, options, picture, error);
  }
  if (!drawn) {
    Report(err, error);
    return error.ends_with(render::kOutOfMemory) ? kExitWriteFailed
                                                 : kExitBadInput;
  }

  if (!WritePngFile(path, picture, PictureTexts(name, entry.text, options.mode),
                    error)) {
    Report(err, error);
    return kExitWriteFailed;
  }
  out << path << ": " << picture.width << "x" << picture.height << ", "
      << (view.view.deep ? "deep"
          : request.fast ? "fast"
                         : "exact")
      << '\n';
  return kExitOk;
}

}  // namespace zr::rendertool
