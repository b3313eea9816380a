//===- MatlabBlocksTest.cpp - The MATLAB blocks in real diagrams ----------===//
//
// Octave does the work: every diagram runs octave-cli through the
// "Matlab.Application" server.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blocks/SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

// The tests build small diagrams, run them in a Simulator and compare the samples a probe
// collected, or the errors and warnings the MATLAB block reported, with results worked out by
// hand. Most go through RunThrough, which puts the block between a feed and a probe; the tests of
// the source block and of the four-input block wire their own diagrams. SetUp loads the block
// library and clears the probes before each test. Settings for Octave travel through environment
// variables, which belong to the whole process, so a test sets one just before the run it is meant
// for and unsets it straight after.
constexpr int32_t kReal = 1, kDigital = 2, kComplex = 3;

// Wraps a command in the double quotes of a string parameter. Nothing inside is escaped, so the
// commands here keep to Octave's single-quoted strings; a double quote in one would end the
// parameter early.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class MatlabBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// SMPFEED F (values, samples per pass) -> MATLAB M -> SMPPROBE P.
  RunResult RunThrough(const Params& params, const std::string& values,
                       int blockSize, int samples, int32_t dataType = kReal) {
    DiagramBuilder b;
    // The diagram option and the feed's own BLKSZ get the same number, so the feed's samples per
    // pass match the block size of the diagram.
    b.Option("_BLKSZ", std::to_string(blockSize));
    b.Block("F", "SMPFEED",
            {{"VAL", values}, {"BLKSZ", std::to_string(blockSize)}});
    b.Block("M", "MATLAB", params);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    // The block numbers its inputs before its outputs: with one input, that input is node 0 and
    // the output is node 1.
    b.Connect("F", "0", "M", "0", dataType);
    b.Connect("M", "1", "P", "Input", dataType);
    // The new simulator is built before the assignment destroys the previous one, so in a test
    // with several runs two of them exist for a moment.
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  // Gives the block's first error or, if it reported none, a text holding the run's own error.
  // Callers can thus compare the result without checking for an empty list, and a failed check
  // still shows what went wrong.
  std::string FirstError(const RunResult& r, const std::string& id = "M") {
    auto errors = Reported(r, id, false);
    return errors.empty() ? "(no error; run error: " + r.error + ")"
                          : errors[0];
  }

  // Kept after RunThrough returns so that a test can still query the finished simulator, as the
  // source test does for _TSTEP.
  std::unique_ptr<Simulator> m_sim;
};

TEST_F(MatlabBlocks, MatricesFillColumnByColumnBothWays) {
  // in = [s0 s2 s4; s1 s3 s5]; out = in' = [s0 s1; s2 s3; s4 s5] goes out
  // down its columns: s0 s2 s4 s1 s3 s5.
  RunResult r = RunThrough(
      {{"INROWS", "2"}, {"INCOLS", "3"}, {"RUNCMD", Quoted("out = in';")}},
      "{0, 1, 2, 3, 4, 5}", 6, 6);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The whole vector is compared, so a surplus sample would fail the test as well as a wrong
  // order.
  EXPECT_EQ(AllProbeSamples("P"), (std::vector<double>{0, 2, 4, 1, 3, 5}));
}

TEST_F(MatlabBlocks, RunsOncePerWaitingMatrixAndKeepsTheWorkspace) {
  // Six samples per pass and three per matrix: RUNCMD runs twice a pass.
  RunResult r = RunThrough({{"INCOLS", "3"},
                            {"LOADCMD", Quoted("n = 0;")},
                            {"RUNCMD", Quoted("n = n + 1; out = [in, n];")}},
                           "{10, 11, 12, 13, 14, 15}", 6, 8);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const std::vector<double> got = AllProbeSamples("P");
  // Each matrix of three comes back with n appended, so six samples in give 2 x 4 = 8 out. A
  // second matrix ending in 1 instead of 2 would mean that n was lost between commands or that
  // LOADCMD ran again. The probe may hold more than eight samples, so only the first eight are
  // compared.
  ASSERT_GE(got.size(), 8u);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 8),
            (std::vector<double>{10, 11, 12, 1, 13, 14, 15, 2}));
}

