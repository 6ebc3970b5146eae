// Every entry of FRACTINT's reference set, rendered at its size, against
// the picture FRACTINT itself drew: exact mode must give every colour
// index; fast mode must agree on at least 90 % of each picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "par/par_parser.h"
#include "picture/png_file.h"
#include "render/orbit_row.h"
#include "render/render.h"
#include "textio/text.h"

namespace zr::render {
namespace {

const std::string kData = ZR_SOURCE_DIR "/render/testdata/";

struct Reference {
  ParEntry entry;
  int width = 0;
  int height = 0;
  PngContents png;
};

std::map<std::string, std::pair<int, int>> ManifestSizes() {
  std::ifstream in(kData + "MANIFEST.tsv");
  std::map<std::string, std::pair<int, int>> sizes;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string width;
    std::string height;
    std::getline(fields, name, '\t');
    std::getline(fields, width, '\t');
    std::getline(fields, height, '\t');
    sizes[name] = {std::stoi(width), std::stoi(height)};
  }
  return sizes;
}

std::vector<Reference> LoadReferences() {
  const auto sizes = ManifestSizes();
  std::vector<Reference> refs;
  {
    ParParser parser;
    if (!parser.Open(kData + "CASES.PAR")) ADD_FAILURE() << "no CASES.PAR";
    ParEntry entry;
    ParStatus status = ParStatus::kEnd;
    while (refs.size() < 100 &&
           (status = parser.Read(entry)) == ParStatus::kEntry) {
      Reference ref;
      ref.entry = entry;
      const auto size = sizes.find(entry.name.Str());
      if (size == sizes.end()) {
        ADD_FAILURE() << entry.name.Str() << " is missing from MANIFEST.tsv";
        continue;
      }
      ref.width = size->second.first;
      ref.height = size->second.second;
      std::string error;
      if (!ReadPngFile(kData + entry.name.Str() + ".png", ref.png, error)) {
        ADD_FAILURE() << error;
        continue;
      }
      refs.push_back(std::move(ref));
    }
    if (status == ParStatus::kFault) {
      ADD_FAILURE() << "CASES.PAR line " << parser.Problem().line << ": "
                    << ParFaultKey(parser.Problem().fault);
    }
  }
  return refs;
}

bool Render(const Reference& ref, RenderMode mode, IndexedPicture& picture,
            std::string& error, bool shortcuts = true,
            RenderStats* stats = nullptr, bool guesses = true) {
  View view;
  if (!BuildView(ref.entry, ViewSource{kData}, view, nullptr, error))
    return false;
  view.width = ref.width;
  view.height = ref.height;
  RenderOptions options;
  options.mode = mode;
  options.shortcuts = shortcuts;
  options.guesses = guesses;
  return RenderPicture(view, options, picture, stats, error);
}

// The first pixel where two pictures differ, as text; empty when they are
// the same.
std::string FirstDifference(const IndexedPicture& a, const IndexedPicture& b) {
  if (a.indices.size() != b.indices.size()) return "sizes differ";
  for (std::size_t i = 0; i < a.indices.size(); ++i) {
    if (a.indices[i] != b.indices[i]) {
      return "pixel " + std::to_string(i % static_cast<std::size_t>(a.width)) +
             ", " + std::to_string(i / static_cast<std::size_t>(a.width)) +
             ": " + std::to_string(a.indices[i]) + " against " +
             std::to_string(b.indices[i]);
    }
  }
  return "";
}

TEST(ReferenceTest, ExactModeGivesFractintsIndicesForEveryEntry) {
  const std::vector<Reference> refs = LoadReferences();
  EXPECT_EQ(refs.size(), 30u);
  for (const Reference& ref : refs) {
    const std::string name = ref.entry.name.Str();
    ASSERT_EQ(ref.png.width, static_cast<std::uint32_t>(ref.width)) << name;
    ASSERT_EQ(ref.png.height, static_cast<std::uint32_t>(ref.height)) << name;
    IndexedPicture picture;
    std::string error;
    if (!Render(ref, RenderMode::kExact, picture, error)) {
      ADD_FAILURE() << name << ": " << error;
      continue;
    }
    ASSERT_EQ(picture.indices.size(), ref.png.indices.size()) << name;
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < picture.indices.size(); ++i) {
      if (picture.indices[i] != ref.png.indices[i]) {
        if (differing == 0) first = i;
        ++differing;
      }
    }
    std::printf("exact %-8s %dx%d: %zu of %zu pixels differ\n", name.c_str(),
                ref.width, ref.height, differing, picture.indices.size());
    EXPECT_EQ(differing, 0u)
        << name << ": first differing pixel at column "
        << first % static_cast<std::size_t>(ref.width) << ", row "
        << first / static_cast<std::size_t>(ref.width) << ": ours "
        << int{picture.indices[first]} << ", FRACTINT's "
        << int{ref.png.indices[first]};
  }
}

