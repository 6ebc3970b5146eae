/*
 * Checks the text reader and writer against real files, comparing exact bytes. The fixture's
 * helpers use plain standard streams, so neither the line-end translation nor the write budget
 * touches the bytes a test sets up or inspects. Reader tests put raw bytes down and collect what
 * ReadChar yields; writer tests go from Create through Write to Commit, or Finish and Publish,
 * then look at the target and at the folder listing, where a leftover temporary file would show.
 * The write budget is shared by the whole process, so a limit set in one test has to be lifted
 * before the next.
 */
#include "textio/text_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textio/halt.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own below the working directory.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "text_file_test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = fs::absolute(pattern);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test body at once, and some tests end with a limit still set;
    // without this reset the following tests would fail in their writes.
    SetWriteFailureAfter(-1);
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, so trouble in
    // removing the folder does not fail the test.
    fs::remove_all(folder_, ignored);
  }

  std::string PathOf(const std::string& name) const {
    return (folder_ / name).string();
  }
  // Replaces any earlier contents. The stream is closed on return, so a reader opened next sees
  // all the bytes.
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary);
    out << bytes;
  }
  // A missing file gives an empty string, just as an empty file does; where the difference
  // matters, tests look at FolderEntries as well.
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Directory order is unspecified: a comparison with a single name needs no sorting, one with
  // several names does.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

// Everything a reader yields before the end, and whether the end then stays.
std::string ReadAll(TextReader& reader, bool& endIsSticky) {
  std::string chars;
  // The limit of 1048576 characters lies far above the longest input here, about 65537, so a
  // reader that fails to report its end gives a failed check and not an endless loop.
  for (int guard = 0; guard < 1 << 20; ++guard) {
    char c = reader.ReadChar();
    // The flag is asked after the read because NUL can also be data; only the flag tells the two
    // apart.
    if (reader.AtEnd()) {
      endIsSticky = c == '\0';
      for (int again = 0; again < 3; ++again) {
        if (reader.ReadChar() != '\0' || !reader.AtEnd()) endIsSticky = false;
      }
      return chars;
    }
    chars.push_back(c);
  }
  endIsSticky = false;
  return chars;
}

// A string and not a char, because adding a char to a literal such as "a" would move a pointer
// instead of joining text.
const std::string kLE(1, kLineEnd);

// The two long cases put the CR at index 65535, the last byte of the 65536-byte buffer, so looking
// at the byte after it forces a refill. With LF there the pair gives one line end; with nothing
// there the CR still counts. In the case of 0x1A after CR, that look-ahead byte is pushed back and
// ends the file on the next read. Literals are split after \x1A because a following b, c or d
// would be read as another hex digit.
TEST_F(TextFileTest, ReadingTurnsLineEndsIntoOneCharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string chars;
  } cases[] = {
      {"CR LF", "a\r\nb", "a" + kLE + "b"},
      {"lone CR", "a\rb", "a" + kLE + "b"},
      {"lone LF", "a\nb", "a" + kLE + "b"},
      {"CR CR LF is two line ends", "a\r\r\nb", "a" + kLE + kLE + "b"},
      {"LF CR is two line ends", "a\n\rb", "a" + kLE + kLE + "b"},
      {"CR LF LF", "a\r\n\nb", "a" + kLE + kLE + "b"},
      {"no final line end", "one\r\nlast", "one" + kLE + "last"},
      {"CR as last byte", "ab\r", "ab" + kLE},
      {"0x1A in the middle ends the file",
       "ab\x1A"
       "cd\r\n",
       "ab"},
      {"0x1A right after CR",
       "a\r\x1A"
       "b",
       "a" + kLE},
      {"0x1A first",
       "\x1A"
       "abc",
       ""},
      {"NUL byte passes through", std::string("a\0b", 3),
       std::string("a\0b", 3)},
      {"other control and high bytes unchanged", "\t\x1E\xB0\xFF",
       "\t\x1E\xB0\xFF"},
      {"empty file", "", ""},
      {"CR LF split over the read buffer", std::string(65535, 'x') + "\r\ny",
       std::string(65535, 'x') + kLE + "y"},
      {"CR at the very end of a full buffer", std::string(65535, 'x') + "\r",
       std::string(65535, 'x') + kLE},
  };
  for (const Case& c : cases) {
    WriteBytes("in.txt", c.bytes);
    TextReader reader;
    ASSERT_TRUE(reader.Open(PathOf("in.txt"))) << c.name;
    // This holds for the empty file too: the end becomes known only when a read runs into it.
    EXPECT_FALSE(reader.AtEnd()) << c.name;
    bool sticky = false;
    EXPECT_EQ(ReadAll(reader, sticky), c.chars) << c.name;
    EXPECT_TRUE(sticky) << c.name;

    // The same bytes from memory read the same, also after a file.
    reader.OpenBytes(c.bytes);
    EXPECT_FALSE(reader.AtEnd()) << c.name << " (in memory)";
    sticky = false;
    EXPECT_EQ(ReadAll(reader, sticky), c.chars) << c.name << " (in memory)";
    EXPECT_TRUE(sticky) << c.name << " (in memory)";
  }
}

