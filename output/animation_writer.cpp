#include "output/animation_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame_list.h"
#include "output/batch_writer.h"
#include "palette/palette.h"
#include "screen/message_window.h"
#include "settings/settings.h"
#include "textio/halt.h"
#include "textio/number_format.h"
#include "textio/text.h"
#include "textio/text_file.h"

namespace zr {
namespace {

constexpr std::string_view kLineEndText(&kLineEnd, 1);

// A line holds at most 75 characters; the 76th position is where a line is
// broken (plus a "\" when the break falls inside a word).
constexpr unsigned kBreakColumn = 76;

// A text as the line breaking wrote it, with the line state before and
// after it.
struct BrokenText {
  bool ready = false;
  unsigned startColumn = 0;
  char startLast = '\0';
  std::string bytes;
  unsigned endColumn = 0;
  char endLast = '\0';
};

// The PAR text is collected in memory and handed to the file in blocks.
constexpr std::size_t kFlushThreshold = 1 << 16;

constexpr std::size_t kMapNameLength = 40;

// A finished file first goes to a staging name beside its target; only when
// both files got there are they renamed into place, so that a failure while
// finishing the second never leaves a new PAR file beside an old batch file.
constexpr const char* kParStagingSuffix = ".zrnew-par";
constexpr const char* kBatStagingSuffix = ".zrnew-bat";

constexpr int kStagedFiles = 2;
constexpr std::size_t kMaxStagedPath = 4096;
char stagedPaths[kStagedFiles][kMaxStagedPath];
bool stagedInUse[kStagedFiles];

// End action: staged files never outlive the save that made them.
void RemoveStagedFiles() {
  for (int i = 0; i < kStagedFiles; ++i) {
    if (stagedInUse[i]) {
      std::remove(stagedPaths[i]);
      stagedInUse[i] = false;
    }
  }
}

bool Stage(int slot, const std::string& path) {
  if (path.size() >= kMaxStagedPath) return false;
  AddEndAction(RemoveStagedFiles);
  std::memcpy(stagedPaths[slot], path.c_str(), path.size() + 1);
  stagedInUse[slot] = true;
  return true;
}

void Unstage(int slot, bool removeFile) {
  if (stagedInUse[slot] && removeFile) std::remove(stagedPaths[slot]);
  stagedInUse[slot] = false;
}

// The PAR file's text with its line breaking. `column` is the position the
// next character takes (characters on the line plus 1). A character that
// would take position 76 first ends the line: with "\" when it and the
// character before it are both not blanks (a break inside a word), then the
// line end and blanks so that the continuation line starts with exactly two
// blanks counting the character itself. A line end resets the column.
class ParFileWriter {
 public:
  explicit ParFileWriter(TextWriter& file) : file_(file) {
    buffer_.reserve(kFlushThreshold + 2048);
  }

  // The view ends where the text ends (Text::View stops at the NUL).
  void WriteParText(std::string_view text) {
    PutText(text);
    if (buffer_.size() >= kFlushThreshold) Flush();
  }

  // The same, for a long text that recurs (a rotated palette): a text
  // starting in the same column after the same character always breaks the
  // same way, so its broken form is kept and copied the next time.
  void WriteRecurringText(std::string_view text, BrokenText& cache) {
    if (!cache.ready || cache.startColumn != column_ ||
        cache.startLast != last_) {
      cache.startColumn = column_;
      cache.startLast = last_;
      const std::size_t from = buffer_.size();
      PutText(text);
      cache.bytes.assign(buffer_, from, std::string::npos);
      cache.endColumn = column_;
      cache.endLast = last_;
      cache.ready = true;
    } else {
      buffer_.append(cache.bytes);
      column_ = cache.endColumn;
      last_ = cache.endLast;
    }
    if (buffer_.size() >= kFlushThreshold) Flush();
  }

 private:
  void PutText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (column_ == kBreakColumn) {
        if (c == kLineEnd) {
          Put(text.substr(i, 1));
          ++i;
          continue;
        }
        BreakLine(c);
      }
      // Everything up to the break column or the next line end goes at once.
      std::size_t n = std::min<std::size_t>(kBreakColumn - column_,
                                            text.size() - i);
      n = UpToLineEnd(text.data() + i, n);
      Put(text.substr(i, n));
      i += n;
    }
  }

