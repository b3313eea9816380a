//===- SimulatorTest.cpp - Diagrams run through the engine ----------------===//
#include "engine/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestBlocks.h"

namespace zol::engine {
namespace {

using testblocks::Calls;

// Builds small diagrams in code from test blocks, runs them through the Simulator and checks
// status, pass count, error text and the data left behind. Typically a TSRC source feeds a TSINK,
// whose register row holds the number of samples and their sum, so results can be worked out by
// hand. Status, messages and text come back in the RunResult, but registers and connections are
// read from the Simulator, so tests that need them keep it as a named object. The blocks also log
// their calls in a shared list, which shows whether clean-up took place.
const RegisterData* FindRegister(const Simulator& s, const std::string& id) {
  for (const auto& r : s.Registers())
    if (r.id == id) return &r;
  return nullptr;
}

// Searches the shared call log for the block's Cleanup entry. It proves at least one call, not
// exactly one.
bool CleanedUp(const std::string& id) {
  const auto& c = Calls();
  return std::find(c.begin(), c.end(), id + ":Cleanup") != c.end();
}

class SimulatorRun : public ::testing::Test {
 protected:
  // Block ids such as S and K recur in nearly every test, so entries left from an earlier one
  // would make CleanedUp true without reason.
  void SetUp() override { testblocks::ClearCalls(); }
};

TEST_F(SimulatorRun, StopTimeEndsTheRunOnAWholePass) {
  // 1 kHz, 4 samples per pass: 10 ms needs 10 samples, so the third pass
  // (12 samples, 12 ms) is the first at or past the stop time.
  DiagramBuilder b;
  b.Option("STOP_TIME", "10e-3");
  b.Block("S", "TSRC", {{"VAL", "{1, 2, 3}"}, {"BLKSZ", "4"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, 3u);
  const RegisterData* reg = FindRegister(sim, "K");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 1u);
  // 12 samples of 1, 2, 3 repeated: 4 x 6 = 24.
  EXPECT_EQ(reg->sets[0].row, (std::vector<double>{12, 24}));
  EXPECT_TRUE(CleanedUp("S"));
  EXPECT_TRUE(CleanedUp("K"));
}

TEST_F(SimulatorRun, SweepReevaluatesParametersAtEachPoint) {
  // Gain g swept over {1, 10, 100}; the sink ends each point after 6
  // samples of 1, 2, 3, 1, 2, 3 (sum 12 x g).
  DiagramBuilder b;
  // The sweep replaces this value at each point; the 1 is not an extra point, as the three sets
  // below show.
  b.Variable("g", "1");
  b.Sweep("g", "{1, 10, 100}");
  // VAL is left out, so the sums below rest on the source's default samples of 1, 2, 3 repeated.
  b.Block("S", "TSRC", {{"BLKSZ", "2"}});
  b.Block("G", "TGAIN", {{"G", "g"}});
  b.Block("K", "TSINK", {{"NSMP", "6"}});
  b.Connect("S", "Output", "G", "Input").Connect("G", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.sweepPoints, 3);
  EXPECT_EQ(r.passes, 9u);  // 3 passes of 2 samples per point
  const RegisterData* reg = FindRegister(sim, "K");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 3u);
  const double gains[] = {1, 10, 100};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(reg->sets[k].index, k);
    ASSERT_EQ(reg->sets[k].sweep.size(), 1u);
    EXPECT_EQ(reg->sets[k].sweep[0].first, "g");
    EXPECT_EQ(reg->sets[k].sweep[0].second, gains[k]);
    // The row starts afresh at each point: the count is 6 each time instead of growing to 12 and
    // 18.
    EXPECT_EQ(reg->sets[k].row, (std::vector<double>{6, 12 * gains[k]}));
  }
}

// Parameters of the sink and the outcome they must lead to. The pass count is the total over both
// sweep points, and setsWritten is the number of data sets in the sink's register.
struct ControlCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> sink;
  uint64_t passes;
  int setsWritten;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because SimulatorRun already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class SweepControlCodes : public SimulatorRun,
                          public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SweepControlCodes, EndTheSweepOrTheRunAsAsked) {
  const ControlCase& c = GetParam();
  DiagramBuilder b;
  b.Option("STOP_TIME", "1");  // 1000 samples: 250 passes unless cut short
  // No block reads x. The sweep is there to give two points, so that ending a point can be told
  // from ending the run.
  b.Sweep("x", "{1, 2}");
  b.Block("S", "TSRC");
  b.Block("K", "TSINK", c.sink);
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, c.passes);
  const RegisterData* reg = FindRegister(sim, "K");
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(static_cast<int>(reg->sets.size()), c.setsWritten);
}

