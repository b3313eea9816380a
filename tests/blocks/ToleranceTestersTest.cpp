//===- ToleranceTestersTest.cpp - TST2IN and TST1IN in real diagrams ------===//
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::Reported;

// Passed as the data type of a feed's connection to a tester, so that it is stated and not left to
// the blocks. The connections from a tester to its probe leave it out. One test below states 3
// instead on one input, to make the two inputs disagree.
constexpr int32_t kReal = 1;

class ToleranceTesters : public ::testing::Test {
 protected:
  // Runs before each test, not before each case within a test. Probe samples are looked up by
  // block id and nearly every diagram here calls its probe P, so a test that loops over several
  // diagrams has to call ClearProbes again in its loop, or it would also read the samples of the
  // case before.
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }
};

/// A and B fed with one value each, compared by TST2IN, its result probed.
std::vector<double> CompareOnce(const std::string& a, const std::string& b,
                                const std::string& tol,
                                const std::string& kind) {
  // BLKSZ, MXSMP and NSMP are all 1, so that one pair is compared and one result reaches the
  // probe. The caller clears the probes beforehand, as the samples returned are whatever stands
  // under P after the run.
  DiagramBuilder d;
  d.Block("A", "SMPFEED", {{"VAL", a}, {"BLKSZ", "1"}});
  d.Block("B", "SMPFEED", {{"VAL", b}, {"BLKSZ", "1"}});
  d.Block("T", "TST2IN", {{"TOL", tol}, {"TOLTYP", kind}, {"MXSMP", "1"}});
  d.Block("P", "SMPPROBE", {{"NSMP", "1"}});
  d.Connect("A", "Output", "T", "Input A", kReal);
  d.Connect("B", "Output", "T", "Input B", kReal);
  d.Connect("T", "Test Result", "P", "Input");
  Simulator sim(d.Build());
  RunResult r = sim.Run();
  // This has to be EXPECT_EQ: the ASSERT macros return without a value and do not compile in a
  // function that returns a vector. After a failed run the samples are therefore still returned
  // and the caller's comparison goes ahead.
  EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
  return AllProbeSamples("P");
}

TEST_F(ToleranceTesters, ToleranceKinds) {
  struct Case {
    const char* a;
    const char* b;
    const char* tol;
    const char* kind;
    double result;  // 1 within tolerance, 0 not
  };
  // TOLTYP picks what TOL is measured against, and a difference equal to the limit passes. Kind 3
  // with TOL 200 allows 200 percent of 200, which is 400, so -200 and 198, being 398 apart, pass.
  // For 200 and 198, 1 percent of the larger is 2 and passes the difference of 2, while 1 percent
  // of the smaller is 1.98 and does not. With TOL 1.02 the smaller gives 2.0196, which is enough
  // again.
  const Case cases[] = {
      // Absolute: a difference of exactly TOL passes.
      {"3", "3", "0", "0", 1},
      {"1", "1.5", "0.5", "0", 1},
      {"1", "1.5000001", "0.5", "0", 0},
      // Percent of A with TOL 1: one percent of 100.
      {"100", "101", "1", "1", 1},
      {"100", "101.5", "1", "1", 0},
      // Percent of B: one percent of 101.5 is more than 1.
      {"100", "101.5", "1.5", "2", 1},
      {"100", "102", "1", "2", 0},
      // Percent of the larger and of the smaller magnitude.
      {"-200", "198", "200", "3", 1},
      {"200", "198", "1", "3", 1},
      {"200", "198", "1", "4", 0},
      {"198", "200", "1.02", "4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b + ", TOL " + c.tol +
                 ", TOLTYP " + c.kind);
    test::ClearProbes();
    // Comparing whole vectors checks the count too: a run that gives no result, or more than one,
    // fails even if the first value is right.
    EXPECT_EQ(CompareOnce(c.a, c.b, c.tol, c.kind),
              std::vector<double>{c.result});
  }
}

