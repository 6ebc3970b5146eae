/*
 * Drives a program inside a private tmux server and reads back what its pane shows, as plain rows,
 * as coloured cells or as a cursor position. Requests to tmux go through Tmux(), which runs the
 * tmux client as a child process and returns its standard output for the capture methods to parse.
 * Start() must come first: it writes a shell script into a temporary directory, and that script
 * leaves the program's process id and exit code there as files for ProgramPid() and WaitForExit().
 * The program runs on its own time, so the waiting methods repeat a query until it matches or the
 * time is up.
 */
#include "e2e/tmux_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zr::e2e {
namespace {

// Pause between two tries in PollUntil(); the time of the try itself, often a whole tmux process,
// comes on top.
constexpr int kPollMs = 20;
// A session that holds the pane open after the program has ended, so that
// the restored screen can still be read.
constexpr const char* kHoldPane = "exec sleep 100000";

// Tells apart the sockets of sessions made by one process; atomic, so sessions created on
// different threads still get different numbers.
std::atomic<int> sessionCounter{0};

// Wraps a text in single quotes for sh.
std::string Quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

// An empty file still counts as read and gives empty content; content is left as it was when the
// file cannot be opened.
bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

// Runs argv, returns what it printed on standard output; status gets the
// exit code (-1 when it could not run).
std::string Run(const std::vector<std::string>& argv, int* status) {
  int pipeFds[2];
  // Set before anything can fail, so a failed pipe or fork, or a child ended by a signal, leaves
  // -1.
  if (status) *status = -1;
  if (pipe(pipeFds) != 0) return "";
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return "";
  }
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // With no input of its own the child can neither wait for nor swallow what is typed at the
    // test's terminal.
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      close(devNull);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the list by this null pointer. The other pointers refer to the
    // strings in argv, which stay in place until the exec.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when the exec failed. _exit leaves out the exit handlers and stream buffers
    // copied from the parent, and 127 is the code shells use for a command not found.
    _exit(127);
  }
  // While the parent holds a write end open, read would never report the end of the output and the
  // loop below would not finish.
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  // The output is drained before waitpid: a child that prints more than the pipe holds blocks
  // until somebody reads, so waiting first could hang both.
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (status && WIFEXITED(wstatus)) *status = WEXITSTATUS(wstatus);
  return output;
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last pause. With 50 ms and instant tests, it runs at about 0, 20, 40 and 60
// ms before giving up.
template <typename Condition>
bool PollUntil(int timeoutMs, Condition condition) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(kPollMs);
  }
}

// Splits capture output into rows; the last line break ends the last row.
std::vector<std::string> SplitRows(const std::string& text) {
  // Blank lines stay as empty rows, so an index into the result is a screen row: "a\n\nb\n" gives
  // "a", "" and "b".
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// Length of the UTF-8 character that starts with byte.
std::size_t Utf8Length(unsigned char byte) {
  if (byte < 0x80) return 1;
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  // A stray continuation byte or invalid lead byte counts as one, so that the parser always moves
  // forward.
  return 1;
}

// Splits the parameters into numbers, then applies them to state from left to right; attributes
// not mentioned keep their value. "1;31" turns bold on and sets the foreground to 1, and unknown
// codes are passed over.
void ApplySgr(std::string_view params, CapturedCell& state) {
  std::vector<int> codes;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      codes.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  // The last number has no separator after it. This also turns an empty parameter list into a
  // single 0, which is a full reset.
  codes.push_back(any ? value : 0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      state.fg = state.bg = -1;
      state.bold = state.reverse = false;
    } else if (code == 1) {
      state.bold = true;
    } else if (code == 22) {
      state.bold = false;
    } else if (code == 7) {
      state.reverse = true;
    } else if (code == 27) {
      state.reverse = false;
    } else if (code >= 30 && code <= 37) {
      state.fg = code - 30;
    } else if (code >= 90 && code <= 97) {
      // The bright colours follow the eight basic ones: 91 becomes 9.
      state.fg = code - 90 + 8;
    } else if (code == 39) {
      state.fg = -1;
    } else if (code >= 40 && code <= 47) {
      state.bg = code - 40;
    } else if (code >= 100 && code <= 107) {
      state.bg = code - 100 + 8;
    } else if (code == 49) {
      state.bg = -1;
    } else if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      // Extended colours take their operands from the codes that follow, and i skips them so they
      // are not read as attributes: in 38;5;1 the 1 is a palette index, not bold.
      int& target = code == 38 ? state.fg : state.bg;
      if (codes[i + 1] == 5 && i + 2 < codes.size()) {
        target = codes[i + 2];
        i += 2;
      } else if (codes[i + 1] == 2 && i + 4 < codes.size()) {
        // Red, green and blue are packed into one number above the base: 255, 128, 0 gives
        // kDirectColour + 0xFF8000.
        target = kDirectColour + ((codes[i + 2] & 0xFF) << 16) +
                 ((codes[i + 3] & 0xFF) << 8) + (codes[i + 4] & 0xFF);
        i += 4;
      }
    }
  }
}

}  // namespace

