// The formula language against values worked out independently: by hand,
// from std::complex in the test, or from the C library itself.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_math.h"
#include "formula/formula_run.h"

namespace zr::formula {
namespace {

using C = std::complex<long double>;

constexpr double kPixelX = 0.3;
constexpr double kPixelY = 0.5;

FormulaSetup TestSetup() {
  FormulaSetup setup;
  setup.maxIterations = 100;
  setup.params = {1.5, -2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
  setup.width = 640;
  setup.height = 480;
  setup.centerX = -0.5;
  setup.centerY = 0.25;
  setup.magnification = 2.0L;
  setup.xMagFactor = 1.5;
  setup.rotation = 30.0;
  setup.skew = -4.0;
  return setup;
}

// Compiles `t { body }` and runs it for one pixel at (0.3, 0.5), column 3,
// row 4. Fails the test when the formula is refused.
FormulaOutcome RunBody(const std::string& body,
                       FormulaSetup setup = TestSetup()) {
  const std::string text = "t {\n" + body + "\n}\n";
  FormulaProgram program;
  FormulaError error;
  EXPECT_TRUE(CompileFormula(text, "t", program, error))
      << body << ": " << DescribeFormulaError(error);
  FormulaRunner runner(program, setup);
  return runner.RunPixel(kPixelX, kPixelY, 3, 4);
}

// The value the statement `z = expression` leaves in z: the loop runs once
// and its last statement, always 0, ends the orbit. (A last statement `0`
// would not do: FRACTINT reads "3,0" after a number as the pair (3,0).)
C Evaluate(const std::string& expression, FormulaSetup setup = TestSetup()) {
  const FormulaOutcome outcome =
      RunBody("z = " + expression + ", k < k", setup);
  EXPECT_EQ(outcome.count, 1u) << expression;
  return {outcome.z.x, outcome.z.y};
}

bool Near(C got, C want, long double tolerance) {
  auto close = [&](long double a, long double b) {
    return std::fabs(a - b) <= tolerance * (1.0L + std::fabs(b));
  };
  return close(got.real(), want.real()) && close(got.imag(), want.imag());
}

struct ExactCase {
  const char* expression;
  long double x;
  long double y;
};

TEST(FormulaEvaluate, OperatorsPrecedenceAndConstantsAsFractintReadsThem) {
  const ExactCase cases[] = {
      {"1 + 2 * 3", 7, 0},
      {"(1 + 2) * 3", 9, 0},
      {"10 - 4 - 3", 3, 0},  // left to right
      {"8 / 4 / 2", 1, 0},
      {"2 * 3 ^ 2", 18, 0},  // ^ binds tighter than *
      {"2 ^ 3 ^ 2", 64, 0},  // and associates to the left
      {"-3 + 1", -2, 0},
      {"2 - -3", 5, 0},
      {"-(1,2) * 1", 0, 2},  // the minus joins the text "(1,2": real part 0
      {"-(2)", 0, 0},        // the text "(2)" reads as 0
      {"1e5", 100000, 0},
      {"1e-5", static_cast<long double>(1e-5) - 5,
       0},  // read up to the minus: 1e-5, then minus 5
      {"(1e3,2)", 1000,
       0},             // a pair with an exponent: the comma ends the statement
      {"3, 4", 3, 4},  // a number, a comma and a number read as a pair
      {"(1,-2)", 1, -2},
      {"(1,2) * (3,4)", -5, 10},
      {"(3,4) + (1,-1)", 4, 3},
      {"|(3,4)|", 25, 0},
      {"|(3,4)| * 2", 50, 0},
      {"2 < 3", 1, 0},
      {"3 < 2", 0, 0},
      {"3 <= 3", 1, 0},
      {"2 > 3", 0, 0},
      {"3 >= 3", 1, 0},
      {"(1,5) < (2,-7)", 1, 0},  // comparisons see real parts only
      {"(1,2) == (1,3)", 1, 0},
      {"(1,2) != (1,3)", 0, 0},
      {"0 || 2", 1, 0},
      {"1 && 0", 0, 0},
      {"1 + 2 < 4 && 3 > 2", 1, 0},  // arithmetic, then comparison, then logic
      {"(0,5) || 0", 0, 0},          // the imaginary part is no truth
      {"real((3,4))", 3, 0},
      {"imag((3,4))", 4, 0},
      {"conj((3,4))", 3, -4},
      {"flip((3,4))", 4, 3},
      {"abs((-3,-4))", 3, 4},
      {"cabs((3,4))", 5, 0},
      {"sqr((3,4))", -7, 24},
      {"floor((2.5,-2.5))", 2, -3},
      {"ceil((2.5,-2.5))", 3, -2},
      {"trunc((2.7,-2.7))", 2, -2},
      {"round((2.5,-2.5))", 3, -2},
      {"(3,4) ^ 0", 1, 0},
      {"(3,4) ^ 1", 3, 4},
      {"pixel", static_cast<long double>(kPixelX),
       static_cast<long double>(kPixelY)},
      {"p1", 1.5, -2},
      {"p2", 3, 4},
      {"p3", 5, 6},
      {"p4", 7, 8},
      {"p5", 9, 10},
      {"maxit", 100, 0},
      {"scrnmax", 640, 480},
      {"scrnpix", 3, 4},
      {"whitesq", 1, 0},  // (3 + 4) is odd
      {"ismand", 1, 0},
      {"center", -0.5, 0.25},
      {"magxmag", 2, 1.5},
      {"rotskew", 30, -4},
      {"PiXeL", static_cast<long double>(kPixelX),
       static_cast<long double>(kPixelY)},
  };
  for (const ExactCase& c : cases) {
    const C got = Evaluate(c.expression);
    EXPECT_EQ(got.real(), c.x) << c.expression;
    EXPECT_EQ(got.imag(), c.y) << c.expression;
  }
}

TEST(FormulaEvaluate, ConstantsOfTheLanguage) {
  EXPECT_EQ(Evaluate("pi").real(), std::acos(-1.0L));
  EXPECT_EQ(Evaluate("e").real(), std::exp(1.0L));
  // A number is read as a double, then widened.
  EXPECT_EQ(Evaluate("0.1").real(), static_cast<long double>(0.1));
}

TEST(FormulaEvaluate, FunctionsAgainstTheComplexLibrary) {
  const C a(kPixelX, kPixelY);
  struct Case {
    const char* expression;
    C want;
  };
  const Case cases[] = {
      {"sin(pixel)", std::sin(a)},
      {"cos(pixel)", std::cos(a)},
      {"cosxx(pixel)", std::conj(std::cos(a))},
      {"sinh(pixel)", std::sinh(a)},
      {"cosh(pixel)", std::cosh(a)},
      {"tan(pixel)", std::tan(a)},
      {"tanh(pixel)", std::tanh(a)},
      {"cotan(pixel)", 1.0L / std::tan(a)},
      {"cotanh(pixel)", 1.0L / std::tanh(a)},
      {"exp(pixel)", std::exp(a)},
      {"log(pixel)", std::log(a)},
      {"sqrt(pixel)", std::sqrt(a)},
      {"asin(pixel)", std::asin(a)},
      {"acos(pixel)", std::acos(a)},
      {"asinh(pixel)", std::asinh(a)},
      {"acosh(pixel)", std::acosh(a)},
      {"atan(pixel)", std::atan(a)},
      {"atanh(pixel)", std::atanh(a)},
      {"pixel ^ (2,1)", std::pow(a, C(2, 1))},
      {"pixel / (2,1)", a / C(2, 1)},
      {"pixel ^ 2.5", std::pow(a, C(2.5L, 0))},
      {"log(2)", C(std::log(2.0L), 0)},
      {"atan(2)", C(std::atan(2.0L), 0)},
      {"atanh(0.5)", C(std::atanh(0.5L), 0)},
      {"atan((0,0.5))", std::atan(C(0, 0.5L))},
      {"sqrt(-4)", C(0, 2)},
  };
  for (const Case& c : cases) {
    // The power rounds its result to double.
    EXPECT_TRUE(Near(Evaluate(c.expression), c.want, 1e-15L))
        << c.expression << " gave " << Evaluate(c.expression) << ", want "
        << c.want;
  }
}

// ^ as DOS FRACTINT's 387 formula code computes it: a negative real base
// has the angle pi, or -pi with a negative zero imaginary part, and 0 ^ x
// is 0 without ending the orbit.
TEST(FormulaEvaluate, PowerAsDosFractintComputesIt) {
  const struct {
    const char* expression;
    C want;
  } cases[] = {
      {"(-2,0) ^ 2", C(4, 0)},
      {"(-4,0) ^ 0.5", C(0, 2)},
      {"conj((-4,0)) ^ 0.5", C(0, -2)},
      {"-4 ^ 0.5", C(0, 2)},  // a negative number, its zero positive
      {"(-8,0) ^ (1/3)", C(1, std::sqrt(3.0L))},
      {"0 ^ 2.5 + (1,2)", C(1, 2)},
      {"(0,0) ^ (0,1) + 3", C(3, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(Evaluate(c.expression), c.want, 1e-15L))
        << c.expression << " gave " << Evaluate(c.expression) << ", want "
        << c.want;
  }
  // The orbit from z = 0 goes on: the port's ends at the first step.
  FormulaSetup setup = TestSetup();
  setup.maxIterations = 30;
  const std::string body = "z = 0:\n z = z ^ 2.5 + pixel, |z| < 4";
  EXPECT_FALSE(RunBody(body, setup).escaped);
  setup.portPower = true;
  const FormulaOutcome port = RunBody(body, setup);
  EXPECT_TRUE(port.escaped);
  EXPECT_EQ(port.count, 1u);
}

TEST(FormulaEvaluate, PortArithmeticSpecialCases) {
  // The port takes the real logarithm of a negative real base, which is
  // NaN; its guards turn the power into exp(1e300) -> 1, so (-2)^2 is 1.
  FormulaSetup port = TestSetup();
  port.portPower = true;
  EXPECT_EQ(Evaluate("-2 ^ 2", port), C(1, 0));
  // sqr's side result.
  EXPECT_EQ(Evaluate("sqr((3,4)) + lastsqr"), C(-7 + 25, 24));
  // A non-finite product part becomes 1e300 (exp(20000) is (inf, NaN)).
  const auto huge = static_cast<long double>(1e300);
  EXPECT_EQ(Evaluate("exp(20000) * (0,1)"), C(huge, huge));
}

TEST(FormulaEvaluate, FunctionSlotsFollowTheBindings) {
  FormulaSetup setup = TestSetup();
  const C a(kPixelX, kPixelY);
  EXPECT_TRUE(Near(Evaluate("fn1(pixel)", setup), std::sin(a), 1e-15L));
  EXPECT_EQ(Evaluate("fn2(pixel)", setup), a * a);
  ReadFunctionKey("recip/IDENT/zero/one", setup.functions);
  EXPECT_TRUE(Near(Evaluate("fn1(pixel)", setup), 1.0L / a, 1e-18L));
  EXPECT_EQ(Evaluate("fn2(pixel)", setup), a);
  EXPECT_EQ(Evaluate("fn3(pixel)", setup), C(0, 0));
  EXPECT_EQ(Evaluate("fn4(pixel)", setup), C(1, 0));
}

TEST(FormulaFunctionKey, ReadsNamesAsFractintDoes) {
  FunctionBindings b = kDefaultFunctionBindings;
  ReadFunctionKey("cosxx/nonsense/cotanhxyz", b);
  EXPECT_EQ(b[0], Function::kCosxx);
  EXPECT_EQ(b[1], Function::kSqr);     // unknown: kept
  EXPECT_EQ(b[2], Function::kCotanh);  // cut at six characters
  EXPECT_EQ(b[3], Function::kCosh);
  EXPECT_EQ(FunctionName(Function::kIdent), "ident");
}

TEST(FormulaEvaluate, AssignmentsChainAndStatementsRunInOrder) {
  EXPECT_EQ(Evaluate("7, a = b = 3, c = a + b, z = c * 2"), C(12, 0));
  EXPECT_EQ(Evaluate("1\n z = z + 1\n z = z * 10"), C(20, 0));
  // Blanks inside a name vanish: "a b" is the name ab.
  EXPECT_EQ(Evaluate("0, a b = 4, z = ab"), C(4, 0));
  // ; starts a comment, \ continues a line.
  const FormulaOutcome joined = RunBody("z = 2 + \\\n 3 ; a comment\n k < k");
  EXPECT_EQ(joined.count, 1u);
  EXPECT_EQ(joined.z.x, 5.0L);
}

TEST(FormulaRun, IfChainsPickTheirBranch) {
  const std::string chain =
      "z = 0:\n"
      "if (real(z) < 1)\n  z = z + 1\n"
      "elseif (real(z) < 3)\n  z = z + 2\n"
      "else\n  z = z + 10\nendif\n"
      "real(z) < 20";
  // 0 -> 1 -> 3 -> 13 -> 23, which fails the test at iteration 4.
  const FormulaOutcome outcome = RunBody(chain);
  EXPECT_TRUE(outcome.escaped);
  EXPECT_EQ(outcome.count, 4u);
  EXPECT_EQ(outcome.z.x, 23.0L);

  const std::string nested =
      "z = 0, k = 0:\n"
      "if (real(k) < 2)\n"
      "  if (real(k) == 0)\n    z = z + 1\n  else\n    z = z + 100\n  endif\n"
      "endif\n"
      "k = k + 1\n"
      "real(k) < 4";
  const FormulaOutcome n = RunBody(nested);
  EXPECT_EQ(n.count, 4u);
  EXPECT_EQ(n.z.x, 101.0L);
}

TEST(FormulaRun, CountsLikeFractintsGeneralLoop) {
  const std::string mandel = "z = 0:\n z = z*z + pixel\n |z| <= 4";
  FormulaProgram program;
  FormulaError error;
  ASSERT_TRUE(CompileFormula("m {" + mandel + "}", "m", program, error));
  FormulaSetup setup;
  setup.maxIterations = 50;
  FormulaRunner runner(program, setup);
  const double pixels[][2] = {{1.0, 1.0}, {0.3, 0.5},  {-0.75, 0.1},
                              {2.5, 0.0}, {0.26, 0.0}, {-1.9, 0.01}};
  for (const auto& p : pixels) {
    // The same orbit with std::complex: z1 = c is tested already.
    C z(0, 0);
    const C c(p[0], p[1]);
    std::uint32_t want = setup.maxIterations;
    for (std::uint32_t k = 1; k < setup.maxIterations; ++k) {
      z = C(z.real() * z.real() - z.imag() * z.imag(),
            z.real() * z.imag() + z.imag() * z.real()) +
          c;
      if (!(z.real() * z.real() + z.imag() * z.imag() <= 4)) {
        want = k;
        break;
      }
    }
    const FormulaOutcome got = runner.RunPixel(p[0], p[1], 0, 0);
    EXPECT_EQ(got.count, want) << p[0] << "," << p[1];
    EXPECT_EQ(got.escaped, want < setup.maxIterations) << p[0] << "," << p[1];
  }
  // maxit 2 leaves room for one run of the loop only: (1,1) passes it.
  setup.maxIterations = 2;
  FormulaRunner shortRunner(program, setup);
  const FormulaOutcome o = shortRunner.RunPixel(1.0, 1.0, 0, 0);
  EXPECT_FALSE(o.escaped);
  EXPECT_EQ(o.count, 2u);
}

TEST(FormulaRun, VariablesCarryFromPixelToPixelAsInFractint) {
  // No init: z starts where the previous pixel left it.
  FormulaProgram program;
  FormulaError error;
  ASSERT_TRUE(
      CompileFormula("t { z = z + 1, real(z) < 3 }", "t", program, error));
  FormulaSetup setup;
  FormulaRunner runner(program, setup);
  EXPECT_EQ(runner.RunPixel(0, 0, 0, 0).count, 3u);  // 1, 2, 3
  EXPECT_EQ(runner.RunPixel(0, 0, 1, 0).count, 1u);  // 4
}

TEST(FormulaRun, OverflowEndsTheOrbitWhereItHappens) {
  // A true test does not save a division by zero, nor a power of zero.
  EXPECT_EQ(RunBody("z = 0, k = 0:\n k = k + 1\n z = 1 / (real(k) > 2) * 0\n 1")
                .count,
            1u);
  const FormulaOutcome late =
      RunBody("k = 0:\n k = k + 1\n z = 1 / (real(k) < 3)\n 1");
  EXPECT_EQ(late.count, 3u);
  EXPECT_EQ(RunBody("z = 0:\n z = z ^ 2\n 1").count, 1u);
  // In the init it ends the orbit at iteration 1 without running the loop.
  const FormulaOutcome init = RunBody("z = 5, w = 1/0:\n z = 7\n 1");
  EXPECT_EQ(init.count, 1u);
  EXPECT_EQ(init.z.x, 5.0L);
}

TEST(FormulaRun, TellsWhichFormulasDependOnThePixelOrder) {
  struct Case {
    const char* body;
    bool depends;
  };
  const Case cases[] = {
      {"z = 0:\n z = z*z + pixel\n |z| <= 4", false},
      {"z = pixel, c = p1:\n z = sqr(z) + c\n lastsqr <= 4", false},
      {"z = z*z + pixel\n |z| <= 4", true},           // no init: z carries
      {"c = pixel:\n z = z*z + c\n |z| <= 4", true},  // z never set before use
      {"w = w + 1, z = pixel:\n z = z*z\n |z| < 4", true},  // w counts pixels
      {"z = pixel:\n if (real(z) > 0)\n k = 1\n endif\n z = z*k\n |z| < 4",
       true},  // k is set only sometimes
      {"k = 0, z = pixel:\n if (real(z) > 0)\n k = 1\n endif\n z = z*k\n |z| < 4",
       false},
      {"z = pixel:\n z = z + lastsqr\n |z| < 4",
       false},  // nothing writes lastsqr
      {"z = pixel:\n z = fn1(z) + lastsqr\n |z| < 4", true},
      {"z = pixel:\n z = z + rand\n |z| < 4", true},
      {"p1 = p1 + 1, z = pixel:\n z = z*z + p1\n |z| < 4", true},
      {"z = pixel, p1 = 2:\n z = z*z + p1\n |z| < 4", false},
  };
  for (const Case& c : cases) {
    FormulaProgram program;
    FormulaError error;
    ASSERT_TRUE(CompileFormula(std::string("t {\n") + c.body + "\n}", "t",
                               program, error))
        << c.body << ": " << DescribeFormulaError(error);
    EXPECT_EQ(ReadsAcrossPixels(program), c.depends) << c.body;
  }
}

TEST(FormulaRandom, FollowsTheCLibrarysGenerator) {
  for (const std::uint32_t seed : {0u, 1u, 42u, 0x80000001u, 0xFFFFFFFFu}) {
    GlibcRandom mine;
    mine.Seed(seed);
    std::srand(seed);
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(mine.Next(), static_cast<std::uint32_t>(std::rand()))
          << "seed " << seed << " draw " << i;
    }
  }
}

TEST(FormulaRandom, SrandMakesRandRepeatable) {
  FormulaProgram program;
  FormulaError error;
  ASSERT_TRUE(CompileFormula("t { z = srand(3):\n z = rand\n 1 }", "t", program,
                             error));
  FormulaSetup setup;
  setup.maxIterations = 5;
  setup.clockSeed = 99;
  FormulaRunner a(program, setup);
  setup.clockSeed = 12345;  // srand makes the clock irrelevant
  FormulaRunner b(program, setup);
  const FormulaOutcome x = a.RunPixel(0, 0, 0, 0);
  const FormulaOutcome y = b.RunPixel(0, 0, 0, 0);
  EXPECT_EQ(x.z.x, y.z.x);
  EXPECT_EQ(x.z.y, y.z.y);
  EXPECT_NE(x.z.x, 0.0L);
}

struct RefusalCase {
  const char* text;
  FormulaErrorCode code;
  int line;         // in the whole text
  int formulaLine;  // as FRACTINT counts from the `{`
};

TEST(FormulaCompile, RefusesWhatFractintRefusesWithTheLine) {
  using E = FormulaErrorCode;
  const RefusalCase cases[] = {
      {"t {\n z = 3*\n z = z }", E::kShouldBeArgument, 2, 2},
      {"; head\nt {\n z = 0:\n z = foo(z)\n |z| < 4 }", E::kUndefinedFunction,
       4, 3},
      {"t {\n z = ident(z) }", E::kUndefinedFunction, 2,
       2},  // only for fn1..fn4
      {"t {\n z = z ^ -2 }", E::kNegativeExponent, 2, 2},
      {"t {\n z = (z + 1\n }", E::kNeedMoreCloseParens, 2, 2},
      {"t {\n z = z + 1)\n }", E::kUnmatchedCloseParen, 2, 2},
      {"t {\n z = (a = 2) }", E::kIllegalAssignment, 2, 2},
      {"t {\n z + 1 = 2 }", E::kIllegalAssignment, 2, 2},
      {"t {\n sin = 3 }", E::kFunctionUsedAsVariable, 2, 2},
      {"t {\n if\n endif\n z }", E::kJumpNeedsCondition, 2, 2},
      {"t {\n z = 1\n if (1)\n endif }", E::kNothingAfterJump, 4,
       4},  // `}` after endif
      {"t {\n z = 0:\n if (1)\n z = 1\n z }", E::kIfWithoutEndif, 5, 5},
      {"t {\n endif\n z }", E::kEndifWithoutIf, 2, 2},
      {"t {\n if (1)\n else\n else\n endif\n z }", E::kEndifRequiredAfterElse,
       4, 4},
      {"t {\n else\n z }", E::kMisplacedElse, 2, 2},
      {"t {\n z = (1) if (1)\n endif }", E::kJumpNotFirst, 2, 2},
      {"t {\n if (1) z = 1\n endif }", E::kShouldBeOperator, 2, 2},
      {"t {\n if (1):\n endif\n z }", E::kUnmatchedIfInInit, 2, 2},
      {"t {\n a = 1:\n b = 2:\n z }", E::kSecondColon, 3, 3},
      {"t {\n a.b = 1 }", E::kIllegalVariableName, 2, 2},
      {"t {\n z = 1.2.3 }", E::kInvalidConstant, 2, 2},
      {"t {\n z = 1e\n}", E::kInvalidConstant, 2, 2},
      {"t {\n z = 1 if (1)\n endif }", E::kInvalidConstant, 2,
       2},  // blanks vanish: "1if"
      {"t {\n z = #1 }", E::kIllegalCharacter, 2, 2},
      {"t {\n z = 1 ! 2 }", E::kUndefinedOperator, 2, 2},
      {"t {\n z = |z }", E::kUnmatchedModulus, 2, 2},
      {"t {\n z = (1) 2 }", E::kShouldBeOperator, 2, 2},
      {"t {\n abcdefghijabcdefghijabcdefghijabc = 1 }", E::kTokenTooLong, 2, 2},
      {"abcdefghijklmnopqrs {\n z }", E::kNameTooLong, 1, 0},
      {"t(XAXIS {\n z }", E::kNoCloseSymmetryParen, 1, 0},
      {"t {\n\n }", E::kNoInstructions, 1, 1},
      {"t {\n z = 1", E::kUnexpectedEnd, 2, 2},
  };
  for (const RefusalCase& c : cases) {
    // The entry where the search finds it, else the text's start.
    const std::string text = c.text;
    std::size_t offset = 0;
    if (!FindFormulaEntry(text, "t", "", offset)) {
      FindFormulaEntry(text, text.substr(0, text.find_first_of(" ({")), "",
                       offset);
    }
    FormulaProgram program;
    FormulaError error;
    EXPECT_FALSE(CompileFormulaEntry(text, offset, program, error)) << c.text;
    EXPECT_EQ(error.code, c.code)
        << c.text << ": " << DescribeFormulaError(error);
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.formulaLine, c.formulaLine) << c.text;
  }
  // A name with no line of its own: "t" then a line break before `{`.
  FormulaProgram program;
  FormulaError error;
  EXPECT_FALSE(CompileFormulaEntry("t\n{ z }", 0, program, error));
  EXPECT_EQ(error.code, FormulaErrorCode::kNoOpenBrace);
  EXPECT_EQ(DescribeFormulaError(error),
            "line 1: the formula's first line has no '{'");
}

TEST(FormulaCompile, TheFirstFaultIsReportedAndTheNextStatementsStillChecked) {
  FormulaProgram program;
  FormulaError error;
  EXPECT_FALSE(CompileFormulaEntry("t {\n z = 1\n y = 2 *\n w = )\n }", 0,
                                   program, error));
  EXPECT_EQ(error.code, FormulaErrorCode::kShouldBeArgument);
  EXPECT_EQ(error.line, 3);
}

TEST(FormulaCompile, NameSymmetryAndPreparedText) {
  struct Case {
    const char* text;
    FormulaSymmetry symmetry;
    const char* prepared;
  };
  const Case cases[] = {
      {"Mand(XAXIS) {\n Z = 0 :\n z = Z*z + pixel ; x\n |z| <= 4\n}",
       FormulaSymmetry::kXAxis, "z=0:z=z*z+pixel,|z|<=4"},
      {"m ( xaxis_noparm ) {\n z }", FormulaSymmetry::kXAxisNoParam, "z"},
      {"m(PI_SYM) { z }", FormulaSymmetry::kPi, "z"},
      {"m(FOO) { z }", FormulaSymmetry::kNone, "z"},
      {"m(ORIGIN)\n{\n z }", FormulaSymmetry::kOrigin,
       "z"},  // `{` may follow the `)` line
      {"m {\n\n, z = (1, -2),,\n\n w = 1 :\n\n}", FormulaSymmetry::kNone,
       "z=(1,-2),w=1"},  // a colon before the end is dropped
  };
  for (const Case& c : cases) {
    FormulaProgram program;
    FormulaError error;
    ASSERT_TRUE(CompileFormulaEntry(c.text, 0, program, error))
        << c.text << ": " << DescribeFormulaError(error);
    EXPECT_EQ(program.symmetry, c.symmetry) << c.text;
    EXPECT_EQ(program.prepared, c.prepared) << c.text;
  }
  FormulaProgram program;
  FormulaError error;
  ASSERT_TRUE(
      CompileFormula("Mix(XAXIS) { z = p1 + fn3(p4) }", "mix", program, error));
  EXPECT_EQ(program.name, "Mix");
  EXPECT_EQ(program.functionSlotsUsed, 3);
  EXPECT_TRUE(program.usesParam[0]);
  EXPECT_FALSE(program.usesParam[1]);
  EXPECT_TRUE(program.usesParam[3]);
}

TEST(FormulaFind, MatchesNamesAsFractintDoes) {
  const std::string text =
      "; formulas\n"
      "first { z }\n"
      "comment { this is no formula }\n"
      "Broken { z = 1\n"
      "Second { z { }\n"  // second `{`: line dropped
      "LongNameOfTwentyFour1234 { z }\n"
      "frm:InPar { z }\n"
      "Last(XAXIS) ; note\n { z }\n";
  struct Case {
    const char* name;
    const char* prefix;
    bool found;
    const char* at;  // the text the offset points to
  };
  const Case cases[] = {
      {"FIRST", "", true, "first {"},
      {"comment", "", true, "comment {"},
      {"LongNameOfTwentyFo", "", true,
       "LongNameOfTwentyFour1234"},  // 18 compared
      {"LongNameOfTwentyF", "", false, ""},
      {"InPar", "", false, ""},
      {"inpar", "frm:", true, "InPar {"},
      {"first", "frm:", false, ""},
      {"Last", "", true, "Last(XAXIS)"},  // `{` after a comment's line end
      {"Second", "", false, ""},
      {"Broken", "", false, ""},
      {"missing", "", false, ""},
  };
  for (const Case& c : cases) {
    std::size_t offset = 0;
    EXPECT_EQ(FindFormulaEntry(text, c.name, c.prefix, offset), c.found)
        << c.name;
    if (c.found) {
      EXPECT_EQ(text.substr(offset, std::string(c.at).size()), c.at) << c.name;
    }
  }
  // Found by a cut name, then refused for its length, as FRACTINT does.
  FormulaProgram program;
  FormulaError error;
  EXPECT_FALSE(CompileFormula(text, "LongNameOfTwentyFo", program, error));
  EXPECT_EQ(error.code, FormulaErrorCode::kNameTooLong);
  EXPECT_FALSE(CompileFormula(text, "nothing", program, error));
  EXPECT_EQ(error.code, FormulaErrorCode::kEntryNotFound);
}

}  // namespace
}  // namespace zr::formula