// The first and third reads both yield NUL; the first is the file's own byte, the third the end.
TEST_F(TextFileTest, NulByteIsNotTheEnd) {
  WriteBytes("in.txt", std::string("\0x", 2));
  TextReader reader;
  ASSERT_TRUE(reader.Open(PathOf("in.txt")));
  EXPECT_EQ(reader.ReadChar(), '\0');
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadChar(), 'x');
  EXPECT_EQ(reader.ReadChar(), '\0');
  EXPECT_TRUE(reader.AtEnd());
}

// The first file leaves the end flag set by its 0x1A. Open must clear it along with the buffer
// positions, or the second file would seem empty.
TEST_F(TextFileTest, ReopeningStartsAfresh) {
  WriteBytes("a.txt", "a\x1A");
  WriteBytes("b.txt", "b\r");
  TextReader reader;
  ASSERT_TRUE(reader.Open(PathOf("a.txt")));
  bool sticky = false;
  EXPECT_EQ(ReadAll(reader, sticky), "a");
  ASSERT_TRUE(reader.Open(PathOf("b.txt")));
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(ReadAll(reader, sticky), "b" + kLE);
}

// A folder can be opened read-only on Linux, so it is turned away by the check for a regular file
// and not by open itself.
TEST_F(TextFileTest, MissingFilesAndFoldersCannotBeRead) {
  WriteBytes("there.txt", "x");
  fs::create_directory(folder_ / "sub");
  struct Case {
    const char* name;
    std::string path;
    bool readable;
  } cases[] = {
      {"existing file", PathOf("there.txt"), true},
      {"missing file", PathOf("absent.txt"), false},
      {"folder", PathOf("sub"), false},
      {"file in missing folder", PathOf("nowhere/there.txt"), false},
      {"empty name", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanOpenForReading(c.path), c.readable) << c.name;
    TextReader reader;
    EXPECT_EQ(reader.Open(c.path), c.readable) << c.name;
    // A reader whose Open failed may still be read: it reports the end at once.
    if (!c.readable) {
      EXPECT_EQ(reader.ReadChar(), '\0') << c.name;
      EXPECT_TRUE(reader.AtEnd()) << c.name;
    }
  }
}

TEST_F(TextFileTest, FileExistsOnlyForReadableFiles) {
  EXPECT_FALSE(FileExists(PathOf("no_such_file.par")));
  WriteBytes("present.par", "x");
  EXPECT_TRUE(FileExists(PathOf("present.par")));
}

