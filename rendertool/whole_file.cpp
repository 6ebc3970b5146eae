#include "rendertool/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "picture/png_file.h"
#include "render/render.h"
#include "render/reuse.h"
#include "rendertool/contact_sheet.h"
#include "rendertool/entry_view.h"
#include "rendertool/exit_codes.h"
#include "rendertool/frame_job.h"
#include "rendertool/job_scripts.h"
#include "rendertool/kept_pictures.h"
#include "rendertool/output_targets.h"
#include "rendertool/picture_paths.h"
#include "rendertool/progress.h"
#include "rendertool/stop_signal.h"
#include "rendertool/video.h"
#include "textio/replace_file.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "zoomreel-render";

void Report(std::ostream& err, std::string_view message) {
  err << kProgram << ": " << message << '\n';
  err.flush();
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The options every part of a spread-out render repeats.
std::vector<CommandWord> RepeatedOptions(const ToolRequest& request) {
  std::vector<CommandWord> words = PathOptionWords(request);
  if (request.width > 0) {
    words.push_back({"--size", true});
    words.push_back(
        {std::to_string(request.width) + "x" + std::to_string(request.height),
         true});
  }
  if (request.fast) words.push_back({"--fast", true});
  if (request.reuse) words.push_back({"--reuse", true});
  if (request.force) words.push_back({"--force", true});
  if (request.threads > 0) {
    words.push_back({"--threads", true});
    words.push_back({std::to_string(request.threads), true});
  }
  return words;
}

// The step that runs once every part is done: the video and the sheet of
// the complete folder (which renders nothing, as every picture exists).
std::vector<CommandWord> FinishStep(const ToolRequest& request,
                                    const FarmCommand& command,
                                    const std::vector<std::size_t>& positions) {
  if (request.video.empty() && request.sheet.empty()) return {};
  std::vector<CommandWord> words = {{command.program, false},
                                    {command.parPath, false},
                                    {"-o", true},
                                    {command.outputDir, false}};
  for (const CommandWord& w : RepeatedOptions(request)) {
    if (w.text != "--force") words.push_back(w);
  }
  if (request.framesGiven) {
    words.push_back({"--frames", true});
    words.push_back({std::to_string(positions.front()) + "-" +
                         std::to_string(positions.back()),
                     true});
    words.push_back({"--every", true});
    words.push_back({std::to_string(request.frames.every), true});
  }
  if (!request.video.empty()) {
    words.push_back({"--video", true});
    words.push_back({Absolute(request.video), false});
    words.push_back({"--fps", true});
    words.push_back({std::to_string(request.fps), true});
  }
  if (!request.sheet.empty()) {
    words.push_back({"--sheet", true});
    words.push_back({Absolute(request.sheet), false});
  }
  words.push_back({"--quiet", true});
  return words;
}

// Writes text to path through a temporary file beside it; the mode is set
// as given, whatever the umask (a job script must be executable).
bool WriteTextFile(const std::string& path, const std::string& text,
                   mode_t mode, std::string& error) {
  ReplaceOptions options;
  options.mode = mode;
  options.applyUmask = false;
  return ReplaceFile(path, text, error, options);
}

bool MakeFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    error = folder + ": " + (ec ? ec.message() : std::string("not a folder"));
    return false;
  }
  return true;
}

int SpreadOut(const ToolRequest& request,
              const std::vector<std::size_t>& positions, std::ostream& out,
              std::ostream& err) {
  FarmCommand command;
  command.program = ProgramPath();
  command.parPath = Absolute(request.parFile);
  command.outputDir = Absolute(request.output);
  command.renderOptions = RepeatedOptions(request);
  command.threadsGiven = request.threads > 0;
  std::string error;
  if (request.jobs > 0) {
    std::string list;
    const auto chunks = SplitIntoChunks(positions, request.frames.every,
                                        static_cast<std::size_t>(request.jobs));
    if (!ParallelJobList(command, chunks, list, error)) {
      Report(err, error);
      return kExitBadInput;
    }
    out << list;
    out.flush();
    return kExitOk;
  }
  const auto chunks = SplitIntoChunks(positions, request.frames.every,
                                      static_cast<std::size_t>(request.slurm));
  std::string script;
  if (!SlurmBatchScript(command, chunks,
                        FinishStep(request, command, positions), script,
                        error)) {
    Report(err, error);
    return kExitBadInput;
  }
  if (!MakeFolder(request.output, error)) {
    Report(err, error);
    return kExitWriteFailed;
  }
  const std::string path =
      (fs::path(request.output) / kSlurmScriptName).string();
  if (!WriteTextFile(path, script, 0755, error)) {
    Report(err, error);
    return kExitWriteFailed;
  }
  out << path << ": a Slurm array job of " << chunks.size()
      << " tasks; submit it with: sbatch " << QuoteShellWord(Absolute(path))
      << '\n';
  return kExitOk;
}

