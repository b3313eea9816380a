//===- DigitalSourceTest.cpp - RND_D and DPULSE in real diagrams ----------===//
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"
#include "random/KRandomNumberSource.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::ForwardProperty;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Drives the RND_D and DPULSE symbol sources through small real diagrams and checks the symbols
// that reach a probe, the properties sent downstream and the messages for refused parameters.
// RunSource builds source S and probe P, runs them and leaves the simulator in m_sim. Forward and
// HasForward read from m_sim, so they need a preceding RunSource and describe the latest run. The
// symbols travel separately, through the probe store that AllProbeSamples reads and SetUp clears
// between tests.
class DigitalSource : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// `type` (id S) -> probe P, ending after `samples` samples (or after
  /// `maxPasses` passes when samples is 0).
  RunResult RunSource(const std::string& type, const Params& params,
                      int samples, uint64_t maxPasses = 0,
                      const std::string& id = "S") {
    // The rate and block size options are the fallbacks for cases that give no RATE or BLKSZ; the
    // 1e-6 time steps expected further down rest on the 1e6 set here.
    DiagramBuilder b;
    b.Option("_DRATE", "1e6");
    b.Option("_BLKSZ", "10");
    b.Block(id, type, params);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect(id, "0", "P", "Input");
    RunOptions options;
    options.maxPassesPerPoint = maxPasses;
    // The simulator is a member, not a local, because the forward properties are looked up in it
    // after the run. Assigning it destroys the simulator of an earlier call, so pointers taken
    // from that one must not be kept.
    m_sim = std::make_unique<Simulator>(b.Build(), options);
    return m_sim->Run();
  }

  std::vector<double> Forward(const std::string& name,
                              const std::string& from = "S") const {
    // A missing property yields {-1} rather than an empty vector, so a comparison with an expected
    // value fails plainly and no null pointer is followed.
    const auto* p = ForwardProperty(*m_sim, from, name);
    return p ? p->values : std::vector<double>{-1};
  }
  bool HasForward(const std::string& name) const {
    return ForwardProperty(*m_sim, "S", name) != nullptr;
  }

  std::unique_ptr<Simulator> m_sim;
};

TEST_F(DigitalSource, RandomSymbolsFollowTheMinimalStandardGenerator) {
  // RSEED {5} starts the Park-Miller generator at state 6; each symbol is
  // floor(x M / (2^31 - 1)) of the next state x = 16807 x mod (2^31 - 1).
  const int64_t m = 1000, modulus = 2147483647;
  std::vector<double> expected;
  // Traced from 6: the first state is 16807 x 6 = 100842, giving symbol 100842 x 1000 / 2147483647
  // = 0. The second is 1694851494, giving 789. The products pass 32 bits, hence int64_t, and the
  // integer division is the floor.
  int64_t x = 6;
  for (int i = 0; i < 25; ++i) {
    x = 16807 * x % modulus;
    expected.push_back(static_cast<double>(x * m / modulus));
  }
  RunResult r = RunSource(
      "RND_D", {{"M", "1000"}, {"RSEED", "{5}"}, {"RNG", "2"}, {"BLKSZ", "5"}},
      25);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The 25 symbols come from blocks of 5, so the comparison also requires the generator state to
  // carry on from one pass to the next; a reseed per pass would repeat the first five symbols.
  EXPECT_EQ(AllProbeSamples("P"), expected);
}

TEST_F(DigitalSource, RandomSymbolsAreTheSourcesLevels) {
  // Every algorithm: the symbols are the random number source's values on
  // [0, M) with M levels, drawn from the same seeds.
  const int32_t seeds[] = {1, 2, 3, 4};
  for (int rng = 0; rng <= 3; ++rng) {
    for (int m : {2, 4, 7}) {
      SCOPED_TRACE("RNG " + std::to_string(rng) + ", M " + std::to_string(m));
      // A new reference per combination starts its stream at the seeds, just as the new simulator
      // in RunSource does. Sharing one across the loops would leave it hundreds of draws ahead of
      // the block.
      KRandomNumberSource reference(0.0, m, m, seeds, 4);
      // The generator must be chosen before the first draw, since the expected symbols depend on
      // it.
      ASSERT_TRUE(reference.SelectGenerator(rng));
      std::vector<double> expected;
      // NextValue returns a floating-point level. Rounding makes it a whole number, so the exact
      // vector comparison below does not trip over a tiny residue.
      for (int i = 0; i < 300; ++i)
        expected.push_back(std::round(reference.NextValue()));
      RunResult r = RunSource("RND_D",
                              {{"M", std::to_string(m)},
                               {"RSEED", "{1, 2, 3, 4}"},
                               {"RNG", std::to_string(rng)},
                               {"BLKSZ", "100"}},
                              300);
      ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
      EXPECT_EQ(AllProbeSamples("P"), expected);
    }
  }
}

