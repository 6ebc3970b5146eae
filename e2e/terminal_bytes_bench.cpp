// Bytes sent to the terminal by the screen demo on a pseudo-terminal: the
// first screen, a key press that changes one cell, one that rewrites a short
// line, and a change of every cell. Reported as counters per terminal type.
#include <benchmark/benchmark.h>

#include <string>

#include "e2e/pty_runner.h"

namespace {

void BM_TerminalBytes(benchmark::State& state, const char* term) {
  double first = 0, oneCell = 0, line = 0, full = 0;
  for (auto _ : state) {
    zr::e2e::PtyProgram demo;
    if (!demo.Start(ZR_SCREEN_DEMO, term)) {
      state.SkipWithError("demo did not start");
      return;
    }
    first = static_cast<double>(demo.NextStep());
    demo.Send("c");
    oneCell = static_cast<double>(demo.NextStep());
    demo.Send("x");
    line = static_cast<double>(demo.NextStep());
    demo.Send("f");
    full = static_cast<double>(demo.NextStep());
    demo.Send("q");
    demo.WaitForExit();
  }
  state.counters["first_screen_bytes"] = first;
  state.counters["one_cell_bytes"] = oneCell;
  state.counters["short_line_bytes"] = line;
  state.counters["all_cells_bytes"] = full;
}

BENCHMARK_CAPTURE(BM_TerminalBytes, xterm_256color, "xterm-256color")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytes, tmux_256color, "tmux-256color")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalBytes, screen, "screen")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