// At 4 samples per pass, NextAtPass2 makes 2 passes at each of 2 points, 4 in all.
// ControlThenNoEnd runs 250 passes per point up to the stop time, 500 in all. ControlCountsSamples
// needs 2000 / 4 = 500 passes per point, 1000 in all, well past the 250 the stop time would allow.
INSTANTIATE_TEST_SUITE_P(
    Engine, SweepControlCodes,
    ::testing::Values(
        // Code 1 at pass 3 stops the whole run after that pass.
        ControlCase{"StopAtPass3", {{"PASS", "3"}, {"CODE", "1"}}, 3, 1},
        // Code 3 from a block that took no control ends each point early.
        ControlCase{"NextAtPass2", {{"PASS", "2"}, {"CODE", "3"}}, 4, 2},
        // Code 2 after taking control hands the end back to the stop time.
        ControlCase{"ControlThenNoEnd",
                    {{"NSMP", "1000000"}, {"PASS", "1"}, {"CODE", "2"}},
                    500,
                    2},
        // The block took control: the stop time no longer ends the point.
        ControlCase{"ControlCountsSamples", {{"NSMP", "2000"}}, 1000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorRun, ThrowInAPassFailsTheRunAndStillCleansUp) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "1");
  b.Block("S", "TSRC");
  // With code -1 the sink fails at the given pass instead of asking for an end.
  b.Block("K", "TSINK", {{"PASS", "2"}, {"CODE", "-1"}});
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  // The model's barrier reports the text; the engine names the block and
  // where it stands (a diagram built in code has no lines).
  EXPECT_EQ(r.error, "diagram: block K: sink failed on purpose at pass 2");
  // The message list keeps the block id and the bare text apart, while r.error joins them with the
  // place in the diagram. Both forms are checked.
  bool reported = false;
  for (const auto& m : r.messages)
    if (m.block == "K" && !m.warning &&
        m.text == "sink failed on purpose at pass 2")
      reported = true;
  EXPECT_TRUE(reported);
  // The pass that failed is not counted: only pass 1 was completed.
  EXPECT_EQ(r.passes, 1u);
  EXPECT_TRUE(CleanedUp("S"));
  EXPECT_TRUE(CleanedUp("K"));
}

TEST_F(SimulatorRun, PassReturningFalseEndsTheRun) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "1");
  b.Sweep("x", "{1, 2, 3}");
  // The source ends the run at its fifth pass. The stop time would allow 250 passes per point, and
  // the total of 5 shows that the remaining sweep points are skipped too.
  b.Block("S", "TSRC", {{"STOPAT", "5"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, 5u);
  // The sink still took the last pass's samples.
  EXPECT_EQ(FindRegister(sim, "K")->sets.at(0).row.at(0), 20.0);
}

TEST_F(SimulatorRun, NothingEndsTheRunIsRefusedBeforeAnyPass) {
  DiagramBuilder b;
  b.Block("S", "TSRC");
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::DiagramError);
  EXPECT_NE(r.error.find("nothing ends this run"), std::string::npos)
      << r.error;
  EXPECT_EQ(r.passes, 0u);
  // Clean-up is due even when the run is refused before its first pass.
  EXPECT_TRUE(CleanedUp("K"));
}

TEST_F(SimulatorRun, BlockThatEndsTheRunItselfNeedsNoStopTime) {
  // P answers IKSimControlModel without taking control and stops the run
  // after 10 samples: three passes of 4.
  DiagramBuilder b;
  b.Block("S", "TSRC").Block("P", "TSTOP", {{"NSMP", "10"}});
  b.Connect("S", "Output", "P", "Input");
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Three passes offer 12 samples, but P stops reading at 10, which is the number its text
  // reports.
  EXPECT_EQ(r.passes, 3u);
  EXPECT_EQ(r.text, "P read 10 samples\n");
}