TEST_F(DigitalSource, RandomStreamIsRepeatableAndOwnedByTheIdentifier) {
  // No RSEED is passed, which leaves the seed to the block identifier. The check inside is an
  // EXPECT because a fatal ASSERT needs a function returning void, and this lambda returns the
  // samples.
  auto stream = [&](const std::string& id, const std::string& m) {
    RunResult r = RunSource("RND_D", {{"M", m}}, 200, 0, id);
    EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
    return AllProbeSamples("P");
  };
  for (const char* m : {"2", "4"}) {
    SCOPED_TRACE(m);
    // The stream is copied out, so the later runs in this iteration cannot change what they are
    // compared with.
    const std::vector<double> a = stream("A", m);
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(stream("A", m), a);  // the same block identifier, a new run
    EXPECT_NE(stream("B", m), a);
    const double levels = std::stod(m);
    int64_t ones = 0;
    for (double v : a) {
      // The cast comparison accepts whole numbers alone; with M = 4 the allowed symbols are 0, 1,
      // 2 and 3.
      EXPECT_TRUE(v >= 0 && v < levels && v == static_cast<int64_t>(v)) << v;
      ones += v == 1.0;
    }
    // Each symbol is equally likely: binomial count of ones, n = 200,
    // p = 1 / M, within 5 standard deviations sqrt(n p (1 - p)).
    const double p = 1.0 / levels;
    // For M = 2 this allows 100 ± 35.4 ones, for M = 4 it allows 50 ± 30.6. The streams are
    // repeatable, so the outcome does not vary between runs of the test.
    EXPECT_NEAR(ones, 200 * p, 5 * std::sqrt(200 * p * (1 - p)));
  }
  // The seed is the identifier's hash, published under RND_D._RNDSD.
  stream("A", "2");
  // The seed is read before the run with B, which replaces the simulator that Forward looks into.
  const std::vector<double> seedA = Forward("RND_D._RNDSD", "A");
  ASSERT_EQ(seedA.size(), 1u);
  // -1 is what Forward gives for an absent property, so this tells a published seed from a missing
  // one.
  EXPECT_NE(seedA[0], -1);
  stream("B", "2");
  EXPECT_NE(Forward("RND_D._RNDSD", "B"), seedA);
}

TEST_F(DigitalSource, RandomSourceDescribesItsStream) {
  struct Case {
    const char* m;
    const char* frmsz;
    bool bitFrame;  // _BFRM written
    double bits;
  };
  // The bit width is log2 M rounded up, so M = 5 needs 3 bits. A frame size alone does not bring
  // _BFRM: M = 4 with FRMSZ 8 goes without it, while M = 2 with the same size has it.
  const Case cases[] = {
      {"4", "8", false, 2}, {"2", "8", true, 1}, {"5", "", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    RunResult r = RunSource(
        "RND_D",
        {{"M", c.m}, {"RATE", "2e3"}, {"FRMSZ", c.frmsz}, {"RSEED", "{3, 4}"}},
        10);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    const double m = std::stod(c.m);
    EXPECT_EQ(Forward("_ALPHSZ"), std::vector<double>{m});
    EXPECT_EQ(Forward("_BITW"), std::vector<double>{c.bits});
    EXPECT_EQ(Forward("RND_D.M"), std::vector<double>{m});
    EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{5e-4});  // 1 / RATE
    EXPECT_EQ(Forward("RND_D._RNDSD"), (std::vector<double>{3, 4}));
    EXPECT_FALSE(HasForward("_RNDSD"));  // digital: under the source name
    EXPECT_EQ(Forward("_SRC.RND_D"), std::vector<double>{0});
    // An empty frmsz string has the terminating zero as its first character, so the expression is
    // false for the case that leaves FRMSZ blank.
    EXPECT_EQ(HasForward("_FRMSZ"), *c.frmsz != 0);
    if (*c.frmsz) {
      EXPECT_EQ(Forward("_FRMSZ"), std::vector<double>{8});
    }
    EXPECT_EQ(HasForward("_BFRM"), c.bitFrame);
    const auto* id = ForwardProperty(*m_sim, "S", "_SRCID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->text, "S");
    const auto* queue = ForwardProperty(*m_sim, "S", "_QUE.DSRC");
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->text.size(), 8u);  // the publisher's id
  }
}

TEST_F(DigitalSource, RandomSourceTakesTheDataRateOption) {
  RunResult r = RunSource("RND_D", {}, 10);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{1e-6});  // 1 / _DRATE
}

