#include "rendertool/render_tool.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_support.h"

extern char** environ;

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

ToolRun RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.code = RunRenderTool(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The built program itself, with its standard output and error caught in
// files of the current folder.
ToolRun RunProgram(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZR_RENDER_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "program.out",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "program.err",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ToolRun run;
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr,
                                  pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile("program.out");
  run.err = ReadFile("program.err");
  fs::remove("program.out");
  fs::remove("program.err");
  return run;
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all("rt");
    fs::create_directories("rt");
    WriteFile("rt/A.PAR",
              "First {\n  reset=2004 type=mandel corners=-2/1/-1.2/1.2\n  }\n"
              "Second {\n  type=mandel maxiter=50\n  }\n");
    WriteFile("rt/BROKEN.PAR", "Bad { maxiter=x }\n");
  }
};

// Every way the input can be wrong ends with exit code 2, one line on
// standard error that says what is wrong, and nothing new on the disk.
TEST_F(RenderToolTest, BadInputIsOneLineAndExitTwoAndLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  } cases[] = {
      {{}, "name a PAR file"},
      {{"rt/A.PAR", "--bogus"}, "unknown option --bogus"},
      {{"rt/A.PAR", "--size", "wide"}, "--size wide"},
      {{"rt/A.PAR", "--threads", "0"}, "--threads 0"},
      {{"rt/NONE.PAR"}, "rt/NONE.PAR: no such file"},
      {{"rt/NONE.PAR/First"}, "rt/NONE.PAR/First: no such file"},
      {{"rt"}, "rt: not a file"},
      {{"rt/A.PAR/Third"},
       "rt/A.PAR: no entry named Third (it has First, Second)"},
      {{"rt/BROKEN.PAR"}, "rt/BROKEN.PAR: entry 1 (Bad) is not PAR text"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += "[" + a + "] ";
    const std::vector<std::string> before = FolderEntries("rt");
    const ToolRun run = RunInProcess(c.args);
    EXPECT_EQ(run.code, kExitBadInput) << label;
    EXPECT_EQ(run.err.rfind("zoomreel-render: ", 0), 0u) << label << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos)
        << label << "gave: " << run.err;
    EXPECT_EQ(LineCount(run.err), 1) << label << run.err;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(FolderEntries("rt"), before) << label;
    EXPECT_EQ(FolderEntries("."),
              (std::vector<std::string>{"rt"})) << label << "in the current folder";
  }
}

TEST_F(RenderToolTest, PicturePathsFollowTheEntryName) {
  fs::create_directories("rt/out");
  struct Case {
    const char* output;
    const char* name;
    std::string expected;
  } cases[] = {
      {"", "APR00150", "APR00150.png"},
      {"", "a/b", "a_b.png"},
      {"pic.png", "APR00150", "pic.png"},
      {"rt/out", "Start", (fs::path("rt/out") / "Start.png").string()},
      {"rt/none/x.png", "Start", "rt/none/x.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturePath(c.output, c.name), c.expected)
        << "[" << c.output << "] " << c.name;
  }
}

TEST(IgnoredKeysLineTest, ListsEachKeyOnce) {
  EXPECT_EQ(IgnoredKeysLine("E", {}), "");
  EXPECT_EQ(IgnoredKeysLine("E", {"sound"}), "E: ignored keys: sound");
  EXPECT_EQ(IgnoredKeysLine("E", {"sound", "batch"}),
            "E: ignored keys: sound, batch");
}

TEST_F(RenderToolTest, TheProgramExplainsItselfAndRefusesBadInput) {
  const ToolRun help = RunProgram({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: zoomreel-render FILE.PAR[/ENTRY]", 0), 0u)
      << help.out;
  for (const OptionRow& row : ToolOptions()) {
    EXPECT_NE(help.out.find(std::string(row.name)), std::string::npos)
        << row.name;
  }
  EXPECT_EQ(help.err, "");

  const ToolRun missing = RunProgram({"rt/NONE.PAR"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "zoomreel-render: rt/NONE.PAR: no such file\n");
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace zr::rendertool
