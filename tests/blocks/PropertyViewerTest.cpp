//===- PropertyViewerTest.cpp - PROPVIEW in real diagrams -----------------===//
//
// What the viewer prints to the text window in each direction and phase,
// and that samples pass through it unchanged.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"
#include "factory/ele_fact/ElementFactory.h"
#include "model/KSystemModel.h"

namespace zol::engine {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

/// Occurrences of `part` in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++n;
  return n;
}

class PropertyViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// RND_D S (seeds {1, 2}, 1 kHz) -> PROPVIEW V -> probe P; the text
  /// window of a check (set-up only) or of a run of two sweep points.
  static std::string Text(const Params& viewer, bool run) {
    DiagramBuilder b;
    b.Variable("x", "1").Sweep("x", "{1, 2}");
    b.Block("S", "RND_D",
            {{"RSEED", "{1, 2}"}, {"RATE", "1e3"}, {"BLKSZ", "4"}});
    b.Block("V", "PROPVIEW", viewer);
    b.Block("P", "SMPPROBE", {{"NSMP", "4"}});
    b.Connect("S", "0", "V", "Input Signal");
    b.Connect("V", "Output Signal", "P", "Input");
    Simulator sim(b.Build());
    RunResult r = run ? sim.Run() : sim.Check();
    EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
    return r.text;
  }
};

TEST_F(PropertyViewer, FiltersSelectPropertiesByPrefix) {
  // A filter token shows every property whose name begins with it, token
  // by token; values after the first go on lines of their own; DBL_MAX is
  // written as a word.
  const std::string text =
      Text({{"FWDPROP", "\" RND_D._RNDSD ; _TSTEP;_PSIG \""}}, false);
  const std::string section =
      "V: Forward properties, Startup, pass 0\n"
      "Filter = RND_D._RNDSD ; _TSTEP;_PSIG\n"
      "\tRND_D._RNDSD\t1\n\t\t2\n"
      "\t_TSTEP\t1.0e-3\n"
      "\t_PSIGBW\tDBL_MAX\n"
      "\n";
  EXPECT_EQ(text.substr(0, section.size()), section) << text;
  EXPECT_EQ(Count(text, "Backward"), 0);  // BKPROP "-" shows nothing
}

