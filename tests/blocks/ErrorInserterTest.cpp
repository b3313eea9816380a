//===- ErrorInserterTest.cpp - TINSERR and VIT_TST in real diagrams -------===//
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::ProbeSamples;

// Checks which samples TINSERR disturbs and how, that it refuses complex data, follows a swept
// rate and passes properties on, and that VIT_TST leaves data alone. A feed cycles through its
// values, the block under test changes them or not, and a probe records the result. RunChain
// covers the single-run cases; tests that need a sweep or the simulator afterwards build their
// diagram themselves. The constants are the data type codes for Connect.
constexpr int32_t kReal = 1, kDigital = 2, kComplex = 3;

class ErrorInserter : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// FEED -> block -> P for `samples` samples, `perPass` per pass.
  static RunResult RunChain(
      const std::string& type, int32_t dataType, const std::string& values,
      const std::string& m,
      const std::vector<std::pair<std::string, std::string>>& params,
      int samples, int perPass = 5) {
    DiagramBuilder b;
    // The feed repeats its list for as long as the run lasts, so "{1}" is a constant stream on
    // which a disturbed sample stands out.
    std::vector<std::pair<std::string, std::string>> feed = {
        {"VAL", values}, {"BLKSZ", std::to_string(perPass)}};
    if (!m.empty()) feed.push_back({"M", m});
    b.Block("F", "SMPFEED", feed);
    b.Block("E", type, params);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect("F", "Output", "E", "Input", dataType);
    b.Connect("E", "Output", "P", "Input");
    Simulator sim(b.Build());
    return sim.Run();
  }
};

