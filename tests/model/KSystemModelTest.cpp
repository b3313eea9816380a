//===- KSystemModelTest.cpp - The model base in real runs ---------------===//
//
// Small blocks (ModelTestBlocks) run through the engine: propagation, the
// timing choice, sample transfer, the exception barrier.
//
//===----------------------------------------------------------------------===//
#include "model/KSystemModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>

#include "FakeHost.h"
#include "ModelTestBlocks.h"
#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"
#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KSystemModelBasic.h"
#include "util/StringUtil.h"

using zol::engine::DiagramBuilder;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;

namespace {

std::string AllMessages(const RunResult& r) {
  std::string all = r.error;
  for (const auto& m : r.messages) all += "\n" + m.Line();
  return all;
}

RunResult RunDiagram(DiagramBuilder& b) {
  modeltest::Reset();
  static std::unique_ptr<Simulator> sim;
  sim = std::make_unique<Simulator>(b.Build());
  return sim->Run();
}

std::vector<double> Range(double from, double to) {
  std::vector<double> v;
  for (double x = from; x <= to; x += 1.0) v.push_back(x);
  return v;
}

TEST(KSystemModel, SourceSamplesReachTheSinkInOrder) {
  // Block transfers (AdvanceBlockOutputs) and FIFO writes; 4 samples per
  // pass, stop time 12 us at 1 us per sample: three passes.
  for (const char* source : {"MTSRC", "MTFSRC"}) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "12e-6");
    b.Block("S", source, {{"TSTEP", "1e-6"}, {"N", "4"}});
    b.Block("K", "MTSNK");
    b.Connect("S", "Output", "K", "Input");
    RunResult r = RunDiagram(b);
    ASSERT_EQ(r.status, RunStatus::Ok) << source << AllMessages(r);
    auto& k = modeltest::Observations()["K"];
    EXPECT_EQ(k.samples, Range(1, 12)) << source;
    EXPECT_DOUBLE_EQ(k.numbers["_TSTEP"], 1e-6) << source;
  }
}

TEST(KSystemModel, FanOutFeedsEveryInput) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-6");
  b.Block("S", "MTSRC", {{"N", "4"}, {"TEXT", "\"alpha\""}});
  b.Block("K1", "MTSNK").Block("K2", "MTSNK");
  b.Connect("S", "Output", "K1", "Input").Connect("S", "Output", "K2", "Input");
  RunResult r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  for (const char* k : {"K1", "K2"}) {
    auto& o = modeltest::Observations()[k];
    EXPECT_EQ(o.samples, Range(1, 8)) << k;
    // The text property travels encoded in the host's property name.
    EXPECT_EQ(o.texts["_SRC"], "alpha") << k;
  }
}

TEST(KSystemModel, BackwardPropagationGivesTheSourceItsTimeStep) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-3");
  b.Block("S", "MTSRC", {{"TSTEP", ""}, {"N", "4"}});
  b.Block("K", "MTSNK", {{"TSTEP", "1e-3"}});
  b.Connect("S", "Output", "K", "Input");
  RunResult r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& k = modeltest::Observations()["K"];
  EXPECT_DOUBLE_EQ(k.numbers["_TSTEP"], 1e-3);
  EXPECT_EQ(k.samples.size(), 8u);
}

TEST(KSystemModel, MergedTimeStepsMustAgree) {
  struct Case {
    const char* tstepB;
    const char* options;
    const char* error;  // "" when the run succeeds
  };
  const Case cases[] = {
      {"1e-6", "8", ""},
      // Within the mantissa tolerance.
      {"1.00000000001e-6", "8", ""},
      // A is node 1, B node 2; the node list runs from B, so B is merged
      // first and A's value is named first.
      {"2e-6", "8", "Time steps do not match: node 1=1 us, node 2=2 us"},
      {"2e-6", "9", ""},  // option 1: no time-step check
  };
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Block("SA", "MTFSRC", {{"TSTEP", "1e-6"}});
    b.Block("SB", "MTFSRC", {{"TSTEP", c.tstepB}});
    b.Block("M", "MTMRG", {{"OPT", c.options}});
    b.Block("K", "MTSNK");
    b.Connect("SA", "Output", "M", "A").Connect("SB", "Output", "M", "B");
    b.Connect("M", "Y", "K", "Input");
    RunResult r = RunDiagram(b);
    std::string all = AllMessages(r);
    if (*c.error) {
      EXPECT_EQ(r.status, RunStatus::Failed) << c.tstepB;
      EXPECT_NE(all.find(std::string("M: ") + c.error), std::string::npos)
          << all;
    } else {
      EXPECT_EQ(r.status, RunStatus::Ok) << c.tstepB << all;
    }
  }
}

