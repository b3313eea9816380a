//===- LoadRefusalTest.cpp - Bad values refused before the run ------------===//
//
// Mistaken and hostile diagrams given to zolsim: each is refused before
// the run with the place, the block and what was wrong, or, where the
// value is one the blocks define, accepted.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

// One error in every r bits, swept by the meter. Each case replaces one
// piece of it.
const char* kDiagram = R"(options: {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1}
variables: {r: 1000}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{10, 100}', TXTOUT: 1}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

// Changes the first occurrence only. If the pattern is not there, the message takes the place of
// the diagram, so a pattern that no longer fits kDiagram does not quietly test the unchanged
// diagram. Calls can be nested to change several pieces, each working on the result of the one
// inside it.
std::string Replace(std::string s, const std::string& a, const std::string& b) {
  size_t at = s.find(a);
  if (at == std::string::npos) return "cannot replace " + a;
  return s.replace(at, a.size(), b);
}

// Builds expressions too long to write out, such as 5000 opening parentheses. A count of 0 or less
// gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A message that starts with a colon is a position, and the test puts the diagram's path in front
// of it, so that file, line and column are all checked. Any other message is looked for as it
// stands, wherever it occurs. An empty message matches any output and leaves the exit status as
// the only check, which is what the accepted cases use.
struct Case {
  const char* name;
  std::string diagram;
  std::string command;  // "check" or "run ..." before the diagram's path
  int status;
  std::string message;  // part of the output, after the diagram's path
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it the parameter would be shown as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LoadRefusal : public ::testing::TestWithParam<Case> {};

TEST_P(LoadRefusal, SaysWhereAndWhat) {
  const Case& c = GetParam();
  // The case name and the process id together keep the files of cases that run at the same time
  // apart. The name also becomes the test's name, so it must be unique and made of letters and
  // digits.
  std::string path = ::testing::TempDir() + "refusal-" +
                     std::to_string(::getpid()) + "-" + c.name + ".yaml";
  std::ofstream(path) << c.diagram;
  // Splits at the first space, because the path has to go between the command and its options.
  // "run --max-passes 2" gives "run" and " --max-passes 2", whose leading space is kept to
  // separate it from the path. For "check" the search gives npos, so the whole text is the command
  // and the options are empty.
  std::string command = c.command.substr(0, c.command.find(' '));
  std::string options = c.command.size() > command.size()
                            ? c.command.substr(command.size())
                            : std::string();
  zol::test::ZolsimResult r = zol::test::RunZolsim(
      command + " " + path + options + " --project " + ::testing::TempDir());
  // Removed before the checks, as the output is already held in `r`. No check can then leave the
  // file behind.
  std::remove(path.c_str());
  EXPECT_EQ(r.status, c.status) << r.out;
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with a colon.
  std::string where = c.message.rfind(":", 0) == 0 ? path : "";
  EXPECT_NE(r.out.find(where + c.message), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LoadRefusal,
    ::testing::Values(
        Case{"WholeNumberExpected", Replace(kDiagram, "M: 2}", "M: 2.5}"),
             "check", 2,
             ":4:39: block A1: parameter M takes whole numbers (got 2.5)"},
        Case{"BeyondThirtyTwoBits", Replace(kDiagram, "M: 2}", "M: 2^40}"),
             "check", 2,
             ":4:39: block A1: parameter M takes whole numbers from "
             "-2147483648 to 2147483647 (got 1099511627776)"},
        Case{"BeyondThirtyTwoBitsWritten",
             Replace(kDiagram, "TXTOUT: 1", "TXTOUT: 1, MNERR: 3e9"), "check",
             2,
             "block BER1: parameter MNERR takes whole numbers from "
             "-2147483648 to 2147483647 (got 3000000000)"},
        // Found before the first pass, once the blocks have read their values.
        Case{"VectorForOneValue",
             Replace(kDiagram, "M: 2}", "M: 2, RATE: '{1e6, 2e6}'}"), "run", 2,
             ":4:49: block A1: parameter RATE takes one value (got {1000000, "
             "2000000})"},
        Case{"VectorReadAsVector",
             Replace(kDiagram, "M: 2}", "M: 2, RSEED: '{3, 4}'}"),
             "run --max-passes 2", 0, ""},
        Case{"VectorForAChoice",
             Replace(kDiagram, "TXTOUT: 1", "TXTOUT: '{0, 1}'"), "check", 2,
             "block BER1: parameter TXTOUT takes one value"},
        Case{"NumberOutOfRange", Replace(kDiagram, "ERATE: r", "ERATE: 1e400"),
             "check", 2,
             ":5:46: block ERR: parameter ERATE: number out of range"},
        Case{"InfiniteResult", Replace(kDiagram, "M: 2}", "M: 2^2^2^2^2^2}"),
             "check", 2,
             ":4:42: block A1: parameter M: the result is infinite"},
        Case{"InfiniteValueInTheSweep",
             Replace(kDiagram, "'{10, 100}'", "'{10, log(0)}'"), "check", 2,
             "block BER1: parameter VALUES: log() is infinite"},
        Case{"StopTimeZero",
             Replace(kDiagram, "_SMPSYM: 1}", "_SMPSYM: 1, STOP_TIME: 0}"),
             "check", 2,
             ":1:61: option STOP_TIME must be more than 0 s (got 0)"},
        Case{"StopTimeNegative",
             Replace(kDiagram, "_SMPSYM: 1}", "_SMPSYM: 1, STOP_TIME: -1e-3}"),
             "run", 2, "option STOP_TIME must be more than 0 s (got -0.001)"},
        Case{"MeterSweepsNoVariable",
             Replace(kDiagram, "VARNAME: '\"r\"'", "VARNAME: '\"q\"'"), "check",
             2, ":8:24: block BER1: sweeps 'q', which is not a variable"},
        Case{"MeterSweepsWhatNothingUses",
             Replace(kDiagram, "ERATE: r", "ERATE: 100"), "check", 2,
             "block BER1: sweeps r, but no parameter uses r"},
        Case{"DiagramSweepOfWhatNothingUses",
             Replace(kDiagram, "variables: {r: 1000}",
                     "variables: {r: 1000, unused: 1}\n"
                     "sweeps: [{variable: unused, values: [1, 2]}]"),
             "check", 2,
             ":3:37: the sweep of unused changes nothing: no parameter uses "
             "unused"},
        Case{"MaxPassesZero", kDiagram, "run --max-passes 0", 2,
             "--max-passes: takes a positive whole number of passes (got 0)"},
        Case{"UnconnectedInput",
             Replace(Replace(kDiagram,
                             "  - [A1, Random Digital Values, ERR, Input]\n",
                             ""),
                     "Input Data]", "Input Data, digital]"),
             "check", 2, ":5:5: block ERR: input 'Input' is not connected"},
        Case{"LoopWithoutDelay",
             Replace(Replace(kDiagram, "RND_D, params: {M: 2}",
                             "TINSERR, params: {ERATE: 7}"),
                     "[A1, Random Digital Values, ERR, Input]",
                     "[A1, Output, ERR, Input, digital]\n"
                     "  - [ERR, Output, A1, Input]"),
             "check", 2,
             ":4:5: block A1: the feedback loop of A1, ERR has no delay"},
        Case{"BlockRefusingItsValue", Replace(kDiagram, "M: 2}", "M: 1}"),
             "check", 2, ":4:5: block A1: "},
        Case{"DeepNesting",
             Replace(kDiagram, "ERATE: r",
                     "ERATE: " + Repeat("(", 5000) + "1" + Repeat(")", 5000)),
             "check", 2,
             "block ERR: parameter ERATE: expression nested too deeply"},
        // Accepted: long operator chains evaluate without recursion, and the
        // values the blocks define for out-of-range counts are kept.
        Case{"LongOperatorChain",
             Replace(kDiagram, "r: 1000", "r: 1" + Repeat("+1", 50000)),
             "check", 0, ""},
        Case{"NegativeErrorRateCountsAsZero",
             Replace(kDiagram, "'{10, 100}'", "'{-5, 10}'"),
             "run --max-passes 3", 0, ""},
        Case{"BlockSizeBeyondTheLimitIsWarned",
             Replace(kDiagram, "_BLKSZ: 1000", "_BLKSZ: 200000"), "check", 0,
             ":1:32: _BLKSZ 200000 is outside 1 to 100000: sources pass "
             "100000 symbols at a time"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
