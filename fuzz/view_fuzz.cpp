// The renderer's view builder over arbitrary PAR files: every entry the
// reader accepts is built into a view (or refused with a message), and a
// built view renders a small picture in both modes. A crash, a hang, an
// empty message or a picture that breaks its own description is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"
#include "fuzz/fuzz_support.h"
#include "par/par_parser.h"
#include "render/render.h"

namespace {

constexpr int kMaxEntries = 32;

void CheckEntry(const zr::ParEntry& entry) {
  using zr::fuzz::Check;
  zr::render::View view;
  zr::render::BuildReport report;
  std::string error;
  if (!zr::render::BuildView(entry, zr::render::ViewSource{"."}, view, &report,
                             error)) {
    Check(!error.empty(), "a refused entry says why");
    return;
  }
  Check(view.maxIterations >= 2, "a built view iterates at least twice");
  Check(view.bailout >= 1, "a built view has a bailout");
  for (unsigned component : view.palette.components) {
    Check(component <= 63, "palette values are 6-bit");
  }
  // Small and short, so that every input stays fast; the rules that decide
  // the pixels are the same at any size.
  view.width = 12;
  view.height = 9;
  view.maxIterations = std::min<std::uint32_t>(view.maxIterations, 300);
  for (zr::render::RenderMode mode :
       {zr::render::RenderMode::kExact, zr::render::RenderMode::kFast}) {
    zr::render::RenderOptions options;
    options.mode = mode;
    options.threads = 1;
    zr::IndexedPicture picture;
    if (!zr::render::RenderPicture(view, options, picture, nullptr, error)) {
      Check(!error.empty(), "a refused render says why");
      Check(picture.indices.empty(), "a refused render leaves no picture");
      continue;
    }
    Check(picture.width == 12 && picture.height == 9,
          "the picture has the asked size");
    Check(picture.indices.size() == 12u * 9u, "one index per pixel");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zr::fuzz::EnterWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zr::ParParser parser;
  parser.OpenBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  int entries = 0;
  zr::ParEntry entry;
  while (entries < kMaxEntries && parser.Read(entry) == zr::ParStatus::kEntry) {
    ++entries;
    CheckEntry(entry);
  }
  return 0;
}
