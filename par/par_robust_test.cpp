// The source file reader under inputs far beyond any real animation: more
// entries than a list may hold, and files of 20 MB that are not a PAR file
// at all. Each must end in a clear outcome (key frames, a refusal through
// the error state, or a reported fault), read the whole input at most once,
// and leave no node and no half-built list behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "core/error_state.h"
#include "core/frame_list.h"
#include "lang/language.h"
#include "par/par_parser.h"
#include "core/records.h"
#include "par/source_reader.h"
#include "screen/message_window.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testing/program_state.h"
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

std::string WindowText() {
  std::string text;
  for (int row = 16; row <= 22; ++row) text += RowText(row);
  return text;
}

// A realistic key frame: directives, understood keys, kept keys and a
// continued line.
std::string KeyFrameEntry(unsigned i) {
  const double half = 2.0 / (1.0 + i % 97);
  return std::string("f").append(std::to_string(i)) +
         " { ; #ZR S(1) V(10) R(" +
         std::to_string(i % 5) + ")\r\n  reset type=mandel corners=" +
         std::to_string(-half) + "/" + std::to_string(half) + "/" +
         std::to_string(-half * 0.75) + "/" + std::to_string(half * 0.75) +
         "\r\n  maxiter=" + std::to_string(150 + i % 1000) +
         " colors=000<3>fff\\\r\n    123 float=y\r\n  }\r\n";
}

class ParRobustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WriteFile(kLanguageFile, std::string("READING_PARA \"reading\"\r\n"
                                         "PARA_READ \"") +
                                 kReadText + "\"\r\nPARA_NOT_FOUND \"" +
                                 kNotFoundText + "\"\r\n"
                                 "PAR_AT_LINE \"<line>\"\r\n");
    LoadLanguage(kLanguageFile, 10000);
  }

  void SetUp() override {
    ResetProgramState();
    Settings.ParFilename = kSourceFile;
    liveBefore_ = LiveNodeCount();
  }

  void TearDown() override {
    ResetProgramState();
    std::remove(kSourceFile);
  }

  // Between the cases of one test: the key-frame state and the error only,
  // so that the settings and the window stay as the test set them.
  static void ResetState() {
    EmptyAllLists();
    colorRotationUsed = false;
    ClearError();
    SetAllocationLimit(-1);
  }

  // After any outcome the key-frame state describes exactly the list there
  // is.
  void ExpectConsistentState() {
    EXPECT_EQ(ListLength(keyFrames), keyFrameCount);
    EXPECT_EQ(LiveNodeCount(), liveBefore_ + static_cast<long>(keyFrameCount))
        << "every node lives in the key-frame list";
  }

  long liveBefore_ = 0;
};

// More entries than the 16-bit key-frame count can hold: the list is
// refused as a whole, like a list that ran out of memory, the key frames
// read before stay, and the next file reads normally.
TEST_F(ParRobustTest, SeventyThousandEntriesAreRefusedWholeAndTheNextFileReads) {
  std::string file;
  file.reserve(70000 * 140);
  for (unsigned i = 0; i < 70000; ++i) file += KeyFrameEntry(i);
  WriteFile(kSourceFile, file);

  WriteFile(kSourceFile + std::string(".small"), KeyFrameEntry(1));
  Settings.ParFilename = kSourceFile + std::string(".small");
  ASSERT_EQ(ReadSourcePar(), SourceRead::kRead);
  ASSERT_EQ(keyFrameCount, 1);
  const FrameNode* head = keyFrames;

  InitScreen();
  OpenMessageWindow(0, 15, 79, 23);
  Settings.ParFilename = kSourceFile;
  EXPECT_EQ(ReadSourcePar(), SourceRead::kRefused);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText, kHeapOverflow);
  EXPECT_EQ(keyFrameCount, 1) << "the earlier key frames stay";
  EXPECT_EQ(keyFrames, head);
  EXPECT_EQ(LiveNodeCount(), liveBefore_ + 1) << "no node outlives the refusal";
  EXPECT_EQ(firstEntry.name, "f1");
  EXPECT_EQ(WindowText().find(kReadText), std::string::npos)
      << "the read is not reported as complete";
  // The read stops at the first entry beyond the limit, never holding more
  // than the limit's nodes, instead of going on through the file.
  EXPECT_NE(WindowText().find("f65535, "), std::string::npos);
  EXPECT_EQ(WindowText().find("f65536"), std::string::npos);
  ExpectConsistentState();

  ClearError();
  Settings.ParFilename = kSourceFile + std::string(".small");
  EXPECT_EQ(ReadSourcePar(), SourceRead::kRead);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(keyFrameCount, 1);
  ExpectConsistentState();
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
       entry + "k=" + std::string(kGarbageBytes, 'v') + " }\r\n", false, 1,
       0},
      {"a kept key of 20 MB after a short one",
       entry + "a=b k=" + std::string(kGarbageBytes, 'v') + " }\r\n", false,
       1, 4},
      {"a type of 20 MB", entry + "type=" + std::string(kGarbageBytes, 't'),
       true, 0},
      {"20 MB of end bytes after an entry",
       entry + "}\r\n" + std::string(kGarbageBytes, '\x1a'), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetState();
    WriteFile(kSourceFile, c.file);
    const bool read = ReadSourcePar() == SourceRead::kRead;
    EXPECT_EQ(!read, c.faults);
    EXPECT_FALSE(ErrorFlag);
    if (read) {
      EXPECT_EQ(keyFrameCount, c.keyFrames);
      EXPECT_NE(WindowText().find(kReadText), std::string::npos);
    } else {
      // Reported with the file's name and where in it.
      EXPECT_NE(WindowText().find(std::string(kSourceFile) + " <line> "),
                std::string::npos);
      EXPECT_EQ(keyFrameCount, 0);
    }
    ExpectConsistentState();
    if (read && c.keyFrames == 1) {
      EXPECT_EQ(firstWidth, 4.0);
      // Kept keys are cut at their room, never stored beyond it, and
      // never inside an item.
      EXPECT_EQ(firstEntry.otherKeys.Length(), c.otherKeysLength);
    }
  }
}

// A device or a pipe named as the source file is not a file: /dev/zero
// never ends, a FIFO without a writer would wait forever. Each is reported
// as missing and the key frames read before stay.
TEST_F(ParRobustTest, DevicesAndPipesAreNotSourceFiles) {
  const std::string fifo = "par_robust_test.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(name);
    Settings.ParFilename = kSourceFile;
    WriteFile(kSourceFile, KeyFrameEntry(0) + KeyFrameEntry(1));
    ASSERT_EQ(ReadSourcePar(), SourceRead::kRead);
    ASSERT_EQ(keyFrameCount, 2);
    InitScreen();
    OpenMessageWindow(0, 15, 79, 23);
    Settings.ParFilename = name;
    EXPECT_EQ(ReadSourcePar(), SourceRead::kMissing);
    EXPECT_NE(WindowText().find(kNotFoundText + name), std::string::npos);
    EXPECT_EQ(keyFrameCount, 2);
    ExpectConsistentState();
  }
  std::remove(fifo.c_str());
}

}  // namespace
}  // namespace zr
