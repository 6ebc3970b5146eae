// Turns the source PAR file into the key-frame list.
#ifndef ZOOMREEL_PAR_SOURCE_READER_H
#define ZOOMREEL_PAR_SOURCE_READER_H

namespace zr {

// Empties the frame lists, then reads the file named by Settings.ParFilename
// into keyFrames (one node per entry, in file order) with keyFrameCount,
// firstEntry, firstWidth and firstHeight, and sets colorRotationUsed when an
// entry rotates colours. Reports into the message window.
//
// A missing file is reported and leaves the earlier key frames in place. A
// file that cannot be used whole leaves no key frames (keyFrameCount 0): a
// first view without width is reported ("FIRST_WIDTH_0"); a node that cannot
// be had leaves the error state raised for the caller to show.
void ReadSourcePar();

}  // namespace zr

#endif  // ZOOMREEL_PAR_SOURCE_READER_H
