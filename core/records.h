// The two records that carry a fractal view, and the corners of a view.
#ifndef ZOOMREEL_CORE_RECORDS_H
#define ZOOMREEL_CORE_RECORDS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "textio/text.h"

namespace zr {

// FRACTINT's limit of params= values; entries and frames carry all of them.
inline constexpr int kMaxParams = 10;

// The largest maxiter= FRACTINT keeps (its iteration limit is a long).
inline constexpr std::uint32_t kMaxIterLimit = 2147483647;

// Everything taken from one entry of a source PAR file. A default-constructed
// entry holds the defaults the parser starts every entry with.
struct ParEntry {
  Text<32> name;
  Text<16> type = "MANDEL";
  Text<8> video = "F3";
  bool hasThirdCorner = false;
  bool cornersGiven = false;  // corners= or center-mag= was read
  double xMin = -2.5;
  double yMin = -1.5;
  double xMax = 1.5;
  double yMax = 1.5;
  double x3rd = 0.0;
  double y3rd = 0.0;
  std::uint32_t maxIter = 150;  // FRACTINT's range: 2 to kMaxIterLimit
  double bailout = 4.0;
  bool bailoutGiven =
      false;  // bailout= was read (else the type's default holds)
  Text<771> colors;
  std::uint16_t cycleLow = 1;
  std::uint16_t cycleHigh = 255;
  double params[kMaxParams] = {};
  bool paramsGiven = false;  // params= was read
  Text<256> otherKeys;
  std::int16_t holdFrames = -1;  // -1: not given
  Text<32> itemL;
  double colorRotation = 0.0;
  double velocity = -1.0;  // -1: not given
  double itemA = -1.0;
  double smoothingFactor = -1.0;       // -1: not given
  double smoothingEnvironment = -1.0;  // -1: not given
  // The items of center-mag= as the file writes them, each whole (a deep
  // view's centre has far more digits than the doubles above keep); empty
  // without center-mag=.
  std::vector<std::string> centreMagItems;
  // The items of corners= as the file writes them, each whole (a deep
  // view's corners may have more digits than the doubles above keep);
  // empty without corners= or when a later center-mag= gives the view.
  std::vector<std::string> cornersItems;
};

// Entries that are no pictures: FRACTINT keeps formulas, ifs and lsystem
// definitions (and parameter sets) in a PAR file under a name with a
// prefix, "frm:NAME { ... }". Their bodies are in languages of their own,
// so they are kept as text, not read as keys.
enum class DefinitionKind : std::uint8_t {
  kNone,        // a picture entry
  kFormula,     // frm:
  kIfs,         // ifs:
  kLsystem,     // lsys:
  kParameters,  // par:
};

// One definition entry as the file holds it.
struct ParDefinition {
  DefinitionKind kind = DefinitionKind::kNone;
  std::string name;   // with its prefix, "frm:Name"
  std::string text;   // from the name to the closing brace, line ends "\n"
  unsigned line = 0;  // where the name stands, 1 for the first line
};

inline constexpr std::uint16_t kKeyFrameFlag = 0x0001;
// A mirrored view: the picture of the view with the same centre, size and
// angle, flipped left for right on the screen (FRACTINT's view with a
// negative Xmagfactor). Its angle is that of the view before the flip.
inline constexpr std::uint16_t kMirroredFlag = 0x0002;

// The position of a view deeper than a double holds (core/deep_position.h).
struct DeepPosition;

// One view of the animation; the node of every frame list.
struct FrameNode {
  double centreX = 0.0;
  double centreY = 0.0;
  double size = 1.0;   // width / firstWidth
  double angle = 0.0;  // radians, counter-clockwise, of the bottom edge
  std::uint32_t maxIter = 150;  // FRACTINT's range: 2 to kMaxIterLimit
  double bailout = 4.0;
  double params[kMaxParams] = {};
  double colorRotation = 0.0;
  double velocity = -1.0;        // percent; not above 0: not given
  std::int16_t holdFrames = -1;  // -1: not given
  std::uint16_t flags = 0;       // bit 0: keyFrame, bit 1: mirrored
  // Set only for a view deeper than a double holds; shared by copies.
  std::shared_ptr<const DeepPosition> deep;
  FrameNode* next = nullptr;

  bool IsKeyFrame() const { return (flags & kKeyFrameFlag) != 0; }
  void SetKeyFrame(bool on) {
    flags = on ? (flags | kKeyFrameFlag) : (flags & ~kKeyFrameFlag);
  }
  // TRUE for a view flipped left for right (kMirroredFlag).
  bool IsMirrored() const { return (flags & kMirroredFlag) != 0; }
  // Marks the view as flipped left for right or not.
  void SetMirrored(bool on) {
    flags = on ? (flags | kMirroredFlag) : (flags & ~kMirroredFlag);
  }
};

// Corners of a node's view: width firstWidth * size, height
// firstHeight * size, rotated by angle around the centre. A mirrored view
// has the corners of the same view with left and right exchanged: its
// top-left corner is the unflipped view's top-right one, and so on.
struct Corners {
  double xTL, yTL;  // top-left
  double xBR, yBR;  // bottom-right
  double xBL, yBL;  // bottom-left
};
Corners CornersOf(const FrameNode& node, double firstWidth, double firstHeight);

}  // namespace zr

#endif  // ZOOMREEL_CORE_RECORDS_H
