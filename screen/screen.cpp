/*
 * Holds the character screen in memory: a grid of cells with one cursor and one current attribute,
 * shared by all the drawing functions. Text reaches the grid through WriteChar, pictures through
 * DrawPicture, and PresentScreen calls the hook that passes the result on; drawing by itself does
 * not call it. DrawImage also keeps the full picture and the cells it drew, so that IntactImage
 * can later tell by comparison whether the picture still stands. SaveScreen and RestoreScreen work
 * on one stored snapshot, while CopyGrid and PutGrid use a copy the caller owns. The state is
 * global and has no locking.
 */
#include "screen/screen.h"

#include <cstring>
#include <vector>

#include "screen/colour_match.h"
#include "textio/halt.h"

namespace zr {
namespace {

// The grid is the truth: every draw lands here, and the terminal backend
// only ever copies it out. The cursor may stand in column 80 (the hidden
// position), which holds no cell.
struct ScreenState {
  Cell cells[kScreenRows][kScreenColumns];
  unsigned char attribute = 0x07;
  int column = 0;
  int row = 0;
};

// There is a single snapshot, so a second SaveScreen replaces the first. It does not hold the
// current attribute.
struct Snapshot {
  Cell cells[kScreenRows][kScreenColumns];
  int column = 0;
  int row = 0;
};

ScreenState screen;
Snapshot snapshot;
PresentHook presentHook = nullptr;

// The last image with the cells it drew, row by row, to tell whether the
// grid still holds it.
struct ImageState {
  ScreenImage image;
  std::vector<Cell> cells;
  bool valid = false;
};
ImageState lastImage;
// Counts drawings over the whole run; InitScreen does not reset it, so an image drawn after a new
// set-up still gets a new serial.
unsigned imageSerial = 0;
int imageCellWidth = 0;
int imageCellHeight = 0;

// The picture brought down to width x height pixels, each the mean of the
// block of pixels it covers (blocks of unequal sizes where the sides are
// no multiples).
std::vector<Rgb> MeanToSize(int fromWidth, int fromHeight,
                            std::span<const Rgb> pixels, int width,
                            int height) {
  std::vector<Rgb> out;
  out.reserve(static_cast<std::size_t>(width) *
              static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // The product is formed in long long so that it cannot overflow int. Five source rows brought
    // to two give the blocks 0..1 and 2..4, without a gap or an overlap.
    const int y0 =
        static_cast<int>(static_cast<long long>(y) * fromHeight / height);
    int y1 =
        static_cast<int>(static_cast<long long>(y + 1) * fromHeight / height);
    // When the picture is enlarged a block can come out empty, so it takes at least one row: two
    // rows brought to four use rows 0, 0, 1, 1. This also keeps count above 0.
    if (y1 <= y0) y1 = y0 + 1;
    for (int x = 0; x < width; ++x) {
      const int x0 =
          static_cast<int>(static_cast<long long>(x) * fromWidth / width);
      int x1 =
          static_cast<int>(static_cast<long long>(x + 1) * fromWidth / width);
      if (x1 <= x0) x1 = x0 + 1;
      long long r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const Rgb& p = pixels[static_cast<std::size_t>(sy) *
                                    static_cast<std::size_t>(fromWidth) +
                                static_cast<std::size_t>(sx)];
          r += p.r;
          g += p.g;
          b += p.b;
        }
      }
      const long long count = static_cast<long long>(y1 - y0) * (x1 - x0);
      // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives 2, not
      // 1.
      out.push_back(Rgb{static_cast<unsigned char>((r + count / 2) / count),
                        static_cast<unsigned char>((g + count / 2) / count),
                        static_cast<unsigned char>((b + count / 2) / count)});
    }
  }
  return out;
}

bool OnGrid(int column, int row) {
  return column >= 0 && column < kScreenColumns && row >= 0 &&
         row < kScreenRows;
}

int Clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// Fills rows first..last of columns x1..x2 (already clipped) with blanks in
// the current attribute.
void FillRows(int x1, int x2, int first, int last) {
  for (int row = first; row <= last; ++row) {
    for (int column = x1; column <= x2; ++column) {
      screen.cells[row][column] = Cell{' ', screen.attribute};
    }
  }
}

// Clips an inclusive rectangle to the grid; FALSE when nothing is left.
bool ClipRect(int& x1, int& y1, int& x2, int& y2) {
  x1 = Clamp(x1, 0, kScreenColumns - 1);
  x2 = Clamp(x2, -1, kScreenColumns - 1);
  y1 = Clamp(y1, 0, kScreenRows - 1);
  y2 = Clamp(y2, -1, kScreenRows - 1);
  return x1 <= x2 && y1 <= y2;
}

}  // namespace

// The present hook, the snapshot and the image cell size survive a new set-up.
void InitScreen(int column, int row) {
  for (auto& line : screen.cells) {
    for (auto& cell : line) cell = Cell{};
  }
  screen.attribute = 0x07;
  lastImage.valid = false;
  GotoXY(column, row);
}

