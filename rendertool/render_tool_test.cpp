#include "rendertool/render_tool.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "deep/deep_render.h"
#include "rendertool/entry_view.h"
#include "rendertool/picture_paths.h"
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

// Names longer than the 31 characters an entry record keeps; the second
// shares the first 18 characters of the first.
constexpr const char* kLongNames =
    "Mandelbrot_Spiral_Deep_Zoom_Number_Five { type=mandel maxiter=30 }\n"
    "Mandelbrot_Spiral_Other { type=julia params=-0.8/0.156 maxiter=30 }\n";

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all("rt");
    fs::create_directories("rt");
    WriteFile("rt/A.PAR",
              "First {\n  reset=2004 type=mandel corners=-2/1/-1.2/1.2\n  }\n"
              "Second {\n  type=mandel maxiter=50\n  }\n");
    WriteFile("rt/BROKEN.PAR", "Bad { maxiter=x }\n");
    WriteFile("rt/REFUSED.PAR",
              "Lorenz { type=lorenz }\n"
              "Distest { type=mandel distest=1/71/640/480 }\n"
              "NoMap { type=mandel colors=@NONE.MAP }\n"
              "LowIter { type=mandel maxiter=1 }\n"
              "Orbit { type=mandel initorbit=pixel }\n");
  }
};

// Every way the input can be wrong ends with exit code 2, one line on
// standard error that says what is wrong, and nothing new on the disk.
TEST_F(RenderToolTest, BadInputIsOneLineAndExitTwoAndLeavesNothing) {
  // Definitions kept in PAR files beside pictures are no pictures.
  WriteFile("rt/DEFS.PAR",
            "frm:Spiral {\n  z = pixel: z = z*z + c, |z| <= 4 }\n"
            "Picture { type=mandel maxiter=20 }\n"
            "ifs:fern { 0 0 0 .16 0 0 .01 }\n");
  WriteFile("rt/ONLYDEFS.PAR", "lsys:Koch {\n  Axiom F\n  F=F-F++F-F\n  }\n");
  WriteFile("rt/LONG.PAR", kLongNames);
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
      {{"rt/BROKEN.PAR"},
       "rt/BROKEN.PAR line 1, entry Bad: maxiter= needs a whole number from 2 "
       "to 2147483647"},
      {{"rt/DEFS.PAR/frm:Spiral"},
       "rt/DEFS.PAR: frm:Spiral is a formula definition, not a picture"},
      {{"rt/DEFS.PAR/IFS:FERN"},
       "rt/DEFS.PAR: ifs:fern is an ifs definition, not a picture"},
      {{"rt/DEFS.PAR/frm:None"},
       "rt/DEFS.PAR: no entry named frm:None (it has Picture)"},
      {{"rt/ONLYDEFS.PAR"}, "rt/ONLYDEFS.PAR: holds no entry"},
      // FRACTINT finds a long-named entry only by its first 18 characters.
      {{"rt/LONG.PAR/Mandelbrot_Spiral_Deep_Zoom_Number_Five"},
       "rt/LONG.PAR: no entry named Mandelbrot_Spiral_Deep_Zoom_Number_Five "
       "(FRACTINT knows an entry by the first 18 characters of its name: ask "
       "for Mandelbrot_Spiral_)"},
      {{"rt/ONLYDEFS.PAR/lsys:Koch"},
       "lsys:Koch is an lsystem definition, not a picture"},
      {{"rt/REFUSED.PAR/Lorenz"},
       "Lorenz: type=lorenz is not supported (mandel, julia, formula, manzpower"},
      {{"rt/REFUSED.PAR/Distest"},
       "Distest: distest=1/71/640/480 is not supported"},
      {{"rt/REFUSED.PAR/NoMap"}, "NoMap: colors=@NONE.MAP: map file not found"},
      {{"rt/REFUSED.PAR/LowIter"}, "LowIter: maxiter=1 is below 2"},
      {{"rt/REFUSED.PAR/Orbit"}, "Orbit: initorbit=pixel is not supported"},
      {{"rt/A.PAR", "--size", "1x1"}, "--size 1x1: each side takes 2 to 16384"},
      {{"rt/A.PAR", "--size", "16385x2"}, "--size 16385x2: each side takes"},
      {{"rt/A.PAR/Second", "-o", "rt/A.PAR"},
       "rt/A.PAR: is the PAR file this run reads"},
      {{"rt/A.PAR/First", "-o", "rt/../rt/A.PAR"},
       "is the PAR file this run reads"},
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
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"rt"}))
        << label << "in the current folder";
  }
}

