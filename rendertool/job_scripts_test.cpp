/*
 * Checks the generated job list and Slurm script mainly by running them in a real shell and
 * comparing the arguments that reach the program, so any quoting that works is accepted. The
 * fixture puts a small recording script in the program's place, under a folder whose name is full
 * of shell characters. Each run appends its arguments to one log, which the tests read back as one
 * list per run, so a test that runs scripts in turn removes the log in between. The last test
 * compares text instead, because it concerns names that sbatch itself expands.
 */
#include "rendertool/job_scripts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rendertool/child_process.h"
#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

// A stand-in for a program: records each argument it gets, NUL-terminated,
// into the file named by ZR_ARGS_LOG (one more line per run).
void WriteRecorder(const fs::path& path) {
  // $0 is logged as well, so the program's own path is checked along with its arguments. NUL ends
  // each argument because it is the one byte an argument cannot hold.
  WriteFile(
      path,
      "#!/bin/sh\n"
      "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$ZR_ARGS_LOG\"\n"
      "printf '\\n' >> \"$ZR_ARGS_LOG\"\n");
  // The command lines start this path directly, which needs the execute permission.
  chmod(path.c_str(), 0755);
}

// The runs a recorder saw, each as its argument list.
std::vector<std::vector<std::string>> RecordedRuns(const fs::path& log) {
  // One list is open from the start, and the line break after each run closes it and opens the
  // next. The bytes "a", NUL, "b", NUL, line break thus give {a, b} and an empty open list.
  std::vector<std::vector<std::string>> runs(1);
  std::string current;
  for (char c : ReadFile(log)) {
    if (c == '\0') {
      runs.back().push_back(current);
      current.clear();
    } else if (c == '\n' && current.empty()) {
      // Reached only between arguments; a line break after the first character of an argument is
      // kept as part of it.
      runs.emplace_back();
    } else {
      current += c;
    }
  }
  // The list opened after the last run never gets an argument. Dropping it also makes an empty log
  // read as no runs.
  runs.pop_back();
  return runs;
}

// Names with every character a shell would otherwise read.
class JobScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blanks, both kinds of quote, a dollar and a backslash: a path that is quoted wrongly arrives
    // split or changed.
    root_ = fs::absolute("job scripts 'test' $HOME \\ \"q\"");
    fs::remove_all(root_);
    fs::create_directories(root_);
    program_ = (root_ / "zoomreel render").string();
    WriteRecorder(program_);
    log_ = root_ / "args.log";
    command_.program = program_;
    // The fixture creates neither this file nor the output folder, since the recorder only logs
    // their names.
    command_.parPath = (root_ / "my flight's *.PAR").string();
    command_.outputDir = (root_ / "out $(date) `x`").string();
    command_.renderOptions = {
        {"--fast", true}, {"--size", true}, {"64x48", true}};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The order of the words counts, as whole lists are compared. A null every stands for a step of
  // 1, for which no --every is expected at all.
  std::vector<std::string> ExpectedChunk(const char* range,
                                         const char* every = nullptr) const {
    std::vector<std::string> args = {
        program_, command_.parPath, "-o",    command_.outputDir,
        "--fast", "--size",         "64x48", "--frames",
        range};
    if (every != nullptr) {
      args.push_back("--every");
      args.push_back(every);
    }
    args.push_back("--quiet");
    return args;
  }

  ChildResult Run(const std::vector<std::string>& argv,
                  std::vector<std::string> env = {}) const {
    env.push_back("ZR_ARGS_LOG=" + log_.string());
    ChildOptions options;
    options.environment = env;
    return RunChild(argv, options);
  }

  fs::path root_;
  std::string program_;
  fs::path log_;
  FarmCommand command_;
};

