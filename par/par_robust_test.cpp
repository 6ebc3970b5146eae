// The source file reader under inputs far beyond any real animation: more
// entries than a list may hold, and files of 20 MB that are not a PAR file
// at all. Each must end in a clear outcome (key frames, a refusal returned
// as a failure, or a reported fault), read the whole input at most once,
// and leave no node and no half-built list behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "core/frame_list.h"
#include "core/records.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "par/source_reader.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {
namespace {

constexpr const char* kLanguageFile = "par_robust_test.lng";
constexpr const char* kSourceFile = "par_robust_test.par";
constexpr const char* kReadText = "<read>";
constexpr const char* kNotFoundText = "<missing>";
constexpr std::size_t kGarbageBytes = 20u << 20;

unsigned ListLength(const FrameNode* head) {
  unsigned n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

// A realistic key frame: directives, understood keys, kept keys and a
// continued line.
std::string KeyFrameEntry(unsigned i) {
  const double half = 2.0 / (1.0 + i % 97);
  return std::string("f").append(std::to_string(i)) + " { ; #ZR S(1) V(10) R(" +
         std::to_string(i % 5) +
         ")\r\n  reset type=mandel corners=" + std::to_string(-half) + "/" +
         std::to_string(half) + "/" + std::to_string(-half * 0.75) + "/" +
         std::to_string(half * 0.75) +
         "\r\n  maxiter=" + std::to_string(150 + i % 1000) +
         " colors=000<3>fff\\\r\n    123 float=y\r\n  }\r\n";
}

class ParRobustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("READING_PARA \"reading\"\r\n"
                                         "PARA_READ \"") +
                                 kReadText + "\"\r\nPARA_NOT_FOUND \"" +
                                 kNotFoundText +
                                 "\"\r\n"
                                 "PAR_AT_LINE \"<line>\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    SetAllocationLimit(-1);
    liveBefore_ = LiveNodeCount();
  }

  void TearDown() override { std::remove(kSourceFile); }

  // Reads the named file; what the reader said is in report_.
  KeyFrameRead Read(const std::string& name) {
    report_ = RecordingReport();
    return ReadKeyFrames(name, report_);
  }

  // After any outcome every node alive belongs to the key frames read.
  void ExpectConsistentState(const KeyFrameRead& read) {
    EXPECT_EQ(ListLength(read.keys.frames.Head()), read.keys.frames.Size());
    EXPECT_EQ(LiveNodeCount(),
              liveBefore_ + static_cast<long>(read.keys.frames.Size()))
        << "every node lives in a key-frame list";
  }
  bool Said(const std::string& text) const {
    return report_.Text().find(text) != std::string::npos;
  }

  RecordingReport report_;
  long liveBefore_ = 0;
};

// More entries than the 16-bit key-frame count can hold: the list is
// refused as a whole, like a list that ran out of memory, and the next file
// reads normally.
TEST_F(ParRobustTest,
       SeventyThousandEntriesAreRefusedWholeAndTheNextFileReads) {
  std::string file;
  file.reserve(70000 * 140);
  for (unsigned i = 0; i < 70000; ++i) file += KeyFrameEntry(i);
  WriteFile(kSourceFile, file);

  WriteFile(kSourceFile + std::string(".small"), KeyFrameEntry(1));

  const KeyFrameRead refused = Read(kSourceFile);
  EXPECT_EQ(refused.status, SourceRead::kRefused);
  EXPECT_EQ(refused.failure.lead, kHeapOverflow);
  EXPECT_TRUE(refused.keys.frames.Empty());
  EXPECT_EQ(LiveNodeCount(), liveBefore_) << "no node outlives the refusal";
  EXPECT_FALSE(Said(kReadText)) << "the read is not reported as complete";
  // The read stops at the first entry beyond the limit, never holding more
  // than the limit's nodes, instead of going on through the file.
  EXPECT_TRUE(Said("f65535, "));
  EXPECT_FALSE(Said("f65536"));
  ExpectConsistentState(refused);

  const KeyFrameRead small = Read(kSourceFile + std::string(".small"));
  EXPECT_EQ(small.status, SourceRead::kRead);
  EXPECT_FALSE(small.failure.Failed());
  EXPECT_EQ(small.keys.frames.Size(), 1u);
  EXPECT_EQ(small.keys.firstEntry.name, "f1");
  ExpectConsistentState(small);
  std::remove((kSourceFile + std::string(".small")).c_str());
}