// A long name is read, and its entry is found as FRACTINT finds it: by its
// first 18 characters, in any case, the first entry that has them winning.
TEST_F(RenderToolTest, ALongNameIsFoundByItsFirst18Characters) {
  WriteFile("rt/LONG.PAR", kLongNames);
  const ToolRun run = RunInProcess(
      {"rt/LONG.PAR/MANDELBROT_SPIRAL_", "--size", "16x12", "-o", "rt/l.png"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  std::vector<ParFileEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadParFileEntries("rt/LONG.PAR", entries, error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Mandelbrot_Spiral_Deep_Zoom_Num");
  ParEntry parsed;
  ASSERT_TRUE(ParseParFileEntry(entries[0], parsed, error)) << error;
  render::View view;
  ASSERT_TRUE(render::BuildView(parsed, {}, view, nullptr, error)) << error;
  view.width = 16;
  view.height = 12;
  IndexedPicture expected;
  ASSERT_TRUE(render::RenderPicture(view, {}, expected, nullptr, error));
  PngContents png;
  ASSERT_TRUE(ReadPngFile("rt/l.png", png, error)) << error;
  EXPECT_TRUE(png.indices == expected.indices) << "the first entry, mandel";
  ASSERT_FALSE(png.texts.empty());
  EXPECT_EQ(png.texts[0].text, "Mandelbrot_Spiral_Deep_Zoom_Num");
}

// FRACTINT's @FILE/NAME takes the first entry whose name matches in any
// case, though a later one matches in case too: so does the tool.
TEST_F(RenderToolTest, TheFirstEntryMatchingInAnyCaseIsRendered) {
  WriteFile("rt/CASE.PAR",
            "start { type=mandel maxiter=10 }\nStart { type=julia }\n");
  const ToolRun run = RunInProcess(
      {"rt/CASE.PAR/Start", "--size", "16x12", "-o", "rt/case.png"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  PngContents png;
  std::string error;
  ASSERT_TRUE(ReadPngFile("rt/case.png", png, error)) << error;
  ASSERT_FALSE(png.texts.empty());
  EXPECT_EQ(png.texts[0].text, "start");
}

// A picture that is written holds exactly what the renderer made of the
// entry, with its name and PAR text.
TEST_F(RenderToolTest, ThePictureIsTheRenderedEntryWithItsText) {
  WriteFile("rt/K.PAR",
            "Key {\n  reset=2004 type=julia params=-0.8/0.156 maxiter=64\n"
            "  sound=off batch=yes\n  }\n");
  fs::create_directories("rt/out");
  struct Case {
    std::vector<std::string> args;
    const char* picture;
    bool fast;
    int width, height;
  } cases[] = {
      {{"rt/K.PAR", "--size", "40x30", "-o", "rt/k.png"},
       "rt/k.png",
       false,
       40,
       30},
      {{"rt/K.PAR/key", "--fast", "--size", "41x29", "--threads", "3", "-o",
        "rt/out"},
       "rt/out/Key.png",
       true,
       41,
       29},
      {{"rt/K.PAR/Key", "-o", "rt/out/big.png"},
       "rt/out/big.png",
       false,
       320,
       200},
  };
  std::vector<ParFileEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadParFileEntries("rt/K.PAR", entries, error)) << error;
  for (const Case& c : cases) {
    fs::remove(c.picture);
    const ToolRun run = RunInProcess(c.args);
    ASSERT_EQ(run.code, kExitOk) << c.picture << ": " << run.err;
    EXPECT_EQ(run.err, "zoomreel-render: Key: ignored keys: sound, batch\n")
        << c.picture;
    EXPECT_EQ(run.out, std::string(c.picture) + ": " + std::to_string(c.width) +
                           "x" + std::to_string(c.height) +
                           (c.fast ? ", fast\n" : ", exact\n"));

    render::View view;
    ParEntry parsed;
    ASSERT_TRUE(ParseParFileEntry(entries[0], parsed, error)) << error;
    ASSERT_TRUE(render::BuildView(parsed, {}, view, nullptr, error));
    view.width = c.width;
    view.height = c.height;
    render::RenderOptions options;
    options.mode =
        c.fast ? render::RenderMode::kFast : render::RenderMode::kExact;
    IndexedPicture expected;
    ASSERT_TRUE(render::RenderPicture(view, options, expected, nullptr, error));

    PngContents png;
    ASSERT_TRUE(ReadPngFile(c.picture, png, error)) << c.picture << error;
    EXPECT_EQ(png.width, std::uint32_t(c.width)) << c.picture;
    EXPECT_EQ(png.height, std::uint32_t(c.height)) << c.picture;
    EXPECT_TRUE(png.indices == expected.indices) << c.picture;
    ASSERT_EQ(png.plte.size(), 768u);
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(png.plte[3 * i + k],
                  WidenComponent(expected.palette.components[3 * i + k]))
            << c.picture << " palette entry " << i;
      }
    }
    ASSERT_EQ(png.texts.size(), 3u) << c.picture;
    EXPECT_EQ(png.texts[0].keyword, "Title");
    EXPECT_EQ(png.texts[0].text, "Key");
    EXPECT_EQ(png.texts[1].keyword, "FRACTINT PAR");
    EXPECT_EQ(png.texts[1].text, entries[0].text);
    EXPECT_EQ(png.texts[2].text, c.fast ? "zoomreel-render (fast mode)"
                                        : "zoomreel-render (exact mode)");
  }
  EXPECT_EQ(FolderEntries("rt/out"),
            (std::vector<std::string>{"Key.png", "big.png"}));
}

// A colour map in FRACTINT's own maps/ folder is found beside the PAR file,
// through --path and through ZOOMREEL_PATH, and every route gives the same
// picture; a map found nowhere names every place looked in.
TEST_F(RenderToolTest, AColourMapInAMapsFolderIsFoundOnTheSearchPath) {
  std::string map;
  for (int i = 0; i < 256; ++i) {
    map += std::to_string(i) + " " + std::to_string(255 - i) + " " +
           std::to_string((i * 7) % 256) + "\n";
  }
  const std::string entry =
      "Chroma {\n  type=mandel maxiter=40 colors=@chroma.map\n  }\n";
  for (const char* folder : {"rt/maps", "rt/share/fractint/maps", "rt/p"}) {
    fs::create_directories(folder);
  }
  WriteFile("rt/maps/chroma.map", map);
  WriteFile("rt/C.PAR", entry);
  WriteFile("rt/share/fractint/maps/chroma.map", map);
  WriteFile("rt/p/C.PAR", entry);
  const std::string share = fs::absolute("rt/share/fractint").string();

  const ToolRun beside =
      RunInProcess({"rt/C.PAR", "--size", "32x24", "-o", "rt/beside.png"});
  ASSERT_EQ(beside.code, kExitOk) << beside.err;

  const ToolRun missing =
      RunInProcess({"rt/p/C.PAR", "--size", "32x24", "-o", "rt/x.png"});
  EXPECT_EQ(missing.code, kExitBadInput);
  EXPECT_EQ(
      missing.err,
      "zoomreel-render: Chroma: colors=@chroma.map: map file not found in rt/p, "
      "rt/p/maps, the current folder, ./maps\n");

  const ToolRun byOption =
      RunInProcess({"rt/p/C.PAR", "--size", "32x24", "-o", "rt/option.png",
                    "--path", "rt/none", "--path", "rt/share/fractint"});
  ASSERT_EQ(byOption.code, kExitOk) << byOption.err;
  setenv("ZOOMREEL_PATH", ("rt/none::" + share).c_str(), 1);
  const ToolRun byEnvironment = RunInProcess(
      {"rt/p/C.PAR", "--size", "32x24", "-o", "rt/environment.png"});
  const ToolRun unknownThere =
      RunInProcess({"rt/p/C.PAR/Chroma", "--size", "32x24", "-o", "rt/y.png",
                    "--path", "rt/p"});
  unsetenv("ZOOMREEL_PATH");
  ASSERT_EQ(byEnvironment.code, kExitOk) << byEnvironment.err;
  EXPECT_EQ(unknownThere.code, kExitOk) << unknownThere.err;

  const std::string picture = ReadFile("rt/beside.png");
  ASSERT_FALSE(picture.empty());
  PngContents png;
  std::string error;
  ASSERT_TRUE(ReadPngFile("rt/beside.png", png, error)) << error;
  EXPECT_EQ(png.plte[3 * 200], WidenComponent(200 / 4))
      << "the map's palette is used";
  EXPECT_EQ(ReadFile("rt/option.png"), picture);
  EXPECT_EQ(ReadFile("rt/environment.png"), picture);

  // A render spread over processes hands each of them the folders, whole.
  const ToolRun jobs = RunInProcess({"rt/p/C.PAR", "-o", "rt/frames", "--jobs",
                                     "2", "--path", "rt/share/fractint"});
  ASSERT_EQ(jobs.code, kExitOk) << jobs.err;
  EXPECT_NE(jobs.out.find("--path '" + share + "'"), std::string::npos)
      << jobs.out;
}

// A formula written into the PAR file as a frm: entry: one entry and the
// whole file give FRACTINT's picture of it (its Unix port, 80x60).
TEST_F(RenderToolTest, AFormulaFromAFrmEntryOfTheSameFile) {
  const std::string data = ZR_SOURCE_DIR "/render/testdata/formula/";
  WriteFile(
      "rt/F.PAR",
      "inpar {\n  reset=2004 type=formula formulafile=missing.frm formulaname=ZrInPar\n"
      "  corners=-0.9/-0.5/0.05/0.35 maxiter=400 inside=0 logmap=yes float=y\n}\n"
      "frm:ZrInPar {\n  z = 0, c = pixel:\n  z = z*z + c\n  |z| <= 4\n}\n");
  PngContents want;
  std::string error;
  ASSERT_TRUE(ReadPngFile(data + "inpar.png", want, error)) << error;
  const std::vector<std::vector<std::string>> runs = {
      {"rt/F.PAR/inpar", "--size", "80x60", "-o", "rt/one.png"},
      {"rt/F.PAR", "--size", "80x60", "-o", "rt/all"},
  };
  const char* pictures[] = {"rt/one.png", "rt/all/inpar.png"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ToolRun run = RunInProcess(runs[i]);
    ASSERT_EQ(run.code, kExitOk) << pictures[i] << ": " << run.err;
    PngContents png;
    ASSERT_TRUE(ReadPngFile(pictures[i], png, error))
        << pictures[i] << ": " << error;
    EXPECT_TRUE(png.indices == want.indices) << pictures[i];
  }
  // Without its frm: entry the formula is nowhere.
  WriteFile(
      "rt/G.PAR",
      "inpar {\n  type=formula formulafile=missing.frm formulaname=ZrInPar\n}\n");
  const ToolRun run = RunInProcess({"rt/G.PAR", "-o", "rt/none.png"});
  EXPECT_EQ(run.code, kExitBadInput);
  EXPECT_NE(run.err.find("formulaname=ZrInPar: no such formula in missing.frm"),
            std::string::npos)
      << run.err;
}

TEST_F(RenderToolTest, WithoutAnEntryTheFirstIsRenderedUnderItsName) {
  const ToolRun run = RunInProcess({"rt/A.PAR", "--size", "8x6", "--fast"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.out, "First.png: 8x6, fast\n");
  EXPECT_TRUE(fs::is_regular_file("First.png"));
  fs::remove("First.png");
}

// A text chunk cannot hold a NUL: the picture is written all the same, with
// the entry's text less its NUL bytes, by one entry and by the whole file.
TEST_F(RenderToolTest, ANulInTheEntryTextStillGivesThePicture) {
  const std::string text("Nul { type=mandel\0 maxiter=50\0\0 }\n", 34);
  WriteFile("rt/NUL.PAR", text);
  fs::create_directories("rt/all");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* picture;
  } cases[] = {
      {"one entry", {"rt/NUL.PAR/Nul", "--size", "8x6", "--fast"}, "Nul.png"},
      {"whole file",
       {"rt/NUL.PAR", "-o", "rt/all", "--size", "8x6", "--fast", "--quiet"},
       "rt/all/Nul.png"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunInProcess(c.args);
    EXPECT_EQ(run.code, kExitOk) << c.label << ": " << run.err;
    PngContents png;
    std::string error;
    ASSERT_TRUE(ReadPngFile(c.picture, png, error)) << c.label << ": " << error;
    ASSERT_EQ(png.texts.size(), 3u) << c.label;
    EXPECT_EQ(png.texts[1].text, "Nul { type=mandel maxiter=50 }") << c.label;
    fs::remove(c.picture);
  }
}

TEST_F(RenderToolTest, AFailedWriteIsReportedAndLeavesNothing) {
  const ToolRun run =
      RunInProcess({"rt/A.PAR", "--size", "8x6", "-o", "rt/none/x.png"});
  EXPECT_EQ(run.code, kExitWriteFailed);
  EXPECT_EQ(run.err,
            "zoomreel-render: rt/none/x.png: No such file or directory\n");
  EXPECT_EQ(FolderEntries("rt"),
            (std::vector<std::string>{"A.PAR", "BROKEN.PAR", "REFUSED.PAR"}));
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

// Links planted at the names the job script and the contact sheet were once
// written through (NAME.tmp-PID) lead nowhere: the temporaries are made
// exclusively under names no one can know beforehand.
TEST_F(RenderToolTest, LinksPlantedAtTemporaryNamesAreNotFollowed) {
  fs::create_directories("rt/jobs");
  WriteFile("rt/victim", "not to be touched");
  fs::permissions("rt/victim", fs::perms::owner_read | fs::perms::owner_write);
  const std::string pid = std::to_string(getpid());
  fs::create_symlink(fs::absolute("rt/victim"),
                     "rt/jobs/render.sbatch.tmp-" + pid);
  fs::create_symlink(fs::absolute("rt/victim"), "rt/sheet.png.tmp-" + pid);
  ToolRun run = RunInProcess({"rt/A.PAR", "-o", "rt/jobs", "--slurm", "2"});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  run = RunInProcess({"rt/A.PAR", "-o", "rt/pictures", "--size", "16x10",
                      "--fast", "--quiet", "--sheet", "rt/sheet.png"});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("rt/jobs/render.sbatch")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("rt/sheet.png")));
  EXPECT_EQ(ReadFile("rt/victim"), "not to be touched");
  EXPECT_EQ(fs::status("rt/victim").permissions(),
            fs::perms::owner_read | fs::perms::owner_write)
      << "not made executable";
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

// A stop signal in the middle of a render ends the program by that signal
// and leaves neither the picture nor a temporary file.
TEST_F(RenderToolTest, AStopSignalLeavesNoPicture) {
  WriteFile("rt/LONG.PAR", "Long { type=mandel maxiter=30000 }\n");
  for (int signal : {SIGTERM, SIGINT}) {
    std::string program = ZR_RENDER_PROGRAM;
    std::vector<std::string> argv = {program,     "rt/LONG.PAR", "--size",
                                     "4000x3000", "--threads",   "2",
                                     "-o",        "rt/long.png"};
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr,
                          pointers.data(), environ),
              0);
    usleep(300 * 1000);
    kill(pid, signal);
    int status = 0;
    pid_t done = 0;
    for (int wait = 0; wait < 100 && done == 0; ++wait) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) usleep(50 * 1000);
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "signal " << signal << ": still running after 5 s";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal;
    EXPECT_EQ(FolderEntries("rt"),
              (std::vector<std::string>{"A.PAR", "BROKEN.PAR", "LONG.PAR",
                                        "REFUSED.PAR"}))
        << "signal " << signal;
  }
}

