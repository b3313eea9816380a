//===- SignalMeasureTest.cpp - Signal description helpers ---------------===//
#include "model/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"

namespace signaltest {

/// Writes the signal description its parameters give (empty: not
/// written): TSTEP, SMPSYM, BSFRQ, SIGPRIO; MOD 1 the text `_MOD`; CNST 1
/// the constellation _SCNSTI = {1, -1}; POWER, MAXPWR, PHSROT through
/// SetSignalPower into 50 ohms.
class SQPROP : public KSystemModelBasic {
 public:
  // Row numbers in the table that SQ_PROP_PARAMS builds. SQPROP and SQPROPC share both, so one
  // edit to each covers the two types.
  enum Param {
    kId,
    kTStep,
    kSmpSym,
    kBsFrq,
    kSigPrio,
    kMod,
    kCnst,
    kPower,
    kMaxPwr,
    kPhsRot
  };
  bool OnForwardProperties(KPropertySet& set) override {
    // Pairs a parameter with the property it feeds. An empty parameter reads as DBL_MAX and leaves
    // the property out of the set instead of writing zero, which the tests of default values
    // depend on.
    const std::pair<Param, const char*> values[] = {{kTStep, "_TSTEP"},
                                                    {kSmpSym, "_SMPSYM"},
                                                    {kBsFrq, "_BSFRQ"},
                                                    {kSigPrio, "_SIGPRIO"}};
    for (const auto& [param, name] : values) {
      double v = GetParamReal(param, DBL_MAX);
      if (v != DBL_MAX) set.SetValues(name, &v, 1);
    }
    if (GetParamInt(kMod, 0)) set.SetString("_MOD", "QPSK");
    if (GetParamInt(kCnst, 0)) {
      // Complex points are laid out as real and imaginary parts in turn: (1, 0) and (-1, 0). The
      // count passed is therefore 4 doubles for 2 points.
      const double points[] = {1, 0, -1, 0};
      set.SetValues("_SCNSTI", points, 4);
    }
    // The power figures are written only when POWER is given. MAXPWR is passed on even when empty,
    // as DBL_MAX, and then no ratio to the maximum appears on the output.
    double power = GetParamReal(kPower, DBL_MAX);
    if (power != DBL_MAX)
      SetSignalPower(this, nullptr, m_out, power,
                     GetParamReal(kMaxPwr, DBL_MAX), 50.0,
                     GetParamReal(kPhsRot, 0.0));
    return true;
  }
  void OnInitParameters() override {}
  // Moves no samples; the tests look at propagated properties alone.
  bool OnSimulationPass() override { return true; }

