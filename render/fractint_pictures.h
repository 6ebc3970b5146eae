// For tests: a view rendered against a picture of FRACTINT's Unix port,
// every colour index, in both modes and on one thread and on all.
#ifndef ZOOMREEL_RENDER_FRACTINT_PICTURES_H
#define ZOOMREEL_RENDER_FRACTINT_PICTURES_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "par/par_text.h"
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
      const double allowed = mode == RenderMode::kExact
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

// The entries of a PAR text; a text that does not read fails the test.
inline std::vector<ParTextEntry> ReadEntries(const std::string& text) {
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  if (!ReadParEntries(text, entries, failure)) {
    ADD_FAILURE() << "line " << failure.line << ": " << failure.subject;
  }
  return entries;
}

// An entry of a fixture PAR file and what its picture shows.
struct PortPicture {
  const char* entry;
  const char* shows;
};

// Each entry of folder + par drawn against the port's picture of it,
// folder + prefix + NAME.png, as ExpectFractintPixels draws it.
template <std::size_t N>
void ExpectPortPictures(const std::string& folder, const std::string& par,
                        const std::string& prefix,
                        const PortPicture (&cases)[N],
                        double fastShare = 100.0) {
  std::ifstream in(folder + par, std::ios::binary);
  const std::vector<ParTextEntry> entries =
      ReadEntries(std::string(std::istreambuf_iterator<char>(in), {}));
  ViewSource source;
  source.parFolder = folder;
  for (const PortPicture& c : cases) {
    const ParEntry* entry = nullptr;
    for (const ParTextEntry& e : entries) {
      if (e.entry.name.Str() == c.entry) entry = &e.entry;
    }
    ASSERT_NE(entry, nullptr) << c.entry;
    PngContents want;
    std::string error;
    ASSERT_TRUE(ReadPngFile(folder + prefix + c.entry + ".png", want, error))
        << error;
    View view;
    ASSERT_TRUE(BuildView(*entry, source, view, nullptr, error))
        << c.entry << ": " << error;
    ExpectFractintPixels(
        view, want, std::string(c.entry) + " (" + c.shows + ")", fastShare);
  }
}

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_FRACTINT_PICTURES_H
