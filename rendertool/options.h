// The command line of zoomreel-render: one table of options, each with its
// argument, its help text and the handler that stores it in the request.
// A new option is one row of that table; the help text and the parser both
// read it.
#ifndef ZOOMREEL_RENDERTOOL_OPTIONS_H
#define ZOOMREEL_RENDERTOOL_OPTIONS_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rendertool/frame_selection.h"
#include "rendertool/shell_words.h"

namespace zr::rendertool {

// What the command line asked for.
struct ToolRequest {
  std::string parFile;    // FILE of FILE.PAR/ENTRY
  std::string entryName;  // ENTRY; empty: none was given
  bool entryGiven = false;
  int width = 0;  // 0: the size the entry's video mode gives
  int height = 0;
  std::string output;  // -o; empty: NAME.png in the current folder
  bool fast = false;
  // --reuse: whole file in fast mode, each frame drawn from the one before.
  bool reuse = false;
  int threads = 0;  // 0: one per hardware thread
  bool help = false;
  // The whole file: every entry (or the selection) to NAME.png in -o DIR.
  FrameSelection frames;
  bool framesGiven = false;  // --frames or --every
  bool force = false;        // render pictures that exist too
  bool quiet = false;
  std::string video;  // --video FILE.mp4
  int fps = 25;
  bool fpsGiven = false;
  std::string sheet;  // --sheet FILE.png
  int jobs = 0;       // --jobs N: print N command lines instead of rendering
  int slurm = 0;      // --slurm N: write DIR/render.sbatch instead
  // --path DIR, each time it is given: folders where the files entries name
  // (colour maps) are looked for after the current folder.
  std::vector<std::string> pathFolders;
  // TRUE when the request is for the whole file rather than one entry.
  bool WholeFile() const;
};

// One option. argument is the name of its value in the help text, empty for
// a flag. The handler stores the value (empty for a flag) and returns FALSE
// with a message saying what a good value looks like.
struct OptionRow {
  std::string_view name;
  std::string_view argument;
  std::string_view help;
  bool (*handler)(std::string_view value, ToolRequest& request,
                  std::string& error);
};

// The table, in the order the help text lists it.
std::span<const OptionRow> ToolOptions();

// Fills request from the arguments after the program name. FALSE with a
// one-line message for an unknown option, a missing or bad value, a second
// FILE.PAR/ENTRY, or none at all (unless --help was asked for).
bool ParseToolArguments(const std::vector<std::string>& args,
                        ToolRequest& request, std::string& error);

// "--path DIR" for each folder of --path, each made absolute, for the
// command lines of a render spread over processes that may start elsewhere.
std::vector<CommandWord> PathOptionWords(const ToolRequest& request);

// Splits FILE.PAR/ENTRY. The whole text is the file when such a file
// exists; otherwise the part after the last "/" is the entry, when the part
// before it is a file. Without a file either way, the whole text is taken as
// the file (and the reading reports that it is missing).
void SplitParArgument(std::string_view text, ToolRequest& request);

// The text --help prints: usage, what the program does, and every option.
std::string ToolHelpText();

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_OPTIONS_H
