/*
 * These tests write pictures with WritePngFile into scratch folders on the real disk, then read
 * them back through ReadPngFile or ReadPngSummary. Pattern supplies predictable indices and
 * palette values, so a round trip can be compared pixel by pixel and component by component.
 * Refusals are tested with unusable pictures and targets on the writing side, and with files whose
 * bytes are altered or cut on the reading side. The write tests also list the folder afterwards,
 * which shows a temporary file left behind or a target that was replaced. Scratch empties its
 * folder on each call, so those listings can be compared exactly.
 */
#include "picture/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder for one test.
fs::path Scratch(const std::string& name) {
  // The path is relative to the current folder and survives the run, so what an earlier run left
  // there has to go first. Calling this twice with one name also discards what the first call's
  // user wrote.
  fs::path dir = fs::path("png_file_scratch") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The index grows by 7 per column and 13 per row, modulo 256: at x = 40, y = 0 it is 280 & 0xFF =
// 24. As 7 is odd, any 256 neighbouring pixels of a row hold all 256 indices, which the 320-pixel
// case relies on.
IndexedPicture Pattern(int width, int height) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.indices.push_back(
          static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF));
    }
  }
  // Steps of 5 modulo 64 keep each component within 6 bits and make neighbours differ, so swapped
  // or shifted components would show.
  for (int i = 0; i < kPaletteComponents; ++i) {
    picture.palette.components[i] = static_cast<unsigned char>((i * 5) % 64);
  }
  return picture;
}

// The top two bits come back as the lowest two: 15 gives 60 | 0 = 60, 16 gives 64 | 1 = 65 and 62
// gives 248 | 3 = 251.
TEST(WidenComponentTest, SixBitValuesWidenLikeTheGifWriter) {
  struct Case {
    unsigned char six;
    int eight;
  } cases[] = {{0, 0},    {1, 4},    {15, 60},  {16, 65},
               {32, 130}, {47, 190}, {62, 251}, {63, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(WidenComponent(c.six), c.eight) << "6-bit value " << int(c.six);
  }
}

// The cases share one folder and one file name, so each write after the first replaces an existing
// picture.
TEST(PngFileTest, WrittenPicturesReadBackUnchanged) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<PngTextItem> texts;
  } cases[] = {
      {"one pixel", 1, 1, {}},
      {"odd size", 7, 3, {{"Title", "ODD"}}},
      {"every index",
       320,
       200,
       {{"Title", "APR00150"},
        {"FRACTINT PAR", "APR00150 {\n  reset type=mandel\n  }\n"}}},
      {"tall", 2, 300, {{"Comment", std::string(5000, 'x')}}},
  };
  const fs::path dir = Scratch("roundtrip");
  for (const Case& c : cases) {
    const IndexedPicture picture = Pattern(c.width, c.height);
    const std::string path = (dir / "out.png").string();
    std::string error;
    ASSERT_TRUE(WritePngFile(path, picture, c.texts, error))
        << c.name << ": " << error;

    PngContents read;
    ASSERT_TRUE(ReadPngFile(path, read, error)) << c.name << ": " << error;
    EXPECT_EQ(read.width, std::uint32_t(c.width)) << c.name;
    EXPECT_EQ(read.height, std::uint32_t(c.height)) << c.name;
    EXPECT_EQ(read.bitDepth, 8) << c.name;
    EXPECT_EQ(read.colorType, 3) << c.name;
    EXPECT_EQ(read.indices, picture.indices) << c.name;
    // 256 entries of three bytes: even the one-pixel picture, which uses a single index, must
    // store the full palette.
    ASSERT_EQ(read.plte.size(), 768u) << c.name;
    for (int i = 0; i < kPaletteComponents; ++i) {
      ASSERT_EQ(read.plte[i], WidenComponent(picture.palette.components[i]))
          << c.name << ", palette component " << i;
    }
    ASSERT_EQ(read.texts.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(read.texts[i].keyword, c.texts[i].keyword) << c.name;
      EXPECT_EQ(read.texts[i].text, c.texts[i].text) << c.name;
    }
    // A temporary file that outlived the rename would appear here as a second name.
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"out.png"})
        << c.name;
  }
}

TEST(PngFileTest, AFailedWriteLeavesTheFolderAsItWas) {
  const IndexedPicture good = Pattern(4, 4);
  // Only the width is spoiled; the 16 indices stay, so the refusal has to come from the size.
  IndexedPicture empty = good;
  empty.width = 0;
  // 15 indices for 4 x 4 = 16 pixels, the smallest possible shortage.
  IndexedPicture shortIndices = good;
  shortIndices.indices.pop_back();

  // Each case has one thing wrong and is otherwise writable. The text with a NUL is built with an
  // explicit length of 3, because a plain literal would end at the NUL and make a valid item.
  struct Case {
    const char* name;
    const IndexedPicture* picture;
    std::vector<PngTextItem> texts;
    const char* target;  // inside the scratch folder
  } cases[] = {
      {"no pixels", &empty, {}, "old.png"},
      {"too few indices", &shortIndices, {}, "old.png"},
      {"blank at keyword start", &good, {{" Title", "x"}}, "old.png"},
      {"keyword of 80 characters",
       &good,
       {{std::string(80, 'k'), "x"}},
       "old.png"},
      {"NUL in a text", &good, {{"Title", std::string("a\0b", 3)}}, "old.png"},
      {"folder that does not exist", &good, {}, "missing/new.png"},
      {"target is a folder", &good, {}, "sub"},
      {"target is a pipe", &good, {}, "pipe"},
  };
  for (const Case& c : cases) {
    // Set up again for each case, so damage done by one cannot hide or cause a failure in the
    // next.
    const fs::path dir = Scratch("failure");
    WriteFile(dir / "old.png", "previous bytes");
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::string path = (dir / c.target).string();
    std::string error;
    EXPECT_FALSE(WritePngFile(path, *c.picture, c.texts, error)) << c.name;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u)
        << c.name << ": message names the file: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(FolderEntries(dir),
              (std::vector<std::string>{"old.png", "pipe", "sub"}))
        << c.name;
    // The listing compares names only; a rename over the pipe would keep the name but leave a
    // regular file.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << c.name;
    EXPECT_TRUE(fs::is_empty(dir / "sub")) << c.name;
    EXPECT_EQ(ReadFile(dir / "old.png"), "previous bytes") << c.name;
  }
}

