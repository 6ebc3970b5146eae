// Colour map (MAP) files as anything may have left them, read into the
// writer's buffer of 781 characters and into one that is too small for the
// file. The reader never stops the program; on success it leaves whole
// colours of alphabet characters, no more than 256 and no more than fit,
// ended by NUL inside the destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "palette/palette.h"

namespace {

constexpr const char* kMapFile = "fuzz.map";

void ReadInto(std::size_t capacity) {
  using zr::fuzz::Check;
  // An exact heap block: the address checker sees every byte past it.
  std::unique_ptr<char[]> dest(new char[capacity]);
  bool ok = false;
  Check(zr::RunUntilHalt(
            [&] { ok = zr::ReadColorMap(kMapFile, dest.get(), capacity); }),
        "reading a colour map never stops the program");
  if (!ok) return;
  const void* nul = std::memchr(dest.get(), 0, capacity);
  Check(nul != nullptr, "the colour string ends with NUL inside dest");
  const std::size_t length =
      static_cast<std::size_t>(static_cast<const char*>(nul) - dest.get());
  Check(length % 3 == 0, "only whole colours are stored");
  Check(length <= zr::kEncodedColorsLength, "at most 256 colours");
  for (std::size_t i = 0; i < length; ++i) {
    Check(zr::kColorAlphabet.find(dest[i]) != std::string_view::npos,
          "every component is an alphabet character");
  }
  // What the reader made must be a colour string the decoder takes.
  zr::Palette palette;
  Check(zr::RunUntilHalt([&] {
          zr::DecodeColors(std::string_view(dest.get(), length), palette);
        }),
        "a read colour map decodes");
  Check(palette.colorCount == static_cast<int>(length / 3),
        "one palette entry per colour read");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zr::fuzz::WriteBytes(kMapFile, data, size);
  ReadInto(781);
  ReadInto(1 + size % 97);
  return 0;
}