TEST_F(MatlabBlocks, AssignableParametersReachTheCommands) {
  // P1 = 1+2j goes over as a complex matrix, P2 = 3 as a real one.
  RunResult r = RunThrough({{"INCOLS", "2"},
                            {"P1", "1+2j"},
                            {"P2", "3"},
                            {"RUNCMD", Quoted("out = in * %P1% + %P2%;")}},
                           "{1, 0, 0, 1}", 2, 2, kComplex);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // (1 + 0j)(1 + 2j) + 3 = 4 + 2j; (0 + 1j)(1 + 2j) + 3 = 1 + 1j.
  const std::vector<double> got = AllProbeSamples("P");
  // A complex sample takes two doubles in the probe's list, real part first, so two samples make
  // four values.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 4),
            (std::vector<double>{4, 2, 1, 1}));
}

// The digital values 0 to 3 must arrive as numbers Octave can calculate with, and the results 3,
// 2, 1, 0 must leave on a digital connection too.
TEST_F(MatlabBlocks, DigitalSamplesPassAsNumbers) {
  RunResult r =
      RunThrough({{"INCOLS", "4"}, {"RUNCMD", Quoted("out = 3 - in;")}},
                 "{0, 1, 2, 3}", 4, 4, kDigital);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(AllProbeSamples("P"), (std::vector<double>{3, 2, 1, 0}));
}

TEST_F(MatlabBlocks, ReportsEveryFailureWithItsMessage) {
  // Each case lists just the parameters it needs; the others are left unset. In the complex case
  // the first fed sample is 1, so adding 2i gives the 1+2i that the message names. In the ENDCMD
  // case RUNCMD itself is sound, yet an error at the end must still fail the run.
  struct Case {
    const char* what;
    Params params;
    const char* expected;  // the start of the block's error
  } cases[] = {
      {"sixth parameter",
       {{"RUNCMD", Quoted("out = %P6%;")}},
       "Invalid MATLAB command string, assignable parameter indices must be "
       ">=1 and <=5"},
      {"Octave error in RUNCMD",
       {{"RUNCMD", Quoted("error('no good: %d', 42);")}},
       "Executing RUNCMD: ??? no good: 42"},
      {"undefined name in RUNCMD",
       {{"RUNCMD", Quoted("out = zoltest_nothing;")}},
       "Executing RUNCMD: ??? 'zoltest_nothing' undefined"},
      {"Octave error in LOADCMD",
       {{"LOADCMD", Quoted("error('load failed');")}},
       "Executing LOADCMD: ??? load failed"},
      {"Octave error in ENDCMD",
       {{"RUNCMD", Quoted("out = in;")},
        {"ENDCMD", Quoted("error('end failed')")}},
       "Executing ENDCMD: ??? end failed"},
      {"output never set",
       {{"RUNCMD", Quoted("clear out;")}},
       "Failed to read MATLAB matrix out. 'out' undefined"},
      {"complex result on a real connection",
       {{"RUNCMD", Quoted("out = in + 2i;")}},
       "MATLAB variable out is complex (element 1 is 1+2i), but its output "
       "connection is not"},
      {"no rows", {{"INROWS", "0"}}, "INROWS must be > 0"},
      {"two row counts",
       {{"INROWS", "{1, 1}"}},
       "INROWS must contain one element"},
      {"no columns", {{"INCOLS", "-1"}}, "INCOLS must be > 0"},
      {"zero scale", {{"SFRQSCL", "0"}}, "SFRQSCL must be > 0.0"},
      {"two scales", {{"SSYMSCL", "{1, 2}"}}, "SSYMSCL must contain 1 element"},
      {"negative scale", {{"SSYMSCL", "-1"}}, "SSYMSCL must be > 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = RunThrough(c.params, "{1, 2}", 2, 4);
    EXPECT_NE(r.status, RunStatus::Ok);
    // rfind with position 0 can match at the start alone, so this is a prefix test: whatever the
    // message says after the expected text is left open.
    EXPECT_EQ(FirstError(r).rfind(c.expected, 0), 0u) << FirstError(r);
  }
}

TEST_F(MatlabBlocks, EndCommandRunsAsWrittenAtTheEnd) {
  // %P1% stays as it is in ENDCMD, so Octave sees an unknown operator.
  RunResult r = RunThrough({{"RUNCMD", Quoted("out = in;")},
                            {"ENDCMD", Quoted("zoltest_end = %P1%")}},
                           "{1, 2}", 2, 2);
  EXPECT_NE(r.status, RunStatus::Ok);
  EXPECT_NE(FirstError(r).find("Executing ENDCMD: ??? parse error"),
            std::string::npos)
      << FirstError(r);
}

TEST_F(MatlabBlocks, WarnsWhenSamplesPerSymbolCannotScaleADigitalOutput) {
  RunResult r = RunThrough(
      {{"INCOLS", "2"}, {"SSYMSCL", "2"}, {"RUNCMD", Quoted("out = in;")}},
      "{0, 1}", 2, 2, kDigital);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The last argument of Reported selects warnings here, whereas FirstError passes false to get
  // errors. The run itself must stay Ok.
  auto warnings = Reported(r, "M", true);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0],
            "Samples per symbol not used for digital output, ignoring SSYMSCL");
}

