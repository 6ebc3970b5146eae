// One frame of an animation as a complete FRACTINT entry: its name, the
// fractal type, the six corners of its view (or, for a deep view that
// corners cannot hold, its centre and magnification at the precision it
// needs, as center-mag=, the form FRACTINT reads in its arbitrary
// precision), iteration limit, bailout,
// params, the palette rotated by the frame's colour rotation, and the extra
// keys of the settings.
//
// The animation file is made of these entries, and the same text can be
// had for one frame in memory, so that a program that reads it back gets
// exactly the view the saved file gives.
#ifndef ZOOMREEL_OUTPUT_FRAME_ENTRY_H
#define ZOOMREEL_OUTPUT_FRAME_ENTRY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "output/par_line_writer.h"
#include "palette/palette.h"
#include "textio/text.h"

namespace zr {

// Every entry, batch label and picture file of a frame shares this name.
using FrameName = Text<8>;

// PicName followed by zeros up to eight characters ("APR00000").
FrameName FirstFrameName(std::string_view picName);

// Counts the name on like an odometer from its last character: a "9" turns
// to "0" and carries to the left, any other character steps to the next
// character code and ends the carry (APR99999 is followed by APS00000).
void NextFrameName(FrameName& name);

// What every entry of an animation shares: the settings' name stem, fractal
// type, video mode, colours and extra keys, and from the key frames the
// first view's width and height, the first entry's cycle range and whether
// the colours rotate.
struct EntrySettings {
  std::string picName;
  std::string fracType;
  std::string videoMode;
  std::string colors;
  std::string addPar;
  double firstWidth = 0.0;
  double firstHeight = 0.0;
  CycleRange cycle;
  bool rotateColors = false;
  // Where the colour map of "@NAME" colours is looked for (SearchFolders);
  // empty: the current folder and its maps/ subfolder.
  std::vector<std::string> mapFolders;
};

// What the entries write after "colors=" for the colours setting `colors`:
// the setting itself, except that a colour map named without its "@" (a
// name ending in ".MAP", any case, such as the setting's default
// APROACH.MAP) gets the "@" by which FRACTINT reads a map. A colour string
// never holds a ".", so FRACTINT refuses colors=APROACH.MAP.
std::string EntryColorsValue(std::string_view colors);

// Writes the entries of one animation with the settings it is made with,
// which must outlive it.
class FrameEntryFormatter {
 public:
  explicit FrameEntryFormatter(const EntrySettings& settings)
      : settings_(settings), colors_(EntryColorsValue(settings.colors)) {}

  // When the colours rotate, decodes the palette every frame rotates: the
  // colour map that the colours name after an "@", or the colours
  // themselves. FALSE when that map cannot be read, or when the colour
  // string breaks the colour format (ColorsBroken() then says where).
  bool Prepare();

  // After a FALSE Prepare for a colour map that is no file: the places it
  // was looked for (SearchedPlaces); empty when the map was found but could
  // not be read.
  const std::string& MapSearched() const { return mapSearched_; }

  // After a FALSE Prepare: TRUE when the colour string broke the format, at
  // place BreakPlace() (0-based) with BreakChar() (NUL: the string ended
  // too soon).
  bool ColorsBroken() const { return colorsBroken_; }
  std::size_t BreakPlace() const { return breakPlace_; }
  char BreakChar() const { return breakChar_; }

  // Appends the entry of one frame, ending with its empty line. fslk counts
  // the frames since the last key frame. A deep node whose view the corners
  // do not hold (CornersHoldView) is written with center-mag= and as many
  // digits as it needs; every other node as corners=. FALSE when a corner,
  // the zoom, the bailout or a param is not finite (a finite value past its
  // fixed form is written in its shortest round-trip form); the entry is
  // then incomplete.
  //
  // With rotation, the palette is rotated by the frame's colorRotation
  // rounded half up, taken modulo the length of the cycle range, so that
  // any finite amount works; a rotation that is not finite moves nothing.
  bool Write(ParLineWriter& out, const FrameNode& node,
             std::string_view frameName, std::uint16_t fslk);

  // After a FALSE Write: the key of the first value that did not fit
  // ("z=", "corners=", "bailout=", "params=") and the value itself.
  std::string_view FailedKey() const { return failedKey_; }
  double FailedValue() const { return failedValue_; }

 private:
  // Notes the key and value when the writer has just lost its Ok().
  void NoteWritten(const ParLineWriter& out, const char* key, double value);

  bool colorsBroken_ = false;
  std::string mapSearched_;
  std::size_t breakPlace_ = 0;
  char breakChar_ = '\0';
  const char* failedKey_ = "";
  double failedValue_ = 0.0;

  std::size_t ShiftFor(double colorRotation) const;
  std::string_view ColorsFor(std::size_t shift);

  const EntrySettings& settings_;
  const std::string colors_;  // EntryColorsValue of the settings' colours
  bool rotate_ = false;
  Palette source_;
  int ringLength_ = 0;
  // A ring of L entries has only L different rotations, so each one is
  // encoded and broken into lines once, when a frame first needs it.
  std::vector<std::string> encodedByShift_;  // empty: not made yet
  std::vector<BrokenText> writtenByShift_;
};

// TRUE when the 12-decimal corners hold the node's view (of a flight whose
// first view is firstWidth wide) to a thousandth of a pixel of a 1920-wide
// picture: their rounding moves a corner by no more than that.
bool CornersHoldView(const FrameNode& node, double firstWidth);

// The decimals after the point that a deep node's centre needs to stand
// within a thousandth of a pixel of a 1920-wide picture.
int CentreDecimals(const FrameNode& node, double firstWidth);

enum class FrameEntryStatus {
  kOk,
  kNoSuchFrame,         // the list has no frame of that index
  kColorMapUnreadable,  // colours rotate and the colour map cannot be read
  kColorsBroken,        // colours rotate and their string breaks the format
  kValueOutOfRange,     // a value is not finite, so no number form holds it
};

// The complete entry of frame `index` (0 for the first) of the frame list
// that starts at `list`, exactly the bytes the animation file holds for it
// when the list is saved with the same settings: from its name line to the
// empty line after the closing brace, each line ended by CR LF, no end
// byte. Its name and fslk are counted from the start of the list as the
// save counts them, from the same settings.
//
// The text is assigned to `text` only with kOk; otherwise text is left as
// it was.
FrameEntryStatus FormatFrameEntry(const FrameNode* list, std::size_t index,
                                  const EntrySettings& settings,
                                  std::string& text);

}  // namespace zr

#endif  // ZOOMREEL_OUTPUT_FRAME_ENTRY_H
