// A formula's ^ as DOS FRACTINT drew it, where FRACTINT's Unix port ends
// the orbit (0 ^ x) or makes the power 1 (a negative real base): each
// entry of testdata/power/POWER.PAR against the port's picture of the same
// orbit written so that the port's ^ never meets those bases, and, with
// the port's own ^, against the port's picture of the entry itself.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "par/par_text.h"
#include "picture/png_file.h"
#include "render/fractint_pictures.h"
#include "render/render.h"

namespace zr::render {
namespace {

const std::string kData = ZR_SOURCE_DIR "/render/testdata/power/";

TEST(FormulaPower, DrawnAsDosFractintDrewItAndAsThePortWhenAsked) {
  struct Case {
    const char* entry;
    const char* shows;
  } const cases[] = {
      {"zeropow", "z = 0: z = z^p1 + c, where the port's orbit ends at once"},
      {"mix4", "MandelbrotMix4: its start is a power of a negative real"},
  };
  std::ifstream in(kData + "POWER.PAR", std::ios::binary);
  std::vector<ParTextEntry> entries;
  ParTextFailure failure;
  ASSERT_TRUE(ReadParEntries(
      std::string(std::istreambuf_iterator<char>(in), {}), entries, failure))
      << failure.line;
  ViewSource source;
  source.parFolder = kData;
  for (const Case& c : cases) {
    const ParEntry* entry = nullptr;
    for (const ParTextEntry& e : entries) {
      if (e.entry.name.Str() == c.entry) entry = &e.entry;
    }
    ASSERT_NE(entry, nullptr) << c.entry;
    View view;
    std::string error;
    ASSERT_TRUE(BuildView(*entry, source, view, nullptr, error))
        << c.entry << ": " << error;
    for (const bool port : {false, true}) {
      PngContents want;
      const std::string picture =
          kData + c.entry + (port ? ".port.png" : ".png");
      ASSERT_TRUE(ReadPngFile(picture, want, error)) << error;
      view.formulaPortPower = port;
      // Fast mode's periodicity checking may take an orbit that comes back
      // close and escapes later for inside: one pixel in a hundred at most.
      ExpectFractintPixels(view, want,
                           std::string(c.entry) + " (" + c.shows + ")" +
                               (port ? ", the port's ^" : ""),
                           99.0);
    }
  }
}

}  // namespace
}  // namespace zr::render
