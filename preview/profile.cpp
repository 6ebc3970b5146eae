#include "preview/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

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

double LogMagnification(const FlightFrame& frame) {
  return frame.magnification > 0.0 ? std::log10(frame.magnification) : 0.0;
}

double Degrees(const FlightFrame& frame) {
  return frame.angle * 180.0 / std::numbers::pi;
}

template <typename Value>
Range RangeOf(const Flight& flight, Value value) {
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
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                kProfileBackground) {}

  void Column(int x, Rgb colour) {
    for (int y = 0; y < height_; ++y) Put(x, y, colour);
  }

  // A line from (x0, y0) to (x1, y1), every step of the longer side one
  // pixel, so that a steep jump is a solid stroke.
  void Line(int x0, int y0, int x1, int y1, Rgb colour) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
      const double t = steps == 0 ? 0.0 : static_cast<double>(s) / steps;
      Put(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
          static_cast<int>(std::lround(y0 + t * (y1 - y0))), colour);
    }
  }

  std::vector<Rgb> Take() { return std::move(pixels_); }

 private:
  void Put(int x, int y, Rgb colour) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = colour;
  }

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

int ColumnOf(std::size_t frame, std::size_t frames, int width) {
  if (frames <= 1) return 0;
  return static_cast<int>(frame * static_cast<std::size_t>(width - 1) /
                          (frames - 1));
}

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

// " low..high   ", built by appending (g++ 12 sees overlaps that are not
// there in a sum of a literal and a temporary string).
std::string RangeText(Range range) {
  std::string text(1, ' ');
  text += Number(range.low);
  text += "..";
  text += Number(range.high);
  text += "   ";
  return text;
}

// Writes text in colour on black at column, returns the column after it.
int Legend(int column, std::string_view text, int colour) {
  TextColor(colour);
  TextBackground(kBlack);
  for (char c : text) {
    if (column >= kScreenColumns) break;
    GotoXY(column++, kLegendRow);
    WriteChar(c);
  }
  return column;
}

}  // namespace

std::vector<Rgb> ProfilePixels(const Flight& flight, std::size_t current,
                               int width, int height) {
  Canvas canvas(width, height);
  if (flight.Empty() || width <= 0 || height <= 0) return canvas.Take();
  for (std::size_t i = 0; i < flight.Size(); ++i) {
    if (flight[i].keyFrame) {
      canvas.Column(ColumnOf(i, flight.Size(), width), kProfileKeyFrame);
    }
  }
  canvas.Column(ColumnOf(current, flight.Size(), width), kProfileCursor);
  DrawCurve(canvas, flight, Degrees, width, height, kProfileRotation);
  DrawCurve(canvas, flight, LogMagnification, width, height,
            kProfileMagnification);
  return canvas.Take();
}

void DrawProfile(const Flight& flight, std::size_t current) {
  const unsigned char attribute = CurrentAttribute();
  int column, row;
  WhereXY(column, row);
  std::vector<Rgb> pixels =
      ProfilePixels(flight, current, kScreenColumns, 2 * kCurveRows);
  DrawPicture(0, kFirstCurveRow, kScreenColumns, kCurveRows, pixels);
  TextColor(kLightGrey);
  TextBackground(kBlack);
  ClearRect(0, kLegendRow, kScreenColumns - 1, kLegendRow);
  if (!flight.Empty()) {
    const Range mag = RangeOf(flight, [](const FlightFrame& f) {
      return f.magnification;
    });
    const Range rot = RangeOf(flight, Degrees);
    int x = Legend(1, LangText("PRV_PROF_MAG"), kYellow);
    x = Legend(x, RangeText(mag), kYellow);
    x = Legend(x, LangText("PRV_PROF_ROT"), kLightCyan);
    x = Legend(x, RangeText(rot), kLightCyan);
    Legend(x, LangText("PRV_PROF_KEYS"), kDarkGrey);
  }
  SetAttribute(attribute);
  GotoXY(column, row);
}

}  // namespace zr