 protected:
  KOutputFIFO<double> m_out{0, m_firstNode};
};
// Same behaviour under a second type, so that its record can give the output a different data
// type.
class SQPROPC : public SQPROP {};

// What SQREAD found, in plain values that outlive the simulator. The -1 defaults of state and
// priority lie outside the results expected in the tests, so an entry that was never filled is
// easy to spot.
struct Read {
  bool hasTimeStep = false;
  double rate = 0, centerFrequency = 0, basebandFrequency = 0;
  int32_t samplesPerSymbol = 0, modulationState = -1, priority = -1;
  std::string constellation;  // name, "" when none
  size_t points = 0;
  bool hasPower = false;
  double power = 0, setPower = 0;
};
// Shared between the blocks, which the engine creates, and the tests, which have no pointer to
// them. Propagate clears it before each run.
std::map<std::string, Read>& Reads() {
  static std::map<std::string, Read> reads;
  return reads;
}

/// Interprets what arrives at its input.
class SQREAD : public KSystemModelBasic {
 public:
  bool OnForwardProperties(KPropertySet& set) override {
    // Starts from defaults on each call and is stored whole at the end. A repeated propagation
    // replaces the old entry, and a helper that throws on malformed input leaves the map as it
    // was.
    Read r;
    r.hasTimeStep =
        GetSignalTiming(m_in, &r.rate, &r.centerFrequency, &r.samplesPerSymbol);
    // Null pointers stand for results that are not wanted; only the baseband frequency is kept.
    GetBasebandSignalTiming(m_in, nullptr, &r.basebandFrequency, nullptr);
    r.modulationState = NodeModulationState(m_in);
    r.priority = SignalPriority(m_in);
    std::vector<std::complex<double>> points;
    if (GetConstellation(m_in, points, &r.constellation))
      r.points = points.size();
    // Reads the power twice, first from the input node with a null set, then from the set being
    // propagated. The tests expect the same figure by both ways.
    r.hasPower = GetSignalPower(m_in, nullptr, r.power);
    GetSignalPower(m_in, &set, r.setPower);
    Reads()[GetBlockName(1)] = r;
    return true;
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
};

}  // namespace signaltest

using signaltest::SQPROP;
using signaltest::SQPROPC;
using signaltest::SQREAD;

// Defines the registering object, an empty operating point table and the info number for T. The
// parameter and node tables are written separately, and their row counts without terminators must
// equal NPARAMS and NODES.
#define SQ_RECORD(T, NODES, NPARAMS)                                         \
  static KSysBlockEleRecord<T, NODES> s_record_##T(                          \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

// The rows must stay in the order of SQPROP::Param, because parameters are read by index. Numeric
// properties default to empty, meaning not written, while the MOD and CNST switches default to 0.
#define SQ_PROP_PARAMS(T)                               \
  template <>                                           \
  const KParamDef KConcreteEleRecord<T>::s_params[] = { \
      {L"ID", 4, 16, 0, L"P", L"Element ID"},           \
      {L"TSTEP", 0, 8, 0, L"", L"_TSTEP"},              \
      {L"SMPSYM", 0, 15, 0, L"", L"_SMPSYM"},           \
      {L"BSFRQ", 0, 0, 0, L"", L"_BSFRQ"},              \
      {L"SIGPRIO", 0, 15, 0, L"", L"_SIGPRIO"},         \
      {L"MOD", 2, 15, 0, L"0", L"Write _MOD"},          \
      {L"CNST", 2, 15, 0, L"0", L"Write _SCNSTI"},      \
      {L"POWER", 0, 11, 0, L"", L"Signal power"},       \
      {L"MAXPWR", 0, 11, 0, L"", L"Maximum power"},     \
      {L"PHSROT", 0, 7, 0, L"", L"Phase rotation"},     \
      KParamDef::Terminator(),                          \
  };

SQ_RECORD(SQPROP, 1, 10)
SQ_PROP_PARAMS(SQPROP)
template <>
const KNodeDefRec KConcreteEleRecord<SQPROP>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
// Differs from SQPROP in the node's data type, 3 instead of 1, which the measuring helpers treat
// as complex.
SQ_RECORD(SQPROPC, 1, 10)
SQ_PROP_PARAMS(SQPROPC)
template <>
const KNodeDefRec KConcreteEleRecord<SQPROPC>::s_nodes[] = {
    {L"Output", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
SQ_RECORD(SQREAD, 1, 1)
template <>
const KParamDef KConcreteEleRecord<SQREAD>::s_params[] = {
    {L"ID", 4, 16, 0, L"R", L"Element ID"},
    KParamDef::Terminator(),
};
// Data type 0 lets this input be connected to both the type 1 output of SQPROP and the type 3
// output of SQPROPC.
template <>
const KNodeDefRec KConcreteEleRecord<SQREAD>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace {

// An empty expected value means that RationalApprox must return false; otherwise it holds p and q
// with their signs.
struct FractionCase {
  double a, b;
  int32_t maxDenominator;
  std::optional<std::pair<int32_t, int32_t>> expected;
};

TEST(RationalApprox, ContinuedFractions) {
  const FractionCase cases[] = {
      // 0.003 = [0; 333, 3] -> 3/1000
      {3e3, 1e6, 4096, std::make_pair(3, 1000)},
      // 3.5: nearest-integer terms 4, -2 give -7/-2; the signs follow a, b
      {7, 2, 4096, std::make_pair(7, 2)},
      {5, 1, 4096, std::make_pair(5, 1)},  // whole number
      {1, 3, 4096, std::make_pair(1, 3)},
      {1, 3, 2, std::nullopt},  // q = 3 above the bound
      // -0.25 = [0; -4]: the sign stays on q
      {-1, 4, 4096, std::make_pair(1, -4)},
      // 0.75 = [1; -4] -> -3/-4, kept negative for negative a and b
      {-3, -4, 4096, std::make_pair(-3, -4)},
      {0, 5, 4096, std::nullopt},
      {5, 0, 4096, std::nullopt},
      {1, 1e-31, 4096, std::nullopt},  // b below 1e-30 counts as zero
      {INFINITY, 1, 4096, std::nullopt},
      // 1/sqrt(2) has no short expansion; ten terms miss 1e-10
      {1, std::sqrt(2.0), 1000000, std::nullopt},
  };
  for (const auto& c : cases) {
    int32_t p = 0, q = 0;
    bool found = RationalApprox(c.a, c.b, p, q, c.maxDenominator, 1e-8);
    // Must stop the test on a mismatch: the lines below dereference expected, which is valid only
    // when found and has_value agree.
    ASSERT_EQ(found, c.expected.has_value()) << c.a << "/" << c.b;
    if (found) {
      EXPECT_EQ(p, c.expected->first) << c.a << "/" << c.b;
      EXPECT_EQ(q, c.expected->second) << c.a << "/" << c.b;
    }
  }
}

TEST(TonePeriod, CommonPeriodOfTones) {
  struct Case {
    std::vector<double> frequencies;
    double f0, fs;
    int32_t maxPeriod;
    bool ok;
    int32_t period;
  } cases[] = {
      {{1e3}, 0, 1e6, 4096, true, 1000},
      {{1e3, 3e3}, 0, 1e6, 4096, true, 1000},       // 3/1000 shares q
      {{2e3, 1e3}, 0, 1e6, 4096, true, 1000},       // 500 divides 1000
      {{1e3, 1.5e3}, 0, 1e6, 4096, true, 2000},     // 1.5e3/1e6 = 3/2000
      {{0.0, 1e3}, 1e3, 1e6, 4096, true, 1000},     // offset -1e3 -> |q|
      {{1e3}, 1e3, 1e6, 4096, true, 1024},          // no offset
      {{1e3}, 0, 1e6, 512, false, 1024},            // q = 1000 > 512
      {{1e3, 1e6 / 7}, 0, 1e6, 4096, false, 1024},  // 1000 and 7 coprime
  };
  for (const auto& c : cases) {
    // Starts at -1 so that the check also proves the function wrote a period when it failed.
    int32_t period = -1;
    EXPECT_EQ(TonePeriod(c.frequencies.data(),
                         static_cast<int32_t>(c.frequencies.size()), c.f0, c.fs,
                         period, c.maxPeriod),
              c.ok)
        << c.frequencies[0];
    // 1024 is the result both for a failure and for tones without any offset, so the return value
    // is needed to tell the two apart.
    EXPECT_EQ(period, c.period) << c.frequencies[0];
  }
  // No tones at all counts as a failure, and the null pointer goes with a count of zero.
  int32_t period = -1;
  EXPECT_FALSE(TonePeriod(nullptr, 0, 0, 1e6, period, 4096));
  EXPECT_EQ(period, 1024);
}

// The percentage is twice the largest deviation from f0, times the excess factor, over fs, held
// between 1 and 100. In the fourth row the deviations are 1e5 and 5e4, so 2 * 1e5 * 2 / 1e6 gives
// 40 %. Without a usable e the factor is 1.5.
TEST(BandwidthPercent, ShareOfTheSamplingBand) {
  struct Case {
    double f1, f2, f0, fs, e, percent;
  } cases[] = {
      {1e9, 0, 0, 1e9, 0, 100},  // 300 % limited
      {1e3, 0, 0, 1e9, 0, 1},    // 3e-4 % limited
      {10e3, 0, 0, 1e6, 0, 3},   // 2 * 10e3 * 1.5 / 1e6 * 100
      // the larger deviation from f0 (1e5) with excess factor 2: 40 %
      {1.1e6, 0.95e6, 1e6, 1e6, 2, 40},
      {10e3, 0, 0, 1e6, 1.0, 3},      // e = 1 is not an excess: 1.5
      {10e3, 0, 0, 1e6, DBL_MAX, 3},  // undefined e: 1.5
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(BandwidthPercent(c.f1, c.f2, c.f0, c.fs, c.e), c.percent)
        << c.f1 << " " << c.e;
}

TEST(BandwidthPercent, ZeroSamplingFrequencyIsReported) {
  // The assertion log outlives a single test, so entries left by earlier ones would upset the
  // count below.
  zol::common::ClearAssertions();
  // A zero sampling frequency gives the upper limit of 100 along with the logged assertion, not a
  // division by zero.
  EXPECT_EQ(BandwidthPercent(1e3, 0, 0, 0.0, 0), 100.0);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "KMathUtil::IsAboveZero(freqSampling)");
  EXPECT_EQ(log[0].code, "PF");
}

// State 2 is a signal that is not complex, 1 complex baseband and 0 complex with a carrier of
// either sign. The last argument of IsModulated can mark a baseband signal as modulated, but it
// does not change the answer for a real one.
TEST(SignalModulation, StateAndFlag) {
  EXPECT_EQ(ModulationState(1, 5e9), 2);  // not complex
  EXPECT_EQ(ModulationState(2, 0.0), 2);
  EXPECT_EQ(ModulationState(3, 0.0), 1);    // complex baseband
  EXPECT_EQ(ModulationState(3, 1e-31), 1);  // below 1e-30 counts as zero
  EXPECT_EQ(ModulationState(3, 1e9), 0);
  EXPECT_EQ(ModulationState(3, -1e9), 0);
  EXPECT_TRUE(IsModulated(3, 1e9, false));
  EXPECT_TRUE(IsModulated(3, 0.0, true));
  EXPECT_FALSE(IsModulated(3, 0.0, false));
  EXPECT_FALSE(IsModulated(1, 1e9, true));
}

// The sign is dropped from the resistance and from the fallback alike: -50 gives 50 and -75 gives
// 75. With a reactance the result grows, here from 30 to about 83.3 ohms, and the sign of the
// reactance has no effect.
TEST(EffectiveResistance, OfImpedances) {
  struct Case {
    std::complex<double> z;
    double fallback, ohms;
  } cases[] = {
      {{50, 0}, 7, 50},
      {{-50, 0}, 7, 50},
      {{0, 0}, -75, 75},  // real part zero: the fallback
      // |Z| / |cos(arg Z)| = |Z|^2 / R = 2500 / 30
      {{30, 40}, 0, 2500.0 / 30.0},
      {{30, -40}, 0, 2500.0 / 30.0},
      {{50, DBL_MAX}, 0, 50},  // an undefined reactance is ignored
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(EffectiveResistance(c.z, c.fallback), c.ohms) << c.z;
}

TEST(PowerToVoltageFactor, HalfOverResistance) {
  EXPECT_DOUBLE_EQ(PowerToVoltageFactor({50, 0}), 0.01);  // 0.5 / 50
  // Half over the effective resistance |Z|^2 / R, so 30 + 40j gives 0.5 * 30 / 2500 = 0.006.
  EXPECT_DOUBLE_EQ(PowerToVoltageFactor({30, 40}), 0.5 * 30.0 / 2500.0);
  zol::common::ClearAssertions();
  // Zero impedance yields a factor of 0 and one log entry.
  EXPECT_EQ(PowerToVoltageFactor({0, 0}), 0.0);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "Z0!=0.0");
}

TEST(ScaleConstellation, PointsCarryThePower) {
  using C = std::complex<double>;
  // {1, -1} into 50 ohms: mean = 2 / (2 * 50 * 2) = 1/100, so 1 W needs
  // the scale sqrt(1 / 0.01) = 10.
  std::vector<C> points = {C(1, 0), C(-1, 0)};
  // Scales the vector in place, which is why the points are set anew before each further call.
  ScaleConstellation(points, 1.0, 50.0, 0.0);
  EXPECT_DOUBLE_EQ(points[0].real(), 10.0);
  EXPECT_DOUBLE_EQ(points[1].real(), -10.0);
  EXPECT_EQ(points[0].imag(), 0.0);

  // A quarter turn moves the points onto the imaginary axis.
  points = {C(1, 0), C(-1, 0)};
  ScaleConstellation(points, 1.0, 50.0, std::numbers::pi / 2);
  // Compared with a tolerance because the cosine of the rounded pi / 2 is tiny but not exactly
  // zero.
  EXPECT_NEAR(points[0].real(), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(points[0].imag(), 10.0);
  EXPECT_DOUBLE_EQ(points[1].imag(), -10.0);

  points = {C(3, 4)};
  ScaleConstellation(points, 4.0, 50.0, 0.0);
  // mean = 25 / 100; scale = sqrt(4 / 0.25) = 4
  EXPECT_DOUBLE_EQ(points[0].real(), 12.0);
  EXPECT_DOUBLE_EQ(points[0].imag(), 16.0);
}

using Params = std::vector<std::pair<std::string, std::string>>;

// Everything a test needs after the simulator is gone: the run result, what R read, the properties
// of the connection and the joined messages for failure output.
struct Propagated {
  zol::engine::RunResult result;
  signaltest::Read read;
  zol::engine::ConnectionProperties connection;
  std::string all;
};

/// P (SQPROP or SQPROPC) -> R (SQREAD), propagation only.
Propagated Propagate(const char* type, const Params& params) {
  // Keeps the reading of an earlier run from being taken for this one. If R stores nothing, the
  // lookup after the run creates an entry with defaults.
  signaltest::Reads().clear();
  zol::engine::DiagramBuilder b;
  b.Block("P", type, params).Block("R", "SQREAD");
  b.Connect("P", "Output", "R", "Input");
  zol::engine::Simulator sim(b.Build());
  Propagated p;
  p.result = sim.Check();
  p.read = signaltest::Reads()["R"];
  // The diagram has one connection, so index 0 is the one from P to R. The list is tested first
  // because a failed run may leave it empty.
  if (!sim.Connections().empty()) p.connection = sim.Connections()[0];
  // Joins the error and the messages, so a search finds a text wherever the engine put it.
  p.all = p.result.error;
  for (const auto& m : p.result.messages) p.all += "\n" + m.Line();
  return p;
}

TEST(SignalTiming, ReadFromTheInput) {
  struct Case {
    const char* type;
    Params params;
    bool hasTimeStep;
    double rate, centerFrequency, basebandFrequency;
    int32_t samplesPerSymbol, modulationState;
  } cases[] = {
      {"SQPROP", {{"TSTEP", "1e-9"}}, true, 1e9, 0, 0, 1, 2},
      {"SQPROPC",
       {{"TSTEP", "1e-6"}, {"SMPSYM", "4"}, {"BSFRQ", "2e9"}},
       true,
       1e6,
       2e9,
       2e9,
       4,
       0},
      // Without _TSTEP the rate is 1; a complex baseband signal is state 1.
      {"SQPROPC", {{"BSFRQ", "0"}}, false, 1.0, 0, 0, 1, 1},
      {"SQPROPC",
       {{"TSTEP", "1e-6"}, {"SMPSYM", "2.5"}},
       true,
       1e6,
       0,
       0,
       3,
       1},  // rounded half away from zero
      {"SQPROP",
       {{"TSTEP", "1e-6"}, {"SMPSYM", "0.4"}},
       true,
       1e6,
       0,
       0,
       1,
       2},  // below 1
  };
  for (const Case& c : cases) {
    Propagated p = Propagate(c.type, c.params);
    ASSERT_EQ(p.result.status, zol::engine::RunStatus::Ok) << p.all;
    const auto& r = p.read;
    EXPECT_EQ(r.hasTimeStep, c.hasTimeStep) << c.params[0].second;
    EXPECT_DOUBLE_EQ(r.rate, c.rate) << c.params[0].second;
    EXPECT_EQ(r.centerFrequency, c.centerFrequency) << c.params[0].second;
    EXPECT_EQ(r.basebandFrequency, c.basebandFrequency) << c.params[0].second;
    EXPECT_EQ(r.samplesPerSymbol, c.samplesPerSymbol) << c.params[0].second;
    EXPECT_EQ(r.modulationState, c.modulationState) << c.params[0].second;
  }
}

// P writes these values unchecked, and R reports them when it interprets its input, hence the
// prefix. 3e9 and 1e10 are whole numbers but exceed 2147483647, the largest int32_t, and get the
// same message as a fraction would.
TEST(SignalTiming, MalformedInputIsAnError) {
  struct Case {
    Params params;
    const char* error;
  } cases[] = {
      {{{"TSTEP", "0"}}, "R: Input signal's time step is near zero (=0s)."},
      {{{"TSTEP", "-1e-6"}},
       "R: Input signal's time step is near zero (=-1e-06s)."},
      {{{"TSTEP", "1e-6"}, {"SMPSYM", "3e9"}},
       "R: Propagated property _SMPSYM is not a integer"},
      {{{"TSTEP", "1e-6"}, {"SIGPRIO", "1e10"}},
       "R: Propagated property _SIGPRIO is not a integer"},
  };
  for (const Case& c : cases) {
    Propagated p = Propagate("SQPROP", c.params);
    EXPECT_NE(p.result.status, zol::engine::RunStatus::Ok) << c.error;
    EXPECT_NE(p.all.find(c.error), std::string::npos) << c.error << p.all;
  }
}

// The _MOD text takes precedence: it gives 1 even where SIGPRIO asks for 3. Without it a positive
// SIGPRIO is used as it stands, and a missing or negative one gives 0.
TEST(SignalPriority, ModulationMarkingFirst) {
  struct Case {
    Params params;
    int32_t priority;
  } cases[] = {
      {{{"TSTEP", "1e-6"}}, 0},
      {{{"TSTEP", "1e-6"}, {"SIGPRIO", "3"}}, 3},
      {{{"TSTEP", "1e-6"}, {"SIGPRIO", "-2"}}, 0},
      {{{"TSTEP", "1e-6"}, {"SIGPRIO", "3"}, {"MOD", "1"}}, 1},
  };
  for (const Case& c : cases) {
    Propagated p = Propagate("SQPROPC", c.params);
    ASSERT_EQ(p.result.status, zol::engine::RunStatus::Ok) << p.all;
    EXPECT_EQ(p.read.priority, c.priority) << c.params.back().first;
  }
}

TEST(SetSignalPower, PowerFiguresOnTheOutput) {
  Propagated p = Propagate("SQPROPC", {{"TSTEP", "1e-6"},
                                       {"POWER", "0.02"},
                                       {"MAXPWR", "0.04"},
                                       {"PHSROT", "0.5"},
                                       {"CNST", "1"}});
  ASSERT_EQ(p.result.status, zol::engine::RunStatus::Ok) << p.all;
  // Collects the first value of each numeric property. Text and empty properties are skipped, so
  // values[0] exists. A name that never arrived reads as 0 below and fails its comparison, since
  // the expected figures are all nonzero.
  std::map<std::string, double> seen;
  for (const auto& prop : p.connection.forward)
    if (!prop.isText && !prop.values.empty()) seen[prop.name] = prop.values[0];
  EXPECT_EQ(seen["_SPWR"], 0.02);
  EXPECT_EQ(seen["_RSPWR"], 0.02);
  EXPECT_EQ(seen["_RF"], 1.0);
  EXPECT_EQ(seen["_PHSROT"], 0.5);
  EXPECT_DOUBLE_EQ(seen["_MASPWR"], 2.0);  // 0.04 / 0.02
  EXPECT_TRUE(p.read.hasPower);
  EXPECT_EQ(p.read.power, 0.02);
  EXPECT_EQ(p.read.setPower, 0.02);
  EXPECT_EQ(p.read.constellation, "_SCNSTI");
  // Two points, from the four doubles that CNST writes.
  EXPECT_EQ(p.read.points, 2u);

  // No power figures without a power; no ratio without a maximum.
  Propagated plain = Propagate("SQPROP", {{"TSTEP", "1e-6"}});
  EXPECT_FALSE(plain.read.hasPower);
  // POWER without MAXPWR, so the maximum reaches SetSignalPower as DBL_MAX.
  Propagated noMax = Propagate("SQPROP", {{"TSTEP", "1e-6"}, {"POWER", "1"}});
  for (const auto& prop : noMax.connection.forward)
    EXPECT_NE(prop.name, "_MASPWR");
}

}  // namespace
