// Frames deeper than the 12-decimal corners hold, written with center-mag=
// and the digits they need.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bigreal/big_real.h"
#include "core/deep_position.h"
#include "core/frame_list.h"
#include "core/report.h"
#include "engine/calculate.h"
#include "lang/language.h"
#include "output/frame_entry.h"
#include "par/par_parser.h"
#include "par/source_reader.h"
#include "testing/key_frames.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {
namespace {

constexpr const char* kCentreX = "-0.74364388703715870475219150611477416";
constexpr const char* kCentreY = "0.13182590420531197049313205638513974";

// A frame of a flight whose first view is 4 x 3, `log10Width` deep, at
// the point above, deep or not, turned by `angle`.
FrameNode Frame(double log10Width, bool deep, double angle = 0.0) {
  FrameNode node;
  node.angle = angle;
  node.maxIter = 300;
  node.SetKeyFrame(true);
  const long bits = PrecisionBitsFor(-log10Width + 1.0);
  BigReal x;
  BigReal y;
  BigReal width;
  EXPECT_TRUE(BigReal::Parse(kCentreX, bits, x));
  EXPECT_TRUE(BigReal::Parse(kCentreY, bits, y));
  EXPECT_TRUE(BigReal::Parse(
      "1e" + std::to_string(static_cast<int>(std::floor(log10Width))), bits,
      width));
  width = width.Times(std::pow(10.0L, log10Width - std::floor(log10Width)));
  DeepPosition p{x, y, width.Times(0.25L)};
  if (deep) {
    SetDeepPosition(node, std::move(p));
  } else {
    node.centreX = p.centreX.ToDouble();
    node.centreY = p.centreY.ToDouble();
    node.size = p.size.ToDouble();
  }
  return node;
}

EntrySettings Settings4x3() {
  EntrySettings s;
  s.picName = "DEP";
  s.fracType = "mandel";
  s.videoMode = "F3";
  s.colors = "@APROACH.MAP";
  s.firstWidth = 4.0;
  s.firstHeight = 3.0;
  return s;
}

std::string EntryOf(const FrameNode& node) {
  std::string text;
  EXPECT_EQ(FormatFrameEntry(&node, 0, Settings4x3(), text),
            FrameEntryStatus::kOk);
  return text;
}

// The precision rule: the corners' 12 decimals round a corner by up to
// 5e-13, which is a thousandth of a pixel of a 1920-wide picture of a view
// 9.6e-7 wide; narrower deep views are written as centre and
// magnification, with the decimals half of whose last unit is that part of
// a pixel.
TEST(DeepEntry, DigitsFollowTheDepth) {
  struct Case {
    double log10Width;
    bool corners;
    int decimals;  // of the centre, with center-mag=
  };
  const Case cases[] = {
      {-3.0, true, 0},        {-6.0, true, 0},    {-6.05, false, 13},
      {-9.0, false, 15},      {-20.0, false, 26}, {-100.0, false, 106},
      {-1000.0, false, 1006},
  };
  for (const Case& c : cases) {
    const FrameNode node = Frame(c.log10Width, true);
    EXPECT_EQ(CornersHoldView(node, 4.0), c.corners) << c.log10Width;
    const std::string text = EntryOf(node);
    EXPECT_EQ(text.find("  corners=") != std::string::npos, c.corners)
        << c.log10Width;
    if (c.corners) continue;
    EXPECT_EQ(CentreDecimals(node, 4.0), c.decimals) << c.log10Width;
    const std::size_t at = text.find("center-mag=");
    ASSERT_NE(at, std::string::npos) << c.log10Width;
    // The first value, the line breaks taken out.
    std::string value;
    for (std::size_t i = at + 11; i < text.size() && text[i] != '/'; ++i) {
      if (text[i] == '\\' || text[i] == '\r' || text[i] == '\n' ||
          text[i] == ' ')
        continue;
      value += text[i];
    }
    EXPECT_EQ(value.size() - value.find('.') - 1,
              static_cast<std::size_t>(c.decimals))
        << c.log10Width << ": " << value;
  }
}

// What today's form holds keeps today's bytes: a deep frame the corners
// hold, and any frame of a flight with no deep view, are written as
// corners= exactly as the doubles alone give them.
TEST(DeepEntry, FramesTheCornersHoldKeepTheirBytes) {
  for (const double log10Width : {-1.0, -6.0}) {
    const FrameNode deep = Frame(log10Width, true, 0.3);
    FrameNode plain = deep;
    plain.deep.reset();
    EXPECT_EQ(EntryOf(deep), EntryOf(plain)) << log10Width;
  }
  EXPECT_NE(EntryOf(Frame(-9.0, false)).find("  corners="), std::string::npos);
}

// A written deep frame read back by the PAR parser gives its centre to a
// small part of a pixel, its magnification and its rotation.
TEST(DeepEntry, CentreMagReadsBackAsTheFrame) {
  for (const double log10Width : {-20.0, -1000.0}) {
    const double angle = -0.5235987755982988;  // 30 degrees clockwise
    const FrameNode node = Frame(log10Width, true, angle);
    const std::string name = "deep_entry_" + std::to_string(getpid()) + ".par";
    WriteFile(name, EntryOf(node));
    ParParser parser;
    ASSERT_TRUE(parser.Open(name));
    ParEntry entry;
    ASSERT_EQ(parser.Read(entry), ParStatus::kEntry) << log10Width;
    std::remove(name.c_str());
    ASSERT_EQ(entry.centreMagItems.size(), 5u) << log10Width;
    const long bits = node.deep->size.Bits();
    BigReal x;
    BigReal y;
    BigReal mag;
    ASSERT_TRUE(BigReal::Parse(entry.centreMagItems[0], bits, x));
    ASSERT_TRUE(BigReal::Parse(entry.centreMagItems[1], bits, y));
    ASSERT_TRUE(BigReal::Parse(entry.centreMagItems[2], bits, mag));
    const BigReal width = node.deep->size.Times(4.0L);
    const long double pixelsX = Ratio(x - node.deep->centreX, width) * 1920.0L;
    const long double pixelsY = Ratio(y - node.deep->centreY, width) * 1920.0L;
    EXPECT_LT(std::fabs(pixelsX), 1e-3L) << log10Width;
    EXPECT_LT(std::fabs(pixelsY), 1e-3L) << log10Width;
    // Magnification 2 / height, the height 0.75 of the width.
    EXPECT_NEAR(static_cast<double>(
                    Ratio(mag, BigReal(2.0, bits) / width.Times(0.75L))),
                1.0, 1e-11)
        << log10Width;
    EXPECT_EQ(entry.centreMagItems[3], "1") << log10Width;
    EXPECT_NEAR(std::stod(entry.centreMagItems[4]), 30.0, 1e-12) << log10Width;
  }
}

KeyFrames ReadKeys(const std::string& par) {
  return ReadKeysOfText(par, "deep_keys");
}

// A deep flight whose key frames are mirrored (a negative Xmagfactor) or
// not, with a rotation, calculated and saved, reads back as the same
// frames: each one flipped as it was, at its centre to a small part of a
// pixel, with its size and angle. A writer that dropped the flip would
// draw the mirrored frames the wrong way round, and one that turned the
// rotation with the flip would draw them upside down.
TEST(DeepEntry, MirroredDeepFramesReadBackMirrored) {
  const std::string x = "-0.743643887037158704752191506114774123456789";
  const std::string y = "0.131825904205311970493132056385139123456789";
  auto entry = [&](const char* name, const char* rest) {
    return std::string(name) +
           " { ; #ZR V(200)\n  type=mandel center-mag=" + x + "/" + y + "/" +
           rest + "\n  maxiter=500\n  }\n\n";
  };
  const KeyFrames keys =
      ReadKeys(entry("A", "1e30/-1/30") + entry("B", "1e31/-1/50") +
               entry("C", "1e32/1/50"));
  ASSERT_EQ(keys.frames.Size(), 3u);
  EXPECT_TRUE(keys.frames.Head()->IsMirrored());
  EXPECT_FALSE(keys.frames.Last()->IsMirrored());
  SilentReport quiet;
  const FlightResult flight = CalculateFlight(keys, FlightSettings{0.1}, quiet);
  ASSERT_FALSE(flight.failure.Failed());
  EntrySettings settings = Settings4x3();
  settings.firstWidth = keys.firstWidth;
  settings.firstHeight = keys.firstHeight;
  std::string par;
  std::vector<const FrameNode*> written;
  for (const FrameNode* f = flight.frames.Head(); f != nullptr; f = f->next) {
    std::string text;
    ASSERT_EQ(
        FormatFrameEntry(flight.frames.Head(), written.size(), settings, text),
        FrameEntryStatus::kOk);
    ASSERT_NE(text.find("center-mag="), std::string::npos) << text;
    par += text;
    written.push_back(f);
  }
  ASSERT_GT(written.size(), 5u);
  const KeyFrames back = ReadKeys(par);
  ASSERT_EQ(back.frames.Size(), written.size());
  // Sizes are in each list's first width.
  const long double widthScale = static_cast<long double>(keys.firstWidth) /
                                 static_cast<long double>(back.firstWidth);
  int mirrored = 0;
  std::size_t i = 0;
  for (const FrameNode* f = back.frames.Head(); f != nullptr;
       f = f->next, ++i) {
    const FrameNode& was = *written[i];
    ASSERT_TRUE(f->deep) << i;
    EXPECT_EQ(f->IsMirrored(), was.IsMirrored()) << i;
    mirrored += was.IsMirrored() ? 1 : 0;
    double turn = std::remainder(f->angle - was.angle, 6.283185307179586);
    EXPECT_NEAR(turn, 0.0, 1e-9) << i;
    const DeepPosition a = PositionOf(was, 400);
    const DeepPosition b = PositionOf(*f, 400);
    const BigReal width = a.size.Times(keys.firstWidth);
    EXPECT_LT(std::fabs(Ratio(b.centreX - a.centreX, width) * 1920.0L), 1e-3L)
        << i;
    EXPECT_LT(std::fabs(Ratio(b.centreY - a.centreY, width) * 1920.0L), 1e-3L)
        << i;
    EXPECT_NEAR(static_cast<double>(Ratio(b.size, a.size) / widthScale), 1.0,
                1e-9)
        << i;
  }
  EXPECT_GT(mirrored, 0);
  EXPECT_LT(mirrored, static_cast<int>(written.size()));
}

}  // namespace
}  // namespace zr