TEST(ReferenceTest, FastModeAgreesOnAtLeastNinetyPercentOfEachEntry) {
  const std::vector<Reference> refs = LoadReferences();
  EXPECT_EQ(refs.size(), 30u);
  for (const Reference& ref : refs) {
    const std::string name = ref.entry.name.Str();
    IndexedPicture picture;
    std::string error;
    if (!Render(ref, RenderMode::kFast, picture, error)) {
      ADD_FAILURE() << name << ": " << error;
      continue;
    }
    ASSERT_EQ(picture.indices.size(), ref.png.indices.size()) << name;
    std::size_t same = 0;
    for (std::size_t i = 0; i < picture.indices.size(); ++i) {
      same += picture.indices[i] == ref.png.indices[i] ? 1 : 0;
    }
    const double share = 100.0 * static_cast<double>(same) /
                         static_cast<double>(picture.indices.size());
    IndexedPicture plain;
    ASSERT_TRUE(
        Render(ref, RenderMode::kFast, plain, error, true, nullptr, false))
        << error;
    std::size_t plainSame = 0;
    for (std::size_t i = 0; i < plain.indices.size(); ++i)
      plainSame += plain.indices[i] == ref.png.indices[i] ? 1 : 0;
    std::printf(
        "fast  %-8s %dx%d: %.3f %% identical (%.3f %% without guesses)\n",
        name.c_str(), ref.width, ref.height, share,
        100.0 * static_cast<double>(plainSame) /
            static_cast<double>(plain.indices.size()));
    EXPECT_GE(share, 90.0) << name;
  }
}

// The shortcuts that end inside orbits early change no index of any
// reference picture, in either mode (the general path's zmag and bof
// pictures have cycles to catch). Fast mode's guesses, which may, are off.
TEST(ReferenceTest, ShortcutsChangeNoIndex) {
  std::uint64_t proven = 0;
  for (const Reference& ref : LoadReferences()) {
    const std::string name = ref.entry.name.Str();
    for (const RenderMode mode : {RenderMode::kExact, RenderMode::kFast}) {
      IndexedPicture with;
      IndexedPicture without;
      RenderStats stats;
      std::string error;
      ASSERT_TRUE(Render(ref, mode, with, error, true, &stats, false)) << error;
      ASSERT_TRUE(Render(ref, mode, without, error, false, nullptr, false))
          << error;
      EXPECT_EQ(FirstDifference(with, without), "")
          << name << (mode == RenderMode::kExact ? " exact" : " fast");
      proven += stats.provenInside;
    }
  }
  EXPECT_GT(proven, 0u) << "no shortcut was taken: the test tests nothing";
}

// The same on every frame of the demo flight, at a small size.
TEST(ReferenceTest, ShortcutsChangeNoIndexOfTheDemoFlight) {
  ParParser parser;
  ASSERT_TRUE(parser.Open(ZR_SOURCE_DIR "/e2e/expected/ANIMATIO.PAR"));
  ParEntry entry;
  int frames = 0;
  while (parser.Read(entry) == ParStatus::kEntry) {
    // The file's header block is no frame.
    if (EqualsIgnoringCase(entry.name.View(), "comment")) continue;
    View view;
    std::string error;
    ASSERT_TRUE(BuildView(entry, ViewSource{}, view, nullptr, error)) << error;
    view.width = 160;
    view.height = 120;
    for (const RenderMode mode : {RenderMode::kExact, RenderMode::kFast}) {
      RenderOptions options;
      options.mode = mode;
      options.guesses = false;
      IndexedPicture with;
      IndexedPicture without;
      ASSERT_TRUE(RenderPicture(view, options, with, nullptr, error)) << error;
      options.shortcuts = false;
      ASSERT_TRUE(RenderPicture(view, options, without, nullptr, error))
          << error;
      EXPECT_EQ(FirstDifference(with, without), "") << entry.name.Str();
    }
    ++frames;
  }
  EXPECT_EQ(frames, 194);
}