void GotoXY(int column, int row) {
  // Column 80 is kept: it is how the program hides the cursor.
  screen.column = Clamp(column, 0, kScreenColumns);
  screen.row = Clamp(row, 0, kScreenRows - 1);
}

void WhereXY(int& column, int& row) {
  column = screen.column;
  row = screen.row;
}

// Only the low four bits of the colour count, so a larger value cannot spill into the background
// half.
void TextColor(int colour) {
  screen.attribute =
      static_cast<unsigned char>((screen.attribute & 0xF0) + (colour & 0x0F));
}

void TextBackground(int colour) {
  screen.attribute = static_cast<unsigned char>((screen.attribute & 0x0F) +
                                                (colour & 0x0F) * 16);
}

unsigned char CurrentAttribute() { return screen.attribute; }

void SetAttribute(unsigned char attribute) { screen.attribute = attribute; }

void ClearRect(int x1, int y1, int x2, int y2) {
  if (!ClipRect(x1, y1, x2, y2)) return;
  FillRows(x1, x2, y1, y2);
}

void ScrollUp(int x1, int y1, int x2, int y2, int n) {
  if (!ClipRect(x1, y1, x2, y2)) return;
  int height = y2 - y1 + 1;
  // With nothing left to move, the whole rectangle is blanked; this covers n of 0 or less and n of
  // at least the height.
  if (n <= 0 || n >= height) {
    FillRows(x1, x2, y1, y2);
    return;
  }
  std::size_t width = static_cast<std::size_t>(x2 - x1 + 1);
  // Rows are copied from the top down, so each is read before it is overwritten; n is at least 1
  // here, so the two rows of a memcpy do not overlap. For rows 16 to 22 and n = 1, rows 17 to 22
  // move up and row 22 is blanked.
  for (int row = y1; row + n <= y2; ++row) {
    std::memcpy(&screen.cells[row][x1], &screen.cells[row + n][x1],
                width * sizeof(Cell));
  }
  FillRows(x1, x2, y2 - n + 1, y2);
}

void WriteChar(char c) {
  // In the hidden position there is no cell, so nothing is stored, though the cursor still
  // advances.
  if (OnGrid(screen.column, screen.row)) {
    screen.cells[screen.row][screen.column] =
        Cell{static_cast<unsigned char>(c), screen.attribute};
  }
  // The cursor runs on through the rows and from the last cell back to the
  // first; the screen never scrolls by itself.
  int column = screen.column + 1;
  // From column 79 of row 24 the sum is column 80, which carries into row 25; the remainders bring
  // both back to 0.
  int row = screen.row + column / kScreenColumns;
  screen.column = column % kScreenColumns;
  screen.row = row % kScreenRows;
}

// Stops at a zero byte even if the view is longer. Other control bytes are stored as characters,
// with no line end handling.
void WriteString(std::string_view text) {
  for (char c : text) {
    if (c == '\0') break;
    WriteChar(c);
  }
}

// Text longer than the rest of the row runs on into the next one, so callers cut it to fit.
void WriteStringAt(int column, int row, std::string_view text) {
  int savedColumn = screen.column;
  int savedRow = screen.row;
  GotoXY(column, row);
  WriteString(text);
  GotoXY(savedColumn, savedRow);
}

bool DrawPicture(int column, int row, int width, int height,
                 std::span<const Rgb> pixels) {
  if (width < 0 || height < 0) return false;
  const auto w = static_cast<std::size_t>(width);
  // Dividing avoids the overflow that 2 * w * height could have. For 2 x 3 cells 12 pixels are
  // needed: 11 / 2 / 2 is 2 and fails, 12 / 2 / 2 is 3 and passes. A width of 0 skips the division
  // and draws nothing.
  if (w > 0 && pixels.size() / 2 / w < static_cast<std::size_t>(height)) {
    return false;  // fewer than 2 * w * height pixels
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!OnGrid(column + x, row + y)) continue;
      // Cell row y shows pixel rows 2y and 2y + 1. With w = 4, the cell at x = 2, y = 1 takes
      // pixel 10 above and pixel 14 below.
      const std::size_t upper =
          2 * static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
      // In the attribute the shift binds before the or, so foreground 4 on background 1 gives
      // 0x14.
      Cell cell;
      cell.ch = kUpperHalfBlock;
      cell.direct = true;
      cell.fg = pixels[upper];
      cell.bg = pixels[upper + w];
      // Backgrounds are the eight dark colours on every terminal.
      cell.attr = static_cast<unsigned char>(
          NearestTextColour(cell.fg, 16) | NearestTextColour(cell.bg, 8) << 4);
      screen.cells[row + y][column + x] = cell;
    }
  }
  return true;
}

