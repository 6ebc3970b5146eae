#include "screen/key_decoder.h"

#include "screen/cp437.h"
#include "screen/keyboard.h"

namespace zr {
namespace {

constexpr unsigned char kEsc = 0x1B;
// No key sends more; longer runs are cut.
constexpr std::size_t kMaxEscapeLength = 16;

// Final byte of ESC [ ... or ESC O ... that names a key by letter.
bool ScanForLetter(unsigned char letter, char& scan) {
  switch (letter) {
    case 'A': scan = kScanUp; return true;
    case 'B': scan = kScanDown; return true;
    case 'C': scan = kScanRight; return true;
    case 'D': scan = kScanLeft; return true;
    case 'H': scan = kScanHome; return true;
    case 'F': scan = kScanEnd; return true;
    case 'P': scan = kScanF1; return true;
    default: return false;
  }
}

// ESC [ n ~ as sent by xterm, rxvt, tmux and the Linux console.
bool ScanForTilde(int number, char& scan) {
  switch (number) {
    case 1:
    case 7: scan = kScanHome; return true;
    case 4:
    case 8: scan = kScanEnd; return true;
    case 3: scan = kScanDel; return true;
    case 5: scan = kScanPgUp; return true;
    case 6: scan = kScanPgDn; return true;
    case 11: scan = kScanF1; return true;
    default: return false;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(int escapeDelayMs, bool utf8Input)
    : delayMs_(escapeDelayMs < 0 ? 0 : escapeDelayMs), utf8Input_(utf8Input) {}

void KeyDecoder::Feed(int unit, long long timeMs) {
  if (!escape_.empty() && timeMs - lastByteMs_ > delayMs_) FlushTimedOut();
  if (unit >= 0x100) {
    // A key the library decoded cannot continue a sequence of bytes.
    FlushTimedOut();
    utf8Missing_ = 0;
    EmitDecoded(unit);
    return;
  }
  if (unit < 0) return;
  auto byte = static_cast<unsigned char>(unit);
  if (!escape_.empty()) {
    lastByteMs_ = timeMs;
    ContinueEscape(byte);
    return;
  }
  if (byte == kEsc) lastByteMs_ = timeMs;
  StartByte(byte);
}

void KeyDecoder::Expire(long long nowMs) {
  if (!escape_.empty() && nowMs - lastByteMs_ > delayMs_) FlushTimedOut();
}

int KeyDecoder::WaitLimitMs(long long nowMs) const {
  if (escape_.empty()) return -1;
  long long left = lastByteMs_ + delayMs_ + 1 - nowMs;
  return left < 0 ? 0 : static_cast<int>(left);
}

char KeyDecoder::TakeKey() {
  if (keys_.empty()) return 0;
  char key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::StartByte(unsigned char byte) {
  if (utf8Missing_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
      if (--utf8Missing_ == 0) {
        unsigned char cp437;
        if (UnicodeToCp437(utf8Value_, cp437)) Emit(static_cast<char>(cp437));
      }
      return;
    }
    utf8Missing_ = 0;  // a broken character is dropped; this byte stands
  }
  if (byte == kEsc) {
    escape_.assign(1, static_cast<char>(kEsc));
  } else if (byte == '\r' || byte == '\n') {
    Emit(kKeyEnter);
  } else if (byte == 0x7F || byte == 0x08) {
    Emit(kKeyBackspace);
  } else if (byte == static_cast<unsigned char>(kKeyCtrlC)) {
    Emit(kKeyCtrlC);
  } else if (byte >= 0x20 && byte < 0x7F) {
    Emit(static_cast<char>(byte));
  } else if (byte >= 0x80 && utf8Input_) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8Value_ = byte & 0x1F;
      utf8Missing_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8Value_ = byte & 0x0F;
      utf8Missing_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8Value_ = byte & 0x07;
      utf8Missing_ = 3;
    }
  }
  // Other control bytes (NUL above all, which would pose as an extended
  // key) and stray bytes are no keys of this program.
}

void KeyDecoder::ContinueEscape(unsigned char byte) {
  escape_.push_back(static_cast<char>(byte));
  if (escape_.size() == 2) {
    if (byte == 'x' || byte == 'X') {
      escape_.clear();
      EmitExtended(kScanAltX);
    } else if (byte == '[' || byte == 'O') {
      // a sequence follows
    } else if (byte == kEsc) {
      Emit(kKeyEsc);
      escape_.resize(1);
    } else {
      // Esc and then a key that has no Alt meaning here: both count.
      escape_.clear();
      Emit(kKeyEsc);
      StartByte(byte);
    }
    return;
  }
  if (escape_[1] == 'O') {
    // ESC O x: one letter (cursor keys in application mode, F1, keypad
    // Enter).
    escape_.clear();
    char scan;
    if (byte == 'M') {
      Emit(kKeyEnter);
    } else if (ScanForLetter(byte, scan)) {
      EmitExtended(scan);
    }
    return;
  }
  // ESC [ ...: the Linux console's F-keys are ESC [ [ A..E.
  if (escape_.size() == 3 && byte == '[') return;
  if (escape_.size() == 4 && escape_[2] == '[') {
    escape_.clear();
    if (byte == 'A') EmitExtended(kScanF1);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Parameter and intermediate bytes; an overlong run is cut but still
    // swallowed up to its final byte, so that none of it poses as typing.
    if (escape_.size() > kMaxEscapeLength) escape_.pop_back();
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi();
    return;
  }
  // A control byte inside a sequence: the sequence is broken, the byte
  // itself may still be a key.
  escape_.clear();
  StartByte(byte);
}

void KeyDecoder::FinishCsi() {
  // Modifier parameters (ESC [ 1 ; 5 A) are ignored: Ctrl-Up is still Up.
  const auto finalByte = static_cast<unsigned char>(escape_.back());
  int first = 0;
  for (std::size_t i = 2; i + 1 < escape_.size(); ++i) {
    char c = escape_[i];
    if (c < '0' || c > '9') break;
    first = first * 10 + (c - '0');
    if (first > 1000) break;
  }
  escape_.clear();
  char scan;
  if (finalByte == '~') {
    if (ScanForTilde(first, scan)) EmitExtended(scan);
  } else if (ScanForLetter(finalByte, scan)) {
    EmitExtended(scan);
  }
}

void KeyDecoder::FlushTimedOut() {
  if (escape_.empty()) return;
  std::string rest = escape_.substr(1);
  escape_.clear();
  Emit(kKeyEsc);
  for (char c : rest) StartByte(static_cast<unsigned char>(c));
}

void KeyDecoder::EmitDecoded(int unit) {
  switch (unit) {
    case kInputUp: EmitExtended(kScanUp); break;
    case kInputDown: EmitExtended(kScanDown); break;
    case kInputLeft: EmitExtended(kScanLeft); break;
    case kInputRight: EmitExtended(kScanRight); break;
    case kInputHome: EmitExtended(kScanHome); break;
    case kInputEnd: EmitExtended(kScanEnd); break;
    case kInputDelete: EmitExtended(kScanDel); break;
    case kInputF1: EmitExtended(kScanF1); break;
    case kInputBackspace: Emit(kKeyBackspace); break;
    case kInputEnter: Emit(kKeyEnter); break;
    case kInputPageUp: EmitExtended(kScanPgUp); break;
    case kInputPageDown: EmitExtended(kScanPgDn); break;
    default: break;
  }
}

void KeyDecoder::EmitExtended(char scanCode) {
  Emit(kKeyExtended);
  Emit(scanCode);
}

}  // namespace zr
