// The one place the deep renderer spreads work over threads: rows handed
// out one at a time. (A process-wide row executor can take its place
// behind this function.)
#ifndef ZOOMREEL_DEEP_ROW_RUNNER_H
#define ZOOMREEL_DEEP_ROW_RUNNER_H

#include <functional>

namespace zr::deep {

// Calls body(row) once for every row 0 .. rows - 1, on `threads` threads
// (0: one per hardware thread), and returns when all calls have returned.
// body must be safe to call for different rows at the same time.
void RunRows(int rows, int threads, const std::function<void(int row)>& body);

}  // namespace zr::deep

#endif  // ZOOMREEL_DEEP_ROW_RUNNER_H
