// Sixel in a real terminal: xterm as a VT340 on a virtual X server, whose
// screen is read back from the server's frame buffer file. The screen demo
// draws its image, then picture cells over it; the test finds the image's
// pixels on the X screen at the terminal's own resolution, and then sees
// them go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/screen_demo.h"

extern char** environ;

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// A child process started from an argument vector, killed at the end.
class Child {
 public:
  ~Child() { Stop(); }
  bool Start(const std::vector<std::string>& args,
             const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (const std::string& e : env)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output of the X server and the terminal stays out of the test's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(),
                                envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The X screen as read from the server's XWD frame buffer file.
struct XScreen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

std::uint32_t BigEndian(const std::string& data, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]))
             << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1]))
             << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2]))
             << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// Reads a 24-bit true-colour XWD file of 32 bits per pixel; FALSE when it
// is not (yet) one.
bool ReadXwd(const fs::path& file, XScreen& screen) {
  std::ifstream in(file, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  if (data.size() < 100 || BigEndian(data, 4) != 7) return false;
  const std::uint32_t headerSize = BigEndian(data, 0);
  const int width = static_cast<int>(BigEndian(data, 16));
  const int height = static_cast<int>(BigEndian(data, 20));
  const std::uint32_t byteOrder = BigEndian(data, 28);  // 0: LSB first
  const std::uint32_t bitsPerPixel = BigEndian(data, 44);
  const std::uint32_t bytesPerLine = BigEndian(data, 48);
  const std::uint32_t redMask = BigEndian(data, 56);
  const std::uint32_t colours = BigEndian(data, 76);
  if (bitsPerPixel != 32 || redMask != 0xFF0000) return false;
  const std::size_t start = headerSize + colours * 12;
  if (data.size() < start + bytesPerLine * static_cast<std::size_t>(height))
    return false;
  screen.width = width;
  screen.height = height;
  screen.pixels.resize(static_cast<std::size_t>(width) *
                       static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = start +
                             static_cast<std::size_t>(y) * bytesPerLine +
                             static_cast<std::size_t>(x) * 4;
      std::uint32_t value = BigEndian(data, at);
      if (byteOrder == 0) value = __builtin_bswap32(value);
      screen.pixels[static_cast<std::size_t>(y) *
                        static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] = value & 0xFFFFFF;
    }
  }
  return true;
}

bool Near(std::uint32_t pixel, Rgb rgb) {
  const int r = static_cast<int>(pixel >> 16 & 0xFF);
  const int g = static_cast<int>(pixel >> 8 & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  // Sixel colours are percentages.
  return std::abs(r - rgb.r) <= 3 && std::abs(g - rgb.g) <= 3 &&
         std::abs(b - rgb.b) <= 3;
}

// Where the demo's image stands on the X screen: the box of pixels in its
// colours. FALSE when none are there.
bool ImageBox(const XScreen& screen, int& left, int& top, int& width,
              int& height) {
  std::vector<Rgb> colours;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 4; ++y) {
      for (int b = 0; b < 2; ++b) {
        // Pixel positions that give band x, band y and square colour b.
        colours.push_back(DemoImagePixel(x * 8 * 8, y * 8 + b * 8, 64 * 8, 32));
      }
    }
  }
  int right = -1, bottom = -1;
  left = screen.width;
  top = screen.height;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const std::uint32_t p =
          screen.pixels[static_cast<std::size_t>(y * screen.width + x)];
      bool ours = false;
      for (const Rgb& c : colours) ours = ours || Near(p, c);
      if (!ours) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return false;
  width = right - left + 1;
  height = bottom - top + 1;
  return true;
}

// The share of the box's pixels that are the image's own at the box's size.
double Matching(const XScreen& screen, int left, int top, int width,
                int height) {
  long matching = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = screen.pixels[static_cast<std::size_t>(
          (top + y) * screen.width + left + x)];
      if (Near(p, DemoImagePixel(x, y, width, height))) ++matching;
    }
  }
  return static_cast<double>(matching) / (static_cast<double>(width) * height);
}

TEST(XtermSixelTest, TheImageShowsAtTheTerminalsResolutionAndGoes) {
  ASSERT_TRUE(OnPath("Xvfb") && OnPath("xterm"))
      << "Xvfb and xterm are needed (scripts/setup.sh installs them)";
  const fs::path dir = fs::current_path() / "xterm_sixel";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The server takes a free display number and writes it to the pipe once
  // it takes connections.
  int numberPipe[2];
  ASSERT_EQ(pipe(numberPipe), 0);
  Child server;
  ASSERT_TRUE(server.Start(
      {"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0",
       "800x500x24", "-fbdir", dir.string(), "-nolisten", "tcp"},
      {}));
  close(numberPipe[1]);
  std::string number;
  for (;;) {
    struct pollfd fd = {numberPipe[0], POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) break;
    char c;
    if (read(numberPipe[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(numberPipe[0]);
  ASSERT_FALSE(number.empty()) << "the X server did not start";
  const std::string display = ":" + number;
  const fs::path frameBuffer = dir / "Xvfb_screen0";
  XScreen screen;
  long long deadline = NowMs() + 10000;
  while (!ReadXwd(frameBuffer, screen) && NowMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(screen.width, 0) << "no frame buffer file";

  Child terminal;
  ASSERT_TRUE(terminal.Start(
      {"xterm", "-ti", "vt340", "-fa", "Monospace", "-fs", "10", "-geometry",
       "80x25+0+0", "-e", ZR_SCREEN_DEMO},
      {"DISPLAY=" + display, "LC_ALL=C.UTF-8", "ZR_DEMO_KEYS=ip"}));

  // The image: pixels at the resolution of the cells, not two per cell.
  int left = 0, top = 0, width = 0, height = 0;
  bool shown = false;
  double best = 0;
  deadline = NowMs() + 20000;
  while (!shown && NowMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ReadXwd(frameBuffer, screen)) continue;
    if (!ImageBox(screen, left, top, width, height)) continue;
    // 80 columns by 4 rows of cells several pixels each.
    if (width % 80 != 0 || height % kDemoPictureRows != 0 || width < 80 * 4)
      continue;
    best = std::max(best, Matching(screen, left, top, width, height));
    shown = best > 0.999;
  }
  ASSERT_TRUE(shown) << "best match " << best << " in a box of " << width << "x"
                     << height;
  // It stands in its cells: column 0 and row 16, behind no more than the
  // window's few pixels of border.
  const int cellHeight = height / kDemoPictureRows;
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 8);
  EXPECT_GE(top - kDemoPictureRow * cellHeight, 0);
  EXPECT_LE(top - kDemoPictureRow * cellHeight, 8);

  // Picture cells over it: the image goes (its blue squares of 8 pixels
  // are no colour the cells have), the cells take its place.
  bool gone = false;
  deadline = NowMs() + 20000;
  while (!gone && NowMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ReadXwd(frameBuffer, screen)) continue;
    gone = Matching(screen, left, top, width, height) < 0.1;
  }
  EXPECT_TRUE(gone);
  terminal.Stop();
  server.Stop();
}

}  // namespace
}  // namespace zr::e2e