std::string SizesText(const std::set<std::pair<int, int>>& sizes) {
  std::string text;
  for (const auto& [w, h] : sizes) {
    if (!text.empty()) text += " and ";
    text += std::to_string(w) + "x" + std::to_string(h);
  }
  return text;
}

std::uint64_t BytesOf(const std::vector<JobFrame>& frames) {
  std::uint64_t bytes = 0;
  for (const JobFrame& frame : frames) {
    struct stat st {};
    if (stat(frame.path.c_str(), &st) == 0)
      bytes += static_cast<std::uint64_t>(st.st_size);
  }
  return bytes;
}

std::string StoppedLine(const JobProgress& progress,
                        const std::string& folder) {
  return "stopped: " + std::to_string(progress.Done()) + " of " +
         std::to_string(progress.total) + " frames are done in " + folder +
         "; the same command renders the rest";
}

// FRACTINT's convention for free text in a PAR file: an entry named
// "comment" (the animation file starts with one) is no picture.
bool IsCommentEntry(const ParFileEntry& entry) {
  const std::string name = entry.name;
  if (name.size() != 7) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    if ((name[i] | 0x20) != "comment"[i]) return false;
  }
  return true;
}

// Marks for rendering again the pictures that are there but are not what
// their frames ask for (unless every picture is rendered anyway), and says
// how many and why the first one fails on err. Returns how many.
std::size_t MarkMismatchedPictures(
    std::vector<JobFrame>& frames,
    const std::vector<std::pair<int, int>>& sizes,
    const std::function<const std::string&(std::size_t)>& textOf,
    const ToolRequest& request, std::ostream& err) {
  if (request.force) return 0;
  std::size_t count = 0;
  std::string first;
  for (JobFrame& frame : frames) {
    struct stat st {};
    if (stat(frame.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto [width, height] = sizes[frame.position];
    const std::string why =
        KeptPictureMismatch(frame.path, width, height, textOf(frame.position));
    if (why.empty()) continue;
    frame.redo = true;
    if (count++ == 0) first = frame.path + ": " + why;
  }
  if (count > 0 && !request.quiet) {
    Report(err, std::to_string(count) +
                    (count == 1 ? " picture" : " pictures") + " in " +
                    request.output + " did not match " +
                    (count == 1 ? "its frame" : "their frames") +
                    " and will be rendered again (" + first + ")");
  }
  return count;
}

}  // namespace

std::string ProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(kProgram) : self.string();
}

