//===- SinusoidTest.cpp - SIN_R and SIN_C in real diagrams ----------------===//
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::ForwardProperty;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Runs SIN_R and SIN_C into a probe and checks the timing and signal properties they write, the
// messages they report and the samples they produce. RunTone builds and runs each diagram and
// keeps the simulator in m_sim, from which Forward then reads. The data type given to the
// connection is varied separately from the block type, so SIN_R is tried on real, complex and
// digital connections. Where warnings are compared, the notice that the block is obsolete comes
// last.
constexpr int32_t kReal = 1, kDigital = 2, kComplex = 3;
constexpr const char* kObsolete =
    "This block is now obsolete. It has been replaced by SINE.";

// m_sim is null until RunTone has been called, so Forward may only follow a run. SetUp empties the
// shared probe store so that no test sees samples of an earlier one.
class Sinusoid : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// `type` (id S) -> probe P on a connection of `dataType`, ending after
  /// `samples` samples.
  RunResult RunTone(const std::string& type, const Params& params,
                    int32_t dataType, int samples,
                    const std::string& smpsymOption = "4") {
    DiagramBuilder b;
    // An empty argument leaves the option out altogether, which is how a test reaches the case
    // where no source for SMPSYM exists.
    if (!smpsymOption.empty()) b.Option("_SMPSYM", smpsymOption);
    b.Option("_BLKSZ", "2");
    b.Block("S", type, params);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect("S", "0", "P", "Input", dataType);
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  // Gives the first value, or -1 when the property is absent or has no values. This works as a
  // marker only while no test expects a real -1.
  double Forward(const std::string& name) const {
    const auto* p = ForwardProperty(*m_sim, "S", name);
    return p && !p->values.empty() ? p->values[0] : -1.0;
  }

  std::unique_ptr<Simulator> m_sim;
};

TEST_F(Sinusoid, DerivesTimingFromTheToneFrequency) {
  struct Case {
    const char* offfrq;
    const char* smpfrq;
    double samplesPerSymbol;
    double tonePeriod;  // samples
    double bandwidth;   // % of SMPFRQ
    const char* warning;
  };
  // SMPSYM = SMPFRQ / |OFFFRQ| up to 1024; tone period = the denominator
  // of OFFFRQ / SMPFRQ (1024 for no tone); bandwidth 2 |f| 1.5 / fs in
  // percent, within [1, 100].
  const Case cases[] = {
      {"1e9", "8e9", 8, 8, 37.5, nullptr},
      {"-1e9", "8e9", 8, 8, 37.5, nullptr},
      {"1e9", "1e12", 1000, 1000, 1, nullptr},
      {"3e9", "8e9", 8.0 / 3.0, 8, 100, nullptr},
      {"1e9", "1e13", 1024, 1024, 1,
       "Calculated SMPSYM is very large(=10000), SMPSYM is being set to 1024"},
  };
  // For 3e9 at 8e9 the ratio is 3/8: SMPSYM is 8/3, the tone repeats after 8 samples, and the
  // bandwidth 2 * 3 * 1.5 / 8 = 112.5 % is cut to 100. For 1e9 at 1e12 it would be 0.3 % and is
  // raised to 1. At 1e13 the ratio 10000 is limited to 1024.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offfrq) + " Hz at " + c.smpfrq);
    RunResult r = RunTone(
        "SIN_R", {{"OFFFRQ", c.offfrq}, {"SMPFRQ", c.smpfrq}, {"SMPSYM", ""}},
        kReal, 4);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_DOUBLE_EQ(Forward("_SMPSYM"), c.samplesPerSymbol);
    EXPECT_EQ(Forward("_PTONEB"), c.tonePeriod);
    EXPECT_DOUBLE_EQ(Forward("_PSIGBW"), c.bandwidth);
    EXPECT_DOUBLE_EQ(Forward("_TSTEP"), 1.0 / std::stod(c.smpfrq));
    // A propagation warning once, then the start-of-run one.
    std::vector<std::string> warnings = {kObsolete};
    if (c.warning) warnings.insert(warnings.begin(), c.warning);
    EXPECT_EQ(Reported(r, "S", true), warnings);
  }
}

TEST_F(Sinusoid, WithoutToneSamplesPerSymbolComeFromTheSystemOption) {
  // _SMPSYM 3.5 rounds half away from zero to 4; samples per pass are
  // BLKSZ x SMPSYM = 2 x 4.
  RunResult r = RunTone(
      "SIN_R",
      {{"OFFFRQ", "0"}, {"SMPFRQ", "1e6"}, {"SMPSYM", ""}, {"BLKSZ", ""}},
      kReal, 8, "3.5");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Forward("_SMPSYM"), 4);
  EXPECT_EQ(Forward("_PTONEB"), 1024);
  // A single pass confirms the rounding: with 3 samples per symbol a pass would hold 6 samples,
  // and the 8 requested would need two.
  EXPECT_EQ(r.passes, 1u);
}