 public:
  // A line end never waits for a break.
  void WriteLineEnd() { Put(kLineEndText); }

  // The 12-decimal form; a value it cannot hold is the orderly stop.
  void WriteParNumber(double x) { WriteReal(x, 12, 18); }
  // The same for a value that usually repeats from frame to frame (the
  // bailout): its last text is kept instead of formatted again.
  void WriteParNumberRepeating(double x) {
    if (!haveRepeating_ || x != repeatingValue_) {
      if (!FormatReal(x, 12, 18, repeatingText_)) Halt();
      StripLeadingBlanks(repeatingText_);
      repeatingValue_ = x;
      haveRepeating_ = true;
    }
    WriteParText(repeatingText_.View());
  }
  // The 2-decimal form, same failure.
  void WriteParZoom(double x) { WriteReal(x, 2, 12); }
  // The counter form.
  void WriteParCount(std::uint16_t n) {
    Text<21> text;
    FormatUnsigned(n, 5, text);
    StripLeadingBlanks(text);
    WriteParText(text.View());
  }

  void Flush() {
    file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  // Formats into 21 characters; the leading blanks of the right-aligned
  // result are skipped rather than moved away.
  void WriteReal(double x, int decimals, unsigned width) {
    char text[21];
    if (!FormatReal(x, decimals, width, text, sizeof text)) Halt();
    std::size_t length = 0;
    while (length < sizeof text && text[length] != '\0') ++length;
    std::size_t start = 0;
    while (start < length && text[start] == ' ') ++start;
    WriteParText(std::string_view(text + start, length - start));
  }

  // Length of the piece of n characters up to and including its first line
  // end (all n when there is none). Short pieces are the common case.
  static std::size_t UpToLineEnd(const char* p, std::size_t n) {
    if (n > 16) {
      const void* lineEnd = std::memchr(p, kLineEnd, n);
      return lineEnd == nullptr
                 ? n
                 : static_cast<std::size_t>(static_cast<const char*>(lineEnd) -
                                            p) + 1;
    }
    for (std::size_t j = 0; j < n; ++j) {
      if (p[j] == kLineEnd) return j + 1;
    }
    return n;
  }

  void BreakLine(char c) {
    const bool blank = c == ' ';
    if (!blank && last_ != ' ') buffer_.push_back('\\');
    buffer_.push_back(kLineEnd);
    buffer_.append(blank ? " " : "  ");
    column_ = blank ? 2 : 3;
  }

  // A piece that fits before the break column and holds a line end, if at
  // all, only as its last character.
  void Put(std::string_view piece) {
    buffer_.append(piece);
    last_ = piece.back();
    if (last_ == kLineEnd) {
      column_ = 1;
    } else {
      column_ += static_cast<unsigned>(piece.size());
    }
  }

  TextWriter& file_;
  std::string buffer_;
  unsigned column_ = 1;
  char last_ = '\0';
  double repeatingValue_ = 0.0;
  Text<21> repeatingText_;
  bool haveRepeating_ = false;
};

// A name the finished file can be renamed to: not empty and not a folder.
// Checked before anything is written, so that the last step of a save does
// not fail after the first file is already in place.
bool CanBeReplaced(const std::string& path) {
  struct stat info;
  if (path.empty()) return false;
  return stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

void ReportSaveFailed() {
  WriteText(kLineEndText);
  WriteTextKey("SAVE_FAILED");
  WriteText(kLineEndText);
}

// The frame's rotation rounded half up, reduced modulo the ring length:
// only the remainder decides the result, and the reduction is exact for
// every finite value. A rotation that is not a number moves nothing.
long long RingShift(double colorRotation, int ringLength) {
  const double rounded = std::floor(colorRotation + 0.5);
  if (!std::isfinite(rounded) || ringLength <= 0) return 0;
  return static_cast<long long>(std::fmod(rounded, ringLength));
}

void WriteHeader(ParFileWriter& out) {
  out.WriteParText("comment {");
  out.WriteLineEnd();
  out.WriteParText("  Animation PAR-file for FRACTINT generated by ");
  out.WriteParText("ZOOMREEL Version 2.3");
  out.WriteLineEnd();
  out.WriteParText("  Source PAR-file :  ");
  out.WriteParText(Settings.ParFilename.View());
  out.WriteLineEnd();
  out.WriteParText("  To render the animation call ");
  out.WriteParText(Settings.BATFilename.View());
  out.WriteLineEnd();
  out.WriteParText("  Total number of frames : ");
  out.WriteParCount(static_cast<std::uint16_t>(framesAdded + 1));
  out.WriteLineEnd();
  out.WriteParText("  Initial animation velocity : ");
  out.WriteParText(Settings.AnimationVelocity.View());
  out.WriteLineEnd();
  out.WriteParText("  Initial smoothing environment : ");
  out.WriteParText(Settings.SmoothingEnviroment.View());
  out.WriteLineEnd();
  out.WriteParText("  Initial smoothing factor : ");
  out.WriteParText(Settings.SmoothingFaktor.View());
  out.WriteLineEnd();
  out.WriteParText("  'z' is the magnification relative to the first frame.");
  out.WriteLineEnd();
  out.WriteParText("  'fslk' means frames since last key(frame).");
  out.WriteLineEnd();
  out.WriteParText("}");
  out.WriteLineEnd();
  out.WriteLineEnd();
}

// The palette every frame rotates, when the key frames rotate colours.
// A ring of L entries has only L different rotations, so each one is
// encoded once, when a frame first needs it.
struct FramePalette {
  Palette source;
  int ringLength = 0;
  std::vector<std::string> encodedByShift;  // empty: not made yet
  std::vector<BrokenText> writtenByShift;

  void Prepare() {
    ringLength = CycleRingLength(source);
    const std::size_t rotations =
        static_cast<std::size_t>(std::max(ringLength, 1));
    encodedByShift.assign(rotations, std::string());
    writtenByShift.assign(rotations, BrokenText());
  }

  std::size_t ShiftFor(double colorRotation) const {
    long long shift = RingShift(colorRotation, ringLength);
    if (shift < 0) shift += ringLength;
    return static_cast<std::size_t>(shift);
  }

  std::string_view ColorsFor(std::size_t shift) {
    std::string& encoded = encodedByShift[shift];
    if (encoded.empty()) {
      Palette rotated;
      RotatePalette(source, rotated, static_cast<long long>(shift));
      encoded.resize(kEncodedColorsLength);
      EncodeColors(rotated, encoded.data(), encoded.size());
    }
    return encoded;
  }
};

void WriteFrameEntry(ParFileWriter& out, const FrameNode& node,
                     std::string_view frameName, std::uint16_t fslk,
                     FramePalette* palette) {
  const Corners corners = CornersOf(node, firstWidth, firstHeight);
  out.WriteParText(frameName);
  out.WriteParText("           { ; z=");
  out.WriteParZoom(1.0 / node.size);
  out.WriteParText(", fslk=");
  out.WriteParCount(fslk);
  out.WriteLineEnd();
  if (!Settings.addPar.Empty()) {
    out.WriteParText("  ");
    out.WriteParText(Settings.addPar.View());
    out.WriteLineEnd();
  }
  out.WriteParText("  type=");
  out.WriteParText(Settings.FracTyp.View());
  out.WriteLineEnd();
  // The order in which FRACTINT reads corners=: xMin, xMax, yMin, yMax,
  // then the third corner.
  out.WriteParText("  corners=");
  const double values[6] = {corners.xTL, corners.xBR, corners.yBR,
                            corners.yTL, corners.xBL, corners.yBL};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out.WriteParText("/");
    out.WriteParNumber(values[i]);
  }
  out.WriteLineEnd();
  out.WriteParText("  video=");
  out.WriteParText(Settings.VideoMode.View());
  out.WriteParText(" maxiter=");
  out.WriteParCount(node.maxIter);
  out.WriteParText(" bailout=");
  out.WriteParNumberRepeating(node.bailout);
  out.WriteLineEnd();
  int lastParam = -1;
  for (int i = 0; i < kMaxParams; ++i) {
    if (node.params[i] != 0.0) lastParam = i;
  }
  if (lastParam >= 0) {
    out.WriteParText("  params=");
    for (int i = 0; i <= lastParam; ++i) {
      if (i > 0) out.WriteParText("/");
      out.WriteParNumber(node.params[i]);
    }
    out.WriteLineEnd();
  }
  out.WriteParText("  colors=");
  if (palette != nullptr) {
    const std::size_t shift = palette->ShiftFor(node.colorRotation);
    out.WriteRecurringText(palette->ColorsFor(shift),
                           palette->writtenByShift[shift]);
  } else {
    out.WriteParText(Settings.Colors.View());
  }
  out.WriteLineEnd();
  out.WriteParText("  }");
  out.WriteLineEnd();
  out.WriteLineEnd();
}

// Finishes both files under their staging names, then renames them into
// place. FALSE when anything failed; the targets are then as they were
// (but for a failure of the very last rename) and nothing is left behind.
bool PutInPlace(TextWriter& par, const std::string& parStaging,
                const std::string& parTarget, TextWriter& bat,
                const std::string& batStaging, const std::string& batTarget) {
  if (!par.Ok() || !bat.Ok()) return false;
  if (!Stage(0, parStaging) || !Stage(1, batStaging)) {
    Unstage(0, false);
    Unstage(1, false);
    return false;
  }
  bool good = par.Commit();
  good = good && bat.Commit();
  good = good && std::rename(parStaging.c_str(), parTarget.c_str()) == 0;
  if (!good) {
    Unstage(0, true);
    Unstage(1, true);
    return false;
  }
  Unstage(0, false);
  good = std::rename(batStaging.c_str(), batTarget.c_str()) == 0;
  Unstage(1, !good);
  return good;
}

}  // namespace