// CR and LF given as characters pass through singly, since only kLineEnd is translated. An empty
// Write does not count as writing, so that file gets no end byte.
TEST_F(TextFileTest, WritingTurnsLineEndIntoCrLfAndEndsWithOneEndByte) {
  struct Case {
    const char* name;
    std::string chars;
    std::string bytes;
  } cases[] = {
      {"lines", "ab" + kLE + "c" + kLE, "ab\r\nc\r\n\x1A"},
      {"other bytes unchanged", std::string("\0\r\n\xB0", 4),
       std::string("\0\r\n\xB0\x1A", 5)},
      {"no final line end", "x", "x\x1A"},
      {"nothing written stays empty", "", ""},
  };
  for (const Case& c : cases) {
    TextWriter writer;
    ASSERT_TRUE(writer.Create(PathOf("out.txt"))) << c.name;
    writer.Write(c.chars);
    EXPECT_TRUE(writer.Ok()) << c.name;
    EXPECT_TRUE(writer.Commit()) << c.name;
    EXPECT_FALSE(writer.IsOpen()) << c.name;
    EXPECT_EQ(ReadBytes("out.txt"), c.bytes) << c.name;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"}) << c.name;
  }
}

TEST_F(TextFileTest, WrittenFileReadsBack) {
  const std::string chars = "[entry]" + kLE + "  key=1.5" + kLE + kLE + "}";
  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("round.par")));
  // Writing character by character takes the PutByte path, which is separate from the block
  // translation behind Write.
  for (char c : chars) writer.WriteChar(c);
  ASSERT_TRUE(writer.Commit());
  TextReader reader;
  ASSERT_TRUE(reader.Open(PathOf("round.par")));
  bool sticky = false;
  EXPECT_EQ(ReadAll(reader, sticky), chars);
  EXPECT_TRUE(sticky);
}

TEST_F(TextFileTest, CommitReplacesExistingFile) {
  WriteBytes("out.txt", "old contents that are longer\r\n\x1A");
  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("out.txt")));
  // Goes through the overload for Text, which passes on the three characters of the value and not
  // the unused fourth byte.
  writer.Write(Text<4>("new"));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadBytes("out.txt"), "new\x1A");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"});
}

// Budget 5 stops among the digits, and 11 lets the CR out but not the LF. With 12 the whole text
// fits, so Ok stays TRUE and the failure comes only when Finish adds the end byte; hence the check
// against 12.
TEST_F(TextFileTest, FailedWriteLeavesOldFileAndNoTemporary) {
  const std::string old = "old\r\n\x1A";
  const std::string chars = "0123456789" + kLE;  // 12 bytes, then the end byte
  struct Case {
    const char* name;
    long long budget;
  } cases[] = {
      {"fails at the first byte", 0},
      {"fails mid-way", 5},
      {"fails inside the CR LF pair", 11},
      {"fails at the end byte", 12},
  };
  for (const Case& c : cases) {
    WriteBytes("out.txt", old);
    TextWriter writer;
    ASSERT_TRUE(writer.Create(PathOf("out.txt"))) << c.name;
    SetWriteFailureAfter(c.budget);
    writer.Write(chars);
    EXPECT_EQ(writer.Ok(), c.budget >= 12) << c.name;
    EXPECT_FALSE(writer.Commit()) << c.name;
    SetWriteFailureAfter(-1);
    EXPECT_EQ(ReadBytes("out.txt"), old) << c.name;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"}) << c.name;
  }
}