int RunWholeFile(const ToolRequest& request,
                 const std::vector<ParFileEntry>& allEntries, std::ostream& out,
                 std::ostream& err,
                 const std::vector<render::FormulaDefinition>* parFormulas) {
  std::string error;
  // Frames are counted among the entries that are pictures.
  std::vector<const ParFileEntry*> frameEntries;
  for (const ParFileEntry& entry : allEntries) {
    if (!IsCommentEntry(entry)) frameEntries.push_back(&entry);
  }
  const auto entry = [&](std::size_t position) -> const ParFileEntry& {
    return *frameEntries[position];
  };
  if (request.output.empty()) {
    Report(err, "the whole file needs a picture folder: -o DIR");
    return kExitBadInput;
  }
  std::vector<std::size_t> positions;
  if (!SelectFrames(request.frames, frameEntries.size(), positions, error)) {
    Report(err, request.parFile + ": " + error);
    return kExitBadInput;
  }
  // Two entries of one name would write one picture.
  std::map<std::string, std::size_t> byName;
  for (std::size_t p : positions) {
    const std::string name = entry(p).name;
    const auto [it, fresh] = byName.emplace(PicturePath("", name), p);
    if (!fresh) {
      Report(err, request.parFile + ": entries " + std::to_string(it->second) +
                      " and " + std::to_string(p) + " are both named " + name +
                      " and would write one picture");
      return kExitBadInput;
    }
  }
  // The files written besides the pictures are checked before anything is
  // written: a device or pipe is not replaced, nor an input of the run.
  {
    std::vector<OutputTarget> targets;
    if (!request.video.empty()) targets.push_back({request.video, "the video"});
    if (!request.sheet.empty())
      targets.push_back({request.sheet, "the contact sheet"});
    if (request.slurm > 0 && request.jobs == 0) {
      targets.push_back({(fs::path(request.output) / kSlurmScriptName).string(),
                         "the job script"});
    }
    RunFiles files;
    files.parFile = request.parFile;
    files.pictureFolder = request.output;
    for (const auto& [file, position] : byName) files.pictureNames.insert(file);
    int code = kExitBadInput;
    if (!CheckOutputTargets(targets, files, error, code)) {
      Report(err, error);
      return code;
    }
  }
  if (request.jobs > 0 || request.slurm > 0) {
    if (request.jobs > 0 && request.slurm > 0) {
      Report(err,
             "--jobs and --slurm are two ways of doing one thing; choose one");
      return kExitBadInput;
    }
    return SpreadOut(request, positions, out, err);
  }
  std::string ffmpeg;
  if (!request.video.empty() && !FindVideoEncoder(ffmpeg, error)) {
    Report(err, error);
    return kExitBadInput;
  }

  // Every view is built before the first picture, so that bad input is
  // found at once and not after an hour of rendering. Only its size is
  // kept: the view is built again when its frame is rendered, so that a
  // file of millions of short entries does not hold millions of views.
  std::vector<std::pair<int, int>> frameSizes(positions.size());
  std::set<std::pair<int, int>> sizes;
  std::set<std::string> ignoredShown;
  const std::string parFolder = FolderOf(request.parFile);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    render::BuildReport report;
    deep::EntryView built;
    if (!BuildEntryView(entry(positions[i]), request, parFolder, built, &report,
                        error, parFormulas)) {
      Report(err, error);
      return kExitBadInput;
    }
    const render::View& view = built.view;
    frameSizes[i] = {view.width, view.height};
    sizes.insert(frameSizes[i]);
    std::vector<std::string> fresh;
    for (const std::string& key : report.ignoredKeys) {
      if (ignoredShown.insert(key).second) fresh.push_back(key);
    }
    const std::string line = IgnoredKeysLine(view.name, fresh);
    if (!line.empty() && !request.quiet) Report(err, line);
  }

  if (!MakeFolder(request.output, error)) {
    Report(err, error);
    return kExitWriteFailed;
  }
  // Temporary files of runs that were killed are of no use to anyone.
  RemoveStaleTemporaries(request.output);
  for (const std::string* target : {&request.video, &request.sheet}) {
    if (!target->empty()) RemoveStaleTemporaries(FolderOf(*target));
  }
  std::vector<JobFrame> frames;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::string name = entry(positions[i]).name;
    frames.push_back({i, name, PicturePath(request.output, name)});
  }
  const std::size_t redone = MarkMismatchedPictures(
      frames, frameSizes,
      [&](std::size_t i) -> const std::string& {
        return entry(positions[i]).text;
      },
      request, err);

  const render::RenderMode mode =
      request.fast ? render::RenderMode::kFast : render::RenderMode::kExact;
  FramesDrawing drawing;
  // Frames drawn from the one before go in turn, each frame's rows on every
  // core; the turn passes as the frame is drawn, so that writing its
  // picture overlaps the next frame. Only the frame whose turn it is
  // touches the memories.
  const bool chained = request.fast && request.reuse;
  FrameTurns turns;
  render::FrameMemory previous;
  render::FrameMemory next;
  const FrameRenderer renderFrame = [&](const JobFrame& frame,
                                        const std::atomic<bool>& stop,
                                        std::string& frameError) {
    // Every turn that Wait lets through passes, whatever happens in it.
    struct PassOn {
      FrameTurns* turns = nullptr;
      ~PassOn() {
        if (turns != nullptr) turns->Pass();
      }
    } passOn;
    if (chained) {
      if (!turns.Wait(frame.turn, stop)) {
        frameError = frame.path + ": stopped";
        return false;
      }
      passOn.turns = &turns;
    }
    render::RenderOptions options;
    options.mode = mode;
    options.threads = request.threads;
    options.stop = render::StopToken(&stop);
    IndexedPicture picture;
    deep::EntryView view;
    if (!BuildEntryView(entry(positions[frame.position]), request, parFolder,
                        view, nullptr, frameError, parFormulas)) {
      previous.Clear();
      return false;
    }
    render::RenderProgress progress;
    options.progress = &progress;
    bool drawn = false;
    {
      const FramesDrawing::Entry drawingThis(drawing, progress);
      if (chained && !view.view.deep) {
        drawn = render::RenderPictureAfter(view.view, options, previous,
                                           picture, next, nullptr, frameError);
        std::swap(previous, next);
      } else {
        // A deep frame is drawn as ever and leaves nothing to take.
        previous.Clear();
        drawn = deep::RenderEntryView(view, options, picture, frameError);
      }
    }
    if (passOn.turns != nullptr) {
      passOn.turns->Pass();
      passOn.turns = nullptr;
    }
    if (!drawn) return false;
    return WritePngFile(
        frame.path, picture,
        PictureTexts(frame.name, entry(positions[frame.position]).text, mode),
        frameError);
  };

  InstallStopSignals(RemoveLiveTemporaries);
  ProgressReporter reporter(stderr, ProgressStyleFor(stderr, request.quiet));
  JobProgress latest;
  FrameJobOptions jobOptions;
  // One frame in flight per worker, as far as memory goes: the rows of the
  // frames in flight share the render executor's threads.
  int largestWidth = 0;
  int largestHeight = 0;
  for (const auto& [width, height] : frameSizes) {
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
        static_cast<std::uint64_t>(largestWidth) *
            static_cast<std::uint64_t>(largestHeight)) {
      largestWidth = width;
      largestHeight = height;
    }
  }
  jobOptions.framesInFlight = FramesWithinMemory(
      AvailableThreads(static_cast<unsigned>(request.threads)),
      FrameBytes(largestWidth, largestHeight), MemoryForFrames());
  jobOptions.force = request.force;
  // A frame stops within a row of the stop; what may still take a while is
  // writing a picture to a slow disk. The pictures done are whole and
  // temporaries are removed, so the program may end without waiting.
  jobOptions.stopOverdue = [&] {
    reporter.Finish(latest);
    Report(err, StoppedLine(latest, request.output));
    RemoveLiveTemporaries();
    std::_Exit(kExitStoppedBase + StopSignal());
  };
  const FrameJobResult result = RunFrameJob(
      frames, jobOptions, renderFrame, StopRequested(),
      [&](const JobProgress& p) {
        latest = p;
        reporter.Update(p.seconds, ProgressLine(p) + drawing.Text());
      });
  reporter.Finish(result.progress);
  if (result.failed) {
    Report(err, result.error);
    return kExitWriteFailed;
  }
  if (result.stopped) {
    Report(err, StoppedLine(result.progress, request.output));
    return kExitStoppedBase + StopSignal();
  }
  out << SummaryLine(request.output, result.progress, SizesText(sizes),
                     BytesOf(frames), redone)
      << '\n';
  out.flush();

  if (!request.sheet.empty()) {
    std::vector<SheetFrame> sheetFrames;
    for (const JobFrame& frame : frames) {
      sheetFrames.push_back(
          {frame.path, frame.name, positions[frame.position]});
    }
    std::size_t shown = 0;
    if (!WriteContactSheet(sheetFrames, request.sheet, shown, error)) {
      Report(err, error);
      return kExitWriteFailed;
    }
    out << request.sheet << ": contact sheet of " << shown << " of "
        << frames.size() << " frames\n";
  }
  if (!request.video.empty()) {
    VideoJob video;
    video.ffmpeg = ffmpeg;
    video.video = request.video;
    video.fps = request.fps;
    for (const JobFrame& frame : frames) video.pictures.push_back(frame.path);
    if (!MakeVideo(video, &StopRequested(), error)) {
      Report(err, error);
      return StopRequested().load() ? kExitStoppedBase + StopSignal()
                                    : kExitWriteFailed;
    }
    out << request.video << ": " << frames.size() << " frames at "
        << request.fps << " fps, " << SizesText(sizes)
        << " (H.264; ffmpeg's output in " << VideoLogPath(request.video)
        << ")\n";
  }
  return kExitOk;
}

}  // namespace zr::rendertool