TEST(PngFileTest, ReadingRefusesWhatIsNotAnIndexedPng) {
  const fs::path dir = Scratch("read");
  WriteFile(dir / "text.png", "not a picture at all");
  struct Case {
    const char* name;
    fs::path path;
  } cases[] = {
      {"missing file", dir / "none.png"},
      {"not a PNG", dir / "text.png"},
  };
  for (const Case& c : cases) {
    PngContents contents;
    std::string error;
    EXPECT_FALSE(ReadPngFile(c.path.string(), contents, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// A file whose header claims more pixels than its bytes could hold is
// refused from its size alone, before memory is set aside for them.
TEST(PngFileTest, AClaimedSizeTheFileCannotHoldIsRefusedBeforeDecoding) {
  const fs::path dir = Scratch("claims");
  std::string error;
  ASSERT_TRUE(
      WritePngFile((dir / "small.png").string(), Pattern(8, 8), {}, error))
      << error;
  std::string bytes = ReadFile(dir / "small.png");
  // The width and height stand at bytes 16 to 23, the header's CRC (over
  // its type and data, bytes 12 to 28) after them.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    // PNG stores integers with the high byte first: 40000 is written as 00 00 9C 40.
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, 40000);
  put32(20, 40000);
  // The CRC is made to fit the new size, so that the refusal comes from the claim and not from a
  // damaged header. 17 bytes are the 4 of the type and the 13 of the data.
  put32(29, static_cast<std::uint32_t>(crc32(
                0L, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
  WriteFile(dir / "claims.png", bytes);
  PngContents contents;
  // 40000 x 40000 is 1.6e9 pixels, which at 1032 to 1 needs about 1.55 million bytes.
  EXPECT_FALSE(ReadPngFile((dir / "claims.png").string(), contents, error));
  EXPECT_TRUE(contents.indices.empty());
  EXPECT_NE(error.find("claims.png: claims 40000x40000 pixels, more than its " +
                       std::to_string(bytes.size()) + " bytes can hold"),
            std::string::npos)
      << error;
  // The unaltered file must still be read, into the same contents object the refusal used.
  ASSERT_TRUE(ReadPngFile((dir / "small.png").string(), contents, error))
      << error;
  EXPECT_EQ(contents.indices.size(), 64u);
}

TEST(PngFileTest, TheSummarySaysWhatAWholeFileHoldsAndRefusesABrokenOne) {
  const fs::path dir = Scratch("summary");
  const IndexedPicture picture = Pattern(12, 5);
  const std::vector<PngTextItem> texts = {
      {"Title", "APR00001"},
      {"FRACTINT PAR", "APR00001 {\n  type=mandel\n  }"}};
  std::string error;
  ASSERT_TRUE(WritePngFile((dir / "whole.png").string(), picture, texts, error))
      << error;
  PngSummary summary;
  ASSERT_TRUE(ReadPngSummary((dir / "whole.png").string(), summary, error))
      << error;
  EXPECT_EQ(summary.width, 12u);
  EXPECT_EQ(summary.height, 5u);
  EXPECT_EQ(summary.bitDepth, 8);
  EXPECT_EQ(summary.colorType, 3);
  ASSERT_EQ(summary.texts.size(), 2u);
  EXPECT_EQ(summary.texts[1].keyword, "FRACTINT PAR");
  EXPECT_EQ(summary.texts[1].text, "APR00001 {\n  type=mandel\n  }");

  const std::string whole = ReadFile(dir / "whole.png");
  std::string flipped = whole;
  // The length stays the same, so only a check of the contents can notice this change.
  flipped[whole.size() / 2] ^= 0x01;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The end chunk has no data: 4 bytes each of length, type and CRC make the 12 cut off.
  const Case cases[] = {
      {"empty", ""},
      {"signature only", whole.substr(0, 8)},
      {"cut in the pixels", whole.substr(0, whole.size() / 2)},
      {"without its end chunk", whole.substr(0, whole.size() - 12)},
      {"one bit flipped", flipped},
      {"more after the end", whole + "x"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / "broken.png";
    WriteFile(path, c.bytes);
    EXPECT_FALSE(ReadPngSummary(path.string(), summary, error)) << c.name;
    EXPECT_TRUE(error.starts_with(path.string() + ": "))
        << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace zr
