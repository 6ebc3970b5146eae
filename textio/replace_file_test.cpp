/*
 * Checks, on real files in a scratch folder, that a target is replaced through a temporary file
 * made beside it. The steps are taken one by one with Begin, Write, Finish, Commit and Abandon, or
 * all at once with ReplaceFile. Each fixture test has a folder of its own, so a listing of it
 * shows both what was published and any temporary left behind. Other tests cover the removal of
 * live temporaries, also from a signal handler, and the sweep of those whose process, read from
 * the name, has ended.
 */
#include "textio/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zr {
namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "replace_file_test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Made absolute because the pattern is relative to the folder the test was started in.
    folder_ = fs::absolute(pattern);
  }
  void TearDown() override {
    // With an error_code a failed removal is ignored instead of thrown out of the clean-up.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const std::string& name) const {
    return (folder_ / name).string();
  }
  static std::string Bytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string here, so a comparison with expected
    // bytes fails rather than throws.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::string& path, const std::string& bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before Put returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
      names.push_back(e.path().filename().string());
    }
    // A directory is listed in no particular order; sorting lets tests compare with an exact list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(ReplaceFileTest, ReplacesARegularFileOrMakesANewOneWithTheModeAsked) {
  struct Case {
    const char* name;
    bool existed;
    unsigned mode;
    bool applyUmask;
    mode_t expected;  // with the umask 022 set below
  };
  // 0666 without the bits of 022 is 0644; where applyUmask is false the mode is expected just as
  // asked.
  const Case cases[] = {
      {"new.txt", false, 0666, true, 0644},
      {"old.txt", true, 0666, true, 0644},
      {"script.sh", false, 0755, false, 0755},
      {"sheet.png", true, 0644, true, 0644},
  };
  // The umask belongs to the whole process. Fixing it makes the expected modes independent of the
  // caller's setting, and the saved one is put back after the loop.
  const mode_t saved = umask(022);
  for (const Case& c : cases) {
    const std::string target = PathOf(c.name);
    if (c.existed) Put(target, "the old contents");
    ReplaceOptions options;
    options.mode = c.mode;
    options.applyUmask = c.applyUmask;
    std::string error;
    // The length is given because the text holds a NUL: 3 + 1 + 5 = 9 bytes. Without it the string
    // would end after "new", and a cut at the NUL would go unnoticed.
    EXPECT_TRUE(
        ReplaceFile(target, std::string("new\0bytes", 9), error, options))
        << c.name << ": " << error;
    EXPECT_EQ(Bytes(target), std::string("new\0bytes", 9)) << c.name;
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
  }
  umask(saved);
  EXPECT_EQ(Names(), (std::vector<std::string>{"new.txt", "old.txt",
                                               "script.sh", "sheet.png"}))
      << "no temporary file is left";
}

