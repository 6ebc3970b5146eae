// Curses backend of the text screen.
//
// Cells go out as their code page 437 glyphs: Unicode in a UTF-8 locale,
// otherwise the terminal's line-drawing set or an ASCII look-alike, so that
// no byte of the grid ever reaches the terminal as a control code. Colours
// use one colour pair per foreground/background combination where the
// terminal has 16 colours; on 8-colour terminals bright foregrounds become
// bold. Light grey on black is always pair 0: without default colours
// curses sends it as white on black, and the update ends in it anyway.
//
// Picture cells (two pixels each) go out in the best colours the terminal
// has: direct colour where its description says RGB, else the nearest of
// the 256-colour palette, else their nearest text colours. Their pairs come
// from a cache after the text pairs, shared by cells of the same colours.
//
// Images go out as the terminal's own images where it answered at the
// start that it shows them (kitty graphics, else sixel) and its cells have
// a known size in pixels. While an image stands, curses holds blanks in
// its cells; the image bytes follow each update that changed it, written
// with the cursor saved and put back, so that curses never learns of them.
// When the grid no longer holds the image, the kitty image is deleted, and
// under sixel (pixels written into the cells) the lines it covered are
// drawn anew.
#define NCURSES_WIDECHAR 1

#include "screen/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "lang/language.h"
#include "screen/colour_match.h"
#include "screen/colour_pairs.h"
#include "screen/colour_term.h"
#include "screen/cp437.h"
#include "screen/key_decoder.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/terminal_image.h"
#include "screen/word_wrap.h"
#include "textio/halt.h"

namespace zr {
namespace {

enum class ColourMode { kSixteen, kEight, kNone };
// How picture cells are coloured: their own pairs in direct colour or the
// 256-colour palette, or the text pairs of their nearest text colours.
enum class PictureMode { kDirect, kPalette, kText };
// How images are shown: the kitty graphics protocol, sixel, or not at all
// (their picture cells stand).
enum class ImageMode { kKitty, kSixel, kNone };

// The text pairs of the 16-colour mode are 1..128; picture pairs follow.
constexpr int kFirstPicturePair = 129;
// Picture pairs are only worth it when every cell can have its own.
constexpr int kMinPicturePairs = kScreenColumns * kScreenRows;
// Direct colours are numbered 0xRRGGBB, but terminal descriptions send
// numbers below 8 as the palette's own eight colours.
constexpr int kFirstDirectColour = 8;

constexpr char kTooSmallFallback[] =
    "Please enlarge the terminal to at least 80 columns and 25 rows.";
constexpr char kTooSmallShortFallback[] = "Too small";
// Blocking reads that fail this often in a row mean the terminal is gone.
constexpr int kMaxFailedReads = 100;
// How long the terminal may take to answer the question about images;
// every terminal answers its last part, so the wait ends there at once,
// and only a terminal that answers nothing costs the whole wait. Answers
// later than this would reach the program as keys.
constexpr int kImageReplyWaitMs = 500;
// The one kitty image the program shows at a time.
constexpr int kKittyImageId = 1;
// xterm's largest sixel image by default; larger ones are cut off.
constexpr int kMaxSixelSide = 1000;

struct TerminalState {
  bool started = false;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  ColourMode colours = ColourMode::kNone;
  PictureMode pictures = PictureMode::kText;
  ColourPairCache picturePairs;
  bool tooSmall = false;
  // What the terminal shows, so that only changed cells are sent, and the
  // picture pair each cell was drawn with (-1: a text pair).
  Cell shown[kScreenRows][kScreenColumns];
  int shownPair[kScreenRows][kScreenColumns];
  bool shownValid = false;
  int cursorVisibility = -1;  // as last set with curs_set; -1 unknown
  KeyDecoder decoder;
  int failedReads = 0;
  ImageMode images = ImageMode::kNone;
  int cellWidth = 0;  // pixels; 0 when unknown
  int cellHeight = 0;
  // The serial of the image on the terminal and where it stands; 0 none.
  unsigned imageShown = 0;
  int imageRow = 0;
  int imageRows = 0;
  int imageColumn = 0;
  int imageColumns = 0;
};

TerminalState term;

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// PC colour numbers run blue, green, cyan, red; curses runs red, green,
// yellow, blue.
short CursesColour(int pcColour) {
  static const short kMap[8] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                COLOR_YELLOW, COLOR_WHITE};
  return kMap[pcColour & 7];
}

int DirectColour(Rgb rgb) {
  const int value = rgb.r << 16 | rgb.g << 8 | rgb.b;
  return value < kFirstDirectColour ? kFirstDirectColour : value;
}

// A text colour as the terminal numbers it. Bright colours are 8..15 on
// palette terminals; on direct-colour ones those numbers are nearly black,
// so the bright colours go as their own RGB there.
int TerminalTextColour(int pcColour, bool direct) {
  if (pcColour < 8) return CursesColour(pcColour);
  if (direct) return DirectColour(TextColourRgb(pcColour));
  return CursesColour(pcColour) + 8;
}

void SetUpColours() {
  term.colours = ColourMode::kNone;
  term.pictures = PictureMode::kText;
  term.picturePairs.Reset(0, 0);
  for (auto& line : term.shownPair) {
    for (int& pair : line) pair = -1;
  }
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= kFirstPicturePair) {
    term.colours = ColourMode::kSixteen;
    const bool direct = COLORS >= (1 << 24);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        init_extended_pair(1 + bg * 16 + fg, TerminalTextColour(fg, direct),
                           CursesColour(bg));
      }
    }
    if (COLOR_PAIRS - kFirstPicturePair >= kMinPicturePairs &&
        (direct || COLORS >= 256)) {
      term.pictures = direct ? PictureMode::kDirect : PictureMode::kPalette;
      term.picturePairs.Reset(kFirstPicturePair, COLOR_PAIRS);
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    term.colours = ColourMode::kEight;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        int pair = bg * 8 + fg;
        if (pair == 7) continue;  // light grey on black: pair 0
        // Black on black takes the slot that light grey on black leaves.
        init_pair(static_cast<short>(pair == 0 ? 7 : pair), CursesColour(fg),
                  CursesColour(bg));
      }
    }
  }
}