TEST_F(MatlabBlocks, ARunawayCommandIsStoppedAndReported) {
  // Octave is started first, so the time below is the command's own.
  ASSERT_EQ(
      RunThrough({{"RUNCMD", Quoted("out = in;")}}, "{1, 2}", 2, 2).status,
      RunStatus::Ok);
  // The limit is in seconds, as the message checked below shows. It is set after the warm-up run
  // so that a slow start of Octave is not measured against it.
  setenv("ZOLSIM_OCTAVE_TIMEOUT", "1", 1);
  const auto start = Clock::now();
  RunResult r =
      RunThrough({{"RUNCMD", Quoted("while true, end")}}, "{1, 2}", 2, 2);
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  // Unset before the checks, so that the run at the end of this test and later tests in the
  // process do not inherit the one-second limit.
  unsetenv("ZOLSIM_OCTAVE_TIMEOUT");
  EXPECT_NE(r.status, RunStatus::Ok);
  EXPECT_EQ(FirstError(r).rfind("Executing RUNCMD: ??? Octave did not finish "
                                "within 1 s",
                                0),
            0u)
      << FirstError(r);
  EXPECT_NE(FirstError(r).find("while true, end"), std::string::npos);
  // One second for the limit itself, and up to two more for stopping Octave and ending the run.
  EXPECT_LT(seconds, 1.0 + 2.0);
  // A fresh Octave serves the next run.
  RunResult again = RunThrough(
      {{"INCOLS", "2"}, {"RUNCMD", Quoted("out = -in;")}}, "{1, 2}", 2, 2);
  ASSERT_EQ(again.status, RunStatus::Ok) << again.error;
  EXPECT_EQ(AllProbeSamples("P"), (std::vector<double>{-1, -2}));
}