std::string LineDrawingGlyph(char c) {
  // The VT100 line-drawing set, as terminals show it.
  static const struct {
    char letter;
    char32_t glyph;
  } kSet[] = {
      {'j', 0x2518}, {'k', 0x2510}, {'l', 0x250C}, {'m', 0x2514}, {'n', 0x253C},
      {'q', 0x2500}, {'t', 0x251C}, {'u', 0x2524}, {'v', 0x2534}, {'w', 0x252C},
      {'x', 0x2502}, {'a', 0x2592}, {'h', 0x2592}, {'0', 0x2588}, {'`', 0x25C6},
      {'f', 0x00B0}, {'g', 0x00B1}, {'~', 0x00B7}, {',', 0x2190}, {'+', 0x2192},
      {'.', 0x2193}, {'-', 0x2191}, {'y', 0x2264}, {'z', 0x2265}, {'{', 0x03C0},
      {'}', 0x00A3},
  };
  for (const auto& entry : kSet) {
    if (entry.letter == c) return Utf8(entry.glyph);
  }
  // Characters outside the table show as themselves in line-drawing mode too.
  return std::string(1, c);
}

// The lead byte carries the top bits and each further byte six more. U+2500 takes the three-byte
// branch and gives E2 94 80.
std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Walks the capture once, keeping the current attributes and character set, and stores a copy of
// them with each character. Neither is reset at a line break, so a colour set in one row holds in
// the next until a sequence changes it.
std::vector<std::vector<CapturedCell>> ParseColouredCapture(
    std::string_view text) {
  // Starts with one row so that rows.back() is valid before the first line break.
  std::vector<std::vector<CapturedCell>> rows(1);
  CapturedCell state;
  bool lineDrawing = false;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x0E || c == 0x0F) {
      // Shift out / in: the line-drawing set on and off.
      lineDrawing = c == 0x0E;
      ++i;
    } else if (c == 0x1B) {
      // ESC [ params final; only SGR (final 'm') changes the cell state.
      std::size_t j = i + 1;
      if (j + 1 < text.size() && text[j] == '(') {
        // ESC ( 0 designates the line-drawing set, ESC ( B plain ASCII.
        lineDrawing = text[j + 1] == '0';
        i = j + 2;
      } else if (j < text.size() && text[j] == '[') {
        ++j;
        std::size_t paramsStart = j;
        // A byte from 0x40 to 0x7E ends the sequence. If the text stops first, j reaches its end
        // and the outer loop finishes without applying anything.
        while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) {
          ++j;
        }
        if (j < text.size() && text[j] == 'm') {
          ApplySgr(text.substr(paramsStart, j - paramsStart), state);
        }
        i = j + 1;
      } else {
        i = j + 1;  // other escapes: two bytes, no cell
      }
    } else if (c < 0x20) {
      ++i;  // no other control byte takes a cell
    } else {
      std::size_t n = Utf8Length(c);
      CapturedCell cell = state;
      cell.text = std::string(text.substr(i, n));
      // Only single bytes are translated; a multi-byte character is already the glyph shown.
      if (lineDrawing && n == 1) cell.text = LineDrawingGlyph(text[i]);
      rows.back().push_back(cell);
      i += n;
    }
  }
  // A final line break has opened a row that holds nothing; for empty text this drops the initial
  // row, so the result is empty.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Colours from 16 up have no PC counterpart here and become -1.