void StyleFor(unsigned char attribute, attr_t& attrs, short& pair) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  attrs = A_NORMAL;
  pair = 0;
  switch (term.colours) {
    case ColourMode::kSixteen:
      // Light grey on black is what curses takes pair 0 to be; using it
      // spares the colour codes around the most common cells.
      pair = static_cast<short>(attribute == 0x07 ? 0 : 1 + bg * 16 + fg);
      break;
    case ColourMode::kEight: {
      int p = bg * 8 + (fg & 7);
      pair = static_cast<short>(p == 7 ? 0 : (p == 0 ? 7 : p));
      if (fg >= 8) attrs |= A_BOLD;
      break;
    }
    case ColourMode::kNone:
      if (bg != 0) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
      break;
  }
}

// The line-drawing character that stands in for a byte on terminals without
// Unicode; nullptr where an ASCII look-alike serves.
const cchar_t* LineDrawingFor(unsigned char byte) {
  // One line a glyph, its code page 437 bytes side by side.
  // clang-format off
  switch (byte) {
    case 0xB3: case 0xBA: return WACS_VLINE;
    case 0xC4: case 0xCD: return WACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return WACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return WACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return WACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return WACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return WACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return WACS_RTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return WACS_BTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return WACS_TTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return WACS_PLUS;
    case 0xDB: return WACS_BLOCK;
    case 0xB0: return WACS_BOARD;
    case 0xB1: case 0xB2: return WACS_CKBOARD;
    case 0xF8: return WACS_DEGREE;
    case 0xF1: return WACS_PLMINUS;
    case 0x07: case 0xF9: case 0xFA: return WACS_BULLET;
    case 0x04: return WACS_DIAMOND;
    case 0x10: case 0x1A: return WACS_RARROW;
    case 0x11: case 0x1B: return WACS_LARROW;
    case 0x18: case 0x1E: return WACS_UARROW;
    case 0x19: case 0x1F: return WACS_DARROW;
    case 0xE3: return WACS_PI;
    case 0xF3: return WACS_LEQUAL;
    case 0xF2: return WACS_GEQUAL;
    case 0x9C: return WACS_STERLING;
    default: return nullptr;
  }
  // clang-format on
}

// The wide character that shows each byte in a UTF-8 locale; glyphs the
// locale would not draw one column wide fall back to their look-alike.
wchar_t glyphs[256];

void SetUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    auto glyph = static_cast<wchar_t>(Cp437ToUnicode(byte));
    if (!term.utf8 || wcwidth(glyph) != 1) {
      glyph = static_cast<wchar_t>(Cp437ToAscii(byte));
    }
    glyphs[b] = glyph;
  }
}

// The picture pair for a picture cell, defined when new; -1 when the cell
// goes out in its text colours. Without Unicode there is no half block: the
// cell becomes a blank in the mean of its two colours.
int PicturePairFor(const Cell& cell) {
  if (!cell.direct || term.pictures == PictureMode::kText) return -1;
  Rgb fg = cell.fg;
  Rgb bg = cell.bg;
  if (!term.utf8) {
    auto mean = [](unsigned char a, unsigned char b) {
      return static_cast<unsigned char>((a + b + 1) / 2);
    };
    fg = bg = Rgb{mean(fg.r, bg.r), mean(fg.g, bg.g), mean(fg.b, bg.b)};
  }
  int fgColour;
  int bgColour;
  if (term.pictures == PictureMode::kDirect) {
    fgColour = DirectColour(fg);
    bgColour = DirectColour(bg);
  } else {
    fgColour = NearestPaletteColour(fg);
    bgColour = NearestPaletteColour(bg);
  }
  ColourPairCache::Grant grant = term.picturePairs.Acquire(fgColour, bgColour);
  if (grant.define) init_extended_pair(grant.pair, fgColour, bgColour);
  return grant.pair;
}

// picturePair: the cell's picture pair, or -1 for its text colours.
void MakeCell(Cell cell, int picturePair, cchar_t& out) {
  if (picturePair >= 0) {
    wchar_t picture[2] = {term.utf8 ? glyphs[cell.ch] : L' ', L'\0'};
    setcchar(&out, picture, A_NORMAL, 0, &picturePair);
    return;
  }
  attr_t attrs;
  short pair;
  StyleFor(cell.attr, attrs, pair);
  wchar_t text[2] = {glyphs[cell.ch], L'\0'};
  if (!term.utf8) {
    if (const cchar_t* line = LineDrawingFor(cell.ch)) {
      attr_t lineAttrs;
      short linePair;
      wchar_t lineText[CCHARW_MAX + 1] = {};
      if (getcchar(line, lineText, &lineAttrs, &linePair, nullptr) != ERR) {
        setcchar(&out, lineText, attrs | (lineAttrs & A_ALTCHARSET), pair,
                 nullptr);
        return;
      }
    }
  }
  setcchar(&out, text, attrs, pair, nullptr);
}

void SetCursorVisibility(int visibility) {
  if (term.cursorVisibility == visibility) return;
  curs_set(visibility);
  term.cursorVisibility = visibility;
}

// While the terminal is too small only the request to enlarge it is shown,
// wrapped at blanks and centred; a terminal too small even for that shows
// one short line.
void ShowTooSmall() {
  constexpr int kMinColumns = 20;
  constexpr int kMinRows = 5;
  const int width = COLS > 0 ? COLS : 1;
  const int height = LINES > 0 ? LINES : 1;
  std::vector<std::string> lines;
  if (width >= kMinColumns && height >= kMinRows) {
    std::string_view text = kTooSmallFallback;
    if (HasLangText("TERM_TOO_SMALL")) text = LangText("TERM_TOO_SMALL");
    lines = WrapAtBlanks(text, width);
  } else {
    std::string_view text = kTooSmallShortFallback;
    if (HasLangText("TERM_TINY")) text = LangText("TERM_TINY");
    lines.emplace_back(text.substr(0, static_cast<std::size_t>(width)));
  }
  if (lines.size() > static_cast<std::size_t>(height)) {
    lines.resize(static_cast<std::size_t>(height));
  }
  erase();
  const int top = (height - static_cast<int>(lines.size())) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int left = (width - static_cast<int>(lines[i].size())) / 2;
    for (std::size_t j = 0; j < lines[i].size(); ++j) {
      cchar_t cell;
      MakeCell(Cell{static_cast<unsigned char>(lines[i][j]), 0x07}, -1, cell);
      mvadd_wchnstr(top + static_cast<int>(i), left + static_cast<int>(j),
                    &cell, 1);
    }
  }
  SetCursorVisibility(0);
  leaveok(stdscr, TRUE);
  refresh();
  term.shownValid = false;
}

