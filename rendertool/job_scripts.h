// Command lines and scripts that spread a whole-file render over many
// processes or machines: a job list for GNU parallel and an array job for
// Slurm. Each process renders one contiguous chunk of the frames with the
// same options, so together they write exactly the pictures of one run.
#ifndef ZOOMREEL_RENDERTOOL_JOB_SCRIPTS_H
#define ZOOMREEL_RENDERTOOL_JOB_SCRIPTS_H

#include <string>
#include <vector>

#include "rendertool/frame_selection.h"
#include "rendertool/shell_words.h"

namespace zr::rendertool {

// What every chunk's command line shares. Paths are written as given, so
// callers pass absolute ones when the lines are to run from anywhere.
struct FarmCommand {
  std::string program;    // this tool
  std::string parPath;    // the animation PAR file
  std::string outputDir;  // the picture folder
  // Render options every chunk repeats (--fast, --size WxH, --force, ...).
  std::vector<CommandWord> renderOptions;
  bool threadsGiven = false;  // renderOptions fix --threads
};

// The words of the command that renders one chunk, quietly.
std::vector<CommandWord> ChunkCommand(const FarmCommand& command,
                                      const FrameSelection& chunk);

// One command line per chunk, each ending in a line break, for GNU parallel
// to read from its standard input. FALSE with a message when a path holds a
// line break, which a line-per-job list cannot carry.
bool ParallelJobList(const FarmCommand& command,
                     const std::vector<FrameSelection>& chunks,
                     std::string& text, std::string& error);

// The Slurm batch script: an array job whose task i renders chunks[i] (from
// SLURM_ARRAY_TASK_ID, with SLURM_CPUS_PER_TASK threads when Slurm gives
// that). When finishStep is not empty, task 0 submits it as one more job
// that depends on the whole array ending well (it makes the video or the
// contact sheet of the complete folder). FALSE with a message when a path
// holds a line break.
bool SlurmBatchScript(const FarmCommand& command,
                      const std::vector<FrameSelection>& chunks,
                      const std::vector<CommandWord>& finishStep,
                      std::string& text, std::string& error);

// The name of the script inside the picture folder.
inline constexpr const char* kSlurmScriptName = "render.sbatch";

}  // namespace zr::rendertool

#endif  // ZOOMREEL_RENDERTOOL_JOB_SCRIPTS_H
