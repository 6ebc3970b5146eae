/*
 * Compares whole command lines as text, so spacing, option order and quoting all count.
 */
#include "shell/render_command.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(RenderCommandTest, NamesTheSavedFileItsFolderAndTheVideo) {
  struct Case {
    const char* aniPar;
    const char* expected;
  };
  // Quoting is decided for each path by itself: with "MY FLIGHT.PAR" the frames folder stays bare.
  // A single quote inside a quoted path closes the quotes, is written escaped and opens them
  // again. The "./" is needed only where the path itself starts with a dash, so "out/-A.PAR" goes
  // without.
  const Case cases[] = {
      {"ANIMATIO.PAR",
       "zoomreel-render ANIMATIO.PAR -o frames --video ANIMATIO.mp4"},
      {"out/zoom.par",
       "zoomreel-render out/zoom.par -o out/frames --video out/zoom.mp4"},
      {"MY FLIGHT.PAR",
       "zoomreel-render 'MY FLIGHT.PAR' -o frames --video 'MY FLIGHT.mp4'"},
      {"it's/$A.PAR",
       "zoomreel-render 'it'\\''s/$A.PAR' -o 'it'\\''s/frames' --video 'it'\\''s/$A.mp4'"},
      {"NOEXT", "zoomreel-render NOEXT -o frames --video NOEXT.mp4"},
      // A name the tool would take for an option is written as a path.
      {"-A.PAR", "zoomreel-render ./-A.PAR -o frames --video ./-A.mp4"},
      {"-my film.PAR",
       "zoomreel-render './-my film.PAR' -o frames --video './-my film.mp4'"},
      {"out/-A.PAR",
       "zoomreel-render out/-A.PAR -o out/frames --video out/-A.mp4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderCommandFor("zoomreel-render", c.aniPar), c.expected)
        << c.aniPar;
  }
}

TEST(RenderCommandTest, StartsWithTheToolWordAsGiven) {
  // Quoting the tool word a second time would make the quotes part of the tool's name.
  EXPECT_EQ(RenderCommandFor("'/opt/my tools/zoomreel-render'", "A.PAR"),
            "'/opt/my tools/zoomreel-render' A.PAR -o frames --video A.mp4");
}

}  // namespace
}  // namespace zr
