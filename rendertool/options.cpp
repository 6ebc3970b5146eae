/*
 * Turns the words after the program name into a ToolRequest, led by one table that joins each
 * option's name, value, help text and handler. ParseToolArguments looks up each option word there
 * and hands its value to the row's handler, which checks and stores it; the one other word goes to
 * SplitParArgument, which asks the file system where the file name ends. Parsing stops at the
 * first error and leaves the request partly filled, so its fields count only after TRUE. WholeFile
 * judges the finished request, and ToolHelpText prints the same table.
 */
#include "rendertool/options.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "render/render.h"

namespace zr::rendertool {
namespace {

// Whole decimal number from first to last character; FALSE for anything
// else (signs, blanks, an empty text, a value beyond int).
bool ParseWhole(std::string_view text, int& value) {
  // Also keeps front() below from reading an empty text. A caller must not use value after FALSE:
  // "12px" stores 12 before the end check refuses it.
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so the end check refuses trailing
  // text. It accepts a minus sign, and "-0" would pass as 0 without the sign check.
  return result.ec == std::errc{} && result.ptr == end && text.front() != '-' &&
         text.front() != '+';
}

constexpr int kMaxThreads = 1024;

bool SetSize(std::string_view value, ToolRequest& request, std::string& error) {
  const std::size_t x = value.find_first_of("xX");
  int width = 0;
  int height = 0;
  // The npos test must come first, because x + 1 would wrap to 0. "640x480" splits at 3 into "640"
  // and "480"; in "640x480x2" the second part is "480x2", which is no whole number.
  if (x == std::string_view::npos || !ParseWhole(value.substr(0, x), width) ||
      !ParseWhole(value.substr(x + 1), height) || width == 0 || height == 0) {
    error = "--size " + std::string(value) +
            ": give the width and height in pixels, for example 640x480";
    return false;
  }
  if (width < render::kMinPictureSide || height < render::kMinPictureSide ||
      width > render::kMaxPictureSide || height > render::kMaxPictureSide) {
    error = "--size " + std::string(value) + ": each side takes " +
            std::to_string(render::kMinPictureSide) + " to " +
            std::to_string(render::kMaxPictureSide) + " pixels";
    return false;
  }
  // Stored only after both sides have passed, so the two are set together and a refused value
  // leaves them as they were.
  request.width = width;
  request.height = height;
  return true;
}

bool SetOutput(std::string_view value, ToolRequest& request,
               std::string& error) {
  // An empty output in the request means that -o was not given, so an empty value must not get
  // that far.
  if (value.empty()) {
    error = "-o needs the name of the picture file";
    return false;
  }
  request.output = std::string(value);
  return true;
}

// Flags ignore the value and the message, but keep both parameters because every row of the table
// has the same handler type.
bool SetFast(std::string_view, ToolRequest& request, std::string&) {
  request.fast = true;
  return true;
}

bool SetReuse(std::string_view, ToolRequest& request, std::string&) {
  request.reuse = true;
  return true;
}

bool SetThreads(std::string_view value, ToolRequest& request,
                std::string& error) {
  int threads = 0;
  if (!ParseWhole(value, threads) || threads < 1 || threads > kMaxThreads) {
    error = "--threads " + std::string(value) + ": give a number from 1 to " +
            std::to_string(kMaxThreads);
    return false;
  }
  request.threads = threads;
  return true;
}

bool SetFrames(std::string_view value, ToolRequest& request,
               std::string& error) {
  // --frames and --every fill the same selection and raise the same flag, so either one alone
  // makes the request a whole-file one.
  request.framesGiven = true;
  return ParseFrameRange(value, request.frames, error);
}

bool SetEvery(std::string_view value, ToolRequest& request,
              std::string& error) {
  request.framesGiven = true;
  return ParseFrameStep(value, request.frames, error);
}

bool SetForce(std::string_view, ToolRequest& request, std::string&) {
  request.force = true;
  return true;
}

bool SetQuiet(std::string_view, ToolRequest& request, std::string&) {
  request.quiet = true;
  return true;
}

bool SetVideo(std::string_view value, ToolRequest& request,
              std::string& error) {
  // WholeFile reads an empty name as no video, so "--video=" has to be refused here.
  if (value.empty()) {
    error = "--video needs the name of the video file, for example flight.mp4";
    return false;
  }
  request.video = std::string(value);
  return true;
}

constexpr int kMaxFps = 240;

bool SetFps(std::string_view value, ToolRequest& request, std::string& error) {
  int fps = 0;
  if (!ParseWhole(value, fps) || fps < 1 || fps > kMaxFps) {
    error = "--fps " + std::string(value) +
            ": give a number of frames per second from 1 to " +
            std::to_string(kMaxFps);
    return false;
  }
  request.fps = fps;
  // The default of 25 cannot be told from "--fps 25" by the number, so the flag records that the
  // option was given.
  request.fpsGiven = true;
  return true;
}

bool SetSheet(std::string_view value, ToolRequest& request,
              std::string& error) {
  if (value.empty()) {
    error = "--sheet needs the name of the picture file, for example sheet.png";
    return false;
  }
  request.sheet = std::string(value);
  return true;
}

constexpr int kMaxChunks = 100000;

bool ParseChunks(std::string_view option, std::string_view value, int& chunks,
                 std::string& error) {
  // Writes straight into the request's field, where 0 means that the option was not given; that is
  // why the range starts at 1.
  if (!ParseWhole(value, chunks) || chunks < 1 || chunks > kMaxChunks) {
    error = std::string(option) + " " + std::string(value) +
            ": give a number of parts from 1 to " + std::to_string(kMaxChunks);
    return false;
  }
  return true;
}

bool SetJobs(std::string_view value, ToolRequest& request, std::string& error) {
  return ParseChunks("--jobs", value, request.jobs, error);
}

bool SetSlurm(std::string_view value, ToolRequest& request,
              std::string& error) {
  return ParseChunks("--slurm", value, request.slurm, error);
}

bool SetPath(std::string_view value, ToolRequest& request, std::string& error) {
  if (value.empty()) {
    error = "--path needs a folder, for example --path /usr/share/fractint";
    return false;
  }
  // Folders add up in the order given, whereas a repeated option such as --size or -o replaces its
  // earlier value.
  request.pathFolders.emplace_back(value);
  return true;
}

bool SetHelp(std::string_view, ToolRequest& request, std::string&) {
  request.help = true;
  return true;
}

// The second column steers the parser as well as the help text: when it is empty the option is a
// flag and takes no value, otherwise the word after the option is used up as its value. A name
// must be spelled as the user types it, dashes included.
constexpr OptionRow kOptions[] = {
    {"--size", "WxH",
     "picture size in pixels (default: the size of the entry's video= mode, "
     "320x200 for F3 or none); the corners fill the picture",
     SetSize},
    {"-o", "OUT.png",
     "the picture file (default: the entry's name with .png, in the current "
     "folder); an existing folder takes NAME.png; without /ENTRY, a folder "
     "(or any name not ending in .png) takes every entry's picture",
     SetOutput},
    {"--fast", "",
     "plain double arithmetic: much faster, may differ from FRACTINT in "
     "boundary pixels of deep views (default: FRACTINT's exact pixels)",
     SetFast},
    {"--threads", "N", "use N threads (default: one per processor core)",
     SetThreads},
    {"--path", "DIR",
     "look for the colour maps entries name in DIR and DIR/maps too, after "
     "the PAR file's folder and the current folder and before the folders of "
     "ZOOMREEL_PATH (colon-separated); may be given more than once",
     SetPath},
    // The whole file.
    {"--frames", "A-B",
     "whole file: only the entries A to B, counted from 0 in file order",
     SetFrames},
    {"--every", "K",
     "whole file: every K-th entry, counted from the first one taken",
     SetEvery},
    {"--force", "",
     "whole file: render every picture again (default: pictures that exist "
     "are complete and are kept, so a stopped run goes on where it ended)",
     SetForce},
    {"--reuse", "",
     "whole file with --fast: draw each frame from the one before, taking "
     "the pixels the zoom moves by less than half a pixel where their "
     "neighbours agree, and going on with the orbits a lower maxiter "
     "stopped; frames are then drawn in order, and a frame's pixels depend "
     "on the frames drawn before it in the same run (a stopped run that is "
     "started again, --frames and --jobs may give other pixels than one "
     "whole run)",
     SetReuse},
    {"--quiet", "", "whole file: no progress line", SetQuiet},
    {"--video", "FILE.mp4",
     "whole file: then put the pictures together into an H.264 video with "
     "the ffmpeg program (its output goes to FILE.mp4.log)",
     SetVideo},
    {"--fps", "N", "frames per second of the video (default 25)", SetFps},
    {"--sheet", "FILE.png",
     "whole file: then write a contact sheet, a grid of at most 48 small "
     "frames labelled with their names and numbers",
     SetSheet},
    {"--jobs", "N",
     "whole file: render nothing, print N command lines, one per part of "
     "the frames, for GNU parallel (parallel -j N < list)",
     SetJobs},
    {"--slurm", "N",
     "whole file: render nothing, write DIR/render.sbatch, a Slurm array "
     "job of N tasks (sbatch DIR/render.sbatch)",
     SetSlurm},
    {"--help", "", "show this text and exit", SetHelp},
};

const OptionRow* FindOption(std::string_view name) {
  // Only the full name matches; shortened options are unknown. The pointer stays good for the
  // whole run, as the table is static.
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The help text of an option, broken at blanks into lines of at most
// kHelpColumns characters, each indented by kHelpIndent blanks.
constexpr std::size_t kHelpColumns = 78;
// Leaves 78 - 6 = 72 characters of text on a line.
constexpr std::size_t kHelpIndent = 6;

std::string WrapHelp(std::string_view help) {
  std::string text;
  std::string line;
  std::size_t pos = 0;
  while (pos < help.size()) {
    std::size_t end = help.find(' ', pos);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(pos, end - pos);
    // The 1 is the blank before the word. With 60 characters on the line, a word of 11 gives 6 +
    // 60 + 1 + 11 = 78 and stays, while one of 12 starts the next line. A word too long for any
    // line is not cut but gets a line to itself, since an empty line is never flushed.
    if (!line.empty() &&
        kHelpIndent + line.size() + 1 + word.size() > kHelpColumns) {
      text += std::string(kHelpIndent, ' ') + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // Steps over the blank; after the last word this lies past the end, which stops the loop.
    pos = end + 1;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still waiting
  // here.
  if (!line.empty()) text += std::string(kHelpIndent, ' ') + line + "\n";
  return text;
}

bool IsFile(const std::string& path) {
  // With an error code the test does not throw: a path that is missing or cannot be examined
  // counts as no file.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::span<const OptionRow> ToolOptions() { return kOptions; }

bool ToolRequest::WholeFile() const {
  // A named entry settles it, even beside options meant for the whole file.
  if (entryGiven) return false;
  if (framesGiven || force || quiet || !video.empty() || fpsGiven ||
      !sheet.empty() || jobs > 0 || slurm > 0) {
    return true;
  }
  // -o DIR without /ENTRY: a name that is not a .png file is a folder.
  if (output.empty()) return false;
  std::error_code ignored;
  // Asked before the ending is looked at, so an existing folder called "x.png" still takes every
  // entry.
  if (std::filesystem::is_directory(output, ignored)) return true;
  // Setting bit 0x20 turns a capital ASCII letter into its small one, so "A.PNG" is a single
  // picture like "a.png", while "frames" is a folder even before it exists. A name under four
  // characters leaves the tail empty, and the size test keeps the indexing off it.
  const std::string tail =
      output.size() >= 4 ? output.substr(output.size() - 4) : std::string();
  return !(tail.size() == 4 && tail[0] == '.' && (tail[1] | 0x20) == 'p' &&
           (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'g');
}

std::vector<CommandWord> PathOptionWords(const ToolRequest& request) {
  std::vector<CommandWord> words;
  for (const std::string& folder : request.pathFolders) {
    std::error_code ec;
    // The current folder is joined on in front: in /work, "maps/../pal" becomes "/work/pal". The
    // tidying works on the text alone and does not follow symbolic links. If the current folder
    // cannot be found out, the name is passed on as it was given.
    const std::filesystem::path absolute =
        std::filesystem::absolute(folder, ec);
    words.push_back({"--path", true});
    words.push_back(
        {ec ? folder : absolute.lexically_normal().string(), false});
  }
  return words;
}

void SplitParArgument(std::string_view text, ToolRequest& request) {
  // The whole text is the first guess and stays in place on each early return below. For
  // "anim/FLY.PAR/Frame1", where no such file exists but "anim/FLY.PAR" does, the file becomes
  // "anim/FLY.PAR" and the entry "Frame1".
  request.parFile = std::string(text);
  request.entryName.clear();
  request.entryGiven = false;
  if (IsFile(request.parFile)) return;
  // The last slash is the one that counts, so an entry name that holds a slash itself cannot be
  // reached.
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return;
  const std::string file(text.substr(0, slash));
  if (!IsFile(file)) return;
  request.parFile = file;
  // "FILE.PAR/" names no entry: the first one is meant.
  request.entryName = std::string(text.substr(slash + 1));
  request.entryGiven = !request.entryName.empty();
}

bool ParseToolArguments(const std::vector<std::string>& args,
                        ToolRequest& request, std::string& error) {
  // Clears whatever an earlier use left behind, above all the list of --path folders, which
  // handlers only add to.
  request = ToolRequest();
  bool haveFile = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" ends the options. After it, words with a leading dash are file names,
    // and so is a second "--".
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short to be an option and is taken as the file name. The size test also
    // guards arg[0] against an empty word.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // "--size=640x480" and "--size 640x480" both work.
      std::string_view name = arg;
      std::string_view value;
      bool inlineValue = false;
      // Only the first "=" splits, so a value may hold more of them. Names with one dash are not
      // split: "-o=x" is looked up whole and is unknown.
      const std::size_t equals = name.find('=');
      if (equals != std::string_view::npos && name.starts_with("--")) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        inlineValue = true;
      }
      const OptionRow* row = FindOption(name);
      if (row == nullptr) {
        error = "unknown option " + std::string(name) + " (see --help)";
        return false;
      }
      // inlineValue is tested rather than the value's length, so "--fast=" is refused although its
      // value is empty, and "--video=" hands its handler an empty value instead of taking the next
      // word.
      if (row->argument.empty()) {
        if (inlineValue) {
          error = std::string(name) + " takes no value";
          return false;
        }
      } else if (!inlineValue) {
        if (i + 1 >= args.size()) {
          error = std::string(name) +
                  " needs a value: " + std::string(row->argument);
          return false;
        }
        // The next word is taken whatever it looks like: in "-o --fast" the output is named
        // "--fast". Moving i on keeps the loop from reading that word again.
        value = args[++i];
      }
      if (!row->handler(value, request, error)) return false;
      continue;
    }
    // The file may stand before, between or after the options, so only a count can tell a second
    // one.
    if (haveFile) {
      error = "one FILE.PAR/ENTRY at a time, " + arg + " is a second one";
      return false;
    }
    if (arg.empty()) {
      error = "the PAR file name is empty";
      return false;
    }
    SplitParArgument(arg, request);
    haveFile = true;
  }
  // --help lifts just the need for a file; a bad option elsewhere on the line still fails.
  if (!haveFile && !request.help) {
    error = "name a PAR file: zoomreel-render FILE.PAR/ENTRY (see --help)";
    return false;
  }
  return true;
}

std::string ToolHelpText() {
  // Only the list of options is built from the table. The paragraphs around it are fixed text and
  // must be changed by hand when the behaviour they describe changes.
  std::string text =
      "usage: zoomreel-render FILE.PAR[/ENTRY] [options]\n"
      "       zoomreel-render ANIMATIO.PAR -o DIR [options]\n"
      "\n"
      "Renders one entry of a FRACTINT parameter file (a key frame or a frame\n"
      "of an animation file) to an 8-bit indexed PNG picture with FRACTINT's\n"
      "palette. Without /ENTRY the first entry of the file is rendered. The\n"
      "picture carries the entry's name and PAR text in text chunks.\n"
      "\n"
      "With -o DIR (a folder, not a .png file) and no /ENTRY, every entry of\n"
      "the file is rendered to DIR/NAME.png in file order on all cores.\n"
      "Pictures that exist are kept, so running the same command again after\n"
      "Ctrl-C renders the rest; --video and --sheet then make a video and a\n"
      "contact sheet of them, and --jobs and --slurm spread the work over\n"
      "many processes or machines.\n"
      "\n"
      "Types mandel, julia, formula (the formula file the entry names, beside\n"
      "the PAR file or in the current folder, or a frm: entry of the PAR file)\n"
      "and FRACTINT's escape-time types manzpower, lambda, mandelfn,\n"
      "julia(fn||fn), phoenix, barnsleym1 and many more (the README lists them);\n"
      "the keys that change pixels are understood\n"
      "(inside=, outside=, logmap=, symmetry=, colors=, ...); keys that have no\n"
      "effect on the picture are listed once as ignored, and a key this\n"
      "renderer cannot draw is an error, never a different picture.\n"
      "\n"
      "options:\n";
  for (const OptionRow& row : kOptions) {
    std::string head = "  " + std::string(row.name);
    if (!row.argument.empty()) head.append(" ").append(row.argument);
    text += head + "\n" + WrapHelp(row.help);
  }
  text +=
      "\n"
      "exit status: 0 when the picture is written, 2 on bad input (a missing\n"
      "file or entry, an unsupported type or key, a value out of range, a view\n"
      "too deep); the reason is one line on standard error and no file is\n"
      "left behind. 1 when a file cannot be written (its name and the reason\n"
      "on standard error). A whole-file run stopped by Ctrl-C or SIGTERM\n"
      "exits with 130 or 143; the pictures it wrote are complete.\n";
  return text;
}

}  // namespace zr::rendertool
