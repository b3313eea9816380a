//===- KSysSourceModelTest.cpp - Source timing in real propagations -----===//
//
// A small source on KSysSourceModel (SQSRC real, SQCSRC complex output) and
// a sink that asks for properties backward (SQSNK) run through the
// engine's propagation; the connection's property lists show what the
// source published.
//
//===----------------------------------------------------------------------===//
#include "model/KSysSourceModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <optional>
#include <string>

#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"
#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KPropertySet.h"
#include "registry/KSysBlockEleRecord.h"

namespace sourcetest {

struct Settled {
  double rate = 0.0;
  double centerFrequency = 0.0;
  int32_t blockSize = 0;
};
std::map<std::string, Settled>& Seen() {
  static std::map<std::string, Settled> seen;
  return seen;
}

/// RATE (Hz, empty: not given), ISDRATE (1: a data rate), CTRFRQ (Hz),
/// DEFRATE (default rate, Hz), BLKSZ and MULT for GetBlockSize.
class SQSRC : public KSysSourceModel {
 public:
  // The order must match the rows of SQ_SOURCE_PARAMS.
  enum Param { kId, kRate, kIsDataRate, kCtrFrq, kDefRate, kBlkSz, kMult };
  SQSRC() : KSysSourceModel("SQSRC") {}
  bool OnForwardProperties(KPropertySet& set) override {
    Settled s;
    // A false result means RATE was given but is not above zero; the other rate errors come from
    // the call itself.
    if (!SetSourceRate(m_out, GetParamReal(kRate, DBL_MAX),
                       GetParamInt(kIsDataRate, 0) != 0, &s.rate,
                       GetParamReal(kDefRate, DBL_MAX)))
      ThrowError("RATE must be > 0.0");
    SetSourceCenterFrequency(m_out, GetParamReal(kCtrFrq, DBL_MAX),
                             &s.centerFrequency);
    s.blockSize = GetBlockSize(*this, kBlkSz, GetParamInt(kMult, 0));
    // Stored before the base class runs and overwritten in each forward step, so the last one
    // stands. If a helper throws, nothing is stored for that step.
    Seen()[GetBlockName(1)] = s;
    return KSysSourceModel::OnForwardProperties(set);
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }

 protected:
  KBaseOutputBlock m_out{0, m_firstNode};
};

// A class of its own because the record tables belong to a class: this gives SQCSRC its own output
// node row, a complex one. The inherited constructor still passes SQSRC as the name.
class SQCSRC : public SQSRC {};

/// Asks backward for TSTEP, STSTEP, BSFRQ and PDATA when they are given.
class SQSNK : public KSystemModelBasic {
 public:
  enum Param { kId, kTStep, kSTStep, kBsFrq, kPData };
  bool OnBackwardProperties(KPropertySet& set) override {
    const std::pair<Param, const char*> asks[] = {{kTStep, "_TSTEP"},
                                                  {kSTStep, "_STSTEP"},
                                                  {kBsFrq, "_BSFRQ"},
                                                  {kPData, "_PDATA"}};
    // A blank parameter comes back as DBL_MAX and leaves its property alone, so each test case
    // asks for exactly the properties it names.
    for (const auto& [param, name] : asks) {
      double v = GetParamReal(param, DBL_MAX);
      if (v != DBL_MAX) set.SetValues(name, &v, 1);
    }
    return true;
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
};

}  // namespace sourcetest

using sourcetest::SQCSRC;
using sourcetest::SQSNK;
using sourcetest::SQSRC;

// T must be a plain name, as it is pasted into a variable name and also turned into a string.
// NODES and NPARAMS are the row counts of the tables without the terminator: 1 and 7 for the
// sources, 1 and 5 for the sink.
#define SQ_RECORD(T, NODES, NPARAMS)                                         \
  static KSysBlockEleRecord<T, NODES> s_record_##T(                          \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

// Shared by both sources, which use the same Param enum: a row added here needs its enumerator at
// the same place and a new count in both SQ_RECORD lines. RATE, CTRFRQ, DEFRATE and BLKSZ are
// blank by default, which counts as not given.
#define SQ_SOURCE_PARAMS(T)                                \
  template <>                                              \
  const KParamDef KConcreteEleRecord<T>::s_params[] = {    \
      {L"ID", 4, 16, 0, L"S", L"Element ID"},              \
      {L"RATE", 0, 0, 0, L"", L"Rate"},                    \
      {L"ISDRATE", 2, 15, 0, L"0", L"A data rate"},        \
      {L"CTRFRQ", 0, 0, 0, L"", L"Center frequency"},      \
      {L"DEFRATE", 0, 0, 0, L"", L"Default rate"},         \
      {L"BLKSZ", 2, 15, 0, L"", L"Block size"},            \
      {L"MULT", 2, 15, 0, L"0", L"Block size multiplier"}, \
      KParamDef::Terminator(),                             \
  };

SQ_RECORD(SQSRC, 1, 7)
SQ_SOURCE_PARAMS(SQSRC)
template <>
const KNodeDefRec KConcreteEleRecord<SQSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

SQ_RECORD(SQCSRC, 1, 7)
SQ_SOURCE_PARAMS(SQCSRC)
template <>
const KNodeDefRec KConcreteEleRecord<SQCSRC>::s_nodes[] = {
    {L"Output", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

SQ_RECORD(SQSNK, 1, 5)
template <>
const KParamDef KConcreteEleRecord<SQSNK>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"", L"Time step asked for"},
    {L"STSTEP", 0, 8, 0, L"", L"Suggested time step asked for"},
    {L"BSFRQ", 0, 0, 0, L"", L"Center frequency asked for"},
    {L"PDATA", 0, 15, 0, L"", L"_PDATA written backward"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<SQSNK>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace {

using zol::engine::ConnectionProperties;
using zol::engine::DiagramBuilder;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;
using Params = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
  RunResult result;
  // Copied out of the simulator, which does not outlive Propagate.
  ConnectionProperties connection;
  sourcetest::Settled settled;
  std::string all;  // error and every message
};

/// Propagates S (a `type` source) -> K (SQSNK) with the given options.
Outcome Propagate(const char* type, const Params& source, const Params& sink,
                  const Params& options = {}) {
  // The record of an earlier case would otherwise be read as this one's when the source throws
  // before storing its own.
  sourcetest::Seen().clear();
  DiagramBuilder b;
  for (const auto& [name, text] : options) b.Option(name, text);
  b.Block("S", type, source).Block("K", "SQSNK", sink);
  b.Connect("S", "Output", "K", "Input");
  Simulator sim(b.Build());
  Outcome o;
  o.result = sim.Check();
  // Without a connection the outcome keeps empty property lists, and Number and Text return
  // nullopt.
  if (!sim.Connections().empty()) o.connection = sim.Connections()[0];
  o.settled = sourcetest::Seen()["S"];
  o.all = o.result.error;
  for (const auto& m : o.result.messages) o.all += "\n" + m.Line();
  return o;
}

const ConnectionProperties::Property* Find(const ConnectionProperties& c,
                                           const std::string& name) {
  // Looks only at the forward list. The result points into c and is valid only as long as the
  // Outcome it belongs to.
  for (const auto& p : c.forward)
    if (p.name == name) return &p;
  return nullptr;
}

std::optional<double> Number(const Outcome& o, const std::string& name) {
  const auto* p = Find(o.connection, name);
  // An absent property, a text and an empty list all give nullopt, so expecting 0.0 also proves
  // that the property was published.
  if (!p || p->isText || p->values.empty()) return std::nullopt;
  return p->values[0];
}

std::optional<std::string> Text(const Outcome& o, const std::string& name) {
  const auto* p = Find(o.connection, name);
  if (!p || !p->isText) return std::nullopt;
  return p->text;
}

// RATE is used as given. What downstream asks for and DEFRATE each go before the system option:
// DEFRATE 5e5 gives 1 / 5e5 = 2e-6 s although _SMPFRQ says 3e6.
TEST(KSysSourceModel, RateFromParameterDownstreamDefaultOrOption) {
  struct Case {
    const char* what;
    Params source, sink, options;
    // In these cases _BPTSTP is 0 when the source brings its own rate and 1 when it adopts one; a
    // sink that also writes _PDATA turns the adopted case back to 0. _PSIGBW is 100 for a sampling
    // frequency and DBL_MAX for the data rate.
    double tstep, bptstp, psigbw;
  } cases[] = {
      {"own rate", {{"RATE", "2e6"}}, {}, {}, 5e-7, 0, 100},
      {"own rate agreeing with downstream",
       {{"RATE", "1e6"}},
       {{"TSTEP", "1e-6"}},
       {},
       1e-6,
       0,
       100},
      // The option serves the first forward step; the next round adopts
      // the time step the sink asked for.
      {"downstream time step",
       {},
       {{"TSTEP", "1e-6"}},
       {{"_SMPFRQ", "3e6"}},
       1e-6,
       1,
       100},
      {"downstream without any option",
       {},
       {{"TSTEP", "1e-6"}},
       {},
       1e-6,
       1,
       100},
      {"downstream that published its own rate",
       {},
       {{"TSTEP", "1e-6"}, {"PDATA", "1"}},
       {},
       1e-6,
       0,
       100},
      {"suggested time step", {}, {{"STSTEP", "4e-6"}}, {}, 4e-6, 1, 100},
      {"default rate",
       {{"DEFRATE", "5e5"}},
       {},
       {{"_SMPFRQ", "3e6"}},
       2e-6,
       1,
       100},
      {"system option", {}, {}, {{"_SMPFRQ", "4e6"}}, 2.5e-7, 1, 100},
      {"data rate option",
       {{"ISDRATE", "1"}},
       {},
       {{"_DRATE", "1e3"}},
       1e-3,
       1,
       DBL_MAX},
  };
  for (const Case& c : cases) {
    Outcome o = Propagate("SQSRC", c.source, c.sink, c.options);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << c.what << o.all;
    EXPECT_DOUBLE_EQ(Number(o, "_TSTEP").value_or(-1), c.tstep) << c.what;
    // The rate handed back to the source must agree with the published step: 1 / 5e-7 = 2e6.
    EXPECT_DOUBLE_EQ(o.settled.rate, 1.0 / c.tstep) << c.what;
    EXPECT_EQ(Number(o, "_BPTSTP"), c.bptstp) << c.what;
    EXPECT_EQ(Number(o, "_PSIGBW"), c.psigbw) << c.what;
    EXPECT_EQ(Number(o, "_SDLY"), 0.0) << c.what;
    EXPECT_EQ(Number(o, "_PHSROT"), 0.0) << c.what;
    EXPECT_EQ(Text(o, "_SRC"), "SQSRC") << c.what;
    EXPECT_EQ(Text(o, "_SRCID"), "S") << c.what;
  }
}

TEST(KSysSourceModel, RateErrors) {
  const char* advice =
      " Adjust RATE, SMPSYM or SMPFRQ to ensure Sampling Freq. at each port "
      "of merging blocks (COMB, MIXER, ADD, etc.) is the same. Recall SMPFRQ "
      "= RATE * SMPSYM.";
  const char* dataAdvice =
      " Adjust RATE or SMPSYM to ensure Sampling Freq. at each port of "
      "merging blocks (COMB, MIXER, ADD, etc.) is the same. Recall SMPFRQ = "
      "RATE * SMPSYM.";
  // In the two conflict cases the sink's time step is turned into a rate for the message: 1 / 1e-6
  // = 1 MHz against RATE 2e6, and 1 / 1e-3 = 1 kHz against 2e3.
  struct Case {
    Params source, sink, options;
    std::string error;
  } cases[] = {
      // Source first, downstream second.
      {{{"RATE", "2e6"}},
       {{"TSTEP", "1e-6"}},
       {},
       std::string("Incompatible Sampling Frequencies in source (=2 MHz) and "
                   "downstream (=1 MHz).") +
           advice},
      {{{"RATE", "2e3"}, {"ISDRATE", "1"}},
       {{"TSTEP", "1e-3"}},
       {},
       std::string("Incompatible Data Rates in source (=2 kHz) and "
                   "downstream (=1 kHz).") +
           dataAdvice},
      {{}, {}, {}, "Could not determine the sampling frequency to be used."},
      {{{"ISDRATE", "1"}},
       {},
       {},
       "Could not determine the data rate to be used."},
      {{}, {}, {{"_SMPFRQ", "0"}}, "System option _SMPFRQ must be > 0.0"},
      {{{"ISDRATE", "1"}},
       {},
       {{"_DRATE", "-1"}},
       "System option _DRATE must be > 0.0"},
      // A given rate that is not above zero is the caller's message.
      {{{"RATE", "0"}}, {}, {}, "RATE must be > 0.0"},
  };
  for (const Case& c : cases) {
    Outcome o = Propagate("SQSRC", c.source, c.sink, c.options);
    EXPECT_NE(o.result.status, RunStatus::Ok) << c.error;
    // The block name S in front shows that the source raised the error. That includes the RATE
    // message, which SQSRC itself throws after SetSourceRate returns false.
    EXPECT_NE(o.all.find("S: " + c.error), std::string::npos)
        << c.error << "\n--- got:\n"
        << o.all;
  }
}

TEST(KSysSourceModel, DefaultRateNotAboveZeroIsReported) {
  // Drops reports left by earlier tests, which would otherwise be found below.
  zol::common::ClearAssertions();
  // A DEFRATE of 0 is not an error as a RATE of 0 is: it is reported as an assertion and passed
  // over, and 1 / 4e6 = 2.5e-7 comes from the option.
  Outcome o = Propagate("SQSRC", {{"DEFRATE", "0"}}, {}, {{"_SMPFRQ", "4e6"}});
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.all;
  // The system option serves instead of the unusable default.
  EXPECT_DOUBLE_EQ(Number(o, "_TSTEP").value_or(-1), 2.5e-7);
  bool reported = false;
  // Matches the text of the asserted expression, so renaming defRate or rewording that check
  // breaks this test. Other assertions may be in the list.
  for (const auto& a : zol::common::TakeAssertions())
    reported |= a.expression == "KMathUtil::IsAboveZero(defRate)";
  EXPECT_TRUE(reported);
}

TEST(KSysSourceModel, CenterFrequency) {
  const Params rate = {{"RATE", "1e6"}};
  // Complex output: the parameter, else the downstream value.
  Outcome own = Propagate("SQCSRC", {{"RATE", "1e6"}, {"CTRFRQ", "2e9"}}, {});
  ASSERT_EQ(own.result.status, RunStatus::Ok) << own.all;
  EXPECT_EQ(Number(own, "_BSFRQ"), 2e9);
  EXPECT_EQ(own.settled.centerFrequency, 2e9);

  // Nothing is given at the source, so the sink's 5e8 is adopted, published and handed back to the
  // source.
  Outcome adopted = Propagate("SQCSRC", rate, {{"BSFRQ", "5e8"}});
  ASSERT_EQ(adopted.result.status, RunStatus::Ok) << adopted.all;
  EXPECT_EQ(Number(adopted, "_BSFRQ"), 5e8);
  EXPECT_EQ(adopted.settled.centerFrequency, 5e8);

  Outcome none = Propagate("SQCSRC", rate, {});
  ASSERT_EQ(none.result.status, RunStatus::Ok) << none.all;
  // With no frequency on either side the property stays absent; it is not published as 0.
  EXPECT_EQ(Number(none, "_BSFRQ"), std::nullopt);

  // Real output: a warning, no _BSFRQ, and 0.0 for the caller.
  Outcome real = Propagate("SQSRC", {{"RATE", "1e6"}, {"CTRFRQ", "1e9"}}, {});
  ASSERT_EQ(real.result.status, RunStatus::Ok) << real.all;
  EXPECT_EQ(Number(real, "_BSFRQ"), std::nullopt);
  EXPECT_EQ(real.settled.centerFrequency, 0.0);
  // Counted rather than just looked for, so a warning repeated in later propagation steps would
  // fail the test.
  int warnings = 0;
  for (const auto& m : real.result.messages)
    warnings += m.warning && m.block == "S" &&
                m.text ==
                    "CTRFRQ is only used for complex signals, and will be "
                    "ignored";
  EXPECT_EQ(warnings, 1) << real.all;
}

TEST(KSysSourceModel, BlockSize) {
  // Without a BLKSZ above zero the size comes from _BLKSZ, or is 100 without that option, times
  // MULT; MULT 0 leaves it unmultiplied. Rounding comes before the multiplier: 7.5 becomes 8 and 8
  // * 4 = 32, not 30. The limit comes last: 50000 * 4 = 200000 is cut to 100000.
  struct Case {
    // Text, not a number, so that a case can also leave BLKSZ blank; blank and 0 both fall back.
    const char* blksz;
    const char* mult;
    const char* option;  // _BLKSZ, null when absent
    int32_t expected;
  } cases[] = {
      {"64", "4", nullptr, 64},  // the multiplier is for fallbacks
      {"0", "0", nullptr, 100},    {"", "0", nullptr, 100},
      {"0", "3", nullptr, 300},  // 100 x 3
      {"-5", "0", "7.5", 8},     // rounded half away from zero
      {"0", "4", "7.5", 32},       {"250000", "0", nullptr, 100000},  // clamped
      {"0", "4", "50000", 100000},
  };
  for (const Case& c : cases) {
    // The source has no RATE here, and without this option the check would fail before a block
    // size is found.
    Params options = {{"_SMPFRQ", "1e6"}};
    if (c.option) options.push_back({"_BLKSZ", c.option});
    Outcome o =
        Propagate("SQSRC", {{"BLKSZ", c.blksz}, {"MULT", c.mult}}, {}, options);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.all;
    EXPECT_EQ(o.settled.blockSize, c.expected)
        << c.blksz << " x " << c.mult << " option "
        << (c.option ? c.option : "-");
  }
  // 0 gives the default 100, while 1 is kept as the smallest size; 100001 is the first value to be
  // cut.
  EXPECT_EQ(KSysSourceModel::ClampBlockSize(0), 100);
  EXPECT_EQ(KSysSourceModel::ClampBlockSize(1), 1);
  EXPECT_EQ(KSysSourceModel::ClampBlockSize(100000), 100000);
  EXPECT_EQ(KSysSourceModel::ClampBlockSize(100001), 100000);
}

}  // namespace