TEST_F(ErrorInserter, DisturbsTheSamplesOfItsPattern) {
  struct Case {
    const char* what;
    int32_t dataType;
    const char* values;
    const char* m;  // alphabet size on the feed ("" for none)
    const char* erate;
    const char* ierr;
    std::vector<double> expected;
  };
  // Errors at counts 1 ... IERR and where (count - IERR) is a multiple of
  // ERATE; a real v becomes -v (0 becomes 1), a symbol v becomes M - v - 1.
  const Case cases[] = {
      {"real ones, ERATE 3 after one initial error",
       kReal,
       "{1}",
       "",
       "3",
       "1",
       {-1, 1, 1, -1, 1, 1, -1, 1, 1, -1}},
      {"real zeros become one",
       kReal,
       "{0, 2.5}",
       "",
       "2",
       "0",
       {0, -2.5, 0, -2.5, 0, -2.5, 0, -2.5, 0, -2.5}},
      {"initial errors only",
       kReal,
       "{1}",
       "",
       "0",
       "3",
       {-1, -1, -1, 1, 1, 1, 1, 1, 1, 1}},
      {"negative settings count as 0",
       kReal,
       "{1}",
       "",
       "-2",
       "-1",
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"digital M = 4: 1 becomes 2",
       kDigital,
       "{1}",
       "4",
       "2",
       "0",
       {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
      {"digital M = 8: 0 becomes 7, 5 becomes 2",
       kDigital,
       "{0, 5}",
       "8",
       "1",
       "0",
       {7, 2, 7, 2, 7, 2, 7, 2, 7, 2}},
      {"digital without alphabet size: M = 2, errors at 1 and 6",
       kDigital,
       "{0, 1}",
       "",
       "5",
       "1",
       {1, 1, 0, 1, 0, 0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = RunChain("TINSERR", c.dataType, c.values, c.m,
                           {{"ERATE", c.erate}, {"IERR", c.ierr}}, 10);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.expected);
  }
}

TEST_F(ErrorInserter, PatternHoldsAcrossLargePasses) {
  // 9000 samples per pass move in several chunks; ERATE 1000 after two
  // initial errors puts errors at counts 1, 2 and 1002, 2002, ... 8002.
  RunResult r = RunChain("TINSERR", kReal, "{1}", "",
                         {{"ERATE", "1000"}, {"IERR", "2"}}, 9000, 9000);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // One pass proves that the 9000 samples really moved together; split over several passes, they
  // would not exercise the large transfer.
  EXPECT_EQ(r.passes, 1u);
  const std::vector<double> got = AllProbeSamples("P");
  // The loop below indexes up to 8999, so a shorter result has to end the test here.
  ASSERT_EQ(got.size(), 9000u);
  std::vector<int> disturbed;
  // Positions are stored as i + 1 because the error count starts at 1, not 0.
  for (int i = 0; i < 9000; ++i)
    if (got[i] != 1.0) disturbed.push_back(i + 1);
  EXPECT_EQ(disturbed, (std::vector<int>{1, 2, 1002, 2002, 3002, 4002, 5002,
                                         6002, 7002, 8002}));
}

TEST_F(ErrorInserter, RefusesComplexData) {
  RunResult r = RunChain("TINSERR", kComplex, "{1, 0}", "", {}, 4);
  EXPECT_EQ(r.status, RunStatus::Failed);
  // The message must come from E itself, and be the sole one reported for it.
  EXPECT_EQ(test::Reported(r, "E", false),
            std::vector<std::string>{"Must be digital or real signal"});
}

TEST_F(ErrorInserter, SweptRateAppliesAtItsPointAndTheCountRestarts) {
  // Point 1, ERATE 2: counts 2, 4, 6, 8, 10. Point 2, ERATE 5: the count
  // starts again at the sweep point, so errors at 5 and 10.
  DiagramBuilder b;
  b.Variable("r", "2");
  // The sweep gives r its value at each point, and ERATE names r, so the block has to take up the
  // new rate between points. The value in the Variable line is one the sweep replaces.
  b.Sweep("r", "{2, 5}");
  b.Block("F", "SMPFEED", {{"VAL", "{1}"}, {"BLKSZ", "5"}});
  b.Block("E", "TINSERR", {{"ERATE", "r"}});
  b.Block("P", "SMPPROBE", {{"NSMP", "10"}});
  b.Connect("F", "Output", "E", "Input", kReal);
  b.Connect("E", "Output", "P", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // ProbeSamples keeps the sweep points apart, one vector per point, where a flat list would hide
  // where the second point starts.
  const auto& points = ProbeSamples("P");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0],
            (std::vector<double>{1, -1, 1, -1, 1, -1, 1, -1, 1, -1}));
  EXPECT_EQ(points[1], (std::vector<double>{1, 1, 1, 1, -1, 1, 1, 1, 1, -1}));
}

TEST_F(ErrorInserter, PropertiesPassUnchanged) {
  DiagramBuilder b;
  // RATE 2000 gives a time step of 1 / 2000 = 5e-4, and M = 4 gives 2 bits per symbol.
  b.Block("F", "SMPFEED", {{"VAL", "{1}"}, {"M", "4"}, {"RATE", "2000"}});
  b.Block("E", "TINSERR", {{"ERATE", "2"}});
  b.Block("P", "SMPPROBE", {{"NSMP", "4"}});
  b.Connect("F", "Output", "E", "Input", kDigital);
  b.Connect("E", "Output", "P", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // SMPFEED: _TSTEP = 1 / RATE, _ALPHSZ = M, _BITW = log2 M.
  const std::pair<const char*, double> expected[] = {
      {"_TSTEP", 5e-4}, {"_ALPHSZ", 4}, {"_BITW", 2}};
  for (const auto& [name, value] : expected) {
    // The lookup names E, not F, so it sees what leaves the inserter. The simulator is a local
    // that is still alive here, which the returned pointer depends on.
    const auto* p = test::ForwardProperty(sim, "E", name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->values, std::vector<double>{value}) << name;
  }
}

// This test stands outside the fixture, so it loads the block library itself and clears the probes
// before each case.
TEST(VitTst, PassesEverySampleUnchanged) {
  // No start-of-run step sets an error pattern, whatever ERATE and IERR
  // say; complex samples keep both parts.
  test::LoadBlockLibrary();
  struct Case {
    int32_t dataType;
    const char* values;
    std::vector<double> expected;
  };
  // Six samples are two rounds of the three real values. A complex sample takes two numbers, so
  // "{1, 2, 3, 4}" is two samples, and six of them record twelve numbers.
  const Case cases[] = {
      {kReal, "{1, 0, -3}", {1, 0, -3, 1, 0, -3}},
      {kComplex, "{1, 2, 3, 4}", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType);
    test::ClearProbes();
    DiagramBuilder b;
    b.Block("F", "SMPFEED", {{"VAL", c.values}, {"BLKSZ", "3"}});
    // With ERATE 1, TINSERR would disturb every sample, so unchanged output shows that the
    // settings have no effect here.
    b.Block("V", "VIT_TST", {{"ERATE", "1"}, {"IERR", "2"}});
    b.Block("P", "SMPPROBE", {{"NSMP", "6"}});
    b.Connect("F", "Output", "V", "Input", c.dataType);
    b.Connect("V", "Output", "P", "Input");
    Simulator sim(b.Build());
    RunResult r = sim.Run();
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.expected);
  }
}

}  // namespace
}  // namespace zol::engine