TEST_F(DigitalSource, RandomSourceRejectsBadParameters) {
  // M = 1 and RATE = 0 sit right at the limits, the first values that are refused.
  const std::pair<Params, const char*> cases[] = {
      {{{"M", "1"}}, "M must be >= 2"},
      {{{"RATE", "0"}}, "RATE must be > 0.0"},
      {{{"RATE", "-5"}}, "RATE must be > 0.0"},
  };
  for (const auto& [params, text] : cases) {
    SCOPED_TRACE(text);
    RunResult r = RunSource("RND_D", params, 10);
    EXPECT_NE(r.status, RunStatus::Ok);
    // Comparing whole vectors demands exactly one message for S with exactly this text; a second,
    // follow-up message would fail the test as well.
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{text});
  }
}

TEST_F(DigitalSource, PulseTrainWithDefaultsGivesTwoSymbolsInThreeSteps) {
  // 1, 0, reload, ...: 100 steps from a reload emit 33 x 2 + 1 = 67.
  RunResult r = RunSource("DPULSE", {{"BLKSZ", "100"}}, 67);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // All 67 symbols fit into one pass of 100 steps: 33 periods of three steps give 66, and the
  // hundredth step starts the next period with a 1.
  EXPECT_EQ(r.passes, 1u);
  std::vector<double> expected;
  // The reload step emits nothing, so it leaves no gap and the probe sees a plain alternation.
  for (int i = 0; i < 67; ++i) expected.push_back(i % 2 == 0 ? 1 : 0);
  EXPECT_EQ(AllProbeSamples("P"), expected);
  EXPECT_EQ(Forward("_ALPHSZ"), std::vector<double>{2});
  EXPECT_EQ(Forward("_SRC.DPULSE"), std::vector<double>{0});
  EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{1e-6});  // 1 / _DRATE
  ASSERT_NE(ForwardProperty(*m_sim, "S", "_QUE.DSRC"), nullptr);
}

TEST_F(DigitalSource, PulseTrainStartsWithItsInitialSymbols) {
  // Three initial 2s, then 1, 1, 0 and a reload step per period; four
  // steps per pass. M = max(1, 0, 2) + 1.
  RunResult r = RunSource("DPULSE",
                          {{"VAL1", "1"},
                           {"NVAL1", "2"},
                           {"NVAL2", "1"},
                           {"NIVAL", "3"},
                           {"IVAL", "2"},
                           {"BLKSZ", "4"}},
                          12);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Twelve symbols cannot come out of one pass of four steps, so the position within the initial
  // symbols and the period has to survive from pass to pass.
  EXPECT_EQ(AllProbeSamples("P"),
            (std::vector<double>{2, 2, 2, 1, 1, 0, 1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(Forward("_ALPHSZ"), std::vector<double>{3});
}

TEST_F(DigitalSource, PulseTrainWithoutPeriodStopsAfterTheInitialSymbols) {
  // With both counts at 0 the period is empty and the source falls silent after two symbols. A
  // probe waiting for a sample count might never be satisfied, so samples is 0 and the limit of 4
  // passes ends the run.
  RunResult r = RunSource(
      "DPULSE", {{"NVAL1", "0"}, {"NVAL2", "0"}, {"NIVAL", "2"}, {"IVAL", "1"}},
      0, 4);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, 4u);
  EXPECT_EQ(AllProbeSamples("P"), (std::vector<double>{1, 1}));
}

TEST_F(DigitalSource, PulseTrainRejectsBadParameters) {
  // The "< M" cases set M explicitly, because the alphabet size otherwise follows from the largest
  // value, as the test with the initial symbols shows, and no value could then reach it.
  const std::pair<Params, const char*> cases[] = {
      {{{"VAL1", "-1"}}, "VAL1 must be >= 0"},
      {{{"NVAL1", "-1"}}, "NVAL1 must be >= 0"},
      {{{"NVAL2", "-1"}}, "NVAL2 must be >= 0"},
      {{{"NIVAL", "-1"}}, "NIVAL must be >= 0"},
      {{{"NIVAL", "1"}, {"IVAL", "-1"}}, "IVAL must be >= 0"},
      {{{"M", "2"}, {"VAL1", "2"}}, "VAL1 must be < M"},
      {{{"M", "2"}, {"VAL2", "2"}}, "VAL2 must be < M"},
      {{{"M", "3"}, {"NIVAL", "1"}, {"IVAL", "3"}}, "IVAL must be < M"},
      // Passes the "< M" checks; the alphabet itself is too small.
      {{{"M", "1"}, {"VAL1", "0"}, {"VAL2", "0"}},
       "Alphabet size must be >= 2 and <= 2^31"},
      {{{"RATE", "0"}}, "RATE must be > 0.0"},
  };
  for (const auto& [params, text] : cases) {
    SCOPED_TRACE(text);
    RunResult r = RunSource("DPULSE", params, 10);
    EXPECT_NE(r.status, RunStatus::Ok);
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{text});
    // A refused parameter must stop the run before a symbol gets to the probe.
    EXPECT_TRUE(AllProbeSamples("P").empty());
  }
}

}  // namespace
}  // namespace zol::engine