TEST_F(MatlabBlocks, AKilledOctaveIsReportedWithinASecond) {
  // The command has a shell kill its own Octave a second later, noting
  // the time (s since the epoch) of the kill, and waits.
  const std::string killedAt =
      testing::TempDir() + "zoltest-killed-at-" + std::to_string(::getpid());
  // A file left by an earlier process with the same ID would otherwise supply an old time of kill.
  std::remove(killedAt.c_str());
  // The text passes through Octave's sprintf, which turns %%s.%%N into the %s.%N that date needs
  // and fills %d with Octave's process ID. The trailing & lets system return at once, so it is the
  // pause of 30 s that the kill cuts short.
  RunResult r = RunThrough(
      {{"RUNCMD",
        Quoted("system(sprintf('(sleep 1; date +%%s.%%N > " + killedAt +
               "; kill -9 %d) &', getpid())); pause(30);")}},
      "{1, 2}", 2, 2);
  // The system clock is needed here because the result is compared with the output of date; the
  // steady clock used elsewhere has no fixed relation to the epoch.
  const double returned =
      std::chrono::duration<double>(
          std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_NE(r.status, RunStatus::Ok);
  EXPECT_EQ(FirstError(r).rfind("Executing RUNCMD: ??? Octave stopped: killed "
                                "by signal 9",
                                0),
            0u)
      << FirstError(r);
  std::ifstream in(killedAt);
  double killed = 0;
  ASSERT_TRUE(in >> killed) << "the kill did not happen";
  // The time is noted just before the kill, so the difference covers the kill, its detection and
  // the end of the run.
  EXPECT_LT(returned - killed, 1.0);
}

TEST_F(MatlabBlocks, WithoutOctaveTheFirstBlockSaysSoAndALaterRunTriesAgain) {
  // The client of the plug-in is made on first use; a server made by an
  // earlier test is kept for the process, so this test runs alone in a
  // process of its own (see CMakeLists.txt) to see the first use.
  if (!std::getenv("ZOLTEST_FRESH_PROCESS"))
    GTEST_SKIP() << "needs a fresh process";
  setenv("ZOLSIM_OCTAVE", "/nonexistent/octave-cli", 1);
  RunResult r = RunThrough({{"RUNCMD", Quoted("out = in;")}}, "{1, 2}", 2, 2);
  // With the variable gone, the second run below can find the real Octave. It succeeds only if the
  // failed first attempt is not remembered.
  unsetenv("ZOLSIM_OCTAVE");
  EXPECT_NE(r.status, RunStatus::Ok);
  EXPECT_EQ(FirstError(r),
            "Could not locate MATLAB. If it has just been installed, it must "
            "be run at least once from the Start Menu to complete its "
            "installation.\n(MATLAB is served by GNU Octave: ZOLSIM_OCTAVE "
            "names '/nonexistent/octave-cli', which is not an executable "
            "program)");
  RunResult again = RunThrough(
      {{"INCOLS", "2"}, {"RUNCMD", Quoted("out = 2 * in;")}}, "{1, 2}", 2, 2);
  ASSERT_EQ(again.status, RunStatus::Ok) << again.error;
  EXPECT_EQ(AllProbeSamples("P"), (std::vector<double>{2, 4}));
}

TEST_F(MatlabBlocks, SourceProducesWhatOctaveComputesEachPass) {
  DiagramBuilder b;
  b.Block("S", "MATLAB_SRC",
          {{"SMPFRQ", "1e3"},
           {"LOADCMD", Quoted("k = 0;")},
           {"RUNCMD", Quoted("k = k + 1; out = [k, 10 * k];")}});
  // Six samples take three passes of two values each: k = 1 gives 1, 10, then 2, 20, then 3, 30.
  b.Block("P", "SMPPROBE", {{"NSMP", "6"}});
  b.Connect("S", "0", "P", "Input", kReal);
  m_sim = std::make_unique<Simulator>(b.Build());
  RunResult r = m_sim->Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const std::vector<double> got = AllProbeSamples("P");
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 6),
            (std::vector<double>{1, 10, 2, 20, 3, 30}));
  // The source has no input to take a rate from; its time step follows from SMPFRQ as 1 / 1e3 =
  // 1e-3 s.
  const auto* step = test::ForwardProperty(*m_sim, "S", "_TSTEP");
  ASSERT_NE(step, nullptr);
  EXPECT_DOUBLE_EQ(step->values[0], 1e-3);
}

TEST_F(MatlabBlocks, FourInputsWithOneUnconnected) {
  // in2 is unconnected: its INROWS element may be 0 and it gets no matrix.
  DiagramBuilder b;
  b.Option("_BLKSZ", "2");
  b.Block("F", "SMPFEED", {{"VAL", "{1, 2}"}, {"BLKSZ", "2"}});
  b.Block("G", "SMPFEED", {{"VAL", "{5, 7}"}, {"BLKSZ", "2"}});
  b.Block("M", "MATLAB4",
          {{"INROWS", "{1, 0, 1, 1}"},
           {"INCOLS", "{2, 2, 2, 2}"},
           {"RUNCMD", Quoted("out5 = in1 + in3; out8 = exist('in2');")}});
  b.Block("P", "SMPPROBE", {{"NSMP", "2"}});
  b.Block("Q", "SMPPROBE", {{"NSMP", "1"}});
  b.Connect("F", "0", "M", "0", kReal);
  b.Connect("G", "0", "M", "2", kReal);
  // F feeds two inputs at once. The command does not use in4, but its matrix has to be supplied
  // like the others.
  b.Connect("F", "0", "M", "3", kReal);
  // Nodes 0 to 3 are in1 to in4 and nodes 4 to 7 are out5 to out8, so node 4 carries out5 and node
  // 7 carries out8.
  b.Connect("M", "4", "P", "Input", kReal);
  b.Connect("M", "7", "Q", "Input", kReal);
  m_sim = std::make_unique<Simulator>(b.Build());
  RunResult r = m_sim->Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const std::vector<double> sum = AllProbeSamples("P");
  ASSERT_GE(sum.size(), 2u);
  // in1 is [1 2] from F and in3 is [5 7] from G, so out5 is [6 9].
  EXPECT_EQ(sum[0], 6);
  EXPECT_EQ(sum[1], 9);
  const std::vector<double> in2 = AllProbeSamples("Q");
  ASSERT_FALSE(in2.empty());
  EXPECT_EQ(in2[0], 0);  // no variable in2 in the workspace
}

}  // namespace
}  // namespace zol::engine
