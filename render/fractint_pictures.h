// For tests: a view rendered against a picture of FRACTINT's Unix port,
// every colour index, in both modes and on one thread and on all.
#ifndef ZOOMREEL_RENDER_FRACTINT_PICTURES_H
#define ZOOMREEL_RENDER_FRACTINT_PICTURES_H

#include <gtest/gtest.h>

#include <string>

#include "picture/png_file.h"
#include "render/render.h"

namespace zr::render {

// Renders view at want's size and expects every index to equal want's;
// a failure names label and the first pixel that differs. fastShare (a
// percentage) relaxes fast mode for views it computes in doubles: at least
// that share of the indices must be equal there.
inline void ExpectFractintPixels(View view, const PngContents& want,
                                 const std::string& label,
                                 double fastShare = 100.0) {
  view.width = static_cast<int>(want.width);
  view.height = static_cast<int>(want.height);
  for (RenderMode mode : {RenderMode::kExact, RenderMode::kFast}) {
    for (int threads : {1, 0}) {
      RenderOptions options;
      options.mode = mode;
      options.threads = threads;
      IndexedPicture got;
      std::string error;
      ASSERT_TRUE(RenderPicture(view, options, got, nullptr, error)) << error;
      ASSERT_EQ(got.indices.size(), want.indices.size()) << label;
      std::size_t differing = 0;
      std::size_t first = 0;
      for (std::size_t i = 0; i < got.indices.size(); ++i) {
        if (got.indices[i] != want.indices[i] && differing++ == 0) first = i;
      }
      const double allowed =
          mode == RenderMode::kExact
              ? 0.0
              : static_cast<double>(got.indices.size()) *
                    (100.0 - fastShare) / 100.0;
      EXPECT_LE(static_cast<double>(differing), allowed)
          << label << ", " << (mode == RenderMode::kExact ? "exact" : "fast")
          << ", threads " << threads << ": first at column "
          << first % want.width << ", row " << first / want.width << ": ours "
          << int{got.indices[first]} << ", FRACTINT's "
          << int{want.indices[first]};
    }
  }
}

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_FRACTINT_PICTURES_H
