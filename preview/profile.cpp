/*
 * Turns a flight into a picture of two curves over the frame number, with texts laid on top.
 * DrawProfile leads: ProfilePixels paints a Canvas, DrawPicture puts it on the screen, and
 * ProfileLabels then places the texts that WriteAt writes over it. RangeOf finds each curve's own
 * limits and RowOf scales by them, so the two curves share the height but not a scale. ColumnOf
 * serves both marks and names, which line up because both are given the same width. Nothing is
 * kept between calls.
 */
#include "preview/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "lang/language.h"

namespace zr {
namespace {

constexpr int kLegendRow = 0;
constexpr int kFirstCurveRow = 1;
constexpr int kCurveRows = kScreenRows - 2;  // the status row stays

struct Range {
  double low = 0.0;
  double high = 0.0;
};

// Log base 10 of the frame's magnification. A magnification of zero or less counts as 0, since its
// logarithm would be infinite or NaN and spoil the range the whole curve is scaled by.
double LogMagnification(const FlightFrame& frame) {
  // Past a double's range, from the deep size.
  if (frame.node != nullptr && frame.node->deep &&
      std::isfinite(frame.magnificationLog10))
    return frame.magnificationLog10;
  return frame.magnification > 0.0 ? std::log10(frame.magnification) : 0.0;
}

// FRACTINT's rotation, degrees.
double Rotation(const FlightFrame& frame) { return frame.rotation; }

template <typename Value>
Range RangeOf(const Flight& flight, Value value) {
  // Starts from frame 0, so the flight must hold at least one frame; ProfilePixels and
  // ProfileLabels return early on an empty one.
  Range range{value(flight[0]), value(flight[0])};
  for (std::size_t i = 1; i < flight.Size(); ++i) {
    range.low = std::min(range.low, value(flight[i]));
    range.high = std::max(range.high, value(flight[i]));
  }
  return range;
}

class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        pixels_(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            kProfileBackground) {}

  void Column(int x, Rgb colour) {
    for (int y = 0; y < height_; ++y) Put(x, y, colour);
  }

  // A line from (x0, y0) to (x1, y1), every step of the longer side one
  // pixel, so that a steep jump is a solid stroke.
  void Line(int x0, int y0, int x1, int y1, Rgb colour) {
    // With both ends on the same pixel steps is 0; the loop still runs once and t is set to 0
    // instead of dividing by zero.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
      const double t = steps == 0 ? 0.0 : static_cast<double>(s) / steps;
      Put(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
          static_cast<int>(std::lround(y0 + t * (y1 - y0))), colour);
    }
  }

  // Must be the last use of a canvas: the pixels are moved out while width_ and height_ stay, so a
  // later Put would pass its check and index a vector that no longer holds them.
  std::vector<Rgb> Take() { return std::move(pixels_); }

