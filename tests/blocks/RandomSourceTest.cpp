//===- RandomSourceTest.cpp - RND_R and RND_C in real diagrams ------------===//
//
// The values are those of the random number source on the block's range,
// drawn from the same seeds with the same generator; the stream repeats
// from run to run and from sweep point to sweep point.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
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

// Runs RND_R and RND_C in a two-block diagram, source into probe, and compares the collected
// samples with values drawn directly from KRandomNumberSource. RunSource builds, runs and keeps
// the simulator in m_sim, so Forward reads the properties of the latest run. The samples
// themselves sit in a store shared by the whole test program, which SetUp empties before each
// test. Repeatability is checked by running the same diagram again and comparing the two streams
// for exact equality.
class RandomSource : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// `type` (id `id`) -> probe P, ending after `samples` samples.
  RunResult RunSource(const std::string& type, const Params& params,
                      int samples, const std::string& id = "S") {
    DiagramBuilder b;
    b.Option("_SMPFRQ", "1e6").Option("_SMPSYM", "1").Option("_BLKSZ", "16");
    b.Block(id, type, params);
    // NSMP counts whole samples, so a complex source leaves 2 * `samples` values in the probe. The
    // probe also keeps samples that arrive after NSMP, so tests that compare sizes need a count
    // that fills whole passes.
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect(id, "Random Values", "P", "Input");
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  // An absent property and one without numeric values both come back as an empty vector.
  std::vector<double> Forward(const std::string& name,
                              const std::string& from = "S") const {
    const auto* p = ForwardProperty(*m_sim, from, name);
    return p ? p->values : std::vector<double>{};
  }

  std::unique_ptr<Simulator> m_sim;
};

TEST_F(RandomSource, ValuesAreTheSourcesOnTheRange) {
  struct Case {
    const char* lb;
    const char* ub;
    double lower, upper;  // as the random number source takes them
  };
  // Empty LB stands for -DBL_MAX and empty UB for DBL_MAX. With both empty, UB - LB overflows a
  // double to infinity, so that row covers a range whose span cannot be represented.
  const Case ranges[] = {
      {"-1.0", "1.0", -1, 1},
      {"2", "1", 2, 1},  // reversed bounds: values in (1, 2]
      {"", "", -DBL_MAX, DBL_MAX},
      {"", "5", -DBL_MAX, 5},  // a span beyond DBL_MAX
      {"0", "", 0, DBL_MAX},
  };
  const int32_t seeds[] = {1, 2, 3, 4};
  for (const char* type : {"RND_R", "RND_C"}) {
    const int width = std::string(type) == "RND_C" ? 2 : 1;
    for (int rng = 0; rng <= 3; ++rng) {
      for (const Case& c : ranges) {
        SCOPED_TRACE(std::string(type) + ", RNG " + std::to_string(rng) +
                     ", LB " + c.lb + ", UB " + c.ub);
        // A new reference per case starts again from the seeds, as the block does in its new
        // simulator. RND_C uses two successive draws per sample, so 40 samples are checked against
        // 80 draws.
        KRandomNumberSource reference(c.lower, c.upper, 0, seeds, 4);
        ASSERT_TRUE(reference.SelectGenerator(rng));
        std::vector<double> expected;
        for (int i = 0; i < 40 * width; ++i)
          expected.push_back(reference.NextValue());
        RunResult r = RunSource(type,
                                {{"LB", c.lb},
                                 {"UB", c.ub},
                                 {"RSEED", "{1, 2, 3, 4}"},
                                 {"RNG", std::to_string(rng)},
                                 {"BLKSZ", "20"}},
                                40);
        ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
        // Exact comparison, without tolerance: the block has to make the same draws in the same
        // order with the same scaling.
        EXPECT_EQ(AllProbeSamples("P"), expected);
      }
    }
  }
}

