#include "output/frame_entry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/deep_position.h"
#include "core/frame_list.h"
#include "textio/search_path.h"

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

// The shortest text that reads back as x.
std::string ShortestText(double x) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  return std::string(text, static_cast<std::size_t>(r.ptr - text));
}

// The rounding of a 12-decimal corner: half its last place.
constexpr long double kCornerRounding = 0.5e-12L;

// log10 of the node's width.
double WidthLog10(const FrameNode& node, double firstWidth) {
  return SizeLog10(node) + std::log10(firstWidth);
}

// center-mag=X/Y/M[/Xmagfactor/Rotation] of a deep node: X and Y in plain
// decimals to the digits the view needs, M (2 / the height) to 12
// significant digits, Xmagfactor (the first view's height over 0.75 of
// its width) and the rotation (degrees, the bottom edge turned clockwise)
// only where the view needs them, as FRACTINT itself writes them. A
// mirrored view has a negative Xmagfactor: FRACTINT then lays the picture's
// left edge on the right of the view it turns by the rotation, which is
// the unflipped view's, so the rotation is the same as without the flip.
std::string CentreMagValue(const FrameNode& node, double firstWidth,
                           double firstHeight) {
  const DeepPosition p = PositionOf(node, PositionBits(node));
  const int decimals = CentreDecimals(node, firstWidth);
  const long bits = p.size.Bits();
  const BigReal mag =
      BigReal(2.0, bits) / p.size.Times(static_cast<long double>(firstHeight));
  std::string value = p.centreX.FixedText(decimals);
  value += '/';
  value += p.centreY.FixedText(decimals);
  value += '/';
  value += mag.ScientificText(12);
  const double xMagSize = firstHeight / (0.75 * firstWidth);
  const double xMag = node.IsMirrored() ? -xMagSize : xMagSize;
  const double rotation = -node.angle * (180.0 / 3.14159265358979323846);
  if (xMag != 1.0 || rotation != 0.0) {
    value += '/';
    value += ShortestText(xMag);
  }
  if (rotation != 0.0) {
    value += '/';
    value += ShortestText(rotation);
  }
  return value;
}

}  // namespace

bool CornersHoldView(const FrameNode& node, double firstWidth) {
  const long double width = SizeOf(node) * static_cast<long double>(firstWidth);
  if (!(width > 0.0L) && node.deep) return false;
  return kCornerRounding <= width * kHeldPixelPart;
}

int CentreDecimals(const FrameNode& node, double firstWidth) {
  // Half a unit of the last decimal may be a thousandth of a pixel.
  const double needed =
      WidthLog10(node, firstWidth) + std::log10(2.0 * kHeldPixelPart);
  return std::max(12, static_cast<int>(std::ceil(-needed)));
}

std::string EntryColorsValue(std::string_view colors) {
  constexpr std::string_view kMapExtension = ".MAP";
  const bool bareMap =
      (colors.empty() || colors.front() != '@') &&
      colors.size() >= kMapExtension.size() &&
      EqualsIgnoringCase(colors.substr(colors.size() - kMapExtension.size()),
                         kMapExtension);
  // Built by appending: g++ 12 at -O3 warns falsely about "@" + string.
  std::string value;
  if (bareMap) value += '@';
  value.append(colors);
  return value;
}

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
  std::string_view colors = colors_;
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
  const bool centreMag =
      node.deep != nullptr && !CornersHoldView(node, settings_.firstWidth);
  if (node.deep && !std::isfinite(1.0 / node.size)) {
    // Past a double's range: the zoom from the deep size.
    const long bits = PositionBits(node);
    out.WriteParText((BigReal(1.0, bits) / node.deep->size).ScientificText(17));
  } else {
    out.WriteParZoom(1.0 / node.size);
    NoteWritten(out, "z=", 1.0 / node.size);
  }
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
  if (centreMag) {
    out.WriteParText("  center-mag=");
    out.WriteParText(
        CentreMagValue(node, settings_.firstWidth, settings_.firstHeight));
  } else {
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
  }
  out.WriteLineEnd();
  out.WriteParText("  video=");
  out.WriteParText(settings_.videoMode);
  out.WriteParText(" maxiter=");
  out.WriteParCount(node.maxIter);
  out.WriteParText(" bailout=");
  out.WriteParNumberRepeating(node.bailout);
  NoteWritten(out, "bailout=", node.bailout);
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
    out.WriteParText(colors_);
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