TEST_F(PropertyViewer, FilterNamesThatMatchNothingAreWarnedOfOnce) {
  // Over two sweep points; _TSTEP matches, the misspelt names never do.
  DiagramBuilder b;
  b.Variable("x", "1").Sweep("x", "{1, 2}");
  b.Block("S", "RND_D", {{"RATE", "1e3"}, {"BLKSZ", "4"}});
  b.Block("V", "PROPVIEW",
          {{"FWDPROP", "\"_TSTEPP; _TSTEP; NOPE\""},
           {"BKPROP", "\"ZZZ\""},
           {"SWEEP", "Yes"}});
  b.Block("P", "SMPPROBE", {{"NSMP", "4"}});
  b.Connect("S", "0", "V", "Input Signal");
  b.Connect("V", "Output Signal", "P", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(test::Reported(r, "V", true),
            (std::vector<std::string>{
                "FWDPROP: no forward property name begins with 'NOPE', "
                "'_TSTEPP'.",
                "BKPROP: no backward property name begins with 'ZZZ'."}));
}

TEST_F(PropertyViewer, MinusDblMaxIsWrittenAsAWord) {
  // (DBL_MAX itself: _PSIGBW above.)
  DiagramBuilder b;
  b.Block("S", "RND_R",
          {{"LB", "-1.7976931348623157e308"},
           {"UB", "1.7976931348623157e308"},
           {"SMPFRQ", "1e6"},
           {"SMPSYM", "1"},
           {"BLKSZ", "4"}});
  b.Block("V", "PROPVIEW", {{"FWDPROP", "\"RND_R.\""}});
  b.Connect("S", "Random Values", "V", "Input Signal");
  Simulator sim(b.Build());
  RunResult r = sim.Check();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_NE(r.text.find("\tRND_R.LB\t-DBL_MAX\n"), std::string::npos) << r.text;
}

TEST_F(PropertyViewer, DefaultsShowEveryForwardPropertyAtStartUp) {
  const std::string text = Text({}, false);
  EXPECT_EQ(text.rfind("V: Forward properties, Startup, pass 0\n"
                       "Filter = [All]\n",
                       0),
            0u)
      << text;
  for (const char* line :
       {"\t_ALPHSZ\t2\n", "\t_SRC.RND_D\t0\n", "\t_SRCID\t\"S\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(Count(text, "Backward"), 0);
}

TEST_F(PropertyViewer, PhaseAndEnableChooseWhatIsShown) {
  // A check propagates once (set-up); a run of two sweep points four times
  // (set-up, start, each point). Each propagation takes several rounds;
  // a round that repeats the one before is not printed again.
  struct Case {
    const char* what;
    Params viewer;
    bool run;
    int startup, sweep, backward;  // sections expected
  };
  const Case cases[] = {
      {"check: set-up only", {}, false, 1, 0, 0},
      {"run: set-up and the later propagations", {}, true, 1, 3, 0},
      {"no start-up", {{"STARTUP", "1"}}, true, 0, 3, 0},
      {"no sweeps", {{"SWEEP", "1"}}, true, 1, 0, 0},
      {"backward too", {{"BKPROP", "\"\""}}, false, 1, 0, 1},
      {"disabled", {{"ENABLE", "1"}, {"BKPROP", "\"\""}}, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Text(c.viewer, c.run);
    EXPECT_EQ(Count(text, "V: Forward properties, Startup, "), c.startup)
        << text;
    EXPECT_EQ(Count(text, "V: Forward properties, Sweep Pass, "), c.sweep)
        << text;
    EXPECT_EQ(Count(text, "V: Backward properties"), c.backward) << text;
  }
}

TEST_F(PropertyViewer, SamplesPassUnchanged) {
  const std::pair<int32_t, std::vector<double>> cases[] = {
      {1, {1.5, -2, 0, 7}}, {3, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const auto& [dataType, values] : cases) {
    SCOPED_TRACE(dataType);
    test::ClearProbes();
    std::string val = "{";
    for (double v : values)
      val += (val.size() > 1 ? ", " : "") + std::to_string(v);
    DiagramBuilder b;
    b.Block("F", "SMPFEED", {{"VAL", val + "}"}, {"BLKSZ", "3"}});
    b.Block("V", "PROPVIEW", {{"ENABLE", "1"}});
    b.Block("P", "SMPPROBE", {{"NSMP", "6"}});
    b.Connect("F", "Output", "V", "Input Signal", dataType);
    b.Connect("V", "Output Signal", "P", "Input");
    Simulator sim(b.Build());
    RunResult r = sim.Run();
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    const std::vector<double> got = test::AllProbeSamples("P");
    ASSERT_GE(got.size(), values.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], values[i % values.size()]) << i;
  }
}

TEST(PropertyViewerRF, IsTransparentForTheRFAnalyses) {
  test::LoadBlockLibrary();
  IKElementRecord* record = factory::FindRecord(L"PROPVIEW");
  ASSERT_NE(record, nullptr);
  void* object = nullptr;
  ASSERT_EQ(record->CreateInstance(nullptr, IID_IKElectModel, &object), S_OK);
  // CreateInstance hands over the one reference that Release gives back.
  auto* model = static_cast<KSystemModel*>(static_cast<IKElectModel*>(object));
  EXPECT_TRUE(model->ModelFlags() & zol::model::flag::kRFTransparent);
  int32_t kind = -1;
  EXPECT_EQ(model->GetRFIKind(&kind), S_OK);
  EXPECT_EQ(kind, 3);  // a transparent block
  model->Release();
}

}  // namespace
}  // namespace zol::engine
