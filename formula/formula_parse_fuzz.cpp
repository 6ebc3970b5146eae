// Arbitrary formula text through the reader, the compiler and the runner.
//
// The first byte picks the fn1..fn4 bindings, the rest is the text. Every
// text must give either a refusal with a code, or a program whose jumps and
// variable slots lie inside it and which runs a small grid of pixels to a
// count between 1 and maxit: never a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "formula/formula.h"
#include "formula/formula_lanes.h"
#include "formula/formula_run.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void CheckProgram(const zr::formula::FormulaProgram& program) {
  using zr::formula::OpCode;
  Check(program.loopStart <= program.code.size(), "loop start inside the code");
  Check(program.stackSize >= 1, "a stack");
  Check(program.variables.size() >= zr::formula::kPredefinedSlots,
        "the predefined variables");
  for (const zr::formula::Instruction& in : program.code) {
    if (in.op == OpCode::kLoad || in.op == OpCode::kStore) {
      Check(in.operand >= 0 &&
                static_cast<std::size_t>(in.operand) < program.variables.size(),
            "a variable slot inside the table");
    }
    if (in.op == OpCode::kJump || in.op == OpCode::kJumpIfFalse) {
      Check(in.operand >= 0 &&
                static_cast<std::size_t>(in.operand) <= program.code.size(),
            "a jump inside the code");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);

  std::size_t offset = 0;
  if (zr::formula::FindFormulaEntry(text, "f", "", offset)) {
    Check(offset < text.size(), "an entry offset inside the text");
  }
  if (zr::formula::FindFormulaEntry(text, "f", "frm:", offset)) {
    Check(offset < text.size(), "a prefixed entry offset inside the text");
  }

  zr::formula::FormulaProgram program;
  zr::formula::FormulaError error;
  if (!zr::formula::CompileFormulaEntry(text, 0, program, error)) {
    Check(error.code != zr::formula::FormulaErrorCode::kNone,
          "a refusal says why");
    Check(error.line >= 0 && error.formulaLine >= 0,
          "a line that is no negative");
    Check(!zr::formula::DescribeFormulaError(error).empty(), "a description");
    return 0;
  }
  CheckProgram(program);
  const bool ordered = zr::formula::ReadsAcrossPixels(program);
  Check(!program.usesRand || ordered, "rand always depends on the pixel order");

  zr::formula::FormulaSetup setup;
  setup.maxIterations = 40;
  setup.width = 4;
  setup.height = 3;
  setup.params = {0.3, -0.2, 1.0, 0.5, -1.5, 2.0, 0.0, 0.0, 4.0, -4.0};
  constexpr std::size_t kBindable = 31;  // sin .. one
  for (std::size_t i = 0; i < 4; ++i) {
    setup.functions[i] = static_cast<zr::formula::Function>(
        (pick * (i + 3) + i * 7) % kBindable);
  }
  zr::formula::FormulaRunner runner(program, setup);
  // Where the lanes take the formula, their 80-bit outcomes must be the
  // runner's, bit for bit, and the double ones must be outcomes.
  const bool lanes = zr::formula::FormulaRunsInLanes(program);
  Check(!lanes || !ordered, "lanes only for pixels that stand alone");
  for (int row = 0; row < setup.height; ++row) {
    double re[4];
    double im[4];
    zr::formula::FormulaOutcome want[4];
    for (int col = 0; col < setup.width; ++col) {
      re[col] = -2.0 + col * 1.1;
      im[col] = 1.5 - row * 1.2;
      const zr::formula::FormulaOutcome o =
          runner.RunPixel(re[col], im[col], col, row);
      Check(o.count >= 1 && o.count <= setup.maxIterations,
            "a count within maxit");
      Check(o.escaped == (o.count < setup.maxIterations),
            "escaped below maxit");
      want[col] = o;
    }
    if (!lanes) continue;
    for (const auto precision : {zr::formula::LanePrecision::kExtended,
                                 zr::formula::LanePrecision::kDouble}) {
      zr::formula::FormulaLanes machine(program, setup, precision);
      zr::formula::FormulaOutcome got[4];
      Check(machine.RunRow(re, im, 0, row, 4, got), "a row run to its end");
      for (int col = 0; col < setup.width; ++col) {
        Check(got[col].count >= 1 && got[col].count <= setup.maxIterations &&
                  got[col].escaped == (got[col].count < setup.maxIterations),
              "a lane's count within maxit");
        if (precision != zr::formula::LanePrecision::kExtended) continue;
        Check(got[col].count == want[col].count &&
                  std::memcmp(&got[col].z.x, &want[col].z.x, 10) == 0 &&
                  std::memcmp(&got[col].z.y, &want[col].z.y, 10) == 0,
              "the 80-bit lanes give the runner's outcome");
      }
    }
  }
  return 0;
}