TEST_F(Sinusoid, RejectsBadTiming) {
  struct Case {
    Params params;
    const char* smpsymOption;
    const char* error;
  };
  // Rows without OFFFRQ rely on the block's default tone; the first needs that default to lie
  // above 5e8 Hz.
  const Case cases[] = {
      {{{"SMPFRQ", "5e8"}, {"SMPSYM", ""}}, "4", "SMPFRQ must be >= abs(FRQ)"},
      {{{"SMPFRQ", "0"}}, "4", "SMPFRQ must be > 0.0"},
      // Neither SMPFRQ, the blocks downstream nor _SMPFRQ give a rate.
      {{{"SMPFRQ", ""}},
       "4",
       "Could not determine the sampling frequency to be used."},
      {{{"SMPFRQ", "8e9"}, {"SMPSYM", "0.5"}}, "4", "SMPSYM must be >= 1.0"},
      {{{"OFFFRQ", "0"}, {"SMPFRQ", "1e6"}, {"SMPSYM", ""}},
       "",
       "Could not determine value for SMPSYM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RunResult r = RunTone("SIN_R", c.params, kReal, 4, c.smpsymOption);
    // Any status other than Ok is accepted; the message below tells which check stopped the run.
    EXPECT_NE(r.status, RunStatus::Ok);
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{c.error});
  }
  // A given SMPSYM skips the check of SMPFRQ against the tone.
  RunResult r =
      RunTone("SIN_R", {{"SMPFRQ", "5e8"}, {"SMPSYM", "4"}}, kReal, 4);
  EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
}

TEST_F(Sinusoid, RefusesDigitalOutput) {
  // SMPFRQ is valid here, so the connection's data type is the only thing left to object to.
  RunResult r = RunTone("SIN_R", {{"SMPFRQ", "8e9"}}, kDigital, 4);
  EXPECT_NE(r.status, RunStatus::Ok);
  EXPECT_EQ(Reported(r, "S", false),
            std::vector<std::string>{"Output must be real or complex"});
}

TEST_F(Sinusoid, SamplesFollowThePhaseAcrossPasses) {
  // f = fs / 8, A = 2, phase pi / 4: theta_n = 2 pi n / 8 + pi / 4, two
  // samples per pass, so ten samples take five passes.
  const double pi = 3.141592653589793;
  struct Case {
    const char* type;
    int32_t dataType;
    int valuesPerSample;
  };
  // SIN_R appears on both connection types because it fills a complex output too, with the sine as
  // the real part and zero as the imaginary part.
  const Case cases[] = {
      {"SIN_R", kReal, 1}, {"SIN_R", kComplex, 2}, {"SIN_C", kComplex, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " on type " +
                 std::to_string(c.dataType));
    RunResult r = RunTone(c.type,
                          {{"AMPL", "2"},
                           {"PHSOFF", "pi/4"},
                           {"OFFFRQ", "1e6"},
                           {"CTRFRQ", "0"},
                           {"SMPFRQ", "8e6"},
                           {"SMPSYM", "1"},
                           {"BLKSZ", "2"}},
                          c.dataType, 10);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    // Ten samples at BLKSZ 2 x SMPSYM 1 per pass. The boundaries between passes matter, since a
    // phase that restarted in each pass would fail from sample 2 on.
    EXPECT_EQ(r.passes, 5u);
    const std::vector<double> got = AllProbeSamples("P");
    ASSERT_EQ(got.size(), 10u * c.valuesPerSample);
    for (int n = 0; n < 10; ++n) {
      // Sample 0 is 2 sin(pi/4) = 1.414 and sample 1 is the peak, 2 sin(pi/2) = 2. Sample 8, the
      // first of the fifth pass, is one full period later and returns to 1.414.
      const double theta = 2 * pi * n / 8 + pi / 4;
      // SIN_C carries the cosine as real part and the sine as imaginary part, whereas SIN_R puts
      // the sine in the real part.
      if (std::string(c.type) == "SIN_C") {
        EXPECT_NEAR(got[2 * n], 2 * std::cos(theta), 1e-12) << n;
        EXPECT_NEAR(got[2 * n + 1], 2 * std::sin(theta), 1e-12) << n;
      } else {
        EXPECT_NEAR(got[n * c.valuesPerSample], 2 * std::sin(theta), 1e-12)
            << n;
        if (c.valuesPerSample == 2) {
          // Compared exactly: the imaginary part is a plain zero, not the result of a calculation
          // with rounding.
          EXPECT_EQ(got[2 * n + 1], 0.0) << n;
        }
      }
    }
    // A^2 / (2 Z0) with the default Z0 = 50 ohms.
    EXPECT_DOUBLE_EQ(Forward("_SPWR"), 4.0 / 100.0);
  }
}

TEST_F(Sinusoid, CenterFrequencyOnlyOnComplexOutputs) {
  struct Case {
    const char* type;
    int32_t dataType;
    const char* ctrfrq;
    double written;  // _BSFRQ, -1 when absent
    const char* warning;
  };
  const Case cases[] = {
      {"SIN_C", kComplex, "1e9", 1e9, nullptr},
      {"SIN_C", kComplex, "-2e9", -2e9,
       "Negative center frequencies are not supported. Spectrum based "
       "measurements may fail. Use caution."},
      {"SIN_R", kReal, "1e9", -1,
       "CTRFRQ is only used for complex signals, and will be ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.ctrfrq);
    RunResult r = RunTone(
        c.type, {{"CTRFRQ", c.ctrfrq}, {"OFFFRQ", "1e6"}, {"SMPFRQ", "8e6"}},
        c.dataType, 4);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    // For SIN_R the expected -1 is Forward's marker for an absent property. The negative frequency
    // of the second row is still written unchanged, with only a warning.
    EXPECT_EQ(Forward("_BSFRQ"), c.written);
    if (c.written != -1) {
      EXPECT_EQ(Forward("_ISMSG"), 1.0);
    }
    std::vector<std::string> warnings = {kObsolete};
    // Goes in front because the list is compared in order and the obsolete notice is reported
    // later.
    if (c.warning) warnings.insert(warnings.begin(), c.warning);
    EXPECT_EQ(Reported(r, "S", true), warnings);
  }
}

}  // namespace
}  // namespace zol::engine