TEST_F(SimulatorRun, PassesInWhichNoSampleMovesEndTheRunWithAnError) {
  // M publishes a time step but puts out nothing: the stop time would never
  // come. The run fails after the documented 1000 idle passes.
  DiagramBuilder b;
  b.Option("STOP_TIME", "1");
  b.Block("M", "TMUTE").Block("G", "TGAIN").Block("K", "TSINK");
  b.Connect("M", "Output", "G", "Input").Connect("G", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  // M and G are listed because each has an output that handed on nothing. K only takes samples and
  // is not named.
  EXPECT_EQ(r.error,
            "no samples moved in 1000 passes; blocks that handed on no "
            "sample: M, G (the run would never end)");
  EXPECT_EQ(r.passes, 1000u);
  EXPECT_TRUE(CleanedUp("K"));

  // A source whose samples are dropped at a full input that is never read
  // still moves samples (its time goes on), and the stop time ends the run:
  // 4 samples fill the input, the next 4 are dropped.
  DiagramBuilder slow;
  slow.Option("STOP_TIME", "8e-3");
  slow.Block("S", "TSRC", {{"BLKSZ", "1"}});
  slow.Block("K", "TSINK", {{"IDLE", "1"}});
  slow.Connect("S", "Output", "K", "Input");
  RunOptions o;
  // The limit is set low so that the test can tell the difference: the input is full after pass 4,
  // and if dropped samples counted as no movement, the run would fail after passes 5 and 6, short
  // of the 8 expected.
  o.maxIdlePasses = 2;
  o.fifoLimit = 4;
  RunResult moving = Simulator(slow.Build(), o).Run();
  EXPECT_EQ(moving.status, RunStatus::Ok) << moving.error;
  EXPECT_EQ(moving.passes, 8u);
}

TEST_F(SimulatorRun, TextDefaultThatIsNoExpressionReachesTheBlockAsItStands) {
  // TSINK's LABEL defaults to "-", which reads as no expression.
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-3");
  b.Block("S", "TSRC").Block("K", "TSINK");
  // The inner quotes make this a text value in the expression language. The block receives it
  // without them, as the log entry below shows.
  b.Block("L", "TSINK", {{"LABEL", "\"a - b\""}});
  b.Connect("S", "Output", "K", "Input").Connect("S", "Output", "L", "Input");
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const auto& calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "K:label -"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "L:label a - b"),
            calls.end());
}

TEST_F(SimulatorRun, FanOutFeedsEveryInputItsOwnCopy) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-3");
  b.Block("S", "TSRC", {{"VAL", "{1}"}});
  b.Block("K1", "TSINK").Block("K2", "TSINK");
  // The second connection names the same output by its position, "0", instead of its name. Both
  // forms must lead to the same node.
  b.Connect("S", "Output", "K1", "Input").Connect("S", "0", "K2", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Each sink counts all 8 samples. If the two inputs shared one queue, they would split the
  // samples between them.
  EXPECT_EQ(FindRegister(sim, "K1")->sets.at(0).row.at(0), 8.0);
  EXPECT_EQ(FindRegister(sim, "K2")->sets.at(0).row.at(0), 8.0);
}

