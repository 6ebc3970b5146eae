// Which renderer draws an entry.
#include "deep/entry_render.h"

#include <gtest/gtest.h>

#include <vector>

#include "deep/deep_render.h"
#include "par/par_text.h"
#include "render/corners.h"

namespace zr::deep {
namespace {

ParEntry Read(const std::string& text) {
  std::vector<ParEntry> entries;
  EXPECT_TRUE(ReadParText(text, entries) && entries.size() == 1) << text;
  return entries.empty() ? ParEntry{} : entries[0];
}

// Views double arithmetic holds keep the built-in renderer and its very
// pixels, in both modes; deeper ones go to the deep renderer.
TEST(EntryRender, EachViewGoesToTheRendererItNeeds) {
  struct Case {
    const char* entry;
    bool deep;
  } cases[] = {
      {"Whole { type=mandel maxiter=200 }", false},
      {"Julia { type=julia params=-0.8/0.156 maxiter=300 }", false},
      {"Shallow { type=mandel maxiter=2000 center-mag=-0.743643887037158/0.131825904205312/1e9 }",
       false},
      {"Deep { type=mandel maxiter=20000 center-mag=-0.743643887037158704752191506114774/"
       "0.131825904205311970493132056385139/1e20 }",
       true},
  };
  for (const Case& c : cases) {
    const ParEntry entry = Read(std::string(c.entry) + "\n");
    EntryView view;
    std::string error;
    ASSERT_TRUE(BuildEntryView(entry, {}, 40, 30, view, nullptr, error))
        << error;
    EXPECT_EQ(view.view.deep, c.deep) << c.entry;
    for (render::RenderMode mode :
         {render::RenderMode::kExact, render::RenderMode::kFast}) {
      render::RenderOptions options;
      options.mode = mode;
      IndexedPicture drawn;
      ASSERT_TRUE(RenderEntryView(view, options, drawn, error))
          << c.entry << ": " << error;
      IndexedPicture expected;
      if (c.deep) {
        ASSERT_TRUE(
            RenderDeep(view.deepView, DeepOptions{}, expected, nullptr, error))
            << error;
        EXPECT_EQ(view.deepView.magnification, "1e20");
      } else {
        render::View plain;
        ASSERT_TRUE(render::BuildView(entry, {}, plain, nullptr, error))
            << error;
        plain.width = 40;
        plain.height = 30;
        ASSERT_TRUE(
            render::RenderPicture(plain, options, expected, nullptr, error))
            << error;
      }
      EXPECT_TRUE(drawn.indices == expected.indices) << c.entry;
      EXPECT_TRUE(drawn.palette == expected.palette) << c.entry;
    }
  }
}

// Past double precision manzpower and julzpower with a whole power go to
// the deep renderer; other powers, other types and the rules of the
// per-step engine are refused with the view's real magnification and the
// reason.
TEST(EntryRender, DeepPowersAreDrawnAndTheRestRefused) {
  const std::string at =
      " center-mag=0.61337816486633775023/-0.60093637150578480716/1e30 }\n";
  struct Case {
    const char* entry;
    const char* said;  // the refusal's end; null: drawn deep
  } cases[] = {
      {"P { type=manzpower params=0/0/3", nullptr},
      {"P { type=julzpower params=0.4/0.3/4", nullptr},
      {"P { type=manzpower params=0/0/5 maxiter=300 outside=real", nullptr},
      {"P { type=manzpower params=0/0/2.5",
       "P: magnification 1e+30 is too deep for double arithmetic, and deep "
       "zooms of manzpower are drawn for whole powers from 1 to 64 only, and "
       "params= gives 2.5"},
      {"P { type=julzpower params=0.4/0.3/-2", "and params= gives -2"},
      {"P { type=manzpower params=0/0/65", "and params= gives 65"},
      {"P { type=julzpower params=0.4/0.3/3/0.5",
       "P: magnification 1e+30 is too deep for double arithmetic, and deep "
       "zooms of julzpower are drawn for real powers only, and params= gives "
       "this one an imaginary part"},
      {"P { type=manzpower params=0/0/3 bailoutest=real",
       "and bailoutest= is not drawn at deep zooms"},
      {"P { type=mandel biomorph=0",
       "and biomorph= is not drawn at deep zooms"},
      {"P { type=julzpower params=0.4/0.3/3 inside=atan",
       "and inside=atan is not drawn at deep zooms"},
      {"P { type=mandel distest=1",
       "and potential= and distest= are not drawn at deep zooms"},
      {"P { type=lambda",
       "P: magnification 1e+30 is too deep for double arithmetic, and deep "
       "zooms are drawn for mandel, julia, manzpower and julzpower (whole "
       "powers) only"},
  };
  for (const Case& c : cases) {
    const ParEntry entry = Read(c.entry + at);
    EntryView view;
    std::string error;
    const bool built = BuildEntryView(entry, {}, 16, 12, view, nullptr, error);
    if (c.said == nullptr) {
      ASSERT_TRUE(built) << c.entry << ": " << error;
      EXPECT_TRUE(view.view.deep) << c.entry;
      IndexedPicture picture;
      ASSERT_TRUE(
          RenderEntryView(view, render::RenderOptions{}, picture, error))
          << c.entry << ": " << error;
      EXPECT_EQ(picture.indices.size(), 16u * 12u) << c.entry;
      continue;
    }
    EXPECT_FALSE(built) << c.entry;
    const std::string said = c.said;
    ASSERT_GE(error.size(), said.size()) << error;
    EXPECT_EQ(error.substr(error.size() - said.size()), said) << error;
  }
}

// Without the option a deep view is refused as before; with it, every other
// key is still checked; and a view marked deep is never drawn from its
// corners.
TEST(EntryRender, BuildViewAcceptsDeepViewsOnlyWhenAsked) {
  const std::string deep =
      "type=mandel center-mag=-0.743643887037158704752191506114774/"
      "0.131825904205311970493132056385139/1e20";
  std::string error;
  render::View view;
  EXPECT_FALSE(render::BuildView(Read("D { " + deep + " }\n"), {}, view,
                                 nullptr, error));
  EXPECT_EQ(error, render::TooDeepMessage("D", 1e20L));
  render::BuildOptions options;
  options.acceptDeep = true;
  EXPECT_FALSE(render::BuildView(Read("D { " + deep + " initorbit=pixel }\n"),
                                 {}, options, view, nullptr, error));
  EXPECT_EQ(error,
            "D: initorbit=pixel is not supported: the renderer does not draw "
            "initorbit");
  ASSERT_TRUE(render::BuildView(Read("D { " + deep + " }\n"), {}, options, view,
                                nullptr, error))
      << error;
  EXPECT_TRUE(view.deep);
  IndexedPicture picture;
  EXPECT_FALSE(render::RenderPicture(view, render::RenderOptions{}, picture,
                                     nullptr, error));
  EXPECT_EQ(error, "D: the view is too deep for double arithmetic");
}

}  // namespace
}  // namespace zr::deep