// Signals are held back while curses writes, so that a termination never
// cuts into a half-sent update.
class HoldSignals {
 public:
  HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t old_;
};

// Sends bytes that curses knows nothing of, after its own.
void WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The image the terminal is to show now: the grid's intact image where the
// terminal shows images and it fits.
const ScreenImage* ImageToShow() {
  if (term.images == ImageMode::kNone || term.cellWidth <= 0 ||
      term.cellHeight <= 0) {
    return nullptr;
  }
  const ScreenImage* image = IntactImage();
  if (image == nullptr) return nullptr;
  // A sixel image that reaches the last line would scroll the screen.
  if (term.images == ImageMode::kSixel && image->row + image->rows >= LINES) {
    return nullptr;
  }
  return image;
}

bool InImage(const ScreenImage* image, int column, int row) {
  return image != nullptr && column >= image->column &&
         column < image->column + image->columns && row >= image->row &&
         row < image->row + image->rows;
}

// The bytes that show the image in its cells, from a saved cursor.
std::string ImageBytes(const ScreenImage& image) {
  const int width = image.columns * term.cellWidth;
  const int height = image.rows * term.cellHeight;
  std::string body;
  if (term.images == ImageMode::kKitty) {
    body = EncodeKittyImage(kKittyImageId, image.width, image.height,
                            image.pixels, image.columns, image.rows);
  } else {
    // Sixel pixels are the terminal's own: the picture is brought to the
    // size of its cells, within what the terminal takes.
    int w = width;
    int h = height;
    if (w > kMaxSixelSide || h > kMaxSixelSide) {
      const double shrink =
          static_cast<double>(kMaxSixelSide) / (w > h ? w : h);
      w = static_cast<int>(w * shrink);
      h = static_cast<int>(h * shrink);
    }
    if (w == image.width && h == image.height) {
      body = EncodeSixelImage(w, h, image.pixels);
    } else {
      body = EncodeSixelImage(
          w, h, ScaleToSize(image.width, image.height, image.pixels, w, h));
    }
  }
  if (body.empty()) return body;
  // ESC 7 and ESC 8 save and restore the cursor around the image.
  std::string out =
      "\033"
      "7"
      "\033[";
  out += std::to_string(image.row + 1);
  out += ';';
  out += std::to_string(image.column + 1);
  out += 'H';
  out += body;
  out +=
      "\033"
      "8";
  return out;
}

// Forgets the image shown, taking it off the terminal: kitty deletes it,
// sixel pixels go when curses draws their lines anew at the next refresh.
void DropShownImage(std::string& raw) {
  if (term.imageShown == 0) return;
  if (term.images == ImageMode::kKitty) raw += KittyDeleteImage(kKittyImageId);
  if (term.images == ImageMode::kSixel) {
    wredrawln(stdscr, term.imageRow, term.imageRows);
  }
  term.imageShown = 0;
}

void Present() {
  if (!term.started) return;
  HoldSignals hold;
  std::string raw;
  if (term.tooSmall) {
    DropShownImage(raw);
    WriteRaw(raw);
    ShowTooSmall();
    return;
  }
  const ScreenImage* image = ImageToShow();
  const bool sameImage = image != nullptr && image->serial == term.imageShown;
  const bool samePlace = image != nullptr && image->row == term.imageRow &&
                         image->rows == term.imageRows &&
                         image->column == term.imageColumn &&
                         image->columns == term.imageColumns;
  // A new image in the same cells covers the old one wholly.
  if (!sameImage && !(samePlace && term.images == ImageMode::kSixel)) {
    DropShownImage(raw);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // Under an image curses keeps black blanks, sent once.
      Cell cell =
          InImage(image, column, row) ? Cell{' ', 0x00} : CellAt(column, row);
      Cell& shown = term.shown[row][column];
      if (term.shownValid && shown == cell) continue;
      // The old pair is let go first, so that it can serve this cell.
      int& pair = term.shownPair[row][column];
      if (pair >= 0) term.picturePairs.Release(pair);
      pair = PicturePairFor(cell);
      cchar_t out;
      MakeCell(cell, pair, out);
      // Unlike add_wch, this never advances (or scrolls) from the last cell.
      mvadd_wchnstr(row, column, &out, 1);
      shown = cell;
    }
  }
  term.shownValid = true;
  int column;
  int row;
  WhereXY(column, row);
  if (column < 0 || column >= kScreenColumns || row < 0 || row >= kScreenRows) {
    SetCursorVisibility(0);
    leaveok(stdscr, TRUE);
  } else {
    SetCursorVisibility(1);
    leaveok(stdscr, FALSE);
    move(row, column);
  }
  refresh();
  if (image != nullptr && !sameImage) {
    raw += ImageBytes(*image);
    term.imageShown = image->serial;
    term.imageRow = image->row;
    term.imageRows = image->rows;
    term.imageColumn = image->column;
    term.imageColumns = image->columns;
  }
  WriteRaw(raw);
}