TEST_F(SimulatorRun, InputThatIsNeverReadStaysBoundedAndWarnsOnce) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "40e-3");  // 40 samples in 10 passes
  b.Block("S", "TSRC").Block("K", "TSINK", {{"IDLE", "1"}});
  b.Connect("S", "Output", "K", "Input");
  RunOptions o;
  // At 4 samples per pass the input holds 8 after two passes and fills up in the third, which
  // drops 2. The seven passes after that drop 4 each, yet the warning may appear only once.
  o.fifoLimit = 10;
  RunResult r = Simulator(b.Build(), o).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  int warnings = 0;
  for (const auto& m : r.messages)
    if (m.block == "K" && m.warning &&
        m.text ==
            "input 'Input' holds 10 samples and is full; further "
            "samples are dropped")
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(SimulatorRun, FeedbackLoopRunsWithTheDocumentedOrder) {
  // ADD runs before G (the loop is broken at ADD, first in diagram order),
  // so ADD's input B sees G's samples one pass late. The loop is primed
  // with one 0; pass n then sums source sample n-1 (value 1) and ADD's
  // output of pass n-1: outputs 0, 1, 2, ..., 9 over the ten passes of
  // 10 ms at 1 kHz, one sample each: count 10, sum 45.
  DiagramBuilder b;
  b.Option("STOP_TIME", "10e-3");
  b.Block("S", "TSRC", {{"VAL", "{1}"}, {"BLKSZ", "1"}});
  b.Block("ADD", "TADD");
  // No gain is given; the expected sum of 45 relies on G passing its samples on unchanged.
  b.Block("G", "TGAIN");
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "ADD", "Input A")
      .Connect("ADD", "Output", "G", "Input")
      .Connect("G", "Output", "ADD", "Input B")
      .Connect("ADD", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const auto& row = FindRegister(sim, "K")->sets.at(0).row;
  EXPECT_EQ(row.at(0), 10.0);
  EXPECT_EQ(row.at(1), 45.0);
  const auto& calls = Calls();
  // ADD was told which of its inputs lies on the loop: B, fed back through G, but not A, which
  // comes from the source.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ADD:loop B yes, loop A no"),
            calls.end());
}

TEST_F(SimulatorRun, PropagationThatNeverCompletesNamesTheBlock) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-3");
  b.Block("S", "TSRC").Block("T", "TSTALL");
  b.Connect("S", "Output", "T", "Input");
  RunOptions o;
  // Bounds the rounds in which blocks exchange properties. T never completes its part, so without
  // a bound the set-up could not come to an end.
  o.maxPropagationRounds = 5;
  Simulator sim(b.Build(), o);
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(r.error,
            "property propagation after set-up did not complete in 5 rounds; "
            "incomplete: T (waiting for Godot)");
  // The failure comes after set-up and before any pass, and both blocks must still be cleaned up,
  // including S, which was not at fault.
  EXPECT_TRUE(CleanedUp("S"));
  EXPECT_TRUE(CleanedUp("T"));
}

TEST_F(SimulatorRun, TextWindowIsCollectedOrHandedOn) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-3");
  b.Block("S", "TSRC").Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  // The same diagram is run twice, so the two results differ only by the text handler.
  diagram::Diagram d = b.Build();
  RunResult collected = Simulator(d).Run();
  EXPECT_EQ(collected.text, "K read 4 samples\n");
  std::string seen;
  RunOptions o;
  o.onText = [&](const std::string& t) { seen += t; };
  RunResult handed = Simulator(d, o).Run();
  EXPECT_EQ(seen, "K read 4 samples\n");
  // Text given to the handler is not collected as well, so a caller cannot see it twice.
  EXPECT_EQ(handed.text, "");
}

