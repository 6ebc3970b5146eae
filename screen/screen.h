// The 80x25 character screen, held by the program as a grid of cells.
//
// Everything the program shows is drawn into this grid; the terminal backend
// (screen/terminal.h) is the one place that sends it to a real terminal.
// Without a backend the grid works alone, which is how tests draw and read.
#ifndef ZOOMREEL_SCREEN_SCREEN_H
#define ZOOMREEL_SCREEN_SCREEN_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/text.h"

namespace zr {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// The standard 16-colour text palette; backgrounds use 0..7.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// A colour given directly, 8 bits per channel.
struct Rgb {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A cell: a code page 437 byte and its attribute (bits 0..3 foreground,
// bits 4..7 background). A picture cell also carries its two colours
// directly (direct is TRUE); its attribute then holds the nearest text
// colours, for terminals that cannot show more. Every other write leaves
// direct FALSE, so ordinary cells are what they always were.
struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool direct = false;
  Rgb fg = {};
  Rgb bg = {};
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The glyph of picture cells: its upper half shows the foreground, the
// lower half the background.
inline constexpr unsigned char kUpperHalfBlock = 0xDF;

// Start-up of the screen state: attribute 7, every cell a blank in
// attribute 7, cursor at (column, row) as the display reports it.
void InitScreen(int column = 0, int row = 0);

void GotoXY(int column, int row);  // column 80 of row 24 hides the cursor
void WhereXY(int& column, int& row);
void TextColor(int colour);       // attribute := (attribute & 0xF0) + colour
void TextBackground(int colour);  // attribute := (attribute & 0x0F) + colour*16
unsigned char CurrentAttribute();
void SetAttribute(unsigned char attribute);

// Blanks in the current attribute; inclusive corners; the cursor stays.
void ClearRect(int x1, int y1, int x2, int y2);
// Moves the rectangle's contents up n rows, blanks below; n = 0 clears it.
void ScrollUp(int x1, int y1, int x2, int y2, int n);

// Puts the byte into the cell under the cursor in the current attribute and
// advances the cursor (wrapping to the next row, and from the last cell to
// the first; the screen never scrolls by itself).
void WriteChar(char c);
void WriteString(std::string_view text);
template <std::size_t N>
void WriteString(const Text<N>& text) {
  WriteString(text.View());
}
// Writes at (column, row) and puts the cursor back where it was.
void WriteStringAt(int column, int row, std::string_view text);

// Pictures: the block of width x height cells from (column, row) shows
// width x 2*height pixels, given row by row. Each cell is the upper-half
// block with the upper pixel as foreground and the lower one as
// background. Cells off the grid are skipped; the cursor and the current
// attribute stay. FALSE (and nothing drawn) when pixels holds fewer than
// width * 2 * height colours or the size is negative.
bool DrawPicture(int column, int row, int width, int height,
                 std::span<const Rgb> pixels);

// Images: the block of columns x rows cells from (column, row) shows a
// picture of width x height pixels, given row by row. The grid gets it as
// picture cells (DrawPicture of the picture averaged down to columns x
// 2*rows pixels): what a terminal without images shows and what tests
// read. A terminal that shows images draws the picture itself over those
// cells for as long as every one of them stays as drawn here. FALSE (and
// nothing drawn) when a size is not positive, the block does not lie
// wholly on the grid, or pixels does not hold width * height colours.
bool DrawImage(int column, int row, int columns, int rows, int width,
               int height, std::span<const Rgb> pixels);

// The picture of the last DrawImage and where it stands.
struct ScreenImage {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  // Tells one drawing from the next; never 0.
  unsigned serial = 0;
};

// The last image, while all its cells in the grid are as DrawImage left
// them; nullptr once any of them was drawn over (or the screen was set up
// anew). Valid until the next call of DrawImage or InitScreen.
const ScreenImage* IntactImage();

// Set by the terminal backend: the size of a cell in pixels on a terminal
// that shows images; 0 (the start) for one that does not.
void SetImageCellSize(int width, int height);

// The size in pixels of columns x rows cells on a terminal that shows
// images; FALSE (width and height unchanged) when it shows none.
bool ImageAreaPixels(int columns, int rows, int& width, int& height);

void ReadCell(char& ch, unsigned char& attribute);  // the cell under the cursor
Cell CellAt(int column, int row);

// Snapshot of the grid and cursor at start-up; RestoreScreen is installed as
// an end-of-program action.
void SaveScreen();
void RestoreScreen();

// The whole grid with the cursor and the current attribute, for a screen
// that takes over every cell for a while and then gives them back.
struct GridCopy {
  Cell cells[kScreenRows][kScreenColumns];
  int column = 0;
  int row = 0;
  unsigned char attribute = 0x07;
};
void CopyGrid(GridCopy& copy);
void PutGrid(const GridCopy& copy);

// The 80 bytes of a row as they stand in the grid (for tests and tools).
std::string RowText(int row);

// The backend's hook: called to send the grid's changes to the terminal
// (before waiting for a key, after progress, before sounds). None: no-op.
using PresentHook = void (*)();
void SetPresentHook(PresentHook hook);
PresentHook CurrentPresentHook();
void PresentScreen();

}  // namespace zr

#endif  // ZOOMREEL_SCREEN_SCREEN_H
