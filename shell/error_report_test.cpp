#include "shell/error_report.h"

#include <string>

#include <gtest/gtest.h>

#include "lang/language.h"
#include "shell/shell_test_support.h"

namespace zr {
namespace {

class ErrorReportTest : public shelltest::ShellTest {};

TEST_F(ErrorReportTest, RaiseErrorCutsTheTextToItsRoom) {
  const std::string longText(100, 'x');
  RaiseError(longText);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.Str(), longText.substr(0, 80));
}

TEST_F(ErrorReportTest, ClearErrorEndsThePendingError) {
  RaiseError("Heap overflow!");
  ASSERT_TRUE(ErrorFlag);
  ClearError();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ErrorText.Empty());
}

// A step's failure becomes the pending error as the user reads it: the
// lead as it stands, then the language text of the key.
TEST_F(ErrorReportTest, AFailureIsItsLeadAndThenItsLanguageText) {
  const std::string tooLong(LangText("CALC_TOO_LONG"));
  ASSERT_FALSE(tooLong.empty());
  struct Case {
    StepFailure failure;
    std::string want;
  } cases[] = {
      {StepFailure::Plain("Heap overflow!"), "Heap overflow!"},
      {StepFailure::Key("CALC_TOO_LONG"), tooLong},
      {StepFailure{"70000 ", "CALC_TOO_LONG"}, "70000 " + tooLong},
  };
  for (const Case& c : cases) {
    ClearError();
    RaiseFailure(c.failure);
    EXPECT_TRUE(ErrorFlag) << c.want;
    EXPECT_EQ(ErrorText.Str(), c.want.substr(0, 80));
  }
  ClearError();
  RaiseFailure(StepFailure{});
  EXPECT_FALSE(ErrorFlag) << "no failure raises nothing";
}

}  // namespace
}  // namespace zr