FrameName FirstFrameName(std::string_view picName) {
  FrameName name = picName;
  name.Append("00000");
  while (name.Length() < FrameName::Capacity()) name.Append('0');
  return name;
}

void NextFrameName(FrameName& name) {
  for (std::size_t i = name.Length(); i-- > 0;) {
    if (name.data[i] != '9') {
      ++name.data[i];
      return;
    }
    name.data[i] = '0';
  }
}

bool WriteAnimation(std::string_view aniParName, const FrameNode* frames) {
  const std::string parTarget(aniParName.substr(0, aniParName.find('\0')));
  const std::string batTarget(Settings.BATFilename.View());
  const std::string parStaging = parTarget + kParStagingSuffix;
  const std::string batStaging = batTarget + kBatStagingSuffix;

  // Unfinished files are dropped by the writers on every way out.
  TextWriter parFile;
  TextWriter batFile;
  if (!CanBeReplaced(parTarget) || !CanBeReplaced(batTarget) ||
      !parFile.Create(parStaging) || !batFile.Create(batStaging)) {
    ReportSaveFailed();
    return false;
  }

  FrameName frameName = FirstFrameName(Settings.PicName.View());

  CycleLow = firstEntry.cycleLow;
  CycleHigh = firstEntry.cycleHigh;

  FramePalette palette;
  if (colorRotationUsed) {
    Text<781> mapColors;
    std::string_view source = Settings.Colors.View();
    if (Settings.Colors.At(0) == '@') {
      const std::string_view mapName =
          source.substr(0, kMapNameLength).substr(1);
      if (!ReadColorMap(mapName, mapColors)) {
        WriteTextKey("WRONGMAP");
        WriteText(kLineEndText);
        return false;
      }
      source = mapColors.View();
    }
    // Every frame rotates the same palette, so it is decoded once; a colour
    // string that breaks the format stops the program here.
    DecodeColors(source, palette.source);
    palette.Prepare();
  }

  ParFileWriter out(parFile);
  WriteHeader(out);

  std::uint16_t fslk = 0;
  std::uint16_t frameCounter = 0;
  for (const FrameNode* node = frames; node != nullptr; node = node->next) {
    fslk = node->IsKeyFrame() ? 0 : static_cast<std::uint16_t>(fslk + 1);
    WriteFrameEntry(out, *node, frameName.View(), fslk,
                    colorRotationUsed ? &palette : nullptr);
    WriteBatchFrame(batFile, parTarget, frameName.View());
    NextFrameName(frameName);
    ++frameCounter;
    ShowProgress(frameCounter, framesAdded);
    // A full disk is not worth writing the rest of the animation for.
    if (!parFile.Ok() || !batFile.Ok()) break;
  }
  out.Flush();

  if (!PutInPlace(parFile, parStaging, parTarget, batFile, batStaging,
                  batTarget)) {
    ReportSaveFailed();
    return false;
  }
  return true;
}

}  // namespace zr
