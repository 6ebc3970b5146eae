/*
 * Checks the selection functions with tables of cases, first each one alone and then all together.
 * The parser tables pair accepted texts with refused ones, and the selection table lists the exact
 * positions expected. The last test follows the path a chunk takes to another process: select,
 * split, write as text, parse and select again. Its joined result must equal the first selection.
 */
#include "rendertool/frame_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::rendertool {
namespace {

TEST(FrameSelectionTest, RangeValuesAreReadOrRefused) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t first, last;
  };
  // The refused texts fail for different reasons: "10-2" ends before it starts, "-3" and "3-" lack
  // one number, "1-2-3" has digits and a dash left over, and the long one does not fit in size_t.
  const Case cases[] = {
      {"0-193", true, 0, 193},
      {"5-5", true, 5, 5},
      {"7", true, 7, 7},
      {"10-2", false, 0, 0},
      {"-3", false, 0, 0},
      {"3-", false, 0, 0},
      {"a-b", false, 0, 0},
      {"1-2-3", false, 0, 0},
      {"", false, 0, 0},
      {" 1-2", false, 0, 0},
      {"1 -2", false, 0, 0},
      {"+1-2", false, 0, 0},
      {"99999999999999999999999-1", false, 0, 0},
  };
  for (const Case& c : cases) {
    FrameSelection s;
    std::string error;
    EXPECT_EQ(ParseFrameRange(c.text, s, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s.first, c.first) << c.text;
      // 9999 appears in no case, so a last position that was never set fails the comparison.
      EXPECT_EQ(s.last.value_or(9999), c.last) << c.text;
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos)
          << c.text << ": the message names the value: " << error;
    }
  }
}

TEST(FrameSelectionTest, StepValuesAreReadOrRefused) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t every;
  };
  // "0" is a well-formed number and is refused for its value alone; the other refused texts are
  // not numbers of plain digits.
  const Case cases[] = {{"1", true, 1},   {"12", true, 12}, {"0", false, 0},
                        {"-2", false, 0}, {"x", false, 0},  {"", false, 0}};
  for (const Case& c : cases) {
    FrameSelection s;
    std::string error;
    EXPECT_EQ(ParseFrameStep(c.text, s, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s.every, c.every) << c.text;
    }
  }
}

TEST(FrameSelectionTest, SelectionTakesPositionsInFileOrder) {
  struct Case {
    const char* name;
    FrameSelection selection;
    std::size_t count;
    bool ok;
    std::vector<std::size_t> expected;
  };
  // The limits are tried on both sides: with 8 entries, 7 is the last valid position and is taken
  // by 1, 4, 7, while a range ending at 6 in a file of 6 entries is refused.
  const Case cases[] = {
      {"whole file", {0, std::nullopt, 1}, 4, true, {0, 1, 2, 3}},
      {"every third", {0, std::nullopt, 3}, 8, true, {0, 3, 6}},
      {"step counted from the range start", {2, 9, 3}, 12, true, {2, 5, 8}},
      {"last position taken when on the step", {1, 7, 3}, 8, true, {1, 4, 7}},
      {"single frame", {5, 5, 1}, 6, true, {5}},
      {"step larger than range", {3, 4, 10}, 6, true, {3}},
      {"range ends past the file", {0, 6, 1}, 6, false, {}},
      {"range starts past the file", {6, std::nullopt, 1}, 6, false, {}},
      {"empty file", {0, std::nullopt, 1}, 0, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> positions;
    std::string error;
    EXPECT_EQ(SelectFrames(c.selection, c.count, positions, error), c.ok)
        << c.name;
    // Compared for refused selections too: the list must then come back empty.
    EXPECT_EQ(positions, c.expected) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

// Every chunk, selected again on its own, must give back exactly its run of
// the whole selection, and the runs must cover it once, in order.
TEST(FrameSelectionTest, ChunksReselectToTheWholeSelection) {
  struct Case {
    const char* name;
    FrameSelection selection;
    std::size_t count;
    std::size_t chunks;
    std::size_t expectedChunks;
  };
  // The second case takes 3, 8, up to 188, which is 38 frames for 7 chunks, so the runs cannot all
  // be equally long. In the third, 8 chunks are asked for 3 frames and only 3 come back.
  const Case cases[] = {
      {"demo flight in four", {0, std::nullopt, 1}, 194, 4, 4},
      {"demo flight every fifth in seven", {3, 190, 5}, 194, 7, 7},
      {"more chunks than frames", {0, 2, 1}, 10, 8, 3},
      {"one chunk", {0, std::nullopt, 2}, 9, 1, 1},
      {"as many chunks as frames", {0, std::nullopt, 1}, 5, 5, 5},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> all;
    std::string error;
    ASSERT_TRUE(SelectFrames(c.selection, c.count, all, error)) << c.name;
    const auto chunks = SplitIntoChunks(all, c.selection.every, c.chunks);
    ASSERT_EQ(chunks.size(), c.expectedChunks) << c.name;
    std::vector<std::size_t> joined;
    // Start values at the opposite extremes, so the first chunk replaces both.
    std::size_t shortest = all.size(), longest = 0;
    for (const FrameSelection& chunk : chunks) {
      std::vector<std::size_t> part;
      FrameSelection again;
      ASSERT_TRUE(ParseFrameRange(FrameRangeText(chunk), again, error))
          << c.name << ": " << FrameRangeText(chunk);
      // The range text carries no step, so it is handed over separately, as --every does on a
      // command line.
      again.every = chunk.every;
      ASSERT_TRUE(SelectFrames(again, c.count, part, error)) << c.name;
      shortest = std::min(shortest, part.size());
      longest = std::max(longest, part.size());
      joined.insert(joined.end(), part.begin(), part.end());
    }
    // One comparison finds a gap, a frame taken twice and runs in the wrong order.
    EXPECT_EQ(joined, all) << c.name;
    EXPECT_LE(longest - shortest, 1u) << c.name << ": chunks are balanced";
  }
  EXPECT_TRUE(SplitIntoChunks({}, 1, 4).empty());
}

}  // namespace
}  // namespace zr::rendertool
