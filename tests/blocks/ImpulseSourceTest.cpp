//===- ImpulseSourceTest.cpp - IMPLS_R and IMPLS_C in real diagrams -------===//
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::ForwardProperty;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Each test describes only the source block's parameters. The fixture wires that block to a probe,
// runs the diagram, and the test then reads the result back by the names S and P.
class ImpulseSource : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// `type` at 4 MHz, 12 samples per pass -> probe P (one pass).
  RunResult RunSource(const std::string& type, const Params& params) {
    DiagramBuilder b;
    b.Option("_SMPSYM", "1");
    Params all = params;
    // A default is added only when the caller has not named the parameter, so the list never holds
    // it twice. A case passing SMPFRQ as -4e6 therefore reaches the block without the valid 4e6
    // beside it.
    for (const char* name : {"SMPFRQ", "BLKSZ"}) {
      bool given = false;
      for (const auto& p : params) given = given || p.first == name;
      if (!given)
        all.push_back({name, std::string(name) == "SMPFRQ" ? "4e6" : "12"});
    }
    b.Block("S", type, all);
    b.Block("P", "SMPPROBE", {{"NSMP", "12"}});
    b.Connect("S", "Output Waveform", "P", "Input");
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  /// The indices of the probe's non-zero samples.
  static std::vector<int> Impulses() {
    // The at(0) call throws if the probe recorded nothing, so an empty recording fails the test
    // instead of looking like a source without impulses.
    const std::vector<double> s = test::ProbeSamples("P").at(0);
    std::vector<int> at;
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] != 0.0) at.push_back(static_cast<int>(i));
    return at;
  }

  // Kept beyond RunSource because ForwardProperty inspects the simulator after the run. The next
  // RunSource call replaces it.
  std::unique_ptr<Simulator> m_sim;
};

TEST_F(ImpulseSource, ImpulsesFallOnTheFirstSampleThatReachesThem) {
  struct Case {
    const char* what;
    const char* frq;
    const char* dly;
    std::vector<int> impulses;
  };
  // Samples are 0.25 us apart, so a delay of 0.625 us is 2.5 samples and the impulse lands on
  // sample 3. At 2 MHz the next ones are due at 4.5, 6.5, 8.5 and 10.5, giving 5, 7, 9 and 11.
  const Case cases[] = {
      {"single impulse", "", "0", {0}},
      {"FRQ 0 is a single impulse too", "0", "0", {0}},
      {"1 MHz: every fourth sample", "1e6", "0", {0, 4, 8}},
      // k / 3 us: 0, 0.33 (sample 2), 0.67 (also before sample 3: merged
      // into sample 2), 1.0 (sample 4) ...
      {"3 MHz: no sample gets two", "3e6", "0", {0, 2, 4, 6, 8, 10}},
      {"FRQ equal to the sampling frequency",
       "4e6",
       "0",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"DLY of 2.5 samples", "", "0.625e-6", {3}},
      {"DLY of 2.5 samples, 2 MHz", "2e6", "0.625e-6", {3, 5, 7, 9, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r =
        RunSource("IMPLS_R", {{"AMPL", "2.5"}, {"FRQ", c.frq}, {"DLY", c.dly}});
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(Impulses(), c.impulses);
    // Impulses() only tells zero from non-zero, so the amplitude needs its own check.
    for (int i : c.impulses) EXPECT_EQ(test::ProbeSamples("P")[0][i], 2.5);
  }
}

TEST_F(ImpulseSource, ComplexImpulsesCarryTheCenterFrequency) {
  RunResult r = RunSource(
      "IMPLS_C",
      {{"AMPL", "1-2j"}, {"FRQ", "1e6"}, {"CTRFRQ", "1e9"}, {"SMPSYM", ""}});
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The 12 complex samples arrive as 24 doubles, real part before imaginary: sample 4 occupies
  // indices 8 and 9.
  std::vector<double> expected(24, 0.0);
  for (int k : {0, 4, 8}) {
    expected[2 * k] = 1;
    expected[2 * k + 1] = -2;
  }
  EXPECT_EQ(test::ProbeSamples("P").at(0), expected);
  const auto* f = ForwardProperty(*m_sim, "S", "_BSFRQ");
  ASSERT_NE(f, nullptr);
  // The center frequency travels as a property; the samples themselves stay at 1-2j.
  EXPECT_EQ(f->values, std::vector<double>{1e9});
  // SMPSYM empty: SMPFRQ / FRQ.
  const auto* s = ForwardProperty(*m_sim, "S", "_SMPSYM");
  ASSERT_NE(s, nullptr);
  // 4e6 / 1e6 = 4, which cannot be confused with the diagram-wide _SMPSYM of 1.
  EXPECT_EQ(s->values, std::vector<double>{4});
}

TEST_F(ImpulseSource, BadParametersStopTheRunWithTheirMessage) {
  struct Case {
    const char* type;
    Params params;
    const char* message;
  };
  const Case cases[] = {
      {"IMPLS_R", {{"FRQ", "-1"}}, "FRQ must be >= 0.0 or empty"},
      {"IMPLS_C", {{"DLY", "-1e-6"}}, "DLY must be >= 0"},
      {"IMPLS_C", {{"CTRFRQ", "-1"}}, "CTRFRQ must be >= 0."},
      {"IMPLS_R", {{"SMPFRQ", "-4e6"}}, "SMPFRQ must be > 0.0"},
      {"IMPLS_R", {{"SMPSYM", "0"}}, "SMPSYM must be > 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = RunSource(c.type, c.params);
    EXPECT_EQ(r.status, RunStatus::Failed);
    // Comparing the whole list also fails the case if a second message appears.
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace zol::engine