TEST(KSystemModel, TimingChoicePendsBeforeThePassesAndFailsAfter) {
  // Before any pass a rate conflict is a pending message and another round,
  // so propagation never completes and the message is named. At the second
  // sweep point (passes already run) the same conflict is an error. No
  // input fixed its rate (_BPTSTP), so the timing input is the last one in
  // node-list order: A, node 1.
  const char* message =
      "Sampling frequency of node 2 (=500 kHz) could not be set to 1 MHz "
      "which is required by node 1 (=1 MHz).";
  struct Case {
    const char* tstepB;
    const char* swept;
  };
  const Case cases[] = {{"2e-6", "{1}"}, {"1e-6*t", "{1, 2}"}};
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Variable("t", "1").Sweep("t", c.swept);
    b.Block("SA", "MTFSRC", {{"TSTEP", "1e-6"}});
    b.Block("SB", "MTFSRC", {{"TSTEP", c.tstepB}});
    b.Block("M", "MTMRG", {{"TIMING", "1"}, {"OPT", "9"}});
    b.Block("K", "MTSNK");
    b.Connect("SA", "Output", "M", "A").Connect("SB", "Output", "M", "B");
    b.Connect("M", "Y", "K", "Input");
    RunResult r = RunDiagram(b);
    std::string all = AllMessages(r);
    EXPECT_EQ(r.status, RunStatus::Failed) << all;
    EXPECT_NE(all.find(message), std::string::npos) << c.swept << all;
    if (std::string(c.swept) == "{1}") {
      // Pending, not reported as the block's error.
      EXPECT_EQ(all.find(std::string("M: ") + message), std::string::npos)
          << all;
    } else {
      // The first point ran with matching rates.
      EXPECT_GT(modeltest::Observations()["K"].samples.size(), 0u);
      EXPECT_NE(all.find(std::string("M: ") + message), std::string::npos)
          << all;
    }
  }
}

TEST(KSystemModel, AnInputWhoseSourceFixedItsRateSetsTheTiming) {
  // _BPTSTP 0 marks a rate the source fixed itself; among such inputs (or,
  // without any, among all) the last in node-list order (A) wins.
  struct Case {
    const char *bptA, *bptB;
    int timingNode, otherNode;
  };
  const Case cases[] = {
      {"", "", 1, 2}, {"0", "0", 1, 2}, {"1", "0", 2, 1}, {"0", "1", 1, 2}};
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Block("SA", "MTFSRC", {{"TSTEP", "1e-6"}, {"BPT", c.bptA}});
    b.Block("SB", "MTFSRC", {{"TSTEP", "2e-6"}, {"BPT", c.bptB}});
    b.Block("M", "MTMRG", {{"TIMING", "1"}, {"OPT", "9"}});
    b.Block("K", "MTSNK");
    b.Connect("SA", "Output", "M", "A").Connect("SB", "Output", "M", "B");
    b.Connect("M", "Y", "K", "Input");
    RunResult r = RunDiagram(b);
    const char* rate[] = {"", "1 MHz", "500 kHz"};
    std::string expected = zol::util::FormatString(
        "Sampling frequency of node %d (=%s) could not be set to %s which is "
        "required by node %d (=%s).",
        c.otherNode, rate[c.otherNode], rate[c.timingNode], c.timingNode,
        rate[c.timingNode]);
    EXPECT_NE(AllMessages(r).find(expected), std::string::npos)
        << c.bptA << "/" << c.bptB << AllMessages(r);
  }
}

