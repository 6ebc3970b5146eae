/*
 * Feeds timed units to KeyDecoder and compares the key codes that come out. A table holds the bulk
 * of the cases: Burst or a hand-written list supplies the arrivals, Decode runs them through a new
 * decoder and drains it, and Printable turns both sides into hex before they are compared.
 * Separate tests cover what the table's fixed settings cannot: a decoder without UTF-8 input, the
 * wait limit at different times, and the code page conversion there and back. Time is a number
 * passed in, so no test sleeps.
 */
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/keyboard.h"

namespace zr {
namespace {

struct Arrival {
  int unit;
  long long timeMs;
};

struct DecodeCase {
  const char* name;
  std::vector<Arrival> input;
  long long expireAtMs;  // < 0: time never moves past the last arrival
  // Raw key codes, which may contain NUL bytes: an extended key takes two characters here, 0 and
  // its scan code.
  std::string expected;
};

// All bytes at time 0, as a terminal sends one key's sequence.
std::vector<Arrival> Burst(std::string_view bytes) {
  std::vector<Arrival> arrivals;
  // The cast keeps bytes from 0x80 up inside 0..255. Where char is signed, 0xC3 would otherwise
  // reach Feed as -61.
  for (char c : bytes) arrivals.push_back({static_cast<unsigned char>(c), 0});
  return arrivals;
}

// The NUL is built by count because a plain "\0" literal would convert to an empty string and lose
// the prefix.
std::string Ext(char scan) { return std::string(1, '\0') + scan; }

// Each case gets its own decoder, so an unfinished sequence cannot leak into the next case. The 25
// ms delay is written out because the table's boundary times, 25 and 26, depend on it.
std::string Decode(const DecodeCase& c) {
  KeyDecoder decoder(25, true);
  for (const Arrival& a : c.input) decoder.Feed(a.unit, a.timeMs);
  // Without this step a lone Esc would stay pending and yield no key, since no later unit arrives
  // to time it out.
  if (c.expireAtMs >= 0) decoder.Expire(c.expireAtMs);
  std::string keys;
  while (decoder.HasKey()) keys += decoder.TakeKey();
  return keys;
}

// Makes control codes and NUL readable in a failure message: Ext(kScanUp) becomes "00 48 ".
std::string Printable(const std::string& keys) {
  std::string out;
  char buf[8];
  for (char c : keys) {
    // Without the cast a negative char would be widened to int and print as FFFFFF.. instead of
    // two digits.
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

// The times pin down two rules. The delay runs from the previous byte, not from the Esc: '[' at 20
// and 'A' at 40 still form an arrow, as each gap is 20. A gap of exactly 25 still belongs to the
// key, while 26 splits it. Literals such as "\x1B" "a" are written in two pieces because a hex
// escape would swallow the following a as another digit.
TEST(KeyDecoderTest, DecodesTable) {
  const std::string esc(1, kKeyEsc);
  const DecodeCase cases[] = {
      {"carriage return", Burst("\r"), 100, "\x1E"},
      {"line feed", Burst("\n"), 100, "\x1E"},
      {"library Enter", {{kInputEnter, 0}}, 100, "\x1E"},
      {"keypad Enter", Burst("\x1BOM"), 100, "\x1E"},
      {"delete byte as backspace", Burst("\x7F"), 100, "\x08"},
      {"ctrl-h as backspace", Burst("\x08"), 100, "\x08"},
      {"library Backspace", {{kInputBackspace, 0}}, 100, "\x08"},
      {"printable", Burst("aZ ~0"), 100, "aZ ~0"},
      {"ctrl-c", Burst("\x03"), 100, "\x03"},
      {"NUL, tab and ctrl-z ignored", Burst(std::string("\0\t\x1A", 3)), 100,
       ""},
      {"up, normal mode", Burst("\x1B[A"), 100, Ext(kScanUp)},
      {"down, normal mode", Burst("\x1B[B"), 100, Ext(kScanDown)},
      {"right, application mode", Burst("\x1BOC"), 100, Ext(kScanRight)},
      {"left, application mode", Burst("\x1BOD"), 100, Ext(kScanLeft)},
      {"ctrl-up counts as up", Burst("\x1B[1;5A"), 100, Ext(kScanUp)},
      {"home as in tmux", Burst("\x1B[1~"), 100, Ext(kScanHome)},
      {"home, xterm", Burst("\x1B[H"), 100, Ext(kScanHome)},
      {"home, application mode", Burst("\x1BOH"), 100, Ext(kScanHome)},
      {"home, rxvt", Burst("\x1B[7~"), 100, Ext(kScanHome)},
      {"end as in tmux", Burst("\x1B[4~"), 100, Ext(kScanEnd)},
      {"end, xterm", Burst("\x1B[F"), 100, Ext(kScanEnd)},
      {"del", Burst("\x1B[3~"), 100, Ext(kScanDel)},
      {"page up", Burst("\x1B[5~"), 100, Ext(kScanPgUp)},
      {"page down", Burst("\x1B[6~"), 100, Ext(kScanPgDn)},
      {"library page keys",
       {{kInputPageUp, 0}, {kInputPageDown, 0}},
       100,
       Ext(kScanPgUp) + Ext(kScanPgDn)},
      {"f1, xterm", Burst("\x1BOP"), 100, Ext(kScanF1)},
      {"f1, old xterm", Burst("\x1B[11~"), 100, Ext(kScanF1)},
      {"f1, linux console", Burst("\x1B[[A"), 100, Ext(kScanF1)},
      {"insert is no key here", Burst("\x1B[2~"), 100, ""},
      {"f5 is no key here", Burst("\x1B[15~x"), 100, "x"},
      {"library keys",
       {{kInputUp, 0},
        {kInputDown, 0},
        {kInputLeft, 0},
        {kInputRight, 0},
        {kInputHome, 0},
        {kInputEnd, 0},
        {kInputDelete, 0},
        {kInputF1, 0}},
       100,
       Ext(kScanUp) + Ext(kScanDown) + Ext(kScanLeft) + Ext(kScanRight) +
           Ext(kScanHome) + Ext(kScanEnd) + Ext(kScanDel) + Ext(kScanF1)},
      {"unknown library key", {{kInputUnknown, 0}}, 100, ""},
      {"esc alone, once the delay has passed", Burst("\x1B"), 100, esc},
      {"esc alone, delay not yet passed", {{0x1B, 0}}, 25, ""},
      {"esc, delay just passed", {{0x1B, 0}}, 26, esc},
      {"alt-x together", Burst("\x1Bx"), 100, Ext(kScanAltX)},
      {"alt-X together", Burst("\x1BX"), 100, Ext(kScanAltX)},
      {"x just inside the delay", {{0x1B, 0}, {'x', 25}}, 100, Ext(kScanAltX)},
      {"x just outside the delay", {{0x1B, 0}, {'x', 26}}, 100, esc + "x"},
      {"esc then another letter",
       Burst("\x1B"
             "a"),
       100, esc + "a"},
      {"esc esc", Burst("\x1B\x1B"), 100, esc + esc},
      {"esc then a library key",
       {{0x1B, 0}, {kInputUp, 5}},
       100,
       esc + Ext(kScanUp)},
      {"split arrow within the delay",
       {{0x1B, 0}, {'[', 20}, {'A', 40}},
       100,
       Ext(kScanUp)},
      {"split arrow beyond the delay",
       {{0x1B, 0}, {'[', 30}, {'A', 31}},
       100,
       esc + "[A"},
      {"arrow interrupted by a control byte", Burst("\x1B[\r"), 100, "\x1E"},
      {"overlong sequence read to its end",
       Burst("\x1B[11111111111111111111111111111111Ab"), 100,
       Ext(kScanUp) + "b"},
      {"utf-8 a-umlaut", Burst("\xC3\xA4"), 100, "\x84"},
      {"utf-8 box corner", Burst("\xE2\x95\x94"), 100, "\xC9"},
      {"utf-8 outside the code page",
       Burst("\xE2\x82\xAC"
             "a"),
       100, "a"},
      {"utf-8 glyph of a control byte", Burst("\xE2\x96\xBA"), 100, ""},
      {"broken utf-8",
       Burst("\xC3"
             "a"),
       100, "a"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Printable(Decode(c)), Printable(c.expected)) << c.name;
  }
}

// With UTF-8 input these first two bytes give the single code 0x84. Here both are dropped, and the
// z shows that they leave nothing pending that could disturb the next key.
TEST(KeyDecoderTest, EightBitBytesIgnoredWithoutUtf8) {
  KeyDecoder decoder(25, false);
  for (char c : std::string("\xC3\xA4z")) {
    decoder.Feed(static_cast<unsigned char>(c), 0);
  }
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 'z');
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoderTest, WaitLimitCoversTheDelay) {
  KeyDecoder decoder(25, true);
  EXPECT_EQ(decoder.WaitLimitMs(0), -1) << "nothing pending";
  decoder.Feed(0x1B, 1000);
  // 26 rather than 25, because a sequence expires only when more than the delay has passed: 1000 +
  // 25 + 1 - 1000. At 1020 the same sum leaves 6, and past the deadline the result stays at 0, so
  // it cannot be mistaken for the -1 of an idle decoder.
  EXPECT_EQ(decoder.WaitLimitMs(1000), 26) << "just after esc";
  EXPECT_EQ(decoder.WaitLimitMs(1020), 6) << "part of the delay gone";
  EXPECT_EQ(decoder.WaitLimitMs(2000), 0) << "long overdue";
  // Expiring exactly when the reported wait ends must resolve the Esc; otherwise a caller that
  // waits and then expires would have to go round again.
  decoder.Expire(1000 + 26);
  EXPECT_EQ(decoder.WaitLimitMs(1026), -1) << "resolved";
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), kKeyEsc);
}

TEST(KeyDecoderTest, CodePageRoundTrip) {
  // Every byte above 0x7F except 0xFF comes back from its own glyph, so a
  // typed character lands in the grid as the byte that shows it.
  for (int b = 0x20; b < 0xFF; ++b) {
    // 0x7F is left out of the round trip; as input the decoder turns that byte into backspace.
    if (b == 0x7F) continue;
    unsigned char back = 0;
    // A failed lookup ends the test here, since comparing back would then say nothing about the
    // mapping.
    ASSERT_TRUE(
        UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b)), back))
        << "byte " << b;
    EXPECT_EQ(back, b) << "byte " << b;
  }
}

}  // namespace
}  // namespace zr