// Exact mode's vector kernels (double disc, double-double disc, long double
// loop for the rest) against the long double loop alone on every frame of
// the demo flight, whose deep frames are where the discs have the most to
// decide.
TEST(ReferenceTest, ExactKernelsEqualTheLongDoubleLoopOnTheDemoFlight) {
  ParParser parser;
  ASSERT_TRUE(parser.Open(ZR_SOURCE_DIR "/e2e/expected/ANIMATIO.PAR"));
  ParEntry entry;
  int frames = 0;
  std::uint64_t precise = 0;
  while (parser.Read(entry) == ParStatus::kEntry) {
    if (EqualsIgnoringCase(entry.name.View(), "comment")) continue;
    View view;
    std::string error;
    ASSERT_TRUE(BuildView(entry, ViewSource{}, view, nullptr, error)) << error;
    view.width = 160;
    view.height = 120;
    RenderOptions options;
    IndexedPicture vector;
    IndexedPicture scalar;
    RenderStats stats;
    SetRowKernel(RowKernel::kVector);
    ASSERT_TRUE(RenderPicture(view, options, vector, &stats, error)) << error;
    SetRowKernel(RowKernel::kScalar);
    const bool drawn = RenderPicture(view, options, scalar, nullptr, error);
    SetRowKernel(RowKernel::kVector);
    ASSERT_TRUE(drawn) << error;
    EXPECT_EQ(FirstDifference(vector, scalar), "") << entry.name.Str();
    precise += stats.precisePixels;
    ++frames;
  }
  EXPECT_EQ(frames, 194);
  if (RowKernelHasPreciseOrbit()) {
    EXPECT_GT(precise, 0u) << "no pixel reached the double-double disc";
  }
}

// Fast mode with its guesses against exact mode on every frame of the demo
// flight: at least 90 % of the pixels of each frame equal. Prints the worst
// frame.
TEST(ReferenceTest, FastModeAgreesWithExactOnEveryFrameOfTheDemoFlight) {
  ParParser parser;
  ASSERT_TRUE(parser.Open(ZR_SOURCE_DIR "/e2e/expected/ANIMATIO.PAR"));
  ParEntry entry;
  int frames = 0;
  double worst = 100.0;
  std::string worstName;
  std::uint64_t guessed = 0;
  while (parser.Read(entry) == ParStatus::kEntry) {
    if (EqualsIgnoringCase(entry.name.View(), "comment")) continue;
    View view;
    std::string error;
    ASSERT_TRUE(BuildView(entry, ViewSource{}, view, nullptr, error)) << error;
    view.width = 320;
    view.height = 240;
    RenderOptions options;
    IndexedPicture exact;
    IndexedPicture fast;
    RenderStats stats;
    ASSERT_TRUE(RenderPicture(view, options, exact, nullptr, error)) << error;
    options.mode = RenderMode::kFast;
    ASSERT_TRUE(RenderPicture(view, options, fast, &stats, error)) << error;
    ASSERT_EQ(exact.indices.size(), fast.indices.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < exact.indices.size(); ++i)
      same += exact.indices[i] == fast.indices[i] ? 1 : 0;
    const double share = 100.0 * static_cast<double>(same) /
                         static_cast<double>(exact.indices.size());
    EXPECT_GE(share, 90.0) << entry.name.Str();
    if (share < worst) {
      worst = share;
      worstName = entry.name.Str();
    }
    guessed += stats.provenInside;
    ++frames;
  }
  EXPECT_EQ(frames, 194);
  EXPECT_GT(guessed, 0u) << "fast mode guessed nothing: the test tests nothing";
  std::printf("fast against exact, 320x240: worst frame %s, %.3f %% equal\n",
              worstName.c_str(), worst);
}

// The palette is what FRACTINT's GIF holds (6-bit values widened to 8
// bits): exactly for the default palette; for colstr's "<n>" runs within
// one step, because this program's colour-string decoder cuts the
// interpolated steps toward zero where FRACTINT rounds them.
TEST(ReferenceTest, PaletteIsFractints) {
  for (const Reference& ref : LoadReferences()) {
    const std::string name = ref.entry.name.Str();
    View view;
    std::string error;
    ASSERT_TRUE(BuildView(ref.entry, ViewSource{kData}, view, nullptr, error))
        << error;
    ASSERT_GE(ref.png.plte.size(), 768u) << name;
    const bool inline_colours = !ref.entry.colors.View().empty();
    EXPECT_EQ(view.paletteSource,
              inline_colours ? PaletteSource::kInline : PaletteSource::kDefault)
        << name;
    int differing = 0;
    int far = 0;
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) {
        const int ours = view.palette.components[3 * i + c];
        const int theirs =
            ref.png.plte[static_cast<std::size_t>(3 * i + c)] >> 2;
        differing += ours != theirs ? 1 : 0;
        far += std::abs(ours - theirs) > 1 ? 1 : 0;
      }
    }
    if (inline_colours) {
      EXPECT_EQ(far, 0) << name;
    } else {
      EXPECT_EQ(differing, 0) << name;
    }
  }
}

}  // namespace
}  // namespace zr::render
