// Turns what a terminal sends into the PC key codes of screen/keyboard.h.
//
// Input arrives as units: raw bytes (0..255) and, beside them, keys the
// terminal library has already recognised (the kInput... values). A lone Esc
// and the escape sequences of arrows, Home, End, PgUp, PgDn, Del and F1 all
// start with the byte 0x1B; what follows within the escape delay belongs to
// the same key, so Esc alone is known only once the delay has passed without more.
// Esc followed within the delay by x or X is Alt-X. The decoder keeps no
// clock of its own: every unit comes with its arrival time, and the caller
// reports the passing of time with Expire, which makes it testable.
#ifndef ZOOMREEL_SCREEN_KEY_DECODER_H
#define ZOOMREEL_SCREEN_KEY_DECODER_H

#include <deque>
#include <string>

namespace zr {

// Keys already decoded by the terminal library.
enum InputKey : int {
  kInputUp = 0x100,
  kInputDown,
  kInputLeft,
  kInputRight,
  kInputHome,
  kInputEnd,
  kInputDelete,
  kInputF1,
  kInputBackspace,
  kInputEnter,
  kInputPageUp,
  kInputPageDown,
  kInputUnknown,  // any other key the library knows: ignored
};

// How long the bytes of one key may lie apart; 25 ms tells a typed Esc from
// Alt-X, while 0 would break arrow sequences whose bytes arrive split.
inline constexpr int kDefaultEscapeDelayMs = 25;

class KeyDecoder {
 public:
  // utf8Input: bytes 0x80 and above form UTF-8 characters, delivered as
  // their code page 437 byte when the code page has them; otherwise such
  // bytes are ignored.
  explicit KeyDecoder(int escapeDelayMs = kDefaultEscapeDelayMs,
                      bool utf8Input = true);

  // One unit that arrived at timeMs (milliseconds on any steady clock).
  // A unit more than the delay after the previous byte of an unfinished
  // sequence first ends that sequence as timed out.
  void Feed(int unit, long long timeMs);

  // The time is now nowMs: an unfinished sequence whose last byte lies more
  // than the delay back is resolved (Esc alone, then its other bytes as
  // ordinary keys).
  void Expire(long long nowMs);

  // Milliseconds to wait for more input before calling Expire, or -1 when
  // nothing is unfinished and the wait may last for ever.
  int WaitLimitMs(long long nowMs) const;

  // Decoded key codes, in order: ordinary keys one code each, extended keys
  // as 0 followed by the scan code.
  bool HasKey() const { return !keys_.empty(); }
  char TakeKey();

 private:
  void StartByte(unsigned char byte);
  void ContinueEscape(unsigned char byte);
  void FinishCsi();
  void FlushTimedOut();
  void EmitDecoded(int unit);
  void EmitExtended(char scanCode);
  void Emit(char code) { keys_.push_back(code); }

  int delayMs_;
  bool utf8Input_;
  std::string escape_;  // the unfinished escape sequence, from its 0x1B
  long long lastByteMs_ = 0;
  char32_t utf8Value_ = 0;
  int utf8Missing_ = 0;  // continuation bytes still to come
  std::deque<char> keys_;
};

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_KEY_DECODER_H
