/*
 * Checks the language loader and its lookups by writing small fixture files, loading them and
 * comparing what the lookup functions give back. The loaded table outlives a test, so the tests
 * that look up texts load their own fixture first. Refused files are tested in two ways: in a
 * child process, where the exit code and the printed message can be seen, and in the test's own
 * process with the halt caught, where the texts that survived can still be looked up.
 */
#include "lang/language.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/halt_support.h"
#include "textio/halt.h"

namespace zr {
namespace {

constexpr std::size_t kStoreSize = 10000;
// A string rather than a char, so that expected texts can be joined with +. Both \n and \r\n in a
// fixture are expected back as this one character.
const std::string kEol(1, kLineEnd);

// Writes the bytes to a file in the test's working folder and returns its name.
std::string WriteFixture(const std::string& name, const std::string& bytes) {
  std::string path = "lang_fixture_" + name + ".lng";
  // Binary mode keeps \r\n, the \x1A byte and NUL exactly as the case spells them. The stream
  // closes when the function returns, so the bytes are on file before the caller loads them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

// The death test's child: loads, and the stop's message reaches the test.
void LoadExpectingStop(const std::string& path) {
  HaltInDeathTest([&] { LoadLanguage(path, kStoreSize); });
}

void Load(const std::string& name, const std::string& bytes,
          std::size_t storeSize = kStoreSize) {
  LoadLanguage(WriteFixture(name, bytes), storeSize);
}

// Loads and reports whether the loader asked for the orderly stop.
bool LoadHalts(const std::string& name, const std::string& bytes,
               std::size_t storeSize = kStoreSize) {
  // RunUntilHalt gives true when the load ran to its end, hence the negation. The process survives
  // a halt here, which lets the caller look at the table afterwards.
  const bool halted = !RunUntilHalt([&] { Load(name, bytes, storeSize); });
  SetHaltHook(nullptr);
  return halted;
}

// CharWriter is a plain function pointer and cannot carry a capture, so the characters are
// gathered in a global.
std::string Collected;
void Collect(char c) { Collected.push_back(c); }

std::string Written(std::string_view key) {
  // Without this the text of the previous lookup would stand in front of the new one.
  Collected.clear();
  WriteLangText(key, Collect);
  return Collected;
}

struct Lookup {
  const char* key;
  std::string expected;
};

// The file is a std::string with its own length because one case holds a NUL byte in the middle.
struct LoadCase {
  const char* name;
  std::string file;
  std::vector<Lookup> lookups;
};

TEST(LoadLanguage, FileFormat) {
  // Where B follows \x1A the literal is split in two: B is a hex digit and would otherwise be read
  // as part of the escape.
  const LoadCase cases[] = {
      {"empty", "", {{"BAD_INI", kTextNotFound}, {"A", kTextNotFound}}},
      {"comments_and_blank_lines",
       "; first\r\n\r\n   ; indented\n\n;last without line end",
       {{"BAD_INI", kTextNotFound}}},
      {"key_without_part", "EMPTY\nNEXT 'x'\n", {{"EMPTY", ""}, {"NEXT", "x"}}},
      {"key_at_end_of_file", "A 'a'\nLAST", {{"A", "a"}, {"LAST", ""}}},
      {"two_parts_two_lines",
       "TWO \"first\"\r\n    \"second\"\r\n",
       {{"TWO", "first" + kEol + "second"}}},
      {"three_parts_mixed_quotes",
       "T 'a' \"b\"\n\n'c'",
       {{"T", "a" + kEol + "b" + kEol + "c"}}},
      {"double_quotes_inside_apostrophes",
       "Q 'say \"hi\"'\n",
       {{"Q", "say \"hi\""}}},
      {"apostrophe_inside_double_quotes", "Q \"it's\"\n", {{"Q", "it's"}}},
      {"line_end_inside_quotes",
       "M 'one\r\ntwo'",
       {{"M", "one" + kEol + "two"}}},
      {"empty_part", "E ''\n", {{"E", ""}}},
      {"empty_parts_joined", "E '' ''\n", {{"E", kEol}}},
      {"comment_after_last_part",
       "K 'text' ; why\nL 'l'",
       {{"K", "text"}, {"L", "l"}}},
      {"comment_between_parts_ends_entry",
       "K 'a'\n; note\nL 'b'",
       {{"K", "a"}, {"L", "b"}}},
      {"duplicate_key_first_wins",
       "DUP 'first'\nDUP 'second'\n",
       {{"DUP", "first"}}},
      {"keys_case_sensitive",
       "BAD_INI 'upper'\n",
       {{"BAD_INI", "upper"},
        {"bad_ini", kTextNotFound},
        {"Bad_Ini", kTextNotFound}}},
      {"key_holds_any_characters",
       "Ab1_x.y 'odd'\n",
       {{"Ab1_x.y", "odd"}, {"Ab1", kTextNotFound}}},
      {"key_ends_at_line_end", "KEY\n'v'", {{"KEY", "v"}}},
      {"blanks_before_first_item", "   \n  A 'a'", {{"A", "a"}}},
      {"part_into_end_of_file",
       "A 'a'\nOPEN 'never closed",
       {{"A", "a"}, {"OPEN", "never closed"}}},
      {"end_byte_ends_file",
       "A 'a'\x1A"
       "B 'b'\n",
       {{"A", "a"}, {"B", kTextNotFound}}},
      {"end_byte_inside_part", "A 'cut\x1A here'", {{"A", "cut"}}},
      {"nul_byte_ends_loading",
       std::string("A 'a'\n\0B 'b'\n", 13),
       {{"A", "a"}, {"B", kTextNotFound}}},
      {"bytes_stored_unchanged",
       "G '\xCD\xDB\t\x01'",
       {{"G", "\xCD\xDB\t\x01"}}},
  };
  for (const LoadCase& c : cases) {
    // Replaces the texts of the case before, so a key such as A cannot be found by being left
    // over.
    Load(c.name, c.file);
    for (const Lookup& l : c.lookups) {
      EXPECT_EQ(std::string(LangText(l.key)), l.expected)
          << c.name << ", key " << l.key;
      EXPECT_EQ(Written(l.key), l.expected) << c.name << ", key " << l.key;
      // Presence is derived from the expected text, so no case may use "Text not found" as the
      // real text of a key.
      EXPECT_EQ(HasLangText(l.key), l.expected != kTextNotFound)
          << c.name << ", key " << l.key;
    }
  }
}

// The table holds an entry here, so the miss comes from the key and not from having nothing to
// search.
TEST(LoadLanguage, EmptyKeyIsNeverFound) {
  Load("empty_key_lookup", "A 'a'\n");
  EXPECT_FALSE(HasLangText(""));
  EXPECT_EQ(LangText(""), kTextNotFound);
}

TEST(LoadLanguage, SecondLoadReplacesTexts) {
  Load("replace_first", "A 'old'\nB 'only in first'\n");
  Load("replace_second", "A 'new'\n");
  EXPECT_EQ(LangText("A"), "new");
  // A key that only the first file had must vanish, not just the shared key change its text.
  EXPECT_FALSE(HasLangText("B"));
}

TEST(LoadLanguageDeathTest, BadItemStartStops) {
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"tab", "A 'a'\n\tB 'b'\n"},      {"digit", "1KEY 'x'\n"},
      {"lower_case", "key 'x'\n"},      {"quote_without_key", "'x'\n"},
      {"text_after_part", "A 'a' b\n"}, {"hash_comment", "# not a comment\n"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFixture(std::string("bad_") + c.name, c.file);
    EXPECT_EXIT(LoadExpectingStop(path), ::testing::ExitedWithCode(2),
                "===>  HALT called")
        << c.name;
  }
}

// What the stop prints: the file, the line and what is wrong on one line of
// its own, and only then the halt text (in the child both streams reach
// the test in the order they were written).
std::string StopRegex(const std::string& reason) {
  std::string escaped;
  for (char c : reason) {
    // The reason and the path go into a regular expression, so ".lng" must become "\.lng" to match
    // only a real dot.
    if (std::string_view(".()[]{}*+?|^$\\").find(c) != std::string_view::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  // The death test accepts a match anywhere in the output; ^ and $ make it cover everything the
  // child printed, so an extra line fails too.
  return std::string("^") + escaped + "\n\n===>  HALT called\n$";
}

TEST(LoadLanguageDeathTest, StopsSayWhereAndWhat) {
  std::string fullTable;
  for (std::size_t i = 0; i < kMaxLanguageTexts; ++i) {
    fullTable += "K";
    fullTable += std::to_string(i);
    fullTable += " 't'\n";
  }
  struct Case {
    const char* name;
    std::string file;
    std::size_t storeSize;
    std::string reason;  // after the file name
  } cases[] = {
      {"tab", "A 'a'\n\tB 'b'\n", kStoreSize,
       " line 2: a line must start with a key in capitals or with ;"},
      {"lower_case", "; remark\r\n\r\nkey 'x'\r\n", kStoreSize,
       " line 3: a line must start with a key in capitals or with ;"},
      {"long_key", "A 'a'\nABCDEFGHIJKLMNOP 'k'\n", kStoreSize,
       " line 2: a key longer than 15 characters"},
      {"store", "A 'ab'\nB 'c'\n", 4,
       " line 2: the texts need more room than the 4 bytes of the text store"},
      {"table", fullTable + "LAST 't'\n", kStoreSize,
       std::string(" line ") + std::to_string(kMaxLanguageTexts + 1) +
           ": more than " + std::to_string(kMaxLanguageTexts) + " texts"},
  };
  for (const Case& c : cases) {
    const std::string path =
        WriteFixture(std::string("where_") + c.name, c.file);
    EXPECT_EXIT(HaltInDeathTest([&] { LoadLanguage(path, c.storeSize); }),
                ::testing::ExitedWithCode(2), StopRegex(path + c.reason))
        << c.name;
  }
  // A file left under this name would be opened and the expected stop would not come.
  std::remove("lang_fixture_does_not_exist.lng");
  EXPECT_EXIT(LoadExpectingStop("lang_fixture_does_not_exist.lng"),
              ::testing::ExitedWithCode(2),
              StopRegex("lang_fixture_does_not_exist.lng: the language file "
                        "cannot be read"));
}

TEST(LoadLanguageDeathTest, MissingFileStops) {
  std::remove("lang_fixture_does_not_exist.lng");
  EXPECT_EXIT(LoadExpectingStop("lang_fixture_does_not_exist.lng"),
              ::testing::ExitedWithCode(2), "===>  HALT called");
}

// A file the table, a key or the store cannot hold as a whole is refused
// like a malformed one; the texts loaded before stay in place.
TEST(LoadLanguage, LimitsStopAndKeepEarlierTexts) {
  std::string fullTable;
  for (std::size_t i = 0; i < kMaxLanguageTexts; ++i) {
    fullTable.append("K").append(std::to_string(i)).append(" 't'\n");
  }

  // The store counts each text with its NUL and each joining line end: 'ab' 'c' needs 2 + 1 + 1 +
  // 1 = 5 bytes, so 4 are too few. An entry without a part still needs 1 byte. A repeated key
  // counts towards the table's limit although its text is not used.
  struct Case {
    const char* name;
    std::string file;
    std::size_t storeSize;
    bool halts;
  } cases[] = {
      {"table_full", fullTable, kStoreSize, false},
      {"one_text_too_many", fullTable + "LAST 't'\n", kStoreSize, true},
      {"one_too_many_duplicates_count", fullTable + "K0 'again'\n", kStoreSize,
       true},
      {"key_15_chars", "ABCDEFGHIJKLMNO 'k'\n", kStoreSize, false},
      {"key_16_chars", "ABCDEFGHIJKLMNOP 'k'\n", kStoreSize, true},
      // "ab" + NUL and "c" + NUL need exactly 5 bytes.
      {"store_exactly_full", "A 'ab'\nB 'c'\n", 5, false},
      {"store_one_short", "A 'ab'\nB 'c'\n", 4, true},
      {"store_no_room_for_line_end", "A 'ab' 'c'\n", 4, true},
      {"store_zero_empty_file", "; nothing\n", 0, false},
      {"store_zero_one_entry", "A\n", 0, true},
  };
  for (const Case& c : cases) {
    // Loaded anew for each case, because a case that succeeds replaces it.
    Load("limits_before", "BEFORE 'kept'\n");
    const bool halted = LoadHalts(c.name, c.file, c.storeSize);
    EXPECT_EQ(halted, c.halts) << c.name;
    // BEFORE is found exactly when the load was refused: a halt keeps the old texts, a success
    // drops them.
    EXPECT_EQ(HasLangText("BEFORE"), c.halts) << c.name;
  }
  Load("limits_full", fullTable);
  // K249, the last entry that fits, must be as reachable as the others.
  EXPECT_EQ(
      LangText(std::string("K").append(std::to_string(kMaxLanguageTexts - 1))),
      "t");
  Load("limits_key15", "ABCDEFGHIJKLMNO 'k'\n");
  EXPECT_EQ(LangText("ABCDEFGHIJKLMNO"), "k");
  // A key of 16 characters must not be cut to 15 and then match the stored one.
  EXPECT_FALSE(HasLangText("ABCDEFGHIJKLMNOP"));
  Load("limits_exact_store", "A 'ab'\nB 'c'\n", 5);
  EXPECT_EQ(LangText("A"), "ab");
  EXPECT_EQ(LangText("B"), "c");
}

// Room left after the text is filled with NULs, but a text that fills or exceeds the capacity gets
// none: "Calculate" has 9 characters, so capacity 10 leaves one NUL and capacity 9 leaves no
// terminator.
TEST(GetLangText, CopiesAndCutsAtCapacity) {
  Load("get", "MNU 'Calculate'\nNONE\n");
  struct Case {
    const char* key;
    std::size_t capacity;
    std::string expected;  // the whole destination, NUL filler included
  } cases[] = {
      {"MNU", 12, std::string("Calculate\0\0\0", 12)},
      {"MNU", 10, std::string("Calculate\0", 10)},
      {"MNU", 9, "Calculate"},
      {"MNU", 4, "Calc"},
      {"MNU", 1, "C"},
      {"NONE", 3, std::string("\0\0\0", 3)},
      {"ABSENT", 15, std::string("Text not found\0", 15)},
      {"ABSENT", 5, "Text "},
  };
  for (const Case& c : cases) {
    // A guard byte after the destination must survive.
    std::vector<char> buffer(c.capacity + 1, '#');
    GetLangText(c.key, buffer.data(), c.capacity);
    // Built from the full capacity, not up to the first NUL, so the filler is compared as well.
    EXPECT_EQ(std::string(buffer.data(), c.capacity), c.expected)
        << c.key << " into " << c.capacity;
    EXPECT_EQ(buffer[c.capacity], '#') << c.key << " into " << c.capacity;
  }
  char untouched = '#';
  // With capacity 0 not even a NUL may be written.
  GetLangText("MNU", &untouched, 0);
  EXPECT_EQ(untouched, '#');

  // The template passes N as the capacity, so all 4 characters are used for text and none is kept
  // for a NUL.
  Text<4> small;
  GetLangText("MNU", small);
  EXPECT_EQ(small, "Calc");
  Text<31> label;
  GetLangText("MNU", label);
  EXPECT_EQ(label, "Calculate");
}

}  // namespace
}  // namespace zr
