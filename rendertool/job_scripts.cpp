/*
 * Writes the commands that render an animation in chunks, either as a list with one command per
 * line or as a Slurm array script with one task per chunk. Both are built on ChunkCommand, so a
 * chunk gets the same options either way. Line breaks are refused before anything is written, and
 * the text is cleared first, so a refusal leaves it empty with the reason in error. The script
 * sets up its arguments, lets task 0 queue the optional last step, and then replaces itself with
 * the task's own command.
 */
#include "rendertool/job_scripts.h"

namespace zr::rendertool {
namespace {

// sbatch reads %j, %x, %A and the like in the file names of --output= and
// --error= anywhere; a % of the folder's own name is written %%.
std::string SlurmFileName(const std::string& path) {
  std::string out;
  for (char c : path) {
    // A folder named "50%j" becomes "50%%j", which sbatch reads as the plain name.
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Returns TRUE when the command must be refused, with the message set. In a list read line by
// line, even a quoted line break would cut a command in two.
bool HasLineBreak(const FarmCommand& command, std::string& error) {
  for (const std::string* path :
       {&command.program, &command.parPath, &command.outputDir}) {
    if (path->find_first_of("\n\r") != std::string::npos) {
      error = QuoteShellWord(*path) +
              ": a path with a line break cannot go into a job list";
      return true;
    }
  }
  for (const CommandWord& word : command.renderOptions) {
    if (word.text.find_first_of("\n\r") != std::string::npos) {
      error = QuoteShellWord(word.text) +
              ": a value with a line break cannot go into a job list";
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<CommandWord> ChunkCommand(const FarmCommand& command,
                                      const FrameSelection& chunk) {
  std::vector<CommandWord> words = {{command.program, false},
                                    {command.parPath, false},
                                    {"-o", true},
                                    {command.outputDir, false}};
  words.insert(words.end(), command.renderOptions.begin(),
               command.renderOptions.end());
  words.push_back({"--frames", true});
  words.push_back({FrameRangeText(chunk), true});
  // A step of 1 is the default of a selection and is left out.
  if (chunk.every > 1) {
    words.push_back({"--every", true});
    words.push_back({std::to_string(chunk.every), true});
  }
  words.push_back({"--quiet", true});
  return words;
}

bool ParallelJobList(const FarmCommand& command,
                     const std::vector<FrameSelection>& chunks,
                     std::string& text, std::string& error) {
  text.clear();
  if (HasLineBreak(command, error)) return false;
  for (const FrameSelection& chunk : chunks) {
    text += JoinShellWords(ChunkCommand(command, chunk));
    text += '\n';
  }
  return true;
}

bool SlurmBatchScript(const FarmCommand& command,
                      const std::vector<FrameSelection>& chunks,
                      const std::vector<CommandWord>& finishStep,
                      std::string& text, std::string& error) {
  text.clear();
  if (HasLineBreak(command, error)) return false;
  for (const CommandWord& word : finishStep) {
    if (word.text.find_first_of("\n\r") != std::string::npos) {
      error = QuoteShellWord(word.text) +
              ": a value with a line break cannot go into a job script";
      return false;
    }
  }
  // Slurm's array range includes its end, so 4 chunks give 0-3. An empty list is handled apart
  // because size() - 1 would wrap around.
  const std::string last =
      std::to_string(chunks.empty() ? 0 : chunks.size() - 1);
  text += "#!/bin/sh\n";
  text += "# Renders the animation in " + std::to_string(chunks.size()) +
          " parts, one per task of a Slurm array job.\n";
  text += "# Submit it with: sbatch " +
          QuoteShellWord(command.outputDir + "/" + kSlurmScriptName) + "\n";
  text +=
      "# Task i renders part i; the task number comes from SLURM_ARRAY_TASK_ID.\n";
  text += "#SBATCH --job-name=zoomreel-render\n";
  // sbatch stops reading #SBATCH lines at the first command, so these have to stay above set -eu.
  text += "#SBATCH --array=0-" + last + "\n";
  text += "set -eu\n";
  // Under set -u an unset variable would end the script here; the empty default lets the case
  // below report it instead.
  text += "task=\"${SLURM_ARRAY_TASK_ID:-}\"\n";
  // Empties the argument list, so "$@" later holds either nothing or just the --threads pair.
  text += "set --\n";
  if (!command.threadsGiven) {
    text += "if [ -n \"${SLURM_CPUS_PER_TASK:-}\" ]; then\n";
    text += "  set -- --threads \"$SLURM_CPUS_PER_TASK\"\n";
    text += "fi\n";
  }
  if (!finishStep.empty()) {
    // Only the folder's percent signs are doubled; the %j added after it must stay a pattern for
    // the job number.
    const std::string logPath =
        SlurmFileName(command.outputDir) + "/slurm-finish-%j.out";
    text +=
        "# Task 0 queues the last step, which runs once every task ended well.\n";
    // Limited to one task, or every task would queue its own last step. It comes before the case
    // because exec there never returns to the script.
    text +=
        "if [ \"$task\" = 0 ] && [ -n \"${SLURM_ARRAY_JOB_ID:-}\" ]; then\n";
    text +=
        "  sbatch --parsable --job-name=zoomreel-finish --kill-on-invalid-dep=yes \\\n";
    text += "    --dependency=\"afterok:$SLURM_ARRAY_JOB_ID\" \\\n";
    text += "    --output=" + QuoteShellWord(logPath) + " \\\n";
    // Quoted twice on purpose: the inner call joins the words into one command line, the outer one
    // makes that line a single argument of --wrap.
    text += "    --wrap=" + QuoteShellWord(JoinShellWords(finishStep)) + "\n";
    text += "fi\n";
  }
  text += "case \"$task\" in\n";
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // With exec the renderer's exit status becomes the task's own, which is what afterok judges.
    text += "  " + std::to_string(i) + ") exec " +
            JoinShellWords(ChunkCommand(command, chunks[i])) + " \"$@\" ;;\n";
  }
  // Also reached when the script is run outside an array job, where the task is empty.
  text += "  *) echo \"" + std::string(kSlurmScriptName) +
          ": SLURM_ARRAY_TASK_ID must be 0 to " + last +
          ", not '$task'\" >&2; exit 2 ;;\n";
  text += "esac\n";
  return true;
}

}  // namespace zr::rendertool