TEST_F(JobScriptsTest, EveryParallelLineRunsItsChunkWithTheExactPaths) {
  // Every third frame of 0 to 192, 65 in all, in parts of 22, 22 and 21. Each part starts one step
  // after the last frame of the part before (63 + 3 = 66), so the steps stay in line and no frame
  // is drawn twice.
  const std::vector<FrameSelection> chunks = {
      {0, 63, 3}, {66, 129, 3}, {132, 192, 3}};
  std::string list, error;
  ASSERT_TRUE(ParallelJobList(command_, chunks, list, error)) << error;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find('\n', start);
    // This must stop the test: npos + 1 wraps to 0, and the loop would start again from the first
    // line without end.
    ASSERT_NE(end, std::string::npos) << "every line ends in a line break";
    lines.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), chunks.size());
  for (const std::string& line : lines) {
    EXPECT_TRUE(Run({"sh", "-c", line}).Succeeded()) << line;
  }
  const auto runs = RecordedRuns(log_);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], ExpectedChunk("0-63", "3"));
  EXPECT_EQ(runs[1], ExpectedChunk("66-129", "3"));
  EXPECT_EQ(runs[2], ExpectedChunk("132-192", "3"));
}

TEST_F(JobScriptsTest, PathsWithLineBreaksAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(FarmCommand&);
  };
  // A carriage return counts as a line break too, and the words of the render options are checked
  // like the paths.
  const Case cases[] = {
      {"PAR file", [](FarmCommand& c) { c.parPath += "\nrm -rf x"; }},
      {"folder", [](FarmCommand& c) { c.outputDir += "\r"; }},
      {"option value",
       [](FarmCommand& c) {
         c.renderOptions.push_back({"a\nb", false});
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that the one spoilt word is the only reason to refuse.
    FarmCommand spoilt = command_;
    c.spoil(spoilt);
    std::string text, error;
    EXPECT_FALSE(ParallelJobList(spoilt, {{0, 1, 1}}, text, error)) << c.name;
    EXPECT_NE(error.find("line break"), std::string::npos) << c.name;
    EXPECT_FALSE(SlurmBatchScript(spoilt, {{0, 1, 1}}, {}, text, error))
        << c.name;
  }
}

TEST_F(JobScriptsTest, SlurmTasksRenderTheirChunks) {
  const std::vector<FrameSelection> chunks = {{0, 9, 1}, {10, 19, 1}};
  std::string script, error;
  ASSERT_TRUE(SlurmBatchScript(command_, chunks, {}, script, error)) << error;
  EXPECT_NE(script.find("#SBATCH --array=0-1\n"), std::string::npos) << script;
  const fs::path path = root_ / kSlurmScriptName;
  WriteFile(path, script);

  struct Case {
    const char* name;
    std::vector<std::string> env;
    int exitCode;
    std::vector<std::string> expected;
  };
  // The thread count comes from the environment when the task runs, so it follows the fixed words,
  // even --quiet.
  std::vector<std::string> withThreads = ExpectedChunk("0-9");
  withThreads.push_back("--threads");
  withThreads.push_back("3");
  // An empty list means that the program must not start: a task number past the last chunk, or an
  // empty one, ends the script with status 2.
  const Case cases[] = {
      {"task 1", {"SLURM_ARRAY_TASK_ID=1"}, 0, ExpectedChunk("10-19")},
      {"task 0 with its cores",
       {"SLURM_ARRAY_TASK_ID=0", "SLURM_CPUS_PER_TASK=3"},
       0,
       withThreads},
      {"task beyond the array", {"SLURM_ARRAY_TASK_ID=2"}, 2, {}},
      {"no task", {"SLURM_ARRAY_TASK_ID="}, 2, {}},
  };
  for (const Case& c : cases) {
    fs::remove(log_);
    const ChildResult r = Run({"sh", path.string()}, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    const auto runs = RecordedRuns(log_);
    if (c.expected.empty()) {
      EXPECT_TRUE(runs.empty()) << c.name;
    } else {
      ASSERT_EQ(runs.size(), 1u) << c.name;
      EXPECT_EQ(runs[0], c.expected) << c.name;
    }
  }
}

// Task 0 queues the last step through sbatch; a stand-in sbatch records
// what it was given, and its --wrap text must run the step with exact paths.
TEST_F(JobScriptsTest, SlurmTaskZeroQueuesTheFinishStepAfterTheArray) {
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  WriteRecorder(bin / "sbatch");
  const std::vector<CommandWord> finish = {
      {program_, false}, {command_.parPath, false},
      {"-o", true},      {command_.outputDir, false},
      {"--video", true}, {(root_ / "the 'film'.mp4").string(), false},
      {"--quiet", true}};
  std::string script, error;
  ASSERT_TRUE(SlurmBatchScript(command_, {{0, 4, 1}, {5, 9, 1}}, finish, script,
                               error));
  WriteFile(root_ / kSlurmScriptName, script);

  const std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";
  // Outside Slurm (no array job) nothing is queued.
  ASSERT_TRUE(Run({"sh", (root_ / kSlurmScriptName).string()},
                  {"SLURM_ARRAY_TASK_ID=0", path})
                  .Succeeded());
  ASSERT_EQ(RecordedRuns(log_).size(), 1u) << "only the chunk ran";
  fs::remove(log_);
  ASSERT_TRUE(Run({"sh", (root_ / kSlurmScriptName).string()},
                  {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_JOB_ID=77", path})
                  .Succeeded());
  ASSERT_EQ(RecordedRuns(log_).size(), 1u) << "task 1 queues nothing";
  fs::remove(log_);

  ASSERT_TRUE(Run({"sh", (root_ / kSlurmScriptName).string()},
                  {"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_JOB_ID=77", path})
                  .Succeeded());
  const auto runs = RecordedRuns(log_);
  ASSERT_EQ(runs.size(), 2u);
  // The order in the log shows that task 0 submits the step before it renders its own chunk. Only
  // the afterok dependency holds the step back until the array has ended well.
  const std::vector<std::string>& sbatch = runs[0];
  EXPECT_EQ(runs[1], ExpectedChunk("0-4"));
  std::string wrap;
  bool dependency = false;
  for (const std::string& arg : sbatch) {
    if (arg.rfind("--wrap=", 0) == 0) wrap = arg.substr(7);
    if (arg == "--dependency=afterok:77") dependency = true;
  }
  EXPECT_TRUE(dependency) << "the step waits for array job 77";
  ASSERT_FALSE(wrap.empty());
  fs::remove(log_);
  // sbatch puts the --wrap text into a shell script, so the text has to survive one more reading
  // by a shell.
  ASSERT_TRUE(Run({"sh", "-c", wrap}).Succeeded()) << wrap;
  const auto finishRuns = RecordedRuns(log_);
  ASSERT_EQ(finishRuns.size(), 1u);
  std::vector<std::string> expected;
  for (const CommandWord& w : finish) expected.push_back(w.text);
  EXPECT_EQ(finishRuns[0], expected);
}

// sbatch expands %j, %x and the like anywhere in a log file's name: a % of
// the folder's own name must reach it doubled, the %j of the log's name not.
TEST(SlurmLogNameTest, APercentOfTheFolderIsWrittenTwice) {
  struct Case {
    const char* folder;
    const char* output;  // the --output= line's value
  };
  // The third folder has four percent signs and must come out with eight: a pair already in the
  // name is doubled again, not taken as escaped.
  const Case cases[] = {
      {"/r/frames", "'/r/frames/slurm-finish-%j.out'"},
      {"/r/100%x", "'/r/100%%x/slurm-finish-%j.out'"},
      {"/r/%j%%/%A", "'/r/%%j%%%%/%%A/slurm-finish-%j.out'"},
  };
  for (const Case& c : cases) {
    FarmCommand command;
    command.program = "/bin/zoomreel-render";
    command.parPath = "/r/ANIMATIO.PAR";
    command.outputDir = c.folder;
    std::string script, error;
    ASSERT_TRUE(SlurmBatchScript(
        command, {{0, 9, 1}},
        {{"/bin/zoomreel-render", false}, {"--quiet", true}}, script, error))
        << error;
    EXPECT_NE(script.find(std::string("    --output=") + c.output + " \\\n"),
              std::string::npos)
        << c.folder << ":\n"
        << script;
    // The task commands take the folder as it is.
    EXPECT_NE(script.find(std::string("-o '") + c.folder + "'"),
              std::string::npos)
        << c.folder;
  }
}

}  // namespace
}  // namespace zr::rendertool
