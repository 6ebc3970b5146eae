// A small program on the real terminal for end-to-end tests of the screen:
// it draws all 256 glyphs and some colours, then shows the codes of every
// key it reads. Keys: q ends normally, h makes the orderly stop, c flips a
// single cell and nothing else (for counting the bytes of a small change),
// f fills every cell with coloured text (the bytes of a whole new screen),
// s sounds the error tone and then says so, v shows the cursor at column 10
// of row 20 (any other key hides it again), p draws a picture of 80 x 4
// cells on rows 16..19 (DemoPixel gives its colours) and then says so, i
// draws an image over the same cells (DemoImagePixel) and says so.
//
// ZR_DEMO_KEYS holds keys taken as typed before any from the terminal,
// each after the screen has stood for two seconds, for a terminal that a
// test cannot type at but watches.
//
// When ZR_DEMO_SYNC_FD names an open file descriptor, a line "ready" goes
// there each time the screen has been sent and the demo waits for a key, so
// that a test on a pseudo-terminal knows when the output is complete.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/screen_demo.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/sound_player.h"
#include "screen/terminal.h"
#include "textio/halt.h"

namespace {

// Colour samples on row 11: letter and attribute.
struct Sample {
  char letter;
  unsigned char attribute;
};
constexpr Sample kSamples[] = {
    {'A', 0x1E}, {'B', 0x74}, {'C', 0x20}, {'D', 0x4F},
    {'E', 0x07}, {'F', 0x08}, {'G', 0x3D}, {'H', 0x61},
};

int syncFd = -1;

void SignalReady() {
  if (syncFd < 0) return;
  zr::PresentScreen();
  static const char kReady[] = "ready\n";
  ssize_t ignored = write(syncFd, kReady, sizeof kReady - 1);
  (void)ignored;
}

void DrawScreen() {
  zr::SetAttribute(0x07);
  zr::ClearRect(0, 0, 79, 24);
  zr::WriteStringAt(0, 0, "SCREEN DEMO");
  for (int b = 0; b < 256; ++b) {
    zr::GotoXY(b % 32, 2 + b / 32);
    zr::WriteChar(static_cast<char>(b));
  }
  for (int i = 0; i < static_cast<int>(std::size(kSamples)); ++i) {
    zr::GotoXY(i, 11);
    zr::SetAttribute(kSamples[i].attribute);
    zr::WriteChar(kSamples[i].letter);
  }
  zr::SetAttribute(0x07);
  zr::WriteStringAt(0, 13, "KEY 0:");
  zr::GotoXY(80, 24);
}

// Text in a few colour bands, like a busy screen of the program.
void FillScreen() {
  static const unsigned char kBands[] = {0x1E, 0x70, 0x07, 0x2F, 0x4E, 0x0A};
  for (int row = 0; row < 25; ++row) {
    zr::GotoXY(0, row);
    for (int column = 0; column < 80; ++column) {
      zr::SetAttribute(kBands[(row + column / 20) % std::size(kBands)]);
      zr::WriteChar(static_cast<char>('!' + (row * 80 + column) % 90));
    }
  }
  zr::SetAttribute(0x07);
  zr::GotoXY(80, 24);
}

void DrawDemoPicture() {
  std::vector<zr::Rgb> pixels;
  for (int y = 0; y < 2 * zr::e2e::kDemoPictureRows; ++y) {
    for (int x = 0; x < zr::kScreenColumns; ++x) {
      pixels.push_back(zr::e2e::DemoPixel(x, y));
    }
  }
  zr::DrawPicture(0, zr::e2e::kDemoPictureRow, zr::kScreenColumns,
                  zr::e2e::kDemoPictureRows, pixels);
  zr::SetAttribute(0x07);
  zr::WriteStringAt(0, 21, "PICTURE DONE");
}

void DrawDemoImage() {
  int width = zr::e2e::kDemoImageWidth;
  int height = zr::e2e::kDemoImageHeight;
  zr::ImageAreaPixels(zr::kScreenColumns, zr::e2e::kDemoPictureRows, width,
                      height);
  std::vector<zr::Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(zr::e2e::DemoImagePixel(x, y, width, height));
    }
  }
  zr::DrawImage(0, zr::e2e::kDemoPictureRow, zr::kScreenColumns,
                zr::e2e::kDemoPictureRows, width, height, pixels);
  zr::SetAttribute(0x07);
  zr::WriteStringAt(0, 21, "IMAGE DONE  ");
}

std::string Hex(char code) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X",
                static_cast<unsigned char>(code));
  return buffer;
}

}  // namespace

int main() {
  if (!zr::StartTerminal()) {
    std::fprintf(stderr, "screen_demo: needs an interactive terminal\n");
    return 1;
  }
  if (const char* fd = std::getenv("ZR_DEMO_SYNC_FD")) syncFd = std::atoi(fd);
  zr::InstallSoundPlayer();
  zr::InitScreen(0, 0);
  zr::SaveScreen();
  DrawScreen();
  int count = 0;
  bool flipped = false;
  const char* ahead = std::getenv("ZR_DEMO_KEYS");
  for (;;) {
    SignalReady();
    char key;
    if (ahead != nullptr && *ahead != '\0') {
      zr::PresentScreen();
      std::this_thread::sleep_for(std::chrono::seconds(2));
      key = *ahead++;
    } else {
      key = zr::ReadKey();
    }
    if (key == 'q') break;
    if (key == 'h') zr::Halt();
    if (key == 's') {
      zr::ErrorTone();
      zr::WriteStringAt(0, 15, "SOUND DONE");
      continue;
    }
    if (key == 'p') {
      DrawDemoPicture();
      continue;
    }
    if (key == 'i') {
      DrawDemoImage();
      continue;
    }
    if (key == 'v') {
      zr::GotoXY(10, 20);
      continue;
    }
    zr::GotoXY(80, 24);
    if (key == 'f') {
      FillScreen();
      continue;
    }
    if (key == 'c') {
      flipped = !flipped;
      zr::SetAttribute(0x07);
      zr::WriteStringAt(40, 20, flipped ? "o" : " ");
      continue;
    }
    std::string line = "KEY " + std::to_string(++count) + ": " + Hex(key);
    if (key == zr::kKeyExtended) line.append(" ").append(Hex(zr::ReadKey()));
    zr::SetAttribute(0x07);
    zr::ClearRect(0, 13, 79, 13);
    zr::WriteStringAt(0, 13, line);
  }
  zr::EndProgram(0);
}
