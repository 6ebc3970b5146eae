#include "output/frame_entry.h"

#include <algorithm>
#include <cmath>

#include "core/frame_list.h"
#include "textio/search_path.h"
#include "textio/text.h"

namespace zr {
namespace {

constexpr std::size_t kMapNameLength = 40;

// The frame's rotation rounded half up, reduced modulo the ring length:
// only the remainder decides the result, and the reduction is exact for
// every finite value. A rotation that is not a number moves nothing.
long long RingShift(double colorRotation, int ringLength) {
  const double rounded = std::floor(colorRotation + 0.5);
  if (!std::isfinite(rounded) || ringLength <= 0) return 0;
  return static_cast<long long>(std::fmod(rounded, ringLength));
}

// The file's form of a text: every line end is CR LF.
std::string FileBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == kLineEnd) {
      bytes += "\r\n";
    } else {
      bytes += c;
    }
  }
  return bytes;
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

bool FrameEntryFormatter::Prepare() {
  rotate_ = settings_.rotateColors;
  if (!rotate_) return true;

  Text<781> mapColors;
  std::string_view colors = settings_.colors;
  if (!colors.empty() && colors[0] == '@') {
    const std::string_view mapName = colors.substr(0, kMapNameLength).substr(1);
    const std::vector<std::string> folders = settings_.mapFolders.empty()
                                                 ? SearchFolders("", {})
                                                 : settings_.mapFolders;
    std::string mapPath;
    mapSearched_.clear();
    if (!FindNamedFile(mapName, NamedFileKind::kMap, folders, mapPath)) {
      mapSearched_ = SearchedPlaces(mapName, NamedFileKind::kMap, folders, ".");
      return false;
    }
    if (!ReadColorMap(mapPath, mapColors)) return false;
    colors = mapColors.View();
  }
  // Every frame rotates the same palette, so it is decoded once.
  colorsBroken_ = false;
  if (!TryDecodeColors(colors, source_, breakPlace_)) {
    colorsBroken_ = true;
    breakChar_ = breakPlace_ < colors.size() ? colors[breakPlace_] : '\0';
    return false;
  }
  ringLength_ = CycleRingLength(source_, settings_.cycle);
  const std::size_t rotations =
      static_cast<std::size_t>(std::max(ringLength_, 1));
  encodedByShift_.assign(rotations, std::string());
  writtenByShift_.assign(rotations, BrokenText());
  return true;
}

std::size_t FrameEntryFormatter::ShiftFor(double colorRotation) const {
  long long shift = RingShift(colorRotation, ringLength_);
  if (shift < 0) shift += ringLength_;
  return static_cast<std::size_t>(shift);
}

std::string_view FrameEntryFormatter::ColorsFor(std::size_t shift) {
  std::string& encoded = encodedByShift_[shift];
  if (encoded.empty()) {
    Palette rotated;
    RotatePalette(source_, rotated, static_cast<long long>(shift),
                  settings_.cycle);
    encoded.resize(kEncodedColorsLength);
    EncodeColors(rotated, encoded.data(), encoded.size());
  }
  return encoded;
}

void FrameEntryFormatter::NoteWritten(const ParLineWriter& out, const char* key,
                                      double value) {
  if (out.Ok() || failedKey_[0] != '\0') return;
  failedKey_ = key;
  failedValue_ = value;
}

bool FrameEntryFormatter::Write(ParLineWriter& out, const FrameNode& node,
                                std::string_view frameName,
                                std::uint16_t fslk) {
  const bool wasOk = out.Ok();
  failedKey_ = "";
  const Corners corners =
      CornersOf(node, settings_.firstWidth, settings_.firstHeight);
  out.WriteParText(frameName);
  out.WriteParText("           { ; z=");
  out.WriteParZoom(1.0 / node.size);
  NoteWritten(out, "z=", 1.0 / node.size);
  out.WriteParText(", fslk=");
  out.WriteParCount(fslk);
  out.WriteLineEnd();
  if (!settings_.addPar.empty()) {
    out.WriteParText("  ");
    out.WriteParText(settings_.addPar);
    out.WriteLineEnd();
  }
  out.WriteParText("  type=");
  out.WriteParText(settings_.fracType);
  out.WriteLineEnd();
  // The order in which FRACTINT reads corners=: xMin, xMax, yMin, yMax,
  // then the third corner.
  out.WriteParText("  corners=");
  const double values[6] = {corners.xTL, corners.xBR, corners.yBR,
                            corners.yTL, corners.xBL, corners.yBL};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out.WriteParText("/");
    out.WriteParNumber(values[i]);
    NoteWritten(out, "corners=", values[i]);
  }
  out.WriteLineEnd();
  out.WriteParText("  video=");
  out.WriteParText(settings_.videoMode);
  out.WriteParText(" maxiter=");
  out.WriteParCount(node.maxIter);
  // A frame without a bailout of its own is drawn with its type's default;
  // mandel and julia, whose default is the 4 such a frame holds, keep the
  // key as they always had it.
  if (node.BailoutGiven() || EqualsIgnoringCase(settings_.fracType, "mandel") ||
      EqualsIgnoringCase(settings_.fracType, "julia")) {
    out.WriteParText(" bailout=");
    out.WriteParNumberRepeating(node.bailout);
    NoteWritten(out, "bailout=", node.bailout);
  }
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
      NoteWritten(out, "params=", node.params[i]);
    }
    out.WriteLineEnd();
  }
  out.WriteParText("  colors=");
  if (rotate_) {
    const std::size_t shift = ShiftFor(node.colorRotation);
    out.WriteRecurringText(ColorsFor(shift), writtenByShift_[shift]);
  } else {
    out.WriteParText(settings_.colors);
  }
  out.WriteLineEnd();
  out.WriteParText("  }");
  out.WriteLineEnd();
  out.WriteLineEnd();
  return wasOk && out.Ok();
}

FrameEntryStatus FormatFrameEntry(const FrameNode* list, std::size_t index,
                                  const EntrySettings& settings,
                                  std::string& text) {
  FrameName name = FirstFrameName(settings.picName);
  std::uint16_t fslk = 0;
  const FrameNode* node = list;
  for (std::size_t i = 0;; ++i) {
    if (node == nullptr) return FrameEntryStatus::kNoSuchFrame;
    fslk = node->IsKeyFrame() ? 0 : static_cast<std::uint16_t>(fslk + 1);
    if (i == index) break;
    NextFrameName(name);
    node = node->next;
  }
  FrameEntryFormatter formatter(settings);
  if (!formatter.Prepare()) {
    return formatter.ColorsBroken() ? FrameEntryStatus::kColorsBroken
                                    : FrameEntryStatus::kColorMapUnreadable;
  }
  ParLineWriter out;
  if (!formatter.Write(out, *node, name.View(), fslk)) {
    return FrameEntryStatus::kValueOutOfRange;
  }
  text = FileBytes(out.Written());
  return FrameEntryStatus::kOk;
}

}  // namespace zr