void CheckSize() {
  term.tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
}

// The cell size in pixels: from the terminal's window size where it gives
// pixels, else as it answered at the start. The screen learns it only
// where images are shown.
void ReadCellSize() {
  int width = term.cellWidth;
  int height = term.cellHeight;
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
    width = size.ws_xpixel / size.ws_col;
    height = size.ws_ypixel / size.ws_row;
  }
  if (term.images == ImageMode::kNone) {
    SetImageCellSize(0, 0);
    return;
  }
  term.cellWidth = width;
  term.cellHeight = height;
  SetImageCellSize(width, height);
}

// Asks the terminal whether it shows images and how large its cells are,
// before curses takes it over. Bytes that were no answer (keys typed
// meanwhile) are kept in `typed` for the key decoder.
void AskForImages(std::string& typed) {
  term.images = ImageMode::kNone;
  term.cellWidth = 0;
  term.cellHeight = 0;
  // A signal must not end the program with the terminal left quiet.
  HoldSignals hold;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return;
  WriteRaw(ImageQuery());
  std::string bytes;
  ImageSupport support;
  const long long deadline = NowMs() + kImageReplyWaitMs;
  for (;;) {
    const long long left = deadline - NowMs();
    if (left <= 0) break;
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    support = ParseImageReplies(bytes);
    if (support.answered) break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  support = ParseImageReplies(bytes);
  typed = support.other;
  if (support.kitty) {
    term.images = ImageMode::kKitty;
  } else if (support.sixel) {
    term.images = ImageMode::kSixel;
  }
  term.cellWidth = support.cellWidth;
  term.cellHeight = support.cellHeight;
}

// After a resize the terminal's contents are unknown: everything is drawn
// anew from the grid.
void Redraw() {
  {
    HoldSignals hold;
    CheckSize();
    ReadCellSize();
    erase();
    clearok(curscr, TRUE);
    term.shownValid = false;
    // The image goes with the cleared screen and is sent again.
    std::string raw;
    DropShownImage(raw);
    WriteRaw(raw);
  }
  Present();
}

int TranslateCursesKey(int key) {
  if (key >= 0 && key < 0x100) return key;
  switch (key) {
    case KEY_UP: return kInputUp;
    case KEY_DOWN: return kInputDown;
    case KEY_LEFT: return kInputLeft;
    case KEY_RIGHT: return kInputRight;
    case KEY_HOME:
    case KEY_A1: return kInputHome;
    case KEY_END:
    case KEY_C1: return kInputEnd;
    case KEY_DC: return kInputDelete;
    case KEY_F(1): return kInputF1;
    case KEY_BACKSPACE: return kInputBackspace;
    case KEY_ENTER: return kInputEnter;
    case KEY_PPAGE: return kInputPageUp;
    case KEY_NPAGE: return kInputPageDown;
    default: return kInputUnknown;
  }
}

// One round of input: waits up to waitMs (-1: for ever) for what the
// terminal sends and hands it to the decoder. A resize redraws; keys typed
// blind at a terminal too small are dropped, except the break key.
void ReadTerminalInput(int waitMs) {
  timeout(waitMs);
  errno = 0;
  const int key = getch();
  const long long now = NowMs();
  if (key == ERR) {
    if (waitMs < 0 && errno != EINTR && ++term.failedReads > kMaxFailedReads) {
      // End of input without a hangup signal: nobody can answer any more.
      EndProgram(128 + SIGHUP);
    }
    term.decoder.Expire(now);
    return;
  }
  term.failedReads = 0;
  if (key == KEY_RESIZE) {
    Redraw();
    return;
  }
  if (term.tooSmall) {
    if (key == kKeyCtrlC) term.decoder.Feed(kKeyCtrlC, now);
    return;
  }
  term.decoder.Feed(TranslateCursesKey(key), now);
}

// Waits for the next key code. The screen was sent by ReadKey before.
char ReadTerminalKey() {
  for (;;) {
    if (term.decoder.HasKey()) return term.decoder.TakeKey();
    ReadTerminalInput(term.decoder.WaitLimitMs(NowMs()));
  }
}

// TRUE once a key code is ready, waiting up to timeoutMs for it; what the
// terminal has sent is read at least once, so a wait of 0 still looks. An
// escape sequence still open at the end stays open for the next read.
bool PollTerminalKey(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (term.decoder.HasKey()) return true;
    const long long now = NowMs();
    const int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    const int escapeWait = term.decoder.WaitLimitMs(now);
    ReadTerminalInput(escapeWait >= 0 && escapeWait < left ? escapeWait : left);
    if (term.decoder.HasKey()) return true;
    if (NowMs() >= deadline) return false;
  }
}