TEST(KSystemModel, TimingChoiceSkipsAgreeingInputs) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-6");
  b.Block("SA", "MTFSRC", {{"TSTEP", "1e-6"}});
  b.Block("SB", "MTFSRC", {{"TSTEP", "1e-6"}, {"START", "100"}});
  b.Block("M", "MTMRG", {{"TIMING", "1"}});
  b.Block("K", "MTSNK");
  b.Connect("SA", "Output", "M", "A").Connect("SB", "Output", "M", "B");
  b.Connect("M", "Y", "K", "Input");
  RunResult r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  // Y = A + B sample by sample: 1+100, 2+101, ...
  EXPECT_EQ(modeltest::Observations()["K"].samples,
            (std::vector<double>{101, 103, 105, 107}));
  // Both inputs held one pass of four samples.
  EXPECT_EQ(modeltest::Observations()["M"].numbers["minAvailable"], 4);
}

TEST(KSystemModel, FeedbackLoopSeesThePreviousPass) {
  // M's output feeds its own input B, excluded from forward propagation.
  // FIFO writes reach the loop input at once, so B holds the previous
  // output sample: a running sum.
  DiagramBuilder b;
  b.Option("STOP_TIME", "12e-6");
  b.Block("S", "MTFSRC", {{"N", "4"}, {"START", "1"}});
  b.Block("M", "MTMRG", {{"LOOP", "1"}});
  b.Block("K", "MTSNK");
  b.Connect("S", "Output", "M", "A").Connect("M", "Y", "M", "B");
  b.Connect("M", "Y", "K", "Input");
  RunResult r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& m = modeltest::Observations()["M"].numbers;
  EXPECT_EQ(m["loopYB"], 1);  // Y feeds B: a feedback path
  EXPECT_EQ(m["loopYA"], 0);
  const auto& y = modeltest::Observations()["K"].samples;
  ASSERT_GE(y.size(), 8u);
  // y[n] = x[n] + y[n-1] with x = 1, 2, 3, ...: y[n] = (n+1)(n+2)/2.
  for (size_t n = 0; n < y.size(); ++n)
    EXPECT_DOUBLE_EQ(y[n], (n + 1) * (n + 2) / 2.0) << n;
}

TEST(KSystemModel, GuardSamplesAroundSamplesAndBlocks) {
  struct Case {
    const char* blocks;
    std::vector<double> expected;
  };
  // Input 1 ... 8 in two passes; zeros before the first sample. FIFO:
  // (past, current, future), the last sample held back as the future
  // guard. Blocks of two: (past, two, future) while the future is there.
  const Case cases[] = {
      {"0", {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4, 5, 6, 5, 6, 7, 6, 7, 8}},
      {"1", {0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "8e-6");
    b.Block("S", "MTFSRC", {{"N", "4"}});
    b.Block("G", "MTGRD", {{"BLOCKS", c.blocks}});
    b.Block("K", "MTSNK");
    b.Connect("S", "Output", "G", "Input").Connect("G", "Output", "K", "Input");
    RunResult r = RunDiagram(b);
    ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
    EXPECT_EQ(modeltest::Observations()["K"].samples, c.expected) << c.blocks;
  }
}

TEST(KSystemModel, ExceptionInAPassBecomesTheBlocksError) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "40e-6");
  b.Block("S", "MTSRC");
  b.Block("K", "MTSNK", {{"THROWAT", "2"}});
  b.Connect("S", "Output", "K", "Input");
  RunResult r = RunDiagram(b);
  EXPECT_EQ(r.status, RunStatus::Failed);
  std::string all = AllMessages(r);
  EXPECT_NE(all.find("K: sink failed at pass 2"), std::string::npos) << all;
  EXPECT_EQ(modeltest::Observations()["K"].passes, 2);
}

/// Source -> probe -> sink with the probe's parameters.
RunResult RunProbe(
    const std::vector<std::pair<std::string, std::string>>& probe,
    const std::vector<std::pair<std::string, std::string>>& source = {},
    const char* stopTime = "8e-6") {
  DiagramBuilder b;
  b.Option("STOP_TIME", stopTime);
  b.Block("S", "MTFSRC", source);
  b.Block("P", "MTPRB", probe);
  b.Block("K", "MTSNK");
  b.Connect("S", "Output", "P", "Input").Connect("P", "Output", "K", "Input");
  return RunDiagram(b);
}