TEST_F(ToleranceTesters, StopTimeBoundsTheComparedPairs) {
  // MXSMP empty, STOP_TIME 1 ms at 1 MHz: 1001 pairs, then T ends the run
  // on the following pass (the probe alone would wait for 5000 samples).
  DiagramBuilder d;
  d.Option("STOP_TIME", "1e-3");
  d.Block("A", "SMPFEED",
          {{"VAL", "{1, 2}"}, {"BLKSZ", "100"}, {"RATE", "1e6"}});
  d.Block("T", "TST2IN", {{"TOL", "0"}});
  d.Block("P", "SMPPROBE", {{"NSMP", "5000"}});
  d.Connect("A", "Output", "T", "Input A", kReal);
  // Both inputs come from the same output, so the two values of a pair are equal and TOL 0 gives 1
  // for each of them. What is left to test is the number of pairs.
  d.Connect("A", "Output", "T", "Input B", kReal);
  d.Connect("T", "Test Result", "P", "Input");
  Simulator sim(d.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // 1e-3 s at 1e6 samples per second is 1000 intervals, and the sample at time 0 makes it 1001.
  // That is ten feed blocks of 100 and one sample more, so the bound has to hold inside a block
  // and not just at its end.
  EXPECT_EQ(AllProbeSamples("P"), std::vector<double>(1001, 1.0));
}

TEST_F(ToleranceTesters, SkippedSamplesAlignTheInputs) {
  // B runs one sample ahead of A: skipping one sample of A aligns them.
  struct Case {
    const char* skipA;
    const char* skipB;
    std::vector<double> results;
  };
  // The feeds repeat their lists. With SKIPA 1, A goes on as 2, 3, 1, 2 and meets the same values
  // in B. Without it the pairs are 1 and 2, 2 and 3, 3 and 1, 1 and 2, which all differ. TOL is
  // not set, so the zeros also rest on its default being too small to pass these differences.
  const Case cases[] = {{"1", "0", {1, 1, 1, 1}}, {"0", "0", {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SKIPA ") + c.skipA);
    test::ClearProbes();
    DiagramBuilder d;
    d.Block("A", "SMPFEED", {{"VAL", "{1, 2, 3}"}, {"BLKSZ", "1"}});
    d.Block("B", "SMPFEED", {{"VAL", "{2, 3, 1}"}, {"BLKSZ", "1"}});
    d.Block("T", "TST2IN", {{"SKIPA", c.skipA}, {"SKIPB", c.skipB}});
    d.Block("P", "SMPPROBE", {{"NSMP", "4"}});
    d.Connect("A", "Output", "T", "Input A", kReal);
    d.Connect("B", "Output", "T", "Input B", kReal);
    d.Connect("T", "Test Result", "P", "Input");
    Simulator sim(d.Build());
    RunResult r = sim.Run();
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.results);
  }
}

TEST_F(ToleranceTesters, ParameterErrors) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    const char* message;
  };
  const Case cases[] = {
      {{{"TOL", "-1"}}, "TOL invalid, must be >= 0.0"},
      // (A TOLTYP outside its choices the engine refuses before the run.)
  };
  for (const char* type : {"TST2IN", "TST1IN"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.message);
      DiagramBuilder d;
      d.Option("STOP_TIME", "1e-3");
      d.Block("A", "SMPFEED", {{"RATE", "1e6"}});
      d.Block("T", type, c.params);
      // The two testers name their inputs differently, and TST2IN needs both of its inputs fed.
      // The expected message is the same for both types.
      if (std::string(type) == "TST2IN") {
        d.Connect("A", "Output", "T", "Input A", kReal);
        d.Connect("A", "Output", "T", "Input B", kReal);
      } else {
        d.Connect("A", "Output", "T", "Data To Test", kReal);
      }
      Simulator sim(d.Build());
      RunResult r = sim.Run();
      EXPECT_EQ(r.status, RunStatus::Failed);
      // The list must hold this one message and no other. TST1IN gets no REF here, so a complaint
      // about its default reference would fail the test as well.
      EXPECT_EQ(Reported(r, "T", false), std::vector<std::string>{c.message});
    }
  }
}

TEST_F(ToleranceTesters, DataTypesOfTheTwoInputsMustAgree) {
  DiagramBuilder d;
  d.Option("STOP_TIME", "1e-3");
  d.Block("A", "SMPFEED", {{"RATE", "1e6"}});
  d.Block("B", "SMPFEED", {{"RATE", "1e6"}, {"VAL", "{1, 0}"}});
  d.Block("T", "TST2IN");
  d.Connect("A", "Output", "T", "Input A", kReal);
  // The rates of the two feeds are equal, so the stated type, 3 against kReal, is the mismatch the
  // message has to name.
  d.Connect("B", "Output", "T", "Input B", 3);
  Simulator sim(d.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(Reported(r, "T", false),
            std::vector<std::string>{"InputA/InputB data types do not match"});
}

TEST_F(ToleranceTesters, ReferenceEndActions) {
  // REF {1, 2} against the input 1, 2, 1, 2, ...: Repeat keeps comparing
  // (the probe ends the point), Stop ends the run after one reference.
  struct Case {
    const char* cntrl;
    size_t results;
  };
  // CNTRL 1 runs through the two values of REF three times until the probe has its 6 samples.
  // CNTRL 0 ends after 2 results, well short of NSMP, and the run must still report Ok: reaching
  // the end of the reference is a normal end, not a failure.
  for (const Case& c : {Case{"1", 6}, Case{"0", 2}}) {
    SCOPED_TRACE(std::string("CNTRL ") + c.cntrl);
    test::ClearProbes();
    DiagramBuilder d;
    d.Block("A", "SMPFEED", {{"VAL", "{1, 2}"}, {"BLKSZ", "1"}});
    d.Block("T", "TST1IN",
            {{"REF", "{1, 2}"}, {"CNTRL", c.cntrl}, {"TOLTYP", "0"}});
    d.Block("P", "SMPPROBE", {{"NSMP", "6"}});
    d.Connect("A", "Output", "T", "Data To Test", kReal);
    d.Connect("T", "Test Result", "P", "Input");
    Simulator sim(d.Build());
    RunResult r = sim.Run();
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), std::vector<double>(c.results, 1.0));
  }
}

TEST_F(ToleranceTesters, ReferenceMustNotBeEmptyAndColumnInRange) {
  struct Case {
    const char* ref;
    const char* col;
    const char* message;
  };
  // A plain list such as {1, 2} counts as one column of two rows, so REFCOL 2 is already out of
  // range although the list has two values.
  const Case cases[] = {
      {"", "1", "REF must not be empty"},
      {"{1, 2}", "2",
       "REFCOL must be > 0 and <= the number of columns in the reference "
       "data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DiagramBuilder d;
    d.Option("STOP_TIME", "1e-3");
    d.Block("A", "SMPFEED", {{"RATE", "1e6"}});
    d.Block("T", "TST1IN", {{"REF", c.ref}, {"REFCOL", c.col}});
    d.Connect("A", "Output", "T", "Data To Test", kReal);
    Simulator sim(d.Build());
    RunResult r = sim.Run();
    EXPECT_EQ(r.status, RunStatus::Failed);
    EXPECT_EQ(Reported(r, "T", false), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace zol::engine
