/*
 * Makes a small directory and a language file on disk, lists into the message window and reads the
 * text and writing position back from the screen. The fixture sets everything up anew for each
 * test and afterwards checks that the current directory has not moved. Tests that run several
 * cases reopen and clear the window for each, so that old text cannot pass for new.
 */
#include "screen/directory_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lang/language.h"
#include "screen/keyboard.h"
#include "screen/message_window.h"
#include "screen/screen.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Relative, so a test that changes directory must go back before TearDown can find it.
constexpr char kFixture[] = "dirlist_fixture";

// Row 0 is screen row 16, below the window's top edge; columns 1..78 leave out its sides.
std::string WindowLine(int row) { return RowText(16 + row).substr(1, 78); }

std::string Trimmed(std::string s) {
  // On a blank string npos + 1 wraps to 0 and the whole text goes.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Mixed-case names, a directory and a dot file that match the patterns, and
// a name without extension.
class DirectoryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* f = std::fopen("directory_list_test.lng", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "DIRECTORY \"Dir \"\r\nDIR_NOT_FOUND \"No dir\"\r\n"
        "DRIVE_NOT_FOUND \"No drive\"\r\n",
        f);
    std::fclose(f);
    LoadLanguage("directory_list_test.lng", 10000);

    // Files left by a run that broke off would show up in the listings.
    fs::remove_all(kFixture);
    fs::create_directory(kFixture);
    for (const char* name : {"flight.par", "Alpha.PAR", "zoom.Par", "run.bat",
                             "README", ".hidden.par", "notes.txt"}) {
      Touch(fs::path(kFixture) / name);
    }
    // Matches "*.par" by name; only the check for ordinary files keeps it out.
    fs::create_directory(fs::path(kFixture) / "sub.par");

    InitScreen();
    ClearKeyQueue();
    OpenMessageWindow(0, 15, 79, 23);
    startDirectory = CurrentDirectory();
  }
  void TearDown() override {
    EXPECT_EQ(CurrentDirectory(), startDirectory);
    fs::remove_all(kFixture);
  }
  std::string startDirectory;
};

// Six 13-column entries fill a line exactly.
std::string Entries(std::initializer_list<const char*> names) {
  std::string line;
  for (const char* name : names) {
    std::string entry = name;
    // Pads to one cell; a name over 13 characters would be cut, so the helper is for short ones.
    entry.resize(13, ' ');
    line += entry;
  }
  return Trimmed(line);
}

TEST_F(DirectoryListTest, ListsMatchingOrdinaryFilesSortedByName) {
  struct Case {
    const char* pattern;
    std::string entries;
    int endRow;  // six entries fill their line, which wraps by itself
  } cases[] = {
      {"*.PAR", Entries({"Alpha.PAR", "flight.par", "zoom.Par"}), 18},
      {"*.par", Entries({"Alpha.PAR", "flight.par", "zoom.Par"}), 18},
      {"*.BAT", Entries({"run.bat"}), 18},
      {"*.*",
       Entries({"Alpha.PAR", "flight.par", "notes.txt", "README", "run.bat",
                "zoom.Par"}),
       19},
      {"?OOM.*", Entries({"zoom.Par"}), 18},
      {"*.EXE", "", 18},
  };
  for (const Case& c : cases) {
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    ListDirectory(kFixture, c.pattern);
    EXPECT_EQ(Trimmed(WindowLine(0)), std::string("Dir ") + kFixture)
        << c.pattern;
    EXPECT_EQ(Trimmed(WindowLine(1)), c.entries) << c.pattern;
    // The closing line break: the writer waits at the start of a free line.
    int column = -1, row = -1;
    WhereXY(column, row);
    EXPECT_EQ(column, 1) << c.pattern;
    // The heading is on row 16. Up to three entries stay on 17 and the closing line end leads to
    // 18, as it does with no entry; six take 78 columns, wrap to 18 and end on 19.
    EXPECT_EQ(row, c.endRow) << c.pattern;
    EXPECT_EQ(Trimmed(WindowLine(2)), "") << c.pattern;
  }
}