TEST(KSystemModel, NodeScalesConvertTimeStepAndSamplesPerSymbol) {
  // Output time scale s: the output's _TSTEP is the block's / s, its
  // _SMPSYM the block's x s (sample-rate scale 1/s).
  RunResult r = RunProbe({{"OSCL", "2"}}, {{"SPS", "4"}});
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& k = modeltest::Observations()["K"].numbers;
  EXPECT_DOUBLE_EQ(k["_TSTEP"], 0.5e-6);
  EXPECT_DOUBLE_EQ(k["_SMPSYM"], 8.0);
  // Input time scale: the merged _TSTEP is the node's x s.
  r = RunProbe({{"ISCL", "3"}});
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  EXPECT_DOUBLE_EQ(modeltest::Observations()["P"].numbers["_TSTEP"], 3e-6);
  EXPECT_DOUBLE_EQ(modeltest::Observations()["K"].numbers["_TSTEP"], 3e-6);
}

TEST(KSystemModel, BadScalesAndNodeIndicesFailTheSetUp) {
  RunResult r = RunProbe({{"OSCL", "0"}});
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_NE(AllMessages(r).find("P: ResampleDataStream(): Scale must be > 0"),
            std::string::npos)
      << AllMessages(r);
  r = RunProbe({{"ISCL", "-1"}});
  EXPECT_NE(AllMessages(r).find("P: Time scale must be > 0.0"),
            std::string::npos)
      << AllMessages(r);
  DiagramBuilder b;
  b.Block("S", "MTFSRC").Block("B", "MTBAD");
  b.Connect("S", "Output", "B", "Input");
  r = RunDiagram(b);
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_NE(
      AllMessages(r).find("B: The model implementation has too many nodes"),
      std::string::npos)
      << AllMessages(r);
}

TEST(KSystemModel, CenterFrequencyNeverReachesARealNode) {
  RunResult r = RunProbe({}, {{"FREQ", "1e9"}});
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  EXPECT_EQ(modeltest::Observations()["P"].numbers.count("_BSFRQ"), 0u);
}

TEST(KSystemModel, ParameterGetters) {
  RunResult r = RunProbe({});
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& p = modeltest::Observations()["P"].numbers;
  // Five values, two copied.
  EXPECT_EQ(p["vecCount"], 5);
  EXPECT_EQ(p["vec0"], 1);
  EXPECT_EQ(p["vec1"], 2);
  EXPECT_EQ(p["intCount"], 5);
  EXPECT_EQ(p["complexCount"], 2);
  EXPECT_EQ(p["complexIm"], 3);
  // An empty parameter: the default, and no values.
  EXPECT_EQ(p["emptyInt"], -7);
  EXPECT_EQ(p["emptyCount"], 0);
  // Defaults of the fixed system options; STOP_TIME is set.
  EXPECT_EQ(p["z0"], 50.0);
  EXPECT_EQ(p["tamb"], 290.0);
  EXPECT_EQ(p["zeroTol"], 1e-30);
  EXPECT_DOUBLE_EQ(p["stop"], 8e-6);
}

