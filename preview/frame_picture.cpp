/*
 * A frame's entry is turned into a view at scale times the preview's size, rendered in fast mode,
 * and reduced to preview pixels by averaging blocks. RenderFramePicture drives these steps and
 * stops at the first that fails; PreviewPixels does the reduction and also works alone on any
 * indexed picture.
 */
#include "preview/frame_picture.h"

#include <filesystem>

#include "picture/png_file.h"
#include "preview/frame_view.h"
#include "settings/settings.h"
#include "textio/search_path.h"

namespace zr {

bool RenderFramePicture(const FrameNode* head, std::size_t index,
                        const EntrySettings& entries, const PreviewSize& size,
                        FramePicture& out, std::string& error) {
  render::ViewSource source;
  // A file name without a folder gives an empty parFolder.
  source.parFolder =
      std::filesystem::path(std::string(Settings.AniParFilename.View()))
          .parent_path()
          .string();
  source.moreFolders = EnvironmentSearchFolders();
  // The same lower limit as in PreviewPixels, so the rendered size and the block size agree.
  const int scale = size.scale < 1 ? 1 : size.scale;
  deep::EntryView view;
  if (!BuildFrameView(head, index, entries, source, size.width * scale,
                      size.height * scale, view, nullptr, nullptr, error)) {
    return false;
  }
  render::RenderOptions options;
  options.mode = render::RenderMode::kFast;
  options.threads = size.threads;
  // Built apart from the caller's picture, which is assigned only after the last step that can
  // fail.
  FramePicture made;
  if (!deep::RenderEntryView(view, options, made.picture, error)) {
    return false;
  }
  made.pixels = PreviewPixels(made.picture, scale);
  out = std::move(made);
  return true;
}

std::vector<Rgb> PreviewPixels(const IndexedPicture& picture, int scale) {
  if (scale < 1) scale = 1;
  const int width = picture.width / scale;
  const int height = picture.height / scale;
  std::vector<Rgb> pixels;
  // A side shorter than scale divides to 0: 4 x 2 at scale 3 gives 1 x 0, hence no pixels.
  if (width <= 0 || height <= 0) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) *
                 static_cast<std::size_t>(height));
  Rgb wide[256];
  for (int i = 0; i < 256; ++i) {
    const PaletteColor c = picture.palette.Color(i);
    wide[i] =
        Rgb{WidenComponent(c[0]), WidenComponent(c[1]), WidenComponent(c[2])};
  }
  // Adding half the count before dividing rounds: at scale 2 a sum of 511 gives 513 / 4 = 128, and
  // the largest, 1020, gives 255.
  const int count = scale * scale;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < scale; ++dy) {
        // Rows are stepped by the picture's full width, including columns that are dropped: with
        // width 5 and scale 2, the second block row starts at index 10, not 8.
        const std::size_t row = static_cast<std::size_t>(y * scale + dy) *
                                static_cast<std::size_t>(picture.width);
        for (int dx = 0; dx < scale; ++dx) {
          const Rgb c = wide[picture.indices[row + static_cast<std::size_t>(
                                                       x * scale + dx)]];
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      // Rounded to the nearest value.
      pixels.push_back(
          Rgb{static_cast<unsigned char>((r + count / 2) / count),
              static_cast<unsigned char>((g + count / 2) / count),
              static_cast<unsigned char>((b + count / 2) / count)});
    }
  }
  return pixels;
}

}  // namespace zr
