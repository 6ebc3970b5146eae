#include "palette/palette.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/halt_support.h"
#include "textio/halt.h"

namespace zr {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::vector<Rgb> DefinedEntries(const Palette& p) {
  std::vector<Rgb> entries;
  for (int i = 0; i < p.colorCount; ++i) {
    entries.push_back({p.components[3 * i], p.components[3 * i + 1],
                       p.components[3 * i + 2]});
  }
  return entries;
}

std::string Rgbs(const std::vector<Rgb>& entries) {
  std::string s;
  for (const Rgb& e : entries) {
    s += std::to_string(e.r) + "/" + std::to_string(e.g) + "/" +
         std::to_string(e.b) + " ";
  }
  return s;
}

// n colours whose entry i is written as three times alphabet character i.
std::string NumberedColours(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.append(3, kColorAlphabet[i % 64]);
  return s;
}

// The entry at index i of a 768-character colour string.
std::string EntryOf(const std::string& colors, int i) {
  return colors.substr(3 * static_cast<std::size_t>(i), 3);
}

std::string Rotated(std::string_view source, long long shift,
                    CycleRange range = CycleRange{}) {
  Text<781> out;
  RotateColors(source, out, shift, range);
  return out.Str();
}

class PaletteTest : public ::testing::Test {};

TEST_F(PaletteTest, DecodesColoursAndRuns) {
  struct Case {
    std::string_view colors;
    std::vector<Rgb> expected;
  };
  const Case cases[] = {
      {"000<2>zzz", {{0, 0, 0}, {21, 21, 21}, {42, 42, 42}, {63, 63, 63}}},
      // Falling steps cut toward zero: -63/4 = -15 from 63 gives 48.
      {"z00<3>000",
       {{63, 0, 0}, {48, 0, 0}, {32, 0, 0}, {16, 0, 0}, {0, 0, 0}}},
      {"09A_`z", {{0, 9, 10}, {36, 37, 63}}},
      // A leading run has no colour before it and steps from black.
      {"<1>zzz", {{31, 31, 31}, {63, 63, 63}}},
      {"<0>A00", {{10, 0, 0}}},
      {"", {}},
      // The string ends at its first NUL.
      {std::string_view("zzz\0!!!", 7), {{63, 63, 63}}},
  };
  for (const Case& c : cases) {
    Palette p;
    p.components[700] = 5;  // decoding starts from a cleared palette
    DecodeColors(c.colors, p);
    EXPECT_EQ(Rgbs(DefinedEntries(p)), Rgbs(c.expected)) << c.colors;
    EXPECT_EQ(p.components[700], 0) << c.colors;
  }
}

TEST_F(PaletteTest, DecodingStopsAtTheLastEntryAndTheItemLimit) {
  struct Case {
    std::string label;
    std::string colors;
  };
  const Case cases[] = {
      {"a run past the end", "000<300>zzz"},
      {"an absurdly long run", "000<99999999999999999999999999>zzz"},
      {"300 colours", NumberedColours(300)},
      // The item after 768 characters is never looked at.
      {"break after 768 characters", NumberedColours(256) + "!!!"},
  };
  for (const Case& c : cases) {
    Palette p;
    DecodeColors(c.colors, p);
    EXPECT_EQ(p.colorCount, kPaletteEntries) << c.label;
  }
  Palette p;
  DecodeColors("000<99999999999999999999999999>zzz", p);
  // A run that long moves by less than one unit over the stored entries.
  EXPECT_EQ(p.components[3 * 255], 0);
}

void DecodeWithHaltMessageOnStderr(const std::string& colors) {
  HaltInDeathTest([&] {
    Palette p;
    DecodeColors(colors, p);
  });
}

TEST_F(PaletteTest, TextOutsideTheFormatStopsTheProgram) {
  const char* cases[] = {
      "!00",     // an item of no kind
      "00!",     // a colour with a foreign character
      ">zz",     // ">" starts a colour and is not in the alphabet
      "<2zzz",   // a run without its ">"
      "<>zzz",   // a run without digits
      "<x>zzz",  // a run whose number is not digits
      "<2",      // a run cut off by the end
      "<2>zz",   // the run's colour cut off by the end
      "00",      // a colour cut off by the end
      "zzz z",   // a blank is not part of the format
  };
  for (const char* colors : cases) {
    EXPECT_EXIT(DecodeWithHaltMessageOnStderr(colors),
                ::testing::ExitedWithCode(2), "HALT called")
        << colors;
  }
}

TEST_F(PaletteTest, EncodingWritesEveryComponentAndRoundTrips) {
  Palette p;
  for (int i = 0; i < kPaletteComponents; ++i) {
    p.components[i] = static_cast<unsigned char>((i * 7) % 64);
  }
  p.colorCount = kPaletteEntries;
  char out[kEncodedColorsLength + 1];
  std::memset(out, 'x', sizeof out);
  EncodeColors(p, out, sizeof out);
  EXPECT_EQ(out[kEncodedColorsLength], '\0');
  EXPECT_EQ(out[0], '0');
  EXPECT_EQ(out[1], '7');
  EXPECT_EQ(out[9], 'z');  // 63
  Palette back;
  DecodeColors(std::string_view(out, kEncodedColorsLength), back);
  EXPECT_EQ(back.colorCount, kPaletteEntries);
  EXPECT_EQ(std::memcmp(back.components, p.components, sizeof p.components), 0);

  // A destination without room for the NUL gets the 768 characters only.
  Text<768> exact;
  RotateColors("zzz", exact, 0, CycleRange{});
  EXPECT_EQ(exact.Length(), 768u);
}

TEST_F(PaletteTest, RotationMovesTheCutRangeOnly) {
  const std::string eight = NumberedColours(8);  // entries 0..7
  struct Case {
    long long shift;
    std::vector<int> sources;  // source entry of destination entries 1..7
  };
  const Case cases[] = {
      {1, {7, 1, 2, 3, 4, 5, 6}},
      {-1, {2, 3, 4, 5, 6, 7, 1}},
      {8, {7, 1, 2, 3, 4, 5, 6}},
      {7, {1, 2, 3, 4, 5, 6, 7}},
      {0, {1, 2, 3, 4, 5, 6, 7}},
      {32768, {7, 1, 2, 3, 4, 5, 6}},      // 32768 = 7 * 4681 + 1
      {-32769, {3, 4, 5, 6, 7, 1, 2}},     // -32769 = -7 * 4682 + 5
      {LLONG_MAX, {1, 2, 3, 4, 5, 6, 7}},  // 2^63 - 1 is a multiple of 7
      {LLONG_MIN, {2, 3, 4, 5, 6, 7, 1}},  // -2^63 leaves 6, like -1
  };
  for (const Case& c : cases) {
    const std::string out = Rotated(eight, c.shift, CycleRange{1, 7});
    ASSERT_EQ(out.size(), 768u) << c.shift;
    EXPECT_EQ(EntryOf(out, 0), "000") << c.shift;
    for (int i = 1; i <= 7; ++i) {
      EXPECT_EQ(EntryOf(out, i), EntryOf(eight, c.sources[i - 1]))
          << "shift " << c.shift << " entry " << i;
    }
    EXPECT_EQ(out.substr(24), std::string(768 - 24, '0')) << c.shift;
  }
}

TEST_F(PaletteTest, DefaultRangeIsCutToTheDefinedColours) {
  const std::string sixteen = NumberedColours(16);
  ASSERT_EQ(CycleRange{}.low, 1);
  ASSERT_EQ(CycleRange{}.high, 255);
  const std::string out = Rotated(sixteen, 1);
  EXPECT_EQ(EntryOf(out, 0), "000");
  EXPECT_EQ(EntryOf(out, 1), EntryOf(sixteen, 15));
  for (int i = 2; i <= 15; ++i) {
    EXPECT_EQ(EntryOf(out, i), EntryOf(sixteen, i - 1)) << "entry " << i;
  }
  EXPECT_EQ(out.substr(48), std::string(768 - 48, '0'));
}

TEST_F(PaletteTest, ShiftZeroGivesTheFullFormWithoutRuns) {
  const std::string out = Rotated("000<2>zzz", 0);
  ASSERT_EQ(out.size(), 768u);
  EXPECT_EQ(out.substr(0, 12), "000LLLeeezzz");
  EXPECT_EQ(out.substr(12), std::string(768 - 12, '0'));
}

TEST_F(PaletteTest, EmptyRangeRotatesNothing) {
  const std::string eight = NumberedColours(8);
  struct Case {
    int low, high;
  };
  const Case cases[] = {{8, 255}, {5, 3}, {300, 400}};
  for (const Case& c : cases) {
    EXPECT_EQ(Rotated(eight, 3, CycleRange{c.low, c.high}).substr(0, 24), eight)
        << c.low << ".." << c.high;
  }
  EXPECT_EQ(Rotated("", 5), std::string(768, '0'));
}

class ColorMapTest : public PaletteTest {
 protected:
  std::string Fixture(const std::string& content) {
    // Named after the process: the tests may run side by side.
    const std::string path = "palette_fixture_" + std::to_string(getpid()) +
                             "_" + std::to_string(count_++) + ".map";
    std::ofstream(path, std::ios::binary) << content;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& p : paths_) std::remove(p.c_str());
    PaletteTest::TearDown();
  }