TEST(KSystemModel, TablesFromValuesAndFromDataFiles) {
  RunResult r = RunProbe({});
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& p = modeltest::Observations()["P"].numbers;
  // Plain values: the vector itself.
  EXPECT_EQ(p["tableCount"], 2);
  EXPECT_EQ(p["table1"], 8);
  // data/table.txt: columns (RE s, IM V), rows (1 2), (3 4), (5 6).
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-6");
  b.Block("S", "MTFSRC").Block("P", "MTPRB").Block("K", "MTSNK");
  b.DataFile("P", "TABLE", ZOL_TEST_DATA_DIR "/model/data/table.txt");
  b.Connect("S", "Output", "P", "Input").Connect("P", "Output", "K", "Input");
  r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  auto& q = modeltest::Observations()["P"].numbers;
  // Real reading: rows x columns, row-major.
  ASSERT_EQ(q["tableCount"], 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(q["table" + std::to_string(i)], i + 1) << i;
  // Complex reading: one signal re + j im per row; the last is 5 + 6j.
  EXPECT_EQ(q["ctableCount"], 3);
  EXPECT_EQ(q["ctableLastIm"], 6);
}

TEST(KSystemModel, AdmittanceMatricesOfOrdinaryAndTransparentBlocks) {
  // Z0 = 50 ohm, two RF nodes (none marked, so every node counts).
  // Ordinary: 1/Z0 on the diagonal. Transparent: S = 0.9999999 between
  // the input and its output, Y = (2 (I + S)^-1 - I) / Z0:
  // Y11 = (2 / (1 - s^2) - 1) / 50, Y12 = -2 s / (1 - s^2) / 50.
  const double s = 0.9999999, d = 1 - s * s;
  struct Case {
    const char* transparent;
    double y11, y12;
  };
  const Case cases[] = {{"0", 0.02, 0.0},
                        {"1", (2 / d - 1) / 50, -2 * s / d / 50}};
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Block("S", "MTFSRC").Block("R", "MTRF", {{"TRANSP", c.transparent}});
    b.Block("K", "MTSNK");
    b.Connect("S", "Output", "R", "Input").Connect("R", "Output", "K", "Input");
    RunResult r = RunDiagram(b);
    ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
    auto& o = modeltest::Observations()["R"].numbers;
    // Connected real nodes make the block answer IKSysRFBlock.
    ASSERT_EQ(o["answersRF"], 1);
    EXPECT_EQ(o["result"], 0);
    ASSERT_EQ(o["size"], 2);
    EXPECT_NEAR(o["y11"], c.y11, 1e-6 * std::abs(c.y11)) << c.transparent;
    EXPECT_NEAR(o["y22"], c.y11, 1e-6 * std::abs(c.y11)) << c.transparent;
    EXPECT_NEAR(o["y12"], c.y12, 1e-6 * std::abs(c.y12) + 1e-12);
    EXPECT_NEAR(o["y21"], c.y12, 1e-6 * std::abs(c.y12) + 1e-12);
  }
}

TEST(KSystemModel, AWarningCodeIsGivenOncePerSetUp) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-6");
  b.Variable("v", "1").Sweep("v", "{1, 2}");
  b.Block("S", "MTFSRC").Block("P", "MTPRB", {{"WARN", "3"}});
  b.Block("K", "MTSNK");
  b.Connect("S", "Output", "P", "Input").Connect("P", "Output", "K", "Input");
  RunResult r = RunDiagram(b);
  ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
  std::vector<std::string> warnings;
  for (const auto& m : r.messages)
    if (m.warning && m.block == "P") warnings.push_back(m.text);
  // Three warnings at each of two sweep points: only the first survives.
  EXPECT_EQ(warnings, std::vector<std::string>{"probe warning 1"});
}

TEST(KSystemModel, TheBarrierTurnsEveryThrowIntoAnError) {
  struct Case {
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"1", "P: probe failed"},
      {"2", "P: Unexpected exception while performing the simulation pass"},
      // The fatal box is answered OK; the text carries the call's phrase.
      {"3", "P: probe broke while performing the simulation pass"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProbe({{"THROW", c.kind}});
    EXPECT_EQ(r.status, RunStatus::Failed) << c.kind;
    EXPECT_NE(AllMessages(r).find(c.message), std::string::npos)
        << AllMessages(r);
  }
}

TEST(KSystemModel, MergedTextsFollowTheResolverOptions) {
  struct Case {
    const char* options;
    const char* error;
  };
  const Case cases[] = {
      {"8", ""},  // the later input's text wins
      // B (node 2) is merged first: its text is the original one.
      {"0", "String values mismatched: 'b', 'a': node 1=a, node 2=b"},
  };
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Block("SA", "MTFSRC", {{"TEXT", "\"a\""}});
    b.Block("SB", "MTFSRC", {{"TEXT", "\"b\""}});
    b.Block("M", "MTMRG", {{"OPT", c.options}});
    b.Block("K", "MTSNK");
    b.Connect("SA", "Output", "M", "A").Connect("SB", "Output", "M", "B");
    b.Connect("M", "Y", "K", "Input");
    RunResult r = RunDiagram(b);
    if (*c.error) {
      EXPECT_NE(AllMessages(r).find(c.error), std::string::npos)
          << AllMessages(r);
    } else {
      ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
      // B is merged first, A (node 1) last.
      EXPECT_EQ(modeltest::Observations()["K"].texts["_SRC"], "a");
    }
  }
}

