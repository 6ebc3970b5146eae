// The frame list as a whole animation: smoothing releases the frames behind
// it as it goes, so what smoothing used up is calculated again from the key
// frames before the list is smoothed again or written.
#ifndef ZOOMREEL_SHELL_COMPLETE_FRAMES_H
#define ZOOMREEL_SHELL_COMPLETE_FRAMES_H

namespace zr {

// When the program's frame list is used up: reads the key frames again and
// recalculates it; if that fails, the frame list is emptied and the error
// state stays set.
void EnsureCompleteFrames();

// SmoothProgramFrames on the whole animation: a used-up frame list is
// recalculated first, unless the smoothing settings would be refused anyway
// (the refusal then reads nothing). When the recalculation fails, the error
// state stays set and the smoothed list is empty.
void SmoothCompleteFrames();

}  // namespace zr

#endif  // ZOOMREEL_SHELL_COMPLETE_FRAMES_H
