/*
 * Checks the command line parser against tables of argument lists: one table of lists that must
 * fill a ToolRequest, one of lists that must be refused with a telling message. The parser decides
 * where a file name ends and an entry name begins by what is on disk, so the fixture builds a
 * small folder tree before each of these tests. A last test needs no files and compares the help
 * text with the option table it describes.
 */
#include "rendertool/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace zr::rendertool {
namespace {

namespace fs = std::filesystem;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty tree in the current folder, since a file left from an earlier run could
    // change how a path is split.
    fs::remove_all("opt");
    fs::create_directories("opt/sub");
    // The file holds only entry A, yet the cases below ask it for Start: parsing splits the
    // argument but does not look the entry up.
    WriteFile("opt/A.PAR", "A { type=mandel }\n");
    WriteFile("opt/sub/B.PAR", "B { type=mandel }\n");
  }
};

TEST_F(OptionsTest, GoodCommandLinesFillTheRequest) {
  struct Case {
    std::vector<std::string> args;
    ToolRequest expected;
  };
  // Fields not named here keep the defaults of ToolRequest, so each case also checks that options
  // not given leave them alone.
  auto request = [](std::string file, std::string entry, bool given) {
    ToolRequest r;
    r.parFile = file;
    r.entryName = entry;
    r.entryGiven = given;
    return r;
  };
  ToolRequest sized = request("opt/A.PAR", "Start", true);
  sized.width = 640;
  sized.height = 480;
  ToolRequest everything = request("opt/sub/B.PAR", "", false);
  everything.width = 17;
  everything.height = 3;
  everything.output = "x.png";
  everything.fast = true;
  everything.threads = 4;
  // The smallest and the largest side accepted; 1 and 16385 are among the refused sizes in the
  // next test.
  ToolRequest edges = request("opt/A.PAR", "", false);
  edges.width = 2;
  edges.height = 16384;
  // Help is accepted without a PAR file, which is otherwise required.
  ToolRequest help;
  help.help = true;
  ToolRequest dashFile = request("-odd.PAR", "", false);

  // A path is split only behind an existing file: opt/A.PAR/Start gives file and entry, while
  // opt/missing.PAR/X and opt/sub/X (behind a folder) stay whole. A trailing slash with nothing
  // after it counts as no entry given.
  const Case cases[] = {
      {{"opt/A.PAR"}, request("opt/A.PAR", "", false)},
      {{"opt/A.PAR/Start"}, request("opt/A.PAR", "Start", true)},
      {{"opt/A.PAR/"}, request("opt/A.PAR", "", false)},
      {{"opt/sub/B.PAR/APR00150"}, request("opt/sub/B.PAR", "APR00150", true)},
      {{"opt/missing.PAR/X"}, request("opt/missing.PAR/X", "", false)},
      {{"opt/sub/X"}, request("opt/sub/X", "", false)},
      {{"--size", "640x480", "opt/A.PAR/Start"}, sized},
      {{"opt/A.PAR/Start", "--size=640X480"}, sized},
      {{"opt/sub/B.PAR", "--fast", "-o", "x.png", "--threads", "4", "--size",
        "17x3"},
       everything},
      {{"opt/A.PAR", "--size", "2x16384"}, edges},
      {{"--help"}, help},
      {{"--", "-odd.PAR"}, dashFile},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    ToolRequest got;
    std::string error;
    // Stops at the first refused case, as the fields of a failed parse are not worth comparing.
    ASSERT_TRUE(ParseToolArguments(c.args, got, error)) << label << error;
    EXPECT_EQ(got.parFile, c.expected.parFile) << label;
    EXPECT_EQ(got.entryName, c.expected.entryName) << label;
    EXPECT_EQ(got.entryGiven, c.expected.entryGiven) << label;
    EXPECT_EQ(got.width, c.expected.width) << label;
    EXPECT_EQ(got.height, c.expected.height) << label;
    EXPECT_EQ(got.output, c.expected.output) << label;
    EXPECT_EQ(got.fast, c.expected.fast) << label;
    EXPECT_EQ(got.threads, c.expected.threads) << label;
    EXPECT_EQ(got.help, c.expected.help) << label;
  }
}

TEST_F(OptionsTest, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  } cases[] = {
      {{}, "name a PAR file"},
      {{"--fast"}, "name a PAR file"},
      {{"opt/A.PAR", "--colour"}, "unknown option --colour"},
      {{"opt/A.PAR", "-x"}, "unknown option -x"},
      {{"opt/A.PAR", "--size"}, "--size needs a value: WxH"},
      {{"opt/A.PAR", "--size", "640"}, "--size 640: give the width"},
      {{"opt/A.PAR", "--size", "0x480"}, "--size 0x480"},
      {{"opt/A.PAR", "--size", "640x-4"}, "--size 640x-4"},
      {{"opt/A.PAR", "--size", "640x480x2"}, "--size 640x480x2"},
      {{"opt/A.PAR", "--size", "99999999999x2"}, "--size 99999999999x2"},
      {{"opt/A.PAR", "--size", "1x480"}, "--size 1x480: each side takes 2 to"},
      {{"opt/A.PAR", "--size", "640x16385"}, "--size 640x16385: each side"},
      {{"opt/A.PAR", "--threads", "0"}, "--threads 0: give a number from 1"},
      {{"opt/A.PAR", "--threads", "4096"}, "--threads 4096"},
      {{"opt/A.PAR", "--threads", "two"}, "--threads two"},
      {{"opt/A.PAR", "--fast=yes"}, "--fast takes no value"},
      {{"opt/A.PAR", "-o"}, "-o needs a value"},
      {{"opt/A.PAR", "-o", ""}, "-o needs the name"},
      {{"opt/A.PAR", "opt/sub/B.PAR"}, "opt/sub/B.PAR is a second one"},
      {{""}, "the PAR file name is empty"},
  };
  for (const Case& c : cases) {
    std::string label;
    // The brackets make an empty argument visible in a failure: a single empty argument prints as
    // [], no arguments as nothing.
    for (const std::string& a : c.args) label += "[" + a + "] ";
    ToolRequest got;
    std::string error;
    EXPECT_FALSE(ParseToolArguments(c.args, got, error)) << label;
    // Only a part of the message is compared, so its other words can change without breaking the
    // table.
    EXPECT_NE(error.find(c.fragment), std::string::npos)
        << label << "gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << label;
  }
}

TEST(OptionsHelpTest, EveryOptionIsExplainedWithinTheLineWidth) {
  const std::string help = ToolHelpText();
  for (const OptionRow& row : ToolOptions()) {
    // An option must stand alone on its line, indented by two spaces, with its argument after one
    // space if it takes one. The search includes the line breaks on both sides, so a mention
    // inside a sentence does not count.
    std::string head = "  " + std::string(row.name);
    if (!row.argument.empty()) head.append(" ").append(row.argument);
    EXPECT_NE(help.find("\n" + head + "\n"), std::string::npos) << row.name;
  }
  std::size_t start = 0;
  while (start < help.size()) {
    std::size_t end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    // The length leaves out the line break; a last line without one is measured up to the end of
    // the text.
    EXPECT_LE(end - start, 78u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace zr::rendertool