TEST_F(ParRobustTest, TwentyMegabytesOfGarbageEndClearly) {
  std::mt19937 random(20260101u);
  std::string noise(kGarbageBytes, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);

  struct Case {
    const char* label;
    std::string file;
    bool faults;
    unsigned keyFrames;  // when it is read
    std::size_t otherKeysLength = 0;
  };
  const std::string entry = "e { corners=-2/2/-1.5/1.5 ";
  const Case cases[] = {
      {"random bytes", noise, true, 0},
      {"one name that never ends", std::string(kGarbageBytes, 'x'), true, 0},
      {"an entry whose brace never closes",
       [&] {
         std::string s = entry;
         while (s.size() < kGarbageBytes) s += "k=v ";
         return s;
       }(),
       true, 0},
      {"a continuation that never continues",
       entry + "colors=000\\" + std::string(kGarbageBytes, ' '), true, 0},
      {"only blanks and line ends",
       [] {
         std::string s;
         while (s.size() < kGarbageBytes) s += "  \t \r\n\n\r";
         return s;
       }(),
       false, 0},
      {"only NUL bytes", std::string(kGarbageBytes, '\0'), false, 0},
      {"a comment of 20 MB",
       entry + "; " + std::string(kGarbageBytes, '#') + "\r\n }\r\n", false, 1},
      {"a kept key of 20 MB (left out whole)",
       entry + "k=" + std::string(kGarbageBytes, 'v') + " }\r\n", false, 1, 0},
      {"a kept key of 20 MB after a short one",
       entry + "a=b k=" + std::string(kGarbageBytes, 'v') + " }\r\n", false, 1,
       4},
      {"a type of 20 MB", entry + "type=" + std::string(kGarbageBytes, 't'),
       true, 0},
      {"20 MB of end bytes after an entry",
       entry + "}\r\n" + std::string(kGarbageBytes, '\x1a'), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(kSourceFile, c.file);
    const KeyFrameRead result = Read(kSourceFile);
    const bool read = result.status == SourceRead::kRead;
    EXPECT_EQ(!read, c.faults);
    EXPECT_FALSE(result.failure.Failed());
    if (read) {
      EXPECT_EQ(result.keys.frames.Size(), c.keyFrames);
      EXPECT_TRUE(Said(kReadText));
    } else {
      // Reported with the file's name and where in it.
      EXPECT_TRUE(Said(std::string(kSourceFile) + " <line> "));
      EXPECT_TRUE(result.keys.frames.Empty());
    }
    ExpectConsistentState(result);
    if (read && c.keyFrames == 1) {
      EXPECT_EQ(result.keys.firstWidth, 4.0);
      // Kept keys are cut at their room, never stored beyond it, and
      // never inside an item.
      EXPECT_EQ(result.keys.firstEntry.otherKeys.Length(), c.otherKeysLength);
    }
  }
}

// A device or a pipe named as the source file is not a file: /dev/zero
// never ends, a FIFO without a writer would wait forever. Each is reported
// as missing.
TEST_F(ParRobustTest, DevicesAndPipesAreNotSourceFiles) {
  const std::string fifo = "par_robust_test.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(name);
    const KeyFrameRead result = Read(name);
    EXPECT_EQ(result.status, SourceRead::kMissing);
    EXPECT_TRUE(Said(kNotFoundText + name));
    EXPECT_TRUE(result.keys.frames.Empty());
    ExpectConsistentState(result);
  }
  std::remove(fifo.c_str());
}

}  // namespace
}  // namespace zr