TEST_F(RandomSource, DefaultsRepeatPerIdentifier) {
  auto stream = [&](const std::string& type, const std::string& id) {
    RunResult r = RunSource(type, {}, 64, id);
    // The lambda returns a value, and GoogleTest's ASSERT macros work only in functions returning
    // void, hence EXPECT.
    EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
    return AllProbeSamples("P");
  };
  for (const char* type : {"RND_R", "RND_C"}) {
    SCOPED_TRACE(type);
    const std::vector<double> a = stream(type, "A");
    // Checked first, because an empty stream would pass the range loop below without testing
    // anything.
    ASSERT_EQ(a.size(), std::string(type) == "RND_C" ? 128u : 64u);
    for (double v : a) EXPECT_TRUE(v >= -1.0 && v < 1.0) << v;
    // No RSEED is given, yet id A repeats its values and id B gets others, so the default seeds
    // depend on the block's identifier.
    EXPECT_EQ(stream(type, "A"), a);
    EXPECT_NE(stream(type, "B"), a);
  }
}

TEST_F(RandomSource, MinimalStandardGeneratorUsesTheFirstSeedOnly) {
  RunResult r =
      RunSource("RND_R", {{"RSEED", "{1, 2, 3, 4}"}, {"RNG", "2"}}, 32);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const std::vector<double> four = AllProbeSamples("P");
  // Without this, samples left from the first run could satisfy the comparison if the second
  // recorded none.
  test::ClearProbes();
  r = RunSource("RND_R", {{"RSEED", "{1}"}, {"RNG", "2"}}, 32);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(AllProbeSamples("P"), four);
}

TEST_F(RandomSource, PropertiesDescribeTheStream) {
  RunResult r = RunSource("RND_C",
                          {{"LB", "-2"},
                           {"UB", "3"},
                           {"RSEED", "{7, 8}"},
                           {"CTRFRQ", "1e9"},
                           {"SMPFRQ", "4e6"},
                           {"SMPSYM", "4"}},
                          4);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The block's own parameters win over the system options set in RunSource: _TSTEP is 1 / 4e6 =
  // 0.25e-6 although _SMPFRQ is 1e6, and _SMPSYM is 4 although the option is 1.
  const std::pair<const char*, std::vector<double>> expected[] = {
      {"RND_C.LB", {-2}},  {"RND_C.UB", {3}},     {"_RNDSD", {7, 8}},
      {"_SRC.RND_C", {0}}, {"_TSTEP", {0.25e-6}}, {"_SMPSYM", {4}},
      {"_BSFRQ", {1e9}},   {"_ISMSG", {1}},
  };
  for (const auto& [name, values] : expected)
    EXPECT_EQ(Forward(name), values) << name;
  // The pointer leads into m_sim, so it must be used before the next RunSource replaces the
  // simulator.
  const auto* id = ForwardProperty(*m_sim, "S", "_SRCID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->text, "S");

  // Unlimited bounds and an empty SMPSYM are not written.
  r = RunSource("RND_R", {{"LB", ""}, {"UB", ""}, {"SMPSYM", ""}}, 4);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_TRUE(Forward("RND_R.LB").empty());
  EXPECT_TRUE(Forward("RND_R.UB").empty());
  EXPECT_TRUE(Forward("_SMPSYM").empty());
}

TEST_F(RandomSource, BadParametersStopTheRunWithTheirMessage) {
  struct Case {
    const char* type;
    Params params;
    const char* message;
  };
  const Case cases[] = {
      {"RND_R", {{"LB", "0"}, {"UB", "0"}}, "LB must not equal UB"},
      {"RND_C", {{"LB", "1"}, {"UB", "1"}}, "LB must not equal UB"},
      {"RND_C", {{"CTRFRQ", "-1"}}, "CTRFRQ must be >= 0."},
      {"RND_R", {{"SMPFRQ", "-1"}}, "SMPFRQ must be > 0.0"},
      {"RND_C", {{"SMPSYM", "0"}}, "SMPSYM must be > 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = RunSource(c.type, c.params, 1);
    EXPECT_EQ(r.status, RunStatus::Failed);
    // Comparing the whole list also proves that the block reports the error once and adds no
    // other.
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace zol::engine
