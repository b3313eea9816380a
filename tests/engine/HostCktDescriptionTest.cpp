//===- HostCktDescriptionTest.cpp - System options and data-file paths ----===//
#include "engine/HostCktDescription.h"

#include <gtest/gtest.h>

#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {
namespace {

// Checks what a RunState, built from a diagram and run options, answers through the
// IKCktDescription it hands out: data-file paths resolved against the project folder and system
// options evaluated to numbers. The stop time is set and read on the RunState itself. The path
// cases run as a table, each with an input and the exact path expected.
struct PathCase {
  const wchar_t* path;
  const wchar_t* expected;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << platform::ToUtf8(c.path);
}

class DataFilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DataFilePaths, ResolveAgainstTheProjectFolder) {
  diagram::Diagram d;
  RunOptions o;
  o.projectFolder = "/proj/run1";
  RunState run(d, o);
  IKCktDescription* ckt = nullptr;
  ASSERT_EQ(run.GetCktDescription(&ckt), S_OK);
  wchar_t buf[520];
  ASSERT_EQ(ckt->GetDataFilePath(GetParam().path, buf, 520), S_OK);
  EXPECT_EQ(std::wstring(buf), GetParam().expected);
}

// $PRJ stands for the project folder, backslashes become slashes, and a lone dot after it
// disappears. Relative paths are joined to the folder; absolute ones keep their place.
INSTANTIATE_TEST_SUITE_P(
    Engine, DataFilePaths,
    ::testing::Values(PathCase{L"$PRJ\\.", L"/proj/run1"},
                      PathCase{L"$PRJ/.", L"/proj/run1"},
                      PathCase{L"$PRJ", L"/proj/run1"},
                      PathCase{L"$PRJ\\data\\in.txt",
                               L"/proj/run1/data/in.txt"},
                      PathCase{L"out/x.txt", L"/proj/run1/out/x.txt"},
                      PathCase{L"/abs/x.txt", L"/abs/x.txt"},
                      PathCase{L"\\abs\\y.txt", L"/abs/y.txt"}));

TEST(HostCktDescription, PathThatDoesNotFitFails) {
  diagram::Diagram d;
  RunOptions o;
  o.projectFolder = "/proj";
  RunState run(d, o);
  IKCktDescription* ckt = nullptr;
  run.GetCktDescription(&ckt);
  wchar_t buf[8];
  EXPECT_EQ(ckt->GetDataFilePath(L"longer-than-eight.txt", buf, 8), E_FAIL);
  EXPECT_EQ(ckt->GetDataFilePath(L"$PRJ", buf, 6), S_OK);  // "/proj" + NUL
}

TEST(HostCktDescription, SystemOptionsAreEvaluatedNumbers) {
  diagram::Diagram d;
  d.options = {{"_BLKSZ", "10 * n", {}}, {"_Z0", "\"fifty\"", {}}};
  d.variables = {{"n", "25", {}}};
  RunOptions o;
  RunState run(d, o);
  IKCktDescription* ckt = nullptr;
  run.GetCktDescription(&ckt);
  double v = 0.0;
  EXPECT_EQ(ckt->GetSystemOption("_BLKSZ", &v, 1), S_OK);
  EXPECT_EQ(v, 250.0);
  // A mark that the three failing calls below must leave untouched.
  v = -1.0;
  EXPECT_EQ(ckt->GetSystemOption("_Z0", &v, 1), E_FAIL);    // not a number
  EXPECT_EQ(ckt->GetSystemOption("_TAMB", &v, 1), E_FAIL);  // not set
  EXPECT_EQ(ckt->GetSystemOption("n", &v, 1), E_FAIL);      // a variable
  EXPECT_EQ(v, -1.0);
  // Unlike GetSystemOption, a failing GetStopTime does write its result: the -1 becomes 0.
  double t = -1.0;
  EXPECT_EQ(run.GetStopTime(&t), E_FAIL);
  EXPECT_EQ(t, 0.0);
  run.SetStopTime(2.5);
  EXPECT_EQ(run.GetStopTime(&t), S_OK);
  EXPECT_EQ(t, 2.5);
}

}  // namespace
}  // namespace zol::engine