 private:
  void Put(int x, int y, Rgb colour) {
    // Column and Line both paint through here, so points outside the picture are dropped in one
    // place.
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = colour;
  }

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Spreads the frames so that the first falls in column 0 and the last in width - 1, rounding down
// between. With 4 frames and width 10, frame 1 gives 1 * 9 / 3 = 3. A single frame would divide by
// zero and takes column 0.
int ColumnOf(std::size_t frame, std::size_t frames, int width) {
  if (frames <= 1) return 0;
  return static_cast<int>(frame * static_cast<std::size_t>(width - 1) /
                          (frames - 1));
}

// Rows count downward, so the greatest value gets row 0: at height 8, t = 1 gives 7 - 7 = 0 and t
// = 0 gives 7. A range without extent has no scale to divide by and takes the middle row.
int RowOf(double value, Range range, int height) {
  if (!(range.high > range.low)) return height / 2;
  const double t = (value - range.low) / (range.high - range.low);
  return height - 1 - static_cast<int>(std::lround(t * (height - 1)));
}

template <typename Value>
void DrawCurve(Canvas& canvas, const Flight& flight, Value value, int width,
               int height, Rgb colour) {
  const Range range = RangeOf(flight, value);
  int lastX = ColumnOf(0, flight.Size(), width);
  int lastY = RowOf(value(flight[0]), range, height);
  // A dot for frame 0, so that a flight of one frame, which never enters the loop, still shows its
  // value.
  canvas.Line(lastX, lastY, lastX, lastY, colour);
  for (std::size_t i = 1; i < flight.Size(); ++i) {
    const int x = ColumnOf(i, flight.Size(), width);
    const int y = RowOf(value(flight[i]), range, height);
    canvas.Line(lastX, lastY, x, y, colour);
    lastX = x;
    lastY = y;
  }
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Writes text in colour on black at column of row, returns the column after
// it.
int WriteAt(int column, int row, std::string_view text, int colour) {
  TextColor(colour);
  TextBackground(kBlack);
  for (char c : text) {
    // Text past the right edge is dropped. The column returned is then kScreenColumns, so a legend
    // part that follows writes nothing either.
    if (column >= kScreenColumns) break;
    GotoXY(column++, row);
    WriteChar(c);
  }
  return column;
}

int Legend(int column, std::string_view text, int colour) {
  return WriteAt(column, kLegendRow, text, colour);
}

// The row the names of the key frames stand on, above the lowest values.
constexpr int kNameRow = kFirstCurveRow + kCurveRows - 2;
constexpr int kTopRow = kFirstCurveRow;
constexpr int kBottomRow = kFirstCurveRow + kCurveRows - 1;

}  // namespace

std::vector<Rgb> ProfilePixels(const Flight& flight, std::size_t current,
                               int width, int height) {
  Canvas canvas(width, height);
  if (flight.Empty() || width <= 0 || height <= 0) return canvas.Take();
  for (std::size_t i = 0; i < flight.Size(); ++i) {
    if (flight[i].keyFrame) {
      // Later painting covers earlier: key frame marks, then the cursor, then rotation, with
      // magnification on top. Changing the order changes which colour shows where they cross.
      canvas.Column(ColumnOf(i, flight.Size(), width), kProfileKeyFrame);
    }
  }
  canvas.Column(ColumnOf(current, flight.Size(), width), kProfileCursor);
  DrawCurve(canvas, flight, Rotation, width, height, kProfileRotation);
  DrawCurve(canvas, flight, LogMagnification, width, height,
            kProfileMagnification);
  return canvas.Take();
}

std::vector<ProfileLabel> ProfileLabels(const Flight& flight, int columns) {
  std::vector<ProfileLabel> labels;
  if (flight.Empty() || columns <= 0) return labels;
  // The magnification itself, not the logarithm the curve is drawn from, so the labels read as
  // plain factors.
  const Range mag =
      RangeOf(flight, [](const FlightFrame& f) { return f.magnification; });
  const Range rot = RangeOf(flight, Rotation);
  // Magnification at the left edge, rotation at the right, each curve's
  // greatest value at the top row and its least at the bottom.
  labels.push_back(
      {0, kTopRow, Number(mag.high), ProfileLabel::kMagnification});
  labels.push_back(
      {0, kBottomRow, Number(mag.low), ProfileLabel::kMagnification});
  for (const auto& [row, value] :
       {std::pair{kTopRow, rot.high}, std::pair{kBottomRow, rot.low}}) {
    const std::string text = Number(value);
    labels.push_back({std::max(0, columns - static_cast<int>(text.size())), row,
                      text, ProfileLabel::kRotation});
  }
  // Each key frame's name right of its mark, or ending at the right edge
  // where it has no room there (the last key frame's mark is in the last
  // column), left out where it would run into the name before it.
  int free = 0;
  for (std::size_t i = 0; i < flight.Size(); ++i) {
    const FlightFrame& frame = flight[i];
    if (!frame.keyFrame || frame.key < 0) continue;
    const int mark = ColumnOf(i, flight.Size(), columns);
    std::string name = flight.Keys()[static_cast<std::size_t>(frame.key)].name;
    if (name.empty() || mark + 1 < free) continue;
    const int size = static_cast<int>(name.size());
    // Right of the mark, or further left so that the name ends at the edge. With 12 columns, "Far"
    // marked in column 11 starts at min(12, 9) = 9.
    int column = std::min(mark + 1, columns - size);
    // Pulled left, the name would run into the one before, so it starts at free and loses its end.
    // Here columns - size is below free, so resize only ever shortens. With free 7 and 12 columns,
    // 8 letters become 5.
    if (column < free) {
      column = free;
      if (column >= columns) continue;
      name.resize(static_cast<std::size_t>(columns - column));
    }
    labels.push_back({column, kNameRow, name, ProfileLabel::kKeyFrame});
    free = column + static_cast<int>(name.size()) + 1;
  }
  return labels;
}

void DrawProfile(const Flight& flight, std::size_t current) {
  // Drawing moves the cursor and changes the colours, so both are saved here and put back at the
  // end.
  const unsigned char attribute = CurrentAttribute();
  int column, row;
  WhereXY(column, row);
  // Two pixel rows to each text row, one pixel column to each text column.
  std::vector<Rgb> pixels =
      ProfilePixels(flight, current, kScreenColumns, 2 * kCurveRows);
  DrawPicture(0, kFirstCurveRow, kScreenColumns, kCurveRows, pixels);
  TextColor(kLightGrey);
  TextBackground(kBlack);
  ClearRect(0, kLegendRow, kScreenColumns - 1, kLegendRow);
  if (!flight.Empty()) {
    int x = Legend(1, LangText("PRV_PROF_MAG"), kYellow);
    x = Legend(x + 2, LangText("PRV_PROF_ROT"), kLightCyan);
    x = Legend(x + 2, LangText("PRV_PROF_KEYS"), kLightGrey);
    Legend(x + 3, LangText("PRV_PROF_CONV"), kLightGrey);
    for (const ProfileLabel& label : ProfileLabels(flight, kScreenColumns)) {
      WriteAt(label.column, label.row, label.text,
              label.kind == ProfileLabel::kMagnification ? kYellow
              : label.kind == ProfileLabel::kRotation    ? kLightCyan
                                                         : kLightGrey);
    }
  }
  SetAttribute(attribute);
  GotoXY(column, row);
}

}  // namespace zr