TEST(KSystemModel, ConnectedUnitsAreCheckedBothWays) {
  // Each side writes its unit kind as _PTYPE (scalar nodes write none); the
  // other side warns about an incompatible one.
  struct Case {
    const char* source;
    const char* sink;
    std::vector<std::string> warnings;  // "block: text"
  };
  const Case cases[] = {
      {"MTVSRC",
       "MTTSNK",
       {"K: The node expects time, but is connected to voltage signal.",
        "S: The node outputs voltage, but is connected to time signal."}},
      {"MTVSRC", "MTSNK", {}},
      {"MTFSRC", "MTTSNK", {}},
  };
  for (const Case& c : cases) {
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-6");
    b.Block("S", c.source).Block("K", c.sink);
    b.Connect("S", "Output", "K", "Input");
    RunResult r = RunDiagram(b);
    ASSERT_EQ(r.status, RunStatus::Ok) << AllMessages(r);
    std::vector<std::string> warnings;
    for (const auto& m : r.messages)
      if (m.warning) warnings.push_back(m.block + ": " + m.text);
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, c.warnings) << c.source << " -> " << c.sink;
    // The samples still flow.
    EXPECT_EQ(modeltest::Observations()["K"].samples, Range(1, 4));
  }
}

// ---------------------------------------------------------------------------
// Host failures the engine never produces, on scriptable host objects.

/// One input (node 0) and one output (node 1); a pass uses the pass
/// services.
class FakeHostBlock : public KSystemModelBasic {
 public:
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    MinAvailableSamples();
    AdvanceBlockOutputs();
    return true;
  }
  using KSystemModel::SetCenterFrequency;

  KInputSysNode in{0, m_firstNode};
  KOutputSysNode out{1, m_firstNode};
};

struct FakeRig {
  fakehost::InputPort inPort;
  fakehost::OutputPort outPort;
  fakehost::DataNode in, out;
  fakehost::Nodes nodes;
  fakehost::SimulatorModel simModel;
  fakehost::Simulator sim;
  fakehost::Element element;
  fakehost::ParamList params;
  FakeHostBlock block;

  FakeRig() {
    in.input = &inPort;
    out.output = &outPort;
    nodes.nodes = {&in, &out};
    simModel.nodes = &nodes;
    zol::common::ClearAssertions();
  }
  HRESULT Setup() {
    block.Initialize(nullptr, &params, &element);
    return block.SetupSimulation(&simModel, &sim);
  }
};

TEST(KSystemModelHost, FailedSetUpValueStillBindsTheNodes) {
  // A failing set-up value call counts as 0.0: rfValueSet is cleared and
  // the nodes are bound, so passes reach the host's ports.
  struct Case {
    HRESULT result;
    double value;
    bool rfValueSet;
  };
  const Case cases[] = {
      {S_OK, 2.5, true}, {E_FAIL, 2.5, false}, {S_OK, 0.0, false}};
  FakeRig rig;
  for (const Case& c : cases) {
    rig.sim.setupResult = c.result;
    rig.sim.setupValue = c.value;
    ASSERT_EQ(rig.Setup(), S_OK) << c.result;
    EXPECT_EQ((rig.block.ModelFlags() & zol::model::flag::kRFValueSet) != 0,
              c.rfValueSet)
        << c.result << " " << c.value;
    EXPECT_EQ(rig.block.InputByIndex(0), &rig.block.in) << c.result;
    EXPECT_EQ(rig.block.OutputByIndex(0), &rig.block.out) << c.result;
    EXPECT_EQ(rig.block.in.Port(), &rig.inPort) << c.result;
    EXPECT_EQ(rig.block.out.Port(), &rig.outPort) << c.result;
  }
  EXPECT_TRUE(rig.element.errors.empty());
}

