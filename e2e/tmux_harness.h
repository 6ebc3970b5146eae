// End-to-end harness: runs a program inside a real terminal (a detached
// tmux session of its own), types keys at it and reads the screen back,
// glyphs and colours.
//
//   zr::e2e::TmuxSession s;
//   ASSERT_TRUE(s.Start({ZR_BINARY_DIR "/zoomreel"}, workDir));
//   ASSERT_TRUE(s.WaitFor("PRESS"));
//   s.SendKeys({"Down", "Enter"});
//   s.SendText("flight.par");
//   EXPECT_EQ(s.CellColour(0, 24).bg, 2);
//   s.SendKeys({"M-x"});
//   EXPECT_EQ(s.WaitForExit(), 0);
//
// Every wait polls the pane until its condition holds or the time is up, so
// tests run as fast as the program answers.
#ifndef ZOOMREEL_E2E_TMUX_HARNESS_H
#define ZOOMREEL_E2E_TMUX_HARNESS_H

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zr::e2e {

inline constexpr int kDefaultWaitMs = 5000;

// Colours of one cell in the PC numbering of the text screen (0 black,
// 1 blue, ... 14 yellow, 15 white). Bold with one of the 8 base colours
// counts as the bright colour, the terminal's default colours as light grey
// on black. -1: a colour outside the 16 (an unexpected 256-colour index).
struct PcColour {
  int fg = 7;
  int bg = 0;
};

// Captured colours at or above this are direct colours: kDirectColour plus
// the colour's value 0xRRGGBB.
inline constexpr int kDirectColour = 0x1000000;

// One cell of a coloured capture: its text (UTF-8, one character) and the
// SGR state it was drawn with, as tmux reports it.
struct CapturedCell {
  std::string text = " ";
  // ANSI index 0..255, kDirectColour + 0xRRGGBB, or -1 for the default.
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

struct StartOptions {
  std::string term = "tmux-256color";  // TERM inside the pane
  std::string locale = "C.UTF-8";      // LC_ALL inside the pane
  int columns = 80;
  int rows = 25;
  // Shell commands run in the pane before the program (e.g. printing a
  // marker line to find again after the program has ended).
  std::string before;
  // Extra environment for the program, "NAME=value" each.
  std::vector<std::string> environment;
};

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();  // kills the session and removes its files
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts argv (program and arguments, no shell) in directory cwd, in a
  // new session. FALSE when tmux could not start it.
  bool Start(const std::vector<std::string>& argv, const std::string& cwd,
             const StartOptions& options = StartOptions());

  // Types the text as it stands (no key names).
  void SendText(std::string_view literal);
  // Presses tmux-named keys in order: "Up", "Home", "F1", "DC" (Del),
  // "BSpace", "Enter", "Escape", "M-x", "C-c", single characters.
  void SendKeys(std::initializer_list<std::string_view> keys);
  // Sends raw bytes to the program (for sequences no key name gives).
  void SendBytes(std::string_view bytes);

  // Polls until the pane shows text somewhere; FALSE on timeout.
  bool WaitFor(std::string_view text, int timeoutMs = kDefaultWaitMs);
  // Polls until the given row starts with text (at column 0) / contains it.
  bool WaitForRow(int row, std::string_view text,
                  int timeoutMs = kDefaultWaitMs);
  // Polls until the pane no longer shows text.
  bool WaitForGone(std::string_view text, int timeoutMs = kDefaultWaitMs);

  // The pane as text: one UTF-8 string per row, trailing blanks kept as
  // far as tmux holds them (with a TERM that declares background-colour
  // erase, cells cleared to the end of a line are left out).
  std::vector<std::string> Capture();
  std::string Row(int row);
  std::string Screen();  // all rows, each ended by '\n'
  // The pane with colours: rows of cells.
  std::vector<std::vector<CapturedCell>> CaptureCells();
  CapturedCell Cell(int column, int row);
  PcColour CellColour(int column, int row);
  // Where the terminal's cursor stands, and whether it is shown.
  void Cursor(int& column, int& row, bool& visible);

  // Polls until the cursor stands at (column, row) with that visibility.
  bool WaitForCursor(int column, int row, bool visible,
                     int timeoutMs = kDefaultWaitMs);
  // TRUE once the program has rung the terminal's bell.
  bool BellRang();

  // The program's process id, -1 before it has started.
  int ProgramPid();
  // Sends a signal to the program.
  bool Signal(int signal);
  // Polls until the program has ended; its exit code (128 + n after signal
  // n), or -1 on timeout.
  int WaitForExit(int timeoutMs = kDefaultWaitMs);

  // Resizes the pane's window.
  void Resize(int columns, int rows);

  // Ends the session (also done by the destructor).
  void Kill();

 private:
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);

  std::string socket_;
  std::string dir_;  // scratch files: scripts, pid, exit code
  bool running_ = false;
};

// Decodes tmux's coloured capture (capture-pane -p -e -N): SGR state carries
// from cell to cell and from line to line.
std::vector<std::vector<CapturedCell>> ParseColouredCapture(
    std::string_view text);

// The PC colours of a captured cell (see PcColour).
PcColour ToPcColour(const CapturedCell& cell);

// The glyph a character of the VT100 line-drawing set stands for (q is a
// horizontal line), as UTF-8; other characters stay themselves.
std::string LineDrawingGlyph(char c);

// A code point as UTF-8.
std::string Utf8(char32_t codePoint);

}  // namespace zr::e2e

#endif  // ZOOMREEL_E2E_TMUX_HARNESS_H