// Sequences some terminals send that their terminfo entry does not list
// (tmux sends ESC [ 1 ~ for Home whatever TERM says).
void DefineMissingKeys() {
  struct KeySequence {
    const char* bytes;
    int key;
  };
  static const KeySequence kSequences[] = {
      {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},   {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
      {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033OP", KEY_F(1)},
      {"\033[11~", KEY_F(1)}, {"\033[[A", KEY_F(1)},  {"\033[A", KEY_UP},
      {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},
  };
  for (const KeySequence& s : kSequences) {
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.key);
  }
}

volatile std::sig_atomic_t endingBySignal = 0;

void OnTerminationSignal(int signal) {
  // A second signal while the first one ends the program must not run the
  // end actions again from the middle of themselves.
  if (endingBySignal) std::_Exit(128 + signal);
  endingBySignal = 1;
  RunEndActions();
  std::_Exit(128 + signal);
}

void InstallSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGINT);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

bool StartTerminal() {
  if (term.started) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  std::setlocale(LC_ALL, "");
  term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Installed before curses starts, so that curses keeps its hands off
  // these signals and the end actions (temporary files, the screen) run.
  InstallSignalHandlers();
  std::string typed;
  AskForImages(typed);
  // A terminal that announces 24-bit colour only in COLORTERM gets the
  // direct description of its family, where the system has one.
  const char* termName = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  const std::string direct =
      DirectColourTermFor(termName ? termName : "", colorterm ? colorterm : "");
  term.screen = nullptr;
  if (!direct.empty()) term.screen = newterm(direct.c_str(), stdout, stdin);
  if (term.screen == nullptr) term.screen = newterm(nullptr, stdout, stdin);
  if (term.screen == nullptr) return false;
  term.started = true;
  const char* userDelay = std::getenv("ESCDELAY");
  if (userDelay == nullptr || *userDelay == '\0') {
    set_escdelay(kDefaultEscapeDelayMs);
  }
  term.decoder = KeyDecoder(get_escdelay(), term.utf8);
  const long long now = NowMs();
  for (char c : typed) term.decoder.Feed(static_cast<unsigned char>(c), now);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  DefineMissingKeys();
  SetUpColours();
  SetUpGlyphs();
  ReadCellSize();
  term.imageShown = 0;
  term.shownValid = false;
  term.cursorVisibility = -1;
  CheckSize();
  erase();
  SetPresentHook(Present);
  SetKeySource(ReadTerminalKey);
  SetKeyPoll(PollTerminalKey);
  AddEndAction(StopTerminal);
  Present();
  return true;
}

void StopTerminal() {
  if (!term.started) return;
  HoldSignals hold;
  term.started = false;
  SetPresentHook(nullptr);
  SetKeySource(nullptr);
  SetKeyPoll(nullptr);
  std::string raw;
  DropShownImage(raw);
  WriteRaw(raw);
  SetImageCellSize(0, 0);
  curs_set(1);
  endwin();
}

void RingBell() {
  if (!term.started) return;
  beep();
}

}  // namespace zr

// Curses keeps its terminal description and screen buffers for the whole
// run and never frees them; the leak checker of sanitizer builds is told so.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZR_ADDRESS_SANITIZER 1
#endif
#ifdef ZR_ADDRESS_SANITIZER
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libncursesw.so\nleak:libtinfo.so\nleak:libasound.so\n";
}
#endif