TEST(KSystemModelHost, SetUpFailuresNameTheirCause) {
  using Spoil =
      std::function<void(FakeRig&, IKSysSimulatorModel*&, IKSysSimulator*&)>;
  struct Case {
    const char* what;
    Spoil spoil;
    const char* error;
  };
  const Case cases[] = {
      {"no simulator model",
       [](FakeRig&, IKSysSimulatorModel*& m, IKSysSimulator*) { m = nullptr; },
       "System model required a connection back to the simulator model"},
      {"no simulator",
       [](FakeRig&, IKSysSimulatorModel*, IKSysSimulator*& s) { s = nullptr; },
       "System model required a connection back to the simulator"},
      {"no node collection",
       [](FakeRig& r, auto&, auto&) { r.simModel.nodes = nullptr; },
       "Unable to get the model nodes from the m_simulator"},
      {"node count fails",
       [](FakeRig& r, auto&, auto&) { r.nodes.countResult = E_FAIL; },
       "Error getting node count"},
      {"input without port",
       [](FakeRig& r, auto&, auto&) { r.in.input = nullptr; },
       "Node definition is not input node, check model definition"},
      {"output without port",
       [](FakeRig& r, auto&, auto&) { r.out.output = nullptr; },
       "Node definition is not output node, check model definition"},
  };
  for (const Case& c : cases) {
    FakeRig rig;
    rig.block.Initialize(nullptr, &rig.params, &rig.element);
    IKSysSimulatorModel* simModel = &rig.simModel;
    IKSysSimulator* sim = &rig.sim;
    c.spoil(rig, simModel, sim);
    EXPECT_EQ(rig.block.SetupSimulation(simModel, sim), E_FAIL) << c.what;
    EXPECT_EQ(rig.element.errors, std::vector<std::string>{c.error}) << c.what;
  }
}

TEST(KSystemModelHost, AFailedPortIndexLeavesNoStaleIndex) {
  // The second set-up's index calls fail: the nodes must not keep the
  // first set-up's indices.
  FakeRig rig;
  ASSERT_EQ(rig.Setup(), S_OK);
  ASSERT_EQ(rig.block.in.GetInputNodeIndex(), 0);
  ASSERT_EQ(rig.block.out.GetOutputNodeIndex(), 0);
  rig.inPort.indexResult = E_FAIL;
  rig.outPort.indexResult = E_FAIL;
  ASSERT_EQ(rig.Setup(), S_OK);
  EXPECT_EQ(rig.block.in.GetInputNodeIndex(), -1);
  EXPECT_EQ(rig.block.out.GetOutputNodeIndex(), -1);
  EXPECT_EQ(rig.block.InputByIndex(0), nullptr);
  EXPECT_EQ(rig.block.OutputByIndex(0), nullptr);
  std::vector<std::string> expressions;
  for (const auto& a : zol::common::TakeAssertions())
    expressions.push_back(a.expression);
  EXPECT_EQ(expressions,
            (std::vector<std::string>{"outNode->GetOutputNodeIndex()>=0",
                                      "inpNode->GetInputNodeIndex()>=0"}));
}

TEST(KSystemModelHost, PassServiceFailuresBecomeTheBlocksError) {
  struct Case {
    HRESULT minAvailable, advance;
    const char* error;
  };
  const Case cases[] = {
      {S_OK, S_OK, ""},
      {E_FAIL, S_OK, "MinAvailableSamples() failed"},
      {S_OK, E_FAIL, "AdvanceBlockOutputs() failed"},
      // Any answer but 0 is a failed block hand-over.
      {S_OK, S_FALSE, "AdvanceBlockOutputs() failed"},
  };
  for (const Case& c : cases) {
    FakeRig rig;
    ASSERT_EQ(rig.Setup(), S_OK);
    rig.simModel.minAvailable = c.minAvailable;
    rig.simModel.advanceOutputs = c.advance;
    HRESULT hr = rig.block.SimulationPass();
    if (*c.error) {
      EXPECT_EQ(hr, E_FAIL) << c.error;
      EXPECT_EQ(rig.element.errors, std::vector<std::string>{c.error});
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(rig.element.errors.empty());
    }
  }
}