// What stands at the target and is not a regular file is refused before
// anything is written, and stays what it was. The character device is
// reached through a link in the test's folder, so that even a faulty
// replacement could only replace the link, never the device itself.
TEST_F(ReplaceFileTest, WhatIsNotARegularFileIsRefusedAndKept) {
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
  fs::create_directory(PathOf("folder"));
  fs::create_symlink("/dev/null", PathOf("device"));
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"pipe", ": is not a regular file"},
      {"folder", ": is a folder, not a regular file"},
      {"device", ": is not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string target = PathOf(c.name);
    std::string error;
    EXPECT_FALSE(CheckReplaceable(target, error)) << c.name;
    EXPECT_EQ(error, target + c.message);
    // Cleared so that the next message can only come from ReplaceFile, not from the check before
    // it.
    error.clear();
    EXPECT_FALSE(ReplaceFile(target, "bytes", error)) << c.name;
    EXPECT_EQ(error, target + c.message);
    // A replacement begun before the target turned into such a thing is
    // refused at the rename.
    FileReplacement late;
    ASSERT_TRUE(late.Begin(target, error)) << error;
    ASSERT_TRUE(late.Write("bytes", error));
    EXPECT_FALSE(late.Commit(error)) << c.name;
    EXPECT_EQ(error, target + c.message);
  }
  struct stat info {};
  ASSERT_EQ(stat(PathOf("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // lstat looks at the link itself; stat would follow it and report the device.
  ASSERT_EQ(lstat(PathOf("device").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // Just the three targets remain, so neither the refused calls nor the late replacements left a
  // temporary behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"device", "folder", "pipe"}));
}

// Two replacements of one target are open at once and must not share a temporary. Each name is the
// target's name, ".zrtmp-", the process number and a tail, and TemporaryOwner reads the number
// back from it.
TEST_F(ReplaceFileTest,
       TheTemporaryIsFreshBesideTheTargetAndNamedForItsProcess) {
  const std::string target = PathOf("out.png");
  std::string error;
  FileReplacement a;
  FileReplacement b;
  ASSERT_TRUE(a.Begin(target, error)) << error;
  ReplaceOptions video;
  video.suffix = ".mp4";
  ASSERT_TRUE(b.Begin(target, error, video)) << error;
  EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
  EXPECT_TRUE(b.TemporaryPath().ends_with(".mp4")) << b.TemporaryPath();
  for (const FileReplacement* r : {&a, &b}) {
    const fs::path temporary = r->TemporaryPath();
    EXPECT_EQ(temporary.parent_path(), folder_);
    EXPECT_TRUE(temporary.filename().string().starts_with("out.png.zrtmp-"));
    EXPECT_EQ(TemporaryOwner(temporary.filename().string()), getpid());
    // symlink_status does not follow links, so a link to a regular file would not pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temporary)));
  }
  // Neither is published: both go, the target never appears.
  a.Abandon();
  // Finish leaves the temporary in place under its own name: it neither publishes nor removes it,
  // which is left to a later call.
  ASSERT_TRUE(b.Finish(error));
  EXPECT_TRUE(fs::exists(b.TemporaryPath())) << "a finished file waits";
  b.Abandon();
  EXPECT_TRUE(Names().empty());
}

// More temporaries than any fixed table held, live at once; the clean-up an
// end or a signal runs removes every one.
TEST_F(ReplaceFileTest, EveryLiveTemporaryIsRemovedAtTheEnd) {
  constexpr int kMany = 200;
  std::vector<std::unique_ptr<FileReplacement>> files;
  std::string error;
  for (int i = 0; i < kMany; ++i) {
    files.push_back(std::make_unique<FileReplacement>());
    std::string name = "f";
    name += std::to_string(i);
    ASSERT_TRUE(files.back()->Begin(PathOf(name), error)) << error;
    // Every second file is finished and the others stay open, so the clean-up has to cover both
    // states.
    if (i % 2 == 0) {
      ASSERT_TRUE(files.back()->Finish(error));
    }
  }
  EXPECT_EQ(Names().size(), static_cast<std::size_t>(kMany));
  // The objects in files are still alive here, so the empty folder is the work of this call and
  // not of their destructors.
  RemoveLiveTemporaries();
  EXPECT_TRUE(Names().empty());
}

// The child fills the folder with temporaries and sends itself SIGTERM; the parent then looks at
// the exit status and at the folder. The child leaves only through _exit, which runs no
// destructors and no exit handlers, so nothing but the handler can have removed the files.
TEST_F(ReplaceFileTest, ASignalHandlerRemovesTheTemporariesOfAStoppedProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction action {};
    // A handler may call only what is async-signal-safe. _exit is, and RemoveLiveTemporaries has
    // to stay so for this use.
    action.sa_handler = [](int) {
      RemoveLiveTemporaries();
      // 143 is 128 + 15, the status a shell reports for a process ended by SIGTERM.
      _exit(143);
    };
    sigaction(SIGTERM, &action, nullptr);
    static FileReplacement files[40];
    std::string error;
    for (int i = 0; i < 40; ++i) {
      std::string name = "p";
      name += std::to_string(i);
      // An ASSERT would return from the test body and let the child run on as a second test
      // program, so a failure ends it with its own status.
      if (!files[i].Begin(PathOf(name), error)) _exit(1);
    }
    kill(getpid(), SIGTERM);
    // Reached only if the signal did not end the process; the status 2 tells this apart from a
    // failed Begin.
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if the signal killed the child by its default action, that is, without the handler.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_TRUE(Names().empty());
}

TEST_F(ReplaceFileTest, OnlyTemporariesOfProcessesThatAreGoneAreSwept) {
  // A process that has ended: its number names no process any more.
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process number; only after this call is
  // the number free.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);

  std::string error;
  FileReplacement mine;
  ASSERT_TRUE(mine.Begin(PathOf("mine.png"), error));
  const std::string own = fs::path(mine.TemporaryPath()).filename().string();
  // The same name as another process of this machine would make it.
  const std::string tail = own.substr(own.find('-', own.find(".zrtmp-") + 7));
  // The marker ".zrtmp-" has 7 characters, so the search for the next dash starts at the process
  // number, and tail is all that follows the number. For a name shaped like
  // mine.png.zrtmp-4242-host-abcdef it would be "-host-abcdef".
  const auto nameOf = [&](const std::string& stem, long pid) {
    return stem + ".zrtmp-" + std::to_string(pid) + tail;
  };
  Put(PathOf(nameOf("APR00001.png", gone)), "half");
  Put(PathOf(nameOf("render.sbatch", gone)), "half");
  // The parent process serves as another one that is still running.
  Put(PathOf(nameOf("APR00002.png", getppid())), "being written");
  // The number is that of the ended process in this name and the next, but their tails are not of
  // this machine's form, so the number alone must not condemn them.
  Put(PathOf("APR00003.png.zrtmp-" + std::to_string(gone) +
             "-otherhost-abcdef"),
      "another machine's");
  Put(PathOf("APR00004.png.zrtmp-" + std::to_string(gone) + "-17"),
      "old style");
  Put(PathOf("notes.txt"), "a user's file");
  // The name fits in full, ended process included, yet a folder is not to be swept.
  fs::create_directory(PathOf(nameOf("folder", gone)));

  // The two are APR00001.png and render.sbatch, the files with this machine's tail and the ended
  // process's number.
  EXPECT_EQ(RemoveStaleTemporaries(folder_.string()), 2u);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(
      std::count(names.begin(), names.end(), nameOf("APR00001.png", gone)), 0);
  EXPECT_EQ(
      std::count(names.begin(), names.end(), nameOf("render.sbatch", gone)), 0);
  // Eight entries were made and two swept. Left are the temporary of mine, APR00002 to APR00004,
  // notes.txt and the folder.
  EXPECT_EQ(names.size(), 6u)
      << "the live, foreign, unrelated and own ones stay";
  EXPECT_TRUE(fs::exists(mine.TemporaryPath()));
}

TEST(TemporaryOwnerTest, OnlyNamesOfThisMachinesTemporaries) {
  std::string error;
  const fs::path folder = fs::temp_directory_path();
  FileReplacement r;
  ASSERT_TRUE(r.Begin((folder / "x.png").string(), error)) << error;
  const std::string name = fs::path(r.TemporaryPath()).filename().string();
  EXPECT_EQ(TemporaryOwner(name), getpid());
  // Taken from a real name, since the part after the process number depends on the machine the
  // test runs on.
  const std::string afterPid =
      name.substr(name.find('-', name.find(".zrtmp-") + 7));
  struct Case {
    std::string name;
    long owner;
  };
  // Only the first name is whole. The others have a tail one character short, a letter in the
  // number, another machine's tail, the short numeric tail, no target name before the marker, or
  // no marker; each gives 0, for no owner.
  const Case cases[] = {
      {"x.png.zrtmp-4242" + afterPid, 4242},
      {"x.png.zrtmp-4242" + afterPid.substr(0, afterPid.size() - 1), 0},
      {"x.png.zrtmp-42a2" + afterPid, 0},
      {"x.png.zrtmp-4242-elsewhere-abcdef", 0},
      {"x.png.zrtmp-4242-17", 0},
      {".zrtmp-4242" + afterPid, 0},
      {"x.png", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TemporaryOwner(c.name), c.owner) << c.name;
}

}  // namespace
}  // namespace zr