PcColour ToPcColour(const CapturedCell& cell) {
  // ANSI order red, green, yellow, blue; PC order blue, green, cyan, red.
  static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  auto convert = [](int ansi, bool bright, int deflt) {
    if (ansi < 0) return deflt;
    // Bold lifts a basic foreground to its bright form: ANSI red, 1, maps to 4 and with bold to
    // 12, the same as ANSI 9.
    if (ansi < 8) return kAnsiToPc[ansi] + (bright ? 8 : 0);
    if (ansi < 16) return kAnsiToPc[ansi - 8] + 8;
    return -1;
  };
  PcColour colour;
  colour.fg = convert(cell.fg, cell.bold, cell.bold ? 15 : 7);
  colour.bg = convert(cell.bg, false, 0);
  // Swapped after the conversion, so the brightness from bold moves along with the foreground:
  // bold reversed default colours give 0 on 15.
  if (cell.reverse) std::swap(colour.fg, colour.bg);
  return colour;
}

TmuxSession::TmuxSession() {
  socket_ = "zr-e2e-" + std::to_string(getpid()) + "-" +
            std::to_string(sessionCounter++);
  std::string pattern = "/tmp/zr-e2e-XXXXXX";
  // mkdtemp fills in the X characters in place. On failure dir_ stays empty, which makes Start()
  // refuse.
  if (mkdtemp(pattern.data())) dir_ = pattern;
}

TmuxSession::~TmuxSession() {
  // The server goes first, so the pane's shell is not left working in a directory that is being
  // removed. The error code overload keeps a failed removal from throwing out of the destructor.
  Kill();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args,
                              int* status) {
  // The separate socket keeps the session apart from the user's own tmux server, and the null
  // configuration keeps personal settings out of the result. These options must stand before the
  // tmux command.
  std::vector<std::string> argv = {"tmux",      "-u", "-f",
                                   "/dev/null", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, status);
}

// True means that tmux accepted the session, not that the program ran well; that shows in
// WaitForExit().
bool TmuxSession::Start(const std::vector<std::string>& argv,
                        const std::string& cwd, const StartOptions& options) {
  if (dir_.empty() || argv.empty() || running_) return false;
  // The inner shell writes its process id and then becomes the program, so
  // the id is the program's; the outer one records the exit code and keeps
  // the pane open.
  std::string program =
      "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + Quote(dir_ + "/pid");
  // The pid file's path is the inner shell's $0 and these arguments become its "$@", each quoted
  // so that spaces and shell characters arrive unchanged.
  for (const std::string& a : argv) program.append(" ").append(Quote(a));
  // If the directory cannot be entered, the script ends without writing an exit file, and
  // WaitForExit() runs into its timeout.
  std::string script = "cd " + Quote(cwd) + " || exit 99\n";
  // Inserted unquoted as shell code. It runs in the shell that launches the program, so exported
  // variables and terminal modes set here apply to it.
  script += options.before + "\n";
  std::string env = "env";
  for (const std::string& e : options.environment) {
    env.append(" ").append(Quote(e));
  }
  script += (options.environment.empty() ? "" : env + " ") + program + "\n";
  // $? must be taken directly after the program's line. The rename makes the exit file appear
  // complete; WaitForExit() accepts it as soon as it exists and would read a half-made, empty one
  // as 0.
  script += "echo $? > " + Quote(dir_ + "/exit.tmp") + " && mv " +
            Quote(dir_ + "/exit.tmp") + " " + Quote(dir_ + "/exit") + "\n";
  script += std::string(kHoldPane) + "\n";
  if (!WriteFile(dir_ + "/run.sh", script)) return false;
  // COLORTERM of the test's own terminal would change the colours the
  // program picks: a test that wants it sets it in options.environment.
  std::string command = "env -u COLORTERM TERM=" + Quote(options.term) +
                        " LC_ALL=" + Quote(options.locale) + " sh " +
                        Quote(dir_ + "/run.sh");
  int status = -1;
  running_ = true;  // whatever happens, a server may be left to end
  // -d creates the session detached, so the client returns at once and needs no terminal; the size
  // therefore has to be given.
  Tmux(
      {"new-session", "-d", "-s", "main", "-x", std::to_string(options.columns),
       "-y", std::to_string(options.rows), "-c", cwd, command},
      &status);
  return status == 0;
}

void TmuxSession::SendText(std::string_view literal) {
  if (literal.empty()) return;
  // -l types the text literally, so "Enter" is five letters and not a key, and -- lets the text
  // begin with a dash.
  Tmux({"send-keys", "-t", "main", "-l", "--", std::string(literal)});
}