// A render that takes long (maxiter 2,000,000,000 on a view nearly all
// inside) shows how far it is on standard error, here a log file, once a
// moment has passed; Ctrl-C ends it at once, leaving nothing.
TEST_F(RenderToolTest, ALongRenderShowsItsProgressAndStopsAtOnce) {
  WriteFile("rt/HUGE.PAR",
            "Huge { type=mandel maxiter=2000000000 "
            "corners=-0.2/-0.1/0/0.05 }\n");
  std::string program = ZR_RENDER_PROGRAM;
  std::vector<std::string> argv = {program,   "rt/HUGE.PAR", "--size",
                                   "640x480", "--threads",   "2",
                                   "-o",      "rt/huge.png"};
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "huge.err",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr,
                        pointers.data(), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  std::string err;
  for (int wait = 0; wait < 300; ++wait) {
    err = ReadFile("huge.err");
    if (err.find("% of the picture") != std::string::npos) break;
    usleep(50 * 1000);
  }
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - asked < std::chrono::seconds(5)) {
    usleep(5 * 1000);
  }
  const double ms = std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - asked)
                        .count();
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  RecordProperty("stop_ms", std::to_string(ms));
  EXPECT_EQ(err.rfind("Huge: ", 0), 0u) << err;
  EXPECT_NE(err.find("% of the picture, elapsed 0:0"), std::string::npos)
      << err;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << "not ended by the signal; " << ms << " ms";
  EXPECT_LT(ms, 1000.0);
  EXPECT_EQ(FolderEntries("rt"),
            (std::vector<std::string>{"A.PAR", "BROKEN.PAR", "HUGE.PAR",
                                      "REFUSED.PAR"}));
  fs::remove("huge.err");
}

}  // namespace
}  // namespace zr::rendertool