 private:
  int count_ = 0;
  std::vector<std::string> paths_;
};

TEST_F(ColorMapTest, ReadsColoursAndRejectsBrokenFiles) {
  struct Case {
    const char* label;
    std::string content;
    bool ok;
    const char* colors;  // when ok
  };
  const Case cases[] = {
      {"values 255, 3 and 4", "255 3 4\n", true, "z01"},
      {"names after the numbers", "0 0 0 black\n252 252 252 white\r\n", true,
       "000zzz"},
      {"blank lines at the end", "4 8 12\n\n  \n\n", true, "123"},
      {"no line end at the end", "8 8 8", true, "222"},
      {"numbers spread over lines", "  4\n 8\r\n 12 rest\n16 16 16\n", true,
       "123444"},
      {"tabs between values", "4\t8\t12\n", false, ""},
      {"comment line between colours", "0 0 0\n; comment\n4 4 4\n", false, ""},
      {"empty file", "", false, ""},
      {"only blank lines", "\n \n", false, ""},
      {"text at the start", "black 0 0 0\n", false, ""},
      {"a colour of two values", "0 0\n", false, ""},
      {"comma separated", "4,8,12\n", false, ""},
      {"value above 255", "256 0 0\n", false, ""},
      {"very long value", "99999999999999999999 0 0\n", false, ""},
  };
  for (const Case& c : cases) {
    Text<781> out;
    const bool ok = ReadColorMap(Fixture(c.content), out);
    EXPECT_EQ(ok, c.ok) << c.label;
    if (ok && c.ok) {
      EXPECT_EQ(out.Str(), c.colors) << c.label;
    }
  }
  Text<781> out;
  EXPECT_FALSE(ReadColorMap("palette_fixture_missing.map", out));
}

TEST_F(ColorMapTest, KeepsTheFirst256ColoursAndStaysInsideTheDestination) {
  std::string lines;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const int v = (i * 4) % 256;
    lines += std::to_string(v) + " " + std::to_string(v) + " " +
             std::to_string(v) + "\n";
    if (i < 256) expected.append(3, kColorAlphabet[v / 4]);
  }
  const std::string path300 = Fixture(lines);
  Text<781> out;
  ASSERT_TRUE(ReadColorMap(path300, out));
  EXPECT_EQ(out.Str(), expected);

  std::string first256;
  for (int i = 0; i < 256; ++i) first256 += "64 128 252\n";
  ASSERT_TRUE(ReadColorMap(Fixture(first256), out));
  EXPECT_EQ(out.Length(), 768u);
  EXPECT_EQ(out.Str().substr(765), "GWz");

  // A destination of ten characters holds three colours and the NUL.
  char small[10];
  ASSERT_TRUE(ReadColorMap(path300, small, sizeof small));
  EXPECT_EQ(std::string(small), expected.substr(0, 9));
}

}  // namespace
}  // namespace zr