TEST_F(DirectoryListTest, LeadingBlanksAreIgnored) {
  ListDirectory(std::string("   ") + kFixture, "*.BAT");
  EXPECT_EQ(Trimmed(WindowLine(0)), std::string("Dir ") + kFixture);
  EXPECT_EQ(Trimmed(WindowLine(1)), "run.bat");
}

TEST_F(DirectoryListTest, AnEmptyTextListsTheCurrentDirectory) {
  for (const char* text : {"", "   "}) {
    ASSERT_EQ(chdir(kFixture), 0);
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    ListDirectory(text, "*.BAT");
    // Read before going back, or it would show the start directory whatever the listing had done.
    std::string after = CurrentDirectory();
    ASSERT_EQ(chdir(startDirectory.c_str()), 0);
    EXPECT_EQ(after, (fs::path(startDirectory) / kFixture).string())
        << "[" << text << "]";
    EXPECT_EQ(Trimmed(WindowLine(0)), "Dir .") << "[" << text << "]";
    EXPECT_EQ(Trimmed(WindowLine(1)), "run.bat") << "[" << text << "]";
  }
}

TEST_F(DirectoryListTest, FailuresListNothing) {
  std::string missing = std::string(kFixture) + "/missing";
  std::string file = std::string(kFixture) + "/flight.par";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"c:", "No drive"},
      {" c:\\fractals", "No drive"},
      {std::string("C:") + kFixture, "No drive"},
      {missing, "No dir"},
      {file, "No dir"},  // the usual content of a file-name line
  };
  for (const Case& c : cases) {
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    ListDirectory(c.text, "*.*");
    EXPECT_EQ(Trimmed(WindowLine(0)), c.message) << c.text;
    EXPECT_EQ(Trimmed(WindowLine(1)), "") << c.text;
    int column = -1, row = -1;
    WhereXY(column, row);
    EXPECT_EQ(column, 1) << c.text;
    // The message stands on row 16 and one line end follows, a row less than after an empty
    // listing.
    EXPECT_EQ(row, 17) << c.text;
  }
}

TEST_F(DirectoryListTest, EntriesTakeWholeThirteenColumnCellsAndNeverTouch) {
  struct Case {
    const char* name;
    int columns;
  } cases[] = {
      {"A.PAR", 13},
      {"ABCDEFGH.PAR", 13},   // 12 characters and one blank
      {"ABCDEFGHI.PAR", 26},  // 13 characters and a blank: two cells
      {"ABCDEFGHIJ.PAR", 26},
      {"2005.03.29-Deep_Scepter.p", 26},  // 25 characters
      {"2005.03.29-Deep_Scepter.par", 39},
  };
  // Width is the length plus one blank, rounded up to a multiple of 13: 25 characters need one
  // blank for 26, 27 need twelve for 39.
  for (const Case& c : cases) {
    OpenMessageWindow(0, 15, 79, 23);
    ClearRect(1, 16, 78, 22);
    // Not the 0x70 expected below, so blanks drawn in the current attribute would fail.
    SetAttribute(0x07);
    ListEntry(c.name);
    int column = -1, row = -1;
    WhereXY(column, row);
    EXPECT_EQ(column, 1 + c.columns) << c.name;
    EXPECT_EQ(CellAt(c.columns, 16).attr, 0x70) << c.name;  // blanks drawn
  }
}

TEST_F(DirectoryListTest, SixEntriesFillALine) {
  // No line end is written here: six cells of 13 fill the 78 columns and the seventh wraps.
  for (int i = 0; i < 7; ++i) ListEntry("NAME" + std::to_string(i) + ".PAR");
  EXPECT_EQ(Trimmed(WindowLine(0)),
            Entries({"NAME0.PAR", "NAME1.PAR", "NAME2.PAR", "NAME3.PAR",
                     "NAME4.PAR", "NAME5.PAR"}));
  EXPECT_EQ(Trimmed(WindowLine(1)), "NAME6.PAR");
}

}  // namespace
}  // namespace zr