TEST_F(SimulatorRun, BadParameterAtALaterSweepPointIsRefusedBeforeTheRun) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-3");
  b.Variable("d", "1");
  // The first point is valid, with a rate of 1000 / 1. Only the second divides by zero, and the
  // pass count of 0 below shows that later points are evaluated before the first one runs.
  b.Sweep("d", "{1, 0}");
  b.Block("S", "TSRC", {{"RATE", "1000 / d"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::DiagramError);
  EXPECT_NE(r.error.find("block S: parameter RATE: division by zero"),
            std::string::npos)
      << r.error;
  EXPECT_EQ(r.passes, 0u);
}

// A diagram that must be turned down, with the complete error text expected. The variables and the
// parameters of block G are pairs of name and expression text.
struct RefusedCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> variables, gain;
  std::string sweep;  // values of a sweep of x, "" for none
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedBeforeTheRun : public SimulatorRun,
                            public ::testing::WithParamInterface<RefusedCase> {
};

TEST_P(RefusedBeforeTheRun, WithTheParameterNamed) {
  const RefusedCase& c = GetParam();
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-3");
  for (const auto& [n, t] : c.variables) b.Variable(n, t);
  // Tests the text, not the values: "{}" is not empty here, so the EmptySweep case does add a
  // sweep, one without values.
  if (!c.sweep.empty()) b.Sweep("x", c.sweep);
  b.Block("S", "TSRC").Block("G", "TGAIN", c.gain).Block("K", "TSINK");
  b.Connect("S", "Output", "G", "Input").Connect("G", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::DiagramError);
  // The whole text is compared, including how a value is printed back: 1+j is reported in its
  // evaluated form, 1+1j.
  EXPECT_EQ(r.error, c.message);
  EXPECT_EQ(r.passes, 0u);
}

// In CyclicVariables, a leads to b and b back to a. In BadVariableAtOnePoint, v is 1 / (1 - 2) =
// -1 at the first point and divides by zero at the second, so one bad point is enough to refuse
// the run.
INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedBeforeTheRun,
    ::testing::Values(
        RefusedCase{"UnknownName",
                    {},
                    {{"G", "gg"}},
                    "",
                    "diagram: block G: parameter G: unknown name 'gg'"},
        RefusedCase{"CyclicVariables",
                    {{"a", "b"}, {"b", "2 * a"}},
                    {{"G", "a"}},
                    "",
                    "diagram: variable a is defined in terms of itself"},
        RefusedCase{"TextForAReal",
                    {},
                    {{"G", "\"x\""}},
                    "",
                    "diagram: block G: parameter G takes real numbers (got "
                    "\"x\")"},
        RefusedCase{"ComplexForAReal",
                    {},
                    {{"G", "1+j"}},
                    "",
                    "diagram: block G: parameter G takes real numbers (got "
                    "1+1j)"},
        RefusedCase{"EmptySweep",
                    {},
                    {},
                    "{}",
                    "diagram: the sweep of x has no values"},
        RefusedCase{"BadVariableAtOnePoint",
                    {{"v", "1 / (x - 2)"}},
                    {{"G", "v"}},
                    "{1, 2}",
                    "diagram: variable v: division by zero"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorRun, OptionThatIsNoNumberIsRefused) {
  DiagramBuilder b;
  // The braces make this a vector of two values, and an option takes a single real number.
  b.Option("STOP_TIME", "1e-3").Option("_Z0", "{50, 75}");
  b.Block("S", "TSRC").Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  RunResult r = Simulator(b.Build()).Run();
  EXPECT_EQ(r.status, RunStatus::DiagramError);
  EXPECT_EQ(r.error, "diagram: option _Z0 takes a real number (got {50, 75})");
}

TEST_F(SimulatorRun, UndeterminedDataTypeIsRefused) {
  // Neither node fixes a type and nothing feeds G1: the diagram must say.
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-3");
  b.Block("G1", "TGAIN").Block("G2", "TGAIN");
  b.Connect("G1", "Output", "G2", "Input");
  RunResult r = Simulator(b.Build()).Run();
  EXPECT_EQ(r.status, RunStatus::DiagramError);
  EXPECT_EQ(r.error,
            "diagram: block G2: the data type of the connection G1 'Output' "
            "-> G2 'Input' cannot be determined; state it (real, complex or "
            "digital)");
  // Stated, it runs (nothing produces samples; the stop time is unmeasured).
  DiagramBuilder typed;
  typed.Option("STOP_TIME", "1e-3");
  typed.Block("G1", "TGAIN").Block("G2", "TGAIN");
  // The last argument states the data type of the connection, which is the only difference from
  // the refused diagram above.
  typed.Connect("G1", "Output", "G2", "Input", 3);
  RunOptions o;
  // With no source, simulated time never advances and the stop time cannot end the point. This
  // limit does, after 2 passes, and the run still counts as Ok.
  o.maxPassesPerPoint = 2;
  RunResult t = Simulator(typed.Build(), o).Run();
  EXPECT_EQ(t.status, RunStatus::Ok) << t.error;
  EXPECT_EQ(t.passes, 2u);
}

TEST_F(SimulatorRun, OverridesReplaceVariablesAndRejectUnknownNames) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-3");
  b.Variable("v", "1");
  b.Block("S", "TSRC", {{"VAL", "{v}"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  // Built once and used by both runs below, so the overrides belong to the run options and not to
  // the diagram.
  diagram::Diagram d = b.Build();
  {
    RunOptions o;
    o.overrides = {{"v", "2.5"}};
    Simulator sim(d, o);
    ASSERT_EQ(sim.Run().status, RunStatus::Ok);
    EXPECT_EQ(FindRegister(sim, "K")->sets.at(0).row.at(1), 10.0);  // 4 x 2.5
  }
  {
    RunOptions o;
    // The diagram defines v but not w. An override has to match an existing name, so a mistyped
    // one is reported instead of being ignored.
    o.overrides = {{"w", "1"}};
    Simulator sim(d, o);
    RunResult r = sim.Run();
    EXPECT_EQ(r.status, RunStatus::DiagramError);
    EXPECT_EQ(r.error,
              "--set w: the diagram has no variable or system option of that "
              "name");
  }
}

TEST_F(SimulatorRun, CheckPropagatesWithoutPassesAndShowsTheLists) {
  // There is no stop time here. Run refuses such a diagram because nothing ends it, but Check
  // makes no passes and accepts it.
  DiagramBuilder b;
  b.Block("S", "TSRC", {{"RATE", "2e3"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Check();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, 0u);
  ASSERT_EQ(sim.Connections().size(), 1u);
  const auto& c = sim.Connections()[0];
  // Properties travel both ways along a connection, and each direction has its own list with its
  // own end marker.
  EXPECT_TRUE(c.forwardComplete);
  EXPECT_TRUE(c.backwardComplete);
  bool found = false;
  for (const auto& p : c.forward)
    if (p.name == "_TSTEP") {
      found = true;
      // The time step is the inverse of the source's rate: 1 / 2000 = 5e-4 seconds.
      EXPECT_EQ(p.values, std::vector<double>{5e-4});
    }
  EXPECT_TRUE(found);
  EXPECT_TRUE(CleanedUp("S"));
}

TEST_F(SimulatorRun, DataFileParameterReachesTheBlockAsATable) {
  // The process id keeps test processes that run at the same time from sharing a folder and
  // deleting each other's file.
  auto dir = std::filesystem::temp_directory_path() /
             ("zolsim-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // written out and closed before the run opens it.
  std::ofstream(dir / "vals.txt") << "1\n2\n3\n4\n";
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-3");
  b.Block("S", "TSRC");
  b.DataFile("S", "VAL", "vals.txt");  // taken from the project folder
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  diagram::Diagram d = b.Build();
  RunOptions o;
  o.projectFolder = dir.string();
  Simulator sim(d, o);
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Eight samples of the column 1, 2, 3, 4: sum 20.
  EXPECT_EQ(FindRegister(sim, "K")->sets.at(0).row,
            (std::vector<double>{8, 20}));

  // The diagram holds the file's name and not its contents, so a second run of the same diagram
  // has to notice that the file is gone.
  std::filesystem::remove(dir / "vals.txt");
  RunResult missing = Simulator(d, o).Run();
  EXPECT_EQ(missing.status, RunStatus::DiagramError);
  EXPECT_NE(missing.error.find("block S: parameter VAL: cannot open the data "
                               "file"),
            std::string::npos)
      << missing.error;
  std::filesystem::remove_all(dir);
}

TEST_F(SimulatorRun, RegistersReadAsCsv) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-3");
  b.Sweep("x", "{1, 2}");
  // Here the source reads the swept x itself. Each point has 4 samples of that value, so the sums
  // are 4 x 1 = 4 and 4 x 2 = 8.
  b.Block("S", "TSRC", {{"VAL", "{x}"}});
  b.Block("K", "TSINK");
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  ASSERT_EQ(sim.Run().status, RunStatus::Ok);
  ASSERT_EQ(sim.Registers().size(), 1u);
  // One line per data set: its index, then the swept variable under its own name, then the row
  // entries, here sample count and sum.
  EXPECT_EQ(RegisterCsv(sim.Registers()[0]),
            "set,x,row[0],row[1]\n"
            "0,1,4,4\n"
            "1,2,4,8\n");
}

}  // namespace
}  // namespace zol::engine