// All checks come before the first change, so a refused call leaves both the grid and the
// remembered image as they were.
bool DrawImage(int column, int row, int columns, int rows, int width,
               int height, std::span<const Rgb> pixels) {
  if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0) return false;
  if (!OnGrid(column, row) || !OnGrid(column + columns - 1, row + rows - 1)) {
    return false;
  }
  // The count has to match exactly, unlike in DrawPicture, which accepts surplus pixels.
  if (pixels.size() !=
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  // Two pixel rows for each cell row, just what DrawPicture asks for, so its result needs no
  // check.
  const std::vector<Rgb> cells =
      MeanToSize(width, height, pixels, columns, 2 * rows);
  DrawPicture(column, row, columns, rows, cells);
  ScreenImage& image = lastImage.image;
  image.column = column;
  image.row = row;
  image.columns = columns;
  image.rows = rows;
  image.width = width;
  image.height = height;
  // The pixels are copied, so the caller's buffer may go away after the call.
  image.pixels.assign(pixels.begin(), pixels.end());
  // Skips 0 when the counter wraps around.
  if (++imageSerial == 0) imageSerial = 1;
  image.serial = imageSerial;
  lastImage.cells.clear();
  for (int y = row; y < row + rows; ++y) {
    // The cells are read back from the grid one row at a time, since the rows of a block narrower
    // than the screen are not adjacent in memory.
    lastImage.cells.insert(lastImage.cells.end(), &screen.cells[y][column],
                           &screen.cells[y][column] + columns);
  }
  lastImage.valid = true;
  return true;
}

// Compares every field of each cell, in the row order in which DrawImage stored them. A mismatch
// does not clear valid, so an image that was covered counts as intact again once PutGrid has
// brought back the same cells.
const ScreenImage* IntactImage() {
  if (!lastImage.valid) return nullptr;
  const ScreenImage& image = lastImage.image;
  const Cell* drawn = lastImage.cells.data();
  for (int y = image.row; y < image.row + image.rows; ++y) {
    for (int x = image.column; x < image.column + image.columns; ++x) {
      if (!(screen.cells[y][x] == *drawn++)) return nullptr;
    }
  }
  return &image;
}

// Both sizes are positive or both are 0, which is why ImageAreaPixels tests only the width.
void SetImageCellSize(int width, int height) {
  const bool known = width > 0 && height > 0;
  imageCellWidth = known ? width : 0;
  imageCellHeight = known ? height : 0;
}

bool ImageAreaPixels(int columns, int rows, int& width, int& height) {
  if (imageCellWidth <= 0 || columns <= 0 || rows <= 0) return false;
  width = columns * imageCellWidth;
  height = rows * imageCellHeight;
  return true;
}

void ReadCell(char& ch, unsigned char& attribute) {
  Cell cell = CellAt(screen.column, screen.row);
  ch = static_cast<char>(cell.ch);
  attribute = cell.attr;
}

// Off the grid, and so also at the hidden cursor position, the answer is a blank in attribute 7.
Cell CellAt(int column, int row) {
  if (!OnGrid(column, row)) return Cell{};
  return screen.cells[row][column];
}

// Reads through the cursor, which is therefore noted first and put back after the loop. Only
// character and attribute are kept, so picture cells come back in their nearest text colours. Each
// call adds another end action.
void SaveScreen() {
  WhereXY(snapshot.column, snapshot.row);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      GotoXY(column, row);
      char ch;
      unsigned char attribute;
      ReadCell(ch, attribute);
      snapshot.cells[row][column] =
          Cell{static_cast<unsigned char>(ch), attribute};
    }
  }
  GotoXY(snapshot.column, snapshot.row);
  AddEndAction(RestoreScreen);
}

// GotoXY before each cell makes the cursor's own advance harmless. Afterwards the current
// attribute is that of the last cell.
void RestoreScreen() {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      GotoXY(column, row);
      SetAttribute(snapshot.cells[row][column].attr);
      WriteChar(static_cast<char>(snapshot.cells[row][column].ch));
    }
  }
  GotoXY(snapshot.column, snapshot.row);
}

// A plain memory copy, which keeps the direct colours of picture cells that SaveScreen drops.
void CopyGrid(GridCopy& copy) {
  std::memcpy(copy.cells, screen.cells, sizeof copy.cells);
  copy.column = screen.column;
  copy.row = screen.row;
  copy.attribute = screen.attribute;
}

void PutGrid(const GridCopy& copy) {
  std::memcpy(screen.cells, copy.cells, sizeof screen.cells);
  screen.column = copy.column;
  screen.row = copy.row;
  screen.attribute = copy.attribute;
}

// Goes through CellAt, so a row off the grid reads as 80 blanks.
std::string RowText(int row) {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column) {
    text[static_cast<std::size_t>(column)] =
        static_cast<char>(CellAt(column, row).ch);
  }
  return text;
}

// One hook is held at a time; nullptr takes it out, and PresentScreen then does nothing.
void SetPresentHook(PresentHook hook) { presentHook = hook; }

PresentHook CurrentPresentHook() { return presentHook; }

void PresentScreen() {
  if (presentHook) presentHook();
}

}  // namespace zr
