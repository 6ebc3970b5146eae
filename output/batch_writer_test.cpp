#include "output/batch_writer.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "textio/text.h"

namespace zr {
namespace {

class BatchWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bat_.Create(path_)); }
  void TearDown() override { std::remove(path_.c_str()); }

  // Commits the file and gives its bytes.
  std::string Finish() {
    EXPECT_TRUE(bat_.Commit());
    return ReadFile(path_);
  }

  const std::string path_ =
      "batch_fixture_" + std::to_string(getpid()) + ".bat";
  TextWriter bat_;
};

TEST_F(BatchWriterTest, DefaultSettingsGiveTheLabelAndTheCommandLine) {
  // The default picture folder.
  WriteBatchFrame(bat_, "ANIMATIO.PAR", "APR00000", "C:\\FRACTINT");
  EXPECT_EQ(Finish(),
            ":APR00000\r\n"
            "FRACTINT @ANIMATIO.PAR/APR00000 batch=yes sound=off "
            "overwrite=yes savename=C:\\FRACTINT\\APR00000\r\n\x1A");
}

TEST_F(BatchWriterTest, TextsEndAtTheirFirstNul) {
  WriteBatText(bat_, std::string_view("ab\0cd", 5));
  WriteBatText(bat_, std::string_view(&kLineEnd, 1));
  // A name that carries a NUL is cut there, and the line still ends.
  WriteBatchFrame(bat_, std::string_view("A.PAR\0junk", 10), "X0000000", "");
  EXPECT_EQ(Finish(),
            "ab\r\n:X0000000\r\nFRACTINT @A.PAR/X0000000 batch=yes "
            "sound=off overwrite=yes savename=X0000000\r\n\x1A");
}

}  // namespace
}  // namespace zr