// Files of many megabytes go to the disk in steps while they are written;
// that must change neither their bytes nor what a failure leaves.
TEST_F(TextFileTest, LargeFileIsWrittenWholeOrNotAtAll) {
  // Each line becomes 70 + 2 = 72 bytes, 14400000 in all plus the end byte. A step to the disk is
  // due once 4194304 bytes have gathered, which here is after 58255 lines, so the file passes
  // three steps.
  std::string line(70, 'x');
  line += kLE;
  const int lines = 200000;  // about 14 MB
  std::string expected;
  expected.reserve(static_cast<std::size_t>(lines) * 72 + 1);
  for (int i = 0; i < lines; ++i) expected += std::string(70, 'x') + "\r\n";
  expected += '\x1A';

  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("big.txt")));
  for (int i = 0; i < lines; ++i) writer.Write(line);
  ASSERT_TRUE(writer.Commit());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 14 MB.
  EXPECT_TRUE(ReadBytes("big.txt") == expected) << "the large file differs";

  WriteBytes("big.txt", "old\r\n\x1A");
  // The same writer is used again after its Commit; Create resets its state for the new file.
  ASSERT_TRUE(writer.Create(PathOf("big.txt")));
  // 9437184 bytes are 131072 whole lines, after the second step and before the third. The next
  // line finds the budget at zero, and later writes are ignored.
  SetWriteFailureAfter(9 << 20);  // past the first steps to the disk
  for (int i = 0; i < lines; ++i) writer.Write(line);
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(ReadBytes("big.txt"), "old\r\n\x1A");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"big.txt"});
}

// Two bytes reach the temporary file before the failure. With no earlier target, the folder must
// end up empty.
TEST_F(TextFileTest, FailedWriteOfNewFileLeavesNothing) {
  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("new.txt")));
  SetWriteFailureAfter(2);
  writer.Write("abcdef");
  EXPECT_FALSE(writer.Commit());
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(TextFileTest, AbandonLeavesTargetUntouched) {
  WriteBytes("out.txt", "keep");
  {
    TextWriter writer;
    ASSERT_TRUE(writer.Create(PathOf("out.txt")));
    writer.Write("replacement");
    writer.Abandon();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Commit()) << "nothing left to commit";
  }
  {
    TextWriter dropped;  // going out of scope unfinished abandons it
    ASSERT_TRUE(dropped.Create(PathOf("out.txt")));
    dropped.Write("replacement");
  }
  EXPECT_EQ(ReadBytes("out.txt"), "keep");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"});
}

// The temporary file belongs beside the target, so a missing folder already stops Create. The
// writer then stays closed: Write does nothing and Commit returns FALSE.
TEST_F(TextFileTest, CreateFailsInMissingFolder) {
  TextWriter writer;
  EXPECT_FALSE(writer.Create(PathOf("missing/out.txt")));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(writer.Ok());
  writer.Write("ignored");
  EXPECT_FALSE(writer.Commit());
  EXPECT_TRUE(FolderEntries().empty());
}

// Create succeeds because it makes only the temporary file; the folder in the way matters first
// when Commit comes to publish. The listing is not recursive, so the inner folder does not appear
// in it.
TEST_F(TextFileTest, CommitOntoFolderFailsAndCleansUp) {
  fs::create_directory(folder_ / "taken");
  fs::create_directory(folder_ / "taken" / "inside");
  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("taken")));
  writer.Write("x");
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});
}

// A plain rename would replace a pipe without complaint, so the refusal has to come from the check
// for a regular file. Create must not open the pipe either, as opening it for writing would wait
// for a reader.
TEST_F(TextFileTest, PublishOntoAPipeFailsAndLeavesThePipe) {
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(CanReplace(pipe.string()));
  TextWriter writer;
  ASSERT_TRUE(writer.Create(pipe.string()));
  writer.Write("x");
  EXPECT_FALSE(writer.Commit());
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"pipe"});
}

