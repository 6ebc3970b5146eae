#include "rendertool/render_tool.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "render/corners.h"
#include "rendertool/whole_file.h"

namespace zr::rendertool {
namespace {

constexpr std::string_view kProgram = "zoomreel-render";

void Report(std::ostream& err, std::string_view message) {
  err << kProgram << ": " << message << '\n';
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

extern "C" void OnStopSignal(int signal) {
  RemovePictureTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

bool BuildEntryView(const ParFileEntry& entry, const ToolRequest& request,
                    const std::string& parFolder, render::View& view,
                    render::BuildReport* report, std::string& error) {
  render::ViewSource source;
  source.parFolder = parFolder;
  if (!render::BuildView(entry.entry, source, view, report, error)) {
    return false;
  }
  if (request.width > 0) {
    view.width = request.width;
    view.height = request.height;
    // A larger picture has finer pixel steps: the depth the builder checked
    // at the entry's own size is checked again at the size asked for.
    long double magnification = 0;
    if (render::BeyondDoublePrecision(render::CornersOf(view), view.width,
                                      view.height, magnification)) {
      error = render::TooDeepMessage(view.name, magnification);
      return false;
    }
  }
  return true;
}

IndexedPicture PictureFileOf(const render::Picture& picture,
                             std::string_view name, std::string_view parText,
                             render::RenderMode mode) {
  IndexedPicture file;
  file.width = static_cast<std::uint32_t>(picture.width);
  file.height = static_cast<std::uint32_t>(picture.height);
  file.indices = picture.indices;
  for (int i = 0; i < kPaletteEntries; ++i) {
    for (int c = 0; c < 3; ++c) {
      file.palette.components[3 * i + c] = picture.palette[i][c];
    }
  }
  file.palette.colorCount = kPaletteEntries;
  file.texts.push_back({"Title", std::string(name)});
  if (!parText.empty()) {
    // A text chunk cannot hold a NUL, and a picture that was drawn is not
    // to be lost over one stray byte of its entry's text: the chunk holds
    // the text without its NUL bytes.
    std::string text(parText);
    std::erase(text, '\0');
    file.texts.push_back({"FRACTINT PAR", std::move(text)});
  }
  file.texts.push_back(
      {"Software", std::string(kProgram) +
                       (mode == render::RenderMode::kFast ? " (fast mode)"
                                                          : " (exact mode)")});
  return file;
}

std::string PicturePath(std::string_view output, std::string_view name) {
  std::string file(name);
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  file += ".png";
  if (output.empty()) return file;
  std::error_code ignored;
  if (std::filesystem::is_directory(std::string(output), ignored)) {
    return (std::filesystem::path(std::string(output)) / file).string();
  }
  return std::string(output);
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
  if (!ReadParFileEntries(request.parFile, entries, error)) {
    Report(err, error);
    return kExitBadInput;
  }
  if (request.WholeFile()) return RunWholeFile(request, entries, out, err);
  int index = 0;
  if (request.entryGiven) {
    index = FindEntry(entries, request.entryName);
    if (index < 0) {
      std::string names;
      constexpr std::size_t kNamesShown = 8;
      for (std::size_t k = 0; k < entries.size() && k < kNamesShown; ++k) {
        names += (k == 0 ? "" : ", ") + entries[k].entry.name.Str();
      }
      if (entries.size() > kNamesShown) names += ", ...";
      Report(err, request.parFile + ": no entry named " + request.entryName +
                      " (it has " + names + ")");
      return kExitBadInput;
    }
  }
  const ParFileEntry& entry = entries[static_cast<std::size_t>(index)];
  const std::string name = entry.entry.name.Str();

  render::View view;
  render::BuildReport report;
  if (!BuildEntryView(entry, request, FolderOf(request.parFile), view, &report,
                      error)) {
    Report(err, error);
    return kExitBadInput;
  }
  const std::string ignored = IgnoredKeysLine(name, report.ignoredKeys);
  if (!ignored.empty()) Report(err, ignored);

  render::RenderOptions options;
  options.mode = request.fast ? render::RenderMode::kFast
                              : render::RenderMode::kExact;
  options.threads = request.threads;
  render::Picture picture;
  if (!render::RenderPicture(view, options, picture, nullptr, error)) {
    Report(err, error);
    return error.ends_with(render::kOutOfMemory) ? kExitWriteFailed : kExitBadInput;
  }

  const std::string path = PicturePath(request.output, name);
  if (!WritePngFile(path, PictureFileOf(picture, name, entry.text, options.mode),
                    error)) {
    Report(err, error);
    return kExitWriteFailed;
  }
  out << path << ": " << picture.width << "x" << picture.height << ", "
      << (request.fast ? "fast" : "exact") << '\n';
  return kExitOk;
}

}  // namespace zr::rendertool