namespace zr::rendertool {
namespace {

constexpr const char* kSeahorse =
    "-0.743643887037158704752191506114774/0.131825904205311970493132056385139";

// The deep renderer's own picture of a seahorse view, for comparison.
IndexedPicture DeepPicture(const std::string& magnification,
                           std::uint32_t maxiter) {
  deep::DeepView view;
  std::string error;
  EXPECT_TRUE(deep::SetCentreMag(std::string(kSeahorse) + "/" + magnification,
                                 view, error))
      << error;
  view.settings.maxIterations = maxiter;
  view.settings.width = 48;
  view.settings.height = 36;
  IndexedPicture picture;
  EXPECT_TRUE(
      deep::RenderDeep(view, deep::DeepOptions{}, picture, nullptr, error))
      << error;
  return picture;
}

// Entries past double precision are drawn by the deep renderer, alone and
// along a whole file; the pictures are its own.
TEST_F(RenderToolTest, DeepEntriesAreDrawnAloneAndAlongAWholeFile) {
  struct Frame {
    const char* name;
    const char* magnification;
    std::uint32_t maxiter;
  } frames[] = {{"Deep15", "1e15", 20000},
                {"Deep30", "1e30", 30000},
                {"Deep22", "1e22", 25000}};
  std::string text;
  for (const Frame& f : frames) {
    text += std::string(f.name) + " {\n  type=mandel center-mag=" + kSeahorse +
            "/" + f.magnification + "\n  maxiter=" + std::to_string(f.maxiter) +
            "\n  }\n";
  }
  WriteFile("rt/DEEP.PAR", text);
  const ToolRun one = RunInProcess(
      {"rt/DEEP.PAR/Deep30", "--size", "48x36", "-o", "rt/one.png"});
  ASSERT_EQ(one.code, kExitOk) << one.err;
  EXPECT_EQ(one.out, "rt/one.png: 48x36, deep\n");
  PngContents png;
  std::string error;
  ASSERT_TRUE(ReadPngFile("rt/one.png", png, error)) << error;
  EXPECT_TRUE(png.indices == DeepPicture("1e30", 30000).indices);

  const ToolRun all = RunInProcess(
      {"rt/DEEP.PAR", "--size", "48x36", "-o", "rt/all", "--quiet"});
  ASSERT_EQ(all.code, kExitOk) << all.err;
  EXPECT_EQ(
      FolderEntries("rt/all"),
      (std::vector<std::string>{"Deep15.png", "Deep22.png", "Deep30.png"}));
  for (const Frame& f : frames) {
    const std::string path = "rt/all/" + std::string(f.name) + ".png";
    ASSERT_TRUE(ReadPngFile(path, png, error)) << path << ": " << error;
    const IndexedPicture expected = DeepPicture(f.magnification, f.maxiter);
    EXPECT_TRUE(png.indices == expected.indices) << path;
    // A picture of one colour would match a broken renderer as well.
    EXPECT_NE(std::count(expected.indices.begin(), expected.indices.end(),
                         expected.indices[0]),
              static_cast<std::ptrdiff_t>(expected.indices.size()))
        << path;
  }
}

// "Too deep" only where the deep renderer cannot draw the view, with the
// view's real magnification: deep corners= are drawn from their digits, a
// view fine enough at its own size is drawn deep at a larger one, and
// 1e1200 is drawn.
TEST_F(RenderToolTest, TooDeepIsSaidOnlyPastWhatIsDrawn) {
  constexpr const char* kCorners =
      "corners=-0.74364388703721762/-0.74364388703708439/0.13182590420528001/"
      "0.13182590420537998";
  struct Case {
    std::string entry;
    const char* size;
    const char* said;  // null: drawn
  } cases[] = {
      {"Bof { type=mandel inside=bof60 center-mag=-0.5/0/1.2e57 }", "16x12",
       "zoomreel-render: Bof: magnification 1.2e+57 is too deep for double "
       "arithmetic, and inside=bof60 and bof61 are not drawn at deep zooms\n"},
      {std::string("Corners { type=mandel inside=bof61 ") + kCorners + " }",
       "16x12",
       "zoomreel-render: Corners: magnification 2e+13 is too deep for double "
       "arithmetic, and inside=bof60 and bof61 are not drawn at deep zooms\n"},
      {"Lambda { type=lambda center-mag=0.1/0.2/1e1200 }", "16x12",
       "zoomreel-render: Lambda: magnification 1e+1200 is too deep for double "
       "arithmetic, and deep zooms are drawn for mandel, julia, manzpower "
       "and julzpower (whole powers) only\n"},
      {std::string("Corners { type=mandel ") + kCorners + " }", "16x12",
       nullptr},
      // Fine enough at its own size, too fine for doubles at the size asked.
      // (drawn with doubles at 320x240).
      {"Fine { type=mandel corners=-0.743643887037370/-0.743643887036970/"
       "0.131825904205150/0.131825904205450 }",
       "640x480", nullptr},
      {"Far { type=mandel center-mag=-0.74/0.13/1e1200 }", "16x12", nullptr},
      {"Pot { type=mandel potential=255/820/0 center-mag=-0.5/0/1.2e57 }",
       "16x12",
       "zoomreel-render: Pot: magnification 1.2e+57 is too deep for double "
       "arithmetic, and potential= and distest= are not drawn at deep zooms\n"},
  };
  for (const Case& c : cases) {
    WriteFile("rt/FAR.PAR", c.entry + "\n");
    const ToolRun run =
        RunInProcess({"rt/FAR.PAR", "--size", c.size, "-o", "rt/far.png"});
    if (c.said == nullptr) {
      EXPECT_EQ(run.code, kExitOk) << c.entry << ": " << run.err;
      EXPECT_EQ(run.out, "rt/far.png: " + std::string(c.size) + ", deep\n");
      EXPECT_TRUE(fs::exists("rt/far.png")) << c.entry;
      fs::remove("rt/far.png");
    } else {
      EXPECT_EQ(run.code, kExitBadInput) << c.entry;
      EXPECT_EQ(run.err, c.said);
      EXPECT_FALSE(fs::exists("rt/far.png")) << c.entry;
    }
  }
}

}  // namespace
}  // namespace zr::rendertool