TEST_F(TextFileTest, OrderlyStopRemovesUnfinishedTemporary) {
  WriteBytes("out.txt", "keep");
  const std::string target = PathOf("out.txt");
  // The block runs in a child process that must exit with code 2, and the empty pattern accepts
  // whatever it prints. The parent then checks what the child left in the folder.
  EXPECT_EXIT(
      {
        TextWriter writer;
        if (writer.Create(target)) writer.Write("half");
        Halt();
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadBytes("out.txt"), "keep");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"});
}

// Several files are put in place together: all are finished first, and only
// then renamed, so a failure while finishing one leaves every target old.
TEST_F(TextFileTest, FinishedFilesWaitBesideTheirTargetsUntilPublished) {
  struct Case {
    const char* name;
    long long budget;  // bytes until writes fail; negative: no limit
    bool abandonAfterFinish;
    bool published;  // both targets replaced
  } cases[] = {
      {"both finished, then published", -1, false, true},
      {"second file fails at its end byte", 1, false, false},
      {"finished files abandoned", -1, true, false},
  };
  for (const Case& c : cases) {
    WriteBytes("a.txt", "old a");
    WriteBytes("b.txt", "old b");
    TextWriter a;
    TextWriter b;
    ASSERT_TRUE(a.Create(PathOf("a.txt"))) << c.name;
    ASSERT_TRUE(b.Create(PathOf("b.txt"))) << c.name;
    a.Write("new a");  // 5 bytes and the end byte
    b.Write("new b");
    // Set after both writes, so the budget covers only the end bytes: with 1, the first file
    // spends it and the second finds zero.
    SetWriteFailureAfter(c.budget);
    const bool finished = a.Finish() && b.Finish();
    SetWriteFailureAfter(-1);
    EXPECT_EQ(finished, c.budget < 0) << c.name;
    if (finished) {
      EXPECT_TRUE(a.IsFinished() && b.IsFinished()) << c.name;
      // Two targets and two temporary files.
      EXPECT_EQ(FolderEntries().size(), 4u)
          << c.name << ": finished temporaries stay until published";
      EXPECT_EQ(ReadBytes("a.txt"), "old a") << c.name;
    }
    if (c.abandonAfterFinish) {
      a.Abandon();
      b.Abandon();
    }
    // An abandoned writer is no longer finished, so its Publish returns FALSE and the targets keep
    // their old bytes.
    const bool published = finished && a.Publish() && b.Publish();
    EXPECT_EQ(published, c.published) << c.name;
    EXPECT_EQ(ReadBytes("a.txt"), c.published ? "new a\x1A" : "old a")
        << c.name;
    EXPECT_EQ(ReadBytes("b.txt"), c.published ? "new b\x1A" : "old b")
        << c.name;
    // When the second Finish failed, it removed its own temporary file, but the first file's is
    // still waiting and goes here. After a publish, Abandon must leave the new targets in place.
    a.Abandon();
    b.Abandon();
    std::vector<std::string> names = FolderEntries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"})) << c.name;
  }
}

TEST_F(TextFileTest, PublishNeedsAFinishedFile) {
  WriteBytes("out.txt", "keep");
  TextWriter writer;
  EXPECT_FALSE(writer.Publish()) << "nothing created";
  ASSERT_TRUE(writer.Create(PathOf("out.txt")));
  writer.Write("x");
  // The refused call changes nothing in the open writer, so Finish and Publish still succeed
  // afterwards.
  EXPECT_FALSE(writer.Publish()) << "still being written";
  ASSERT_TRUE(writer.Finish());
  ASSERT_TRUE(writer.Publish());
  EXPECT_FALSE(writer.Publish()) << "published once only";
  EXPECT_EQ(ReadBytes("out.txt"), "x\x1A");
  {
    // Finish has already closed the stream, so the destructor must drop the temporary file even
    // though the writer is no longer open.
    TextWriter dropped;  // finished but never published
    ASSERT_TRUE(dropped.Create(PathOf("out.txt")));
    dropped.Write("y");
    ASSERT_TRUE(dropped.Finish());
  }
  EXPECT_EQ(ReadBytes("out.txt"), "x\x1A");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"});
}

TEST_F(TextFileTest, OrderlyStopRemovesFinishedTemporary) {
  WriteBytes("out.txt", "keep");
  const std::string target = PathOf("out.txt");
  EXPECT_EXIT(
      {
        TextWriter writer;
        if (writer.Create(target)) writer.Write("whole");
        if (writer.Finish()) Halt();
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadBytes("out.txt"), "keep");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace zr