TEST(KSystemModelHost, EnforcedTimeStepAndCenterFrequencyMessages) {
  // The input carries 1 us (1 MHz) at 1 GHz; the block requires the time
  // step and centre frequency below. Before the first pass the message is
  // pending and another round is asked for; later it is thrown.
  const double step = 1e-6, frequency = 1e9;
  struct Case {
    double timeStep, center;
    bool timingChoice;
    const char* message;
  };
  const Case cases[] = {
      {1e-6, 2e9, false,
       "Center frequency of node 1 (=1 GHz) could not be set to 2 GHz."},
      {1e-6, 2e9, true,
       "Center frequency of node 1 (=1 GHz) could not be set to 2 GHz which "
       "is required by node 1."},
      {2e-6, 1e9, false,
       "Sampling frequency of node 1 (=1 MHz) could not be set to 500 kHz."},
      {1e-6, 1e9, false, ""},
  };
  for (const Case& c : cases) {
    for (int32_t pass : {0, 1}) {
      FakeRig rig;
      rig.in.dataType = 3;
      rig.in.read = {{"_TSTEP", 1, &step}, {"_BSFRQ", 1, &frequency}};
      ASSERT_EQ(rig.Setup(), S_OK);
      rig.sim.pass = pass;
      rig.block.SetCenterFrequency(c.center);
      std::string thrown;
      bool ok = false;
      try {
        ok = rig.block.EnforceTimeStep(c.timeStep, nullptr, c.timingChoice);
      } catch (const std::runtime_error& e) {
        thrown = e.what();
      }
      if (!*c.message) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(thrown.empty()) << thrown;
      } else if (pass == 0) {
        EXPECT_FALSE(ok) << c.message;
        EXPECT_EQ(rig.simModel.pending, c.message);
        EXPECT_EQ(rig.sim.propagationRequests, 1);
      } else {
        EXPECT_EQ(thrown, c.message);
      }
    }
  }
}

TEST(KSystemModelHost, ParameterRangeSkipsFailedAndUndefinedPoints) {
  struct Case {
    std::vector<double> sweep;
    std::vector<bool> fails;
    double min, max;
  };
  const Case cases[] = {
      {{3.0, 7.0, DBL_MAX, -1.0}, {false, true, false, false}, -1.0, 3.0},
      {{DBL_MAX, 5.0}, {false, true}, DBL_MAX, -DBL_MAX},
      {{2.0}, {}, 2.0, 2.0},
  };
  for (const Case& c : cases) {
    FakeRig rig;
    fakehost::Parameter p;
    p.sweep = c.sweep;
    p.fails = c.fails;
    rig.params.params = {&p};
    ASSERT_EQ(rig.Setup(), S_OK);
    double min = 0, max = 0;
    EXPECT_EQ(rig.block.GetParamRange(0, min, max),
              static_cast<int32_t>(c.sweep.size()));
    EXPECT_EQ(min, c.min) << c.sweep.size();
    EXPECT_EQ(max, c.max) << c.sweep.size();
  }
}

TEST(KSystemModelHost, AnOutOfRangeParameterIsReportedOnce) {
  FakeRig rig;
  fakehost::Parameter p;
  p.sweep = {4.0};
  rig.params.params = {&p};
  ASSERT_EQ(rig.Setup(), S_OK);
  KSystemModel& m = rig.block;
  struct Case {
    const char* reader;
    std::function<size_t(int32_t)> read;  // values read
  };
  const Case cases[] = {
      {"real table",
       [&](int32_t i) {
         std::vector<double> v{1.0};
         m.GetParamTable(i, v);
         return v.size();
       }},
      {"int table",
       [&](int32_t i) {
         std::vector<int32_t> v{1};
         m.GetParamIntTable(i, v);
         return v.size();
       }},
      {"complex table",
       [&](int32_t i) {
         std::vector<std::complex<double>> v{1.0};
         m.GetParamComplexTable(i, v);
         return v.size();
       }},
      {"real matrix",
       [&](int32_t i) {
         RealMatrix x(2, 2);
         m.GetParamRealMatrix(i, x);
         return static_cast<size_t>(x.Rows() * x.Cols());
       }},
      {"complex matrix",
       [&](int32_t i) {
         ComplexMatrix x(2, 2);
         m.GetParamComplexMatrix(i, x);
         return static_cast<size_t>(x.Rows() * x.Cols());
       }},
  };
  for (const Case& c : cases) {
    zol::common::ClearAssertions();
    EXPECT_EQ(c.read(0), 1u) << c.reader;  // the one valid parameter
    EXPECT_TRUE(zol::common::TakeAssertions().empty()) << c.reader;
    for (int32_t bad : {-1, 1}) {
      EXPECT_EQ(c.read(bad), 0u) << c.reader;
      auto log = zol::common::TakeAssertions();
      ASSERT_EQ(log.size(), 1u) << c.reader << " " << bad;
      EXPECT_EQ(log[0].expression, "param>=0 && param < m_nParams");
      EXPECT_EQ(log[0].code, "PF");
    }
  }
}

}  // namespace