// Here tmux interprets names such as Enter or C-c as keys, unlike in SendText().
void TmuxSession::SendKeys(std::initializer_list<std::string_view> keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  for (std::string_view k : keys) args.emplace_back(k);
  Tmux(args);
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
  char hex[4];
  for (char c : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would print eight digits
    // where the buffer has room for two. ESC [ A is sent as 1b 5b 41.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  Tmux(args);
}

std::vector<std::string> TmuxSession::Capture() {
  // -N keeps trailing spaces, which tmux would otherwise trim.
  return SplitRows(Tmux({"capture-pane", "-p", "-N", "-t", "main"}));
}

std::string TmuxSession::Row(int row) {
  std::vector<std::string> rows = Capture();
  // A row outside the capture reads as empty, so WaitForRow() simply keeps trying until the row is
  // there.
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return "";
  return rows[static_cast<std::size_t>(row)];
}

std::string TmuxSession::Screen() {
  std::string all;
  // The line break after each row keeps a search for one-line text from matching across two rows.
  for (const std::string& r : Capture()) all += r + "\n";
  return all;
}

bool TmuxSession::WaitFor(std::string_view text, int timeoutMs) {
  return PollUntil(timeoutMs,
                   [&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForRow(int row, std::string_view text, int timeoutMs) {
  return PollUntil(timeoutMs,
                   [&] { return Row(row).find(text) != std::string::npos; });
}

bool TmuxSession::WaitForGone(std::string_view text, int timeoutMs) {
  return PollUntil(timeoutMs,
                   [&] { return Screen().find(text) == std::string::npos; });
}

std::vector<std::vector<CapturedCell>> TmuxSession::CaptureCells() {
  return ParseColouredCapture(
      Tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}));
}

// Each call captures the whole pane anew, so two calls may see different moments; CaptureCells()
// gives all cells of one. A position outside the capture yields a default cell.
CapturedCell TmuxSession::Cell(int column, int row) {
  std::vector<std::vector<CapturedCell>> cells = CaptureCells();
  if (row < 0 || static_cast<std::size_t>(row) >= cells.size()) return {};
  const auto& line = cells[static_cast<std::size_t>(row)];
  if (column < 0 || static_cast<std::size_t>(column) >= line.size()) return {};
  return line[static_cast<std::size_t>(column)];
}

PcColour TmuxSession::CellColour(int column, int row) {
  return ToPcColour(Cell(column, row));
}

void TmuxSession::Cursor(int& column, int& row, bool& visible) {
  std::string out = Tmux({"display-message", "-p", "-t", "main",
                          "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  // Set before parsing, so a failed query reports -1, -1 and hidden rather than stale values.
  column = row = -1;
  int flag = 0;
  std::sscanf(out.c_str(), "%d %d %d", &column, &row, &flag);
  visible = flag != 0;
}

bool TmuxSession::WaitForCursor(int column, int row, bool visible,
                                int timeoutMs) {
  return PollUntil(timeoutMs, [&] {
    int c, r;
    bool v;
    Cursor(c, r, v);
    return c == column && r == row && v == visible;
  });
}

bool TmuxSession::BellRang() {
  std::string out =
      Tmux({"display-message", "-p", "-t", "main", "#{window_bell_flag}"});
  return !out.empty() && out[0] == '1';
}

int TmuxSession::ProgramPid() {
  std::string text;
  if (!ReadFile(dir_ + "/pid", text)) return -1;
  int pid = std::atoi(text.c_str());
  // The shell creates the file before it writes the id, so an empty file, read as 0, counts as not
  // known yet.
  return pid > 0 ? pid : -1;
}

bool TmuxSession::Signal(int signal) {
  int pid = -1;
  // The program may not have started yet, so its id is awaited first. The check for a positive id
  // below matters because kill treats -1 as every process it may signal.
  PollUntil(kDefaultWaitMs, [&] { return (pid = ProgramPid()) > 0; });
  return pid > 0 && kill(pid, signal) == 0;
}

// The code is the shell's $?, so a program ended by a signal gives 128 plus its number, such as
// 143 for SIGTERM. -1 means that no code appeared in time.
int TmuxSession::WaitForExit(int timeoutMs) {
  std::string text;
  if (!PollUntil(timeoutMs, [&] { return ReadFile(dir_ + "/exit", text); })) {
    return -1;
  }
  return std::atoi(text.c_str());
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

void TmuxSession::Kill() {
  if (!running_) return;
  // Cleared first, so the destructor does nothing more after an explicit Kill().
  running_ = false;
  Tmux({"kill-server"});
}

}  // namespace zr::e2e
