//===- DigitalTestBlocksTest.cpp - Gray-code checker and guard testers ----===//
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;

// Runs the Gray-code checker TGRAYCHK and the guard blocks TPFGRD_BLD and TPFGRD_RD on fixed input
// and compares what they emit. Chain puts the block between a feed with given values and a probe,
// and the results are read from the probe store after the run. The constants are the data type
// codes handed to Connect.
constexpr int32_t kReal = 1, kDigital = 2;

class DigitalTestBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// FEED -> block -> P until P has `samples` samples.
  static RunResult Chain(
      const std::string& type,
      const std::vector<std::pair<std::string, std::string>>& params,
      const std::string& values, int32_t dataType, int samples,
      const std::string& m = "") {
    DiagramBuilder d;
    // One sample per pass makes the block gather its groups and windows over several passes
    // instead of finding them complete in one.
    std::vector<std::pair<std::string, std::string>> feed = {{"VAL", values},
                                                             {"BLKSZ", "1"}};
    // Without an alphabet size the M parameter is left off the feed altogether, as for the
    // real-valued chains.
    if (!m.empty()) feed.push_back({"M", m});
    d.Block("F", "SMPFEED", feed);
    d.Block("X", type, params);
    d.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    d.Connect("F", "Output", "X", "Input", dataType);
    d.Connect("X", "Output", "P", "Input", dataType);
    Simulator sim(d.Build());
    return sim.Run();
  }
};

TEST_F(DigitalTestBlocks, GrayCheckerFlagsPerGroup) {
  struct Case {
    const char* m;
    const char* bits;
    std::vector<double> flags;
  };
  // A flag is 0 when a group differs from the one before in exactly one bit, and the first group
  // gives 0. With M = 4 the bits pair up: 00, 01, 11, 10 change one bit at a time. With M = 2 a
  // group is a single bit, so a repeated bit changes nothing and is flagged.
  const Case cases[] = {
      {"4", "{0, 0, 0, 1, 1, 1, 1, 0}", {0, 0, 0, 0}},
      {"4", "{0, 0, 1, 1}", {0, 1, 1, 1}},  // 00 11 00 11: two bits each
      {"2", "{0, 1}", {0, 0, 0, 0}},
      {"2", "{0, 0, 1}", {0, 1, 0, 0}},  // 0 0: the second bit is an error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("M ") + c.m + ", " + c.bits);
    test::ClearProbes();
    // The feed always has alphabet 2 because it delivers single bits, whatever M the checker
    // groups them by.
    RunResult r = Chain("TGRAYCHK", {{"M", c.m}}, c.bits, kDigital,
                        static_cast<int>(c.flags.size()), "2");
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.flags);
  }
}

TEST_F(DigitalTestBlocks, GrayCheckerRefusesOtherValues) {
  DiagramBuilder d;
  // There is no probe here to end the run, so the stop time bounds it.
  d.Option("STOP_TIME", "1");
  // The feed's alphabet of 3 makes 2 a legal symbol on the line, so the refusal has to come from
  // the checker.
  d.Block("F", "SMPFEED", {{"VAL", "{0, 2}"}, {"M", "3"}});
  d.Block("X", "TGRAYCHK", {{"M", "4"}});
  d.Connect("F", "Output", "X", "Input", kDigital);
  Simulator sim(d.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(test::Reported(r, "X", false),
            std::vector<std::string>{"Input 1 invalid: 2"});
}

TEST_F(DigitalTestBlocks, GuardUnpackerWindows) {
  struct Case {
    const char* past;
    const char* present;
    const char* future;
    std::vector<double> windows;
  };
  // A window holds the past, present and future samples in order, and a 0 stands in before the
  // first input. In the second case 1 + 2 + 1 = 4 values make a window: 0 1 2 3, then 2 3 4 5, two
  // samples further on.
  const Case cases[] = {
      // Defaults: one past, one future guard sample around each sample.
      {"1", "0", "1", {0, 1, 2, 1, 2, 3, 2, 3, 4}},
      // Blocks of two with one guard on each side, every two samples.
      {"1", "2", "1", {0, 1, 2, 3, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PAST ") + c.past + " PRSNT " + c.present +
                 " FUTR " + c.future);
    test::ClearProbes();
    RunResult r = Chain(
        "TPFGRD_BLD",
        {{"PAST", c.past}, {"PRSNT", c.present}, {"FUTR", c.future}},
        "{1, 2, 3, 4, 5, 6, 7, 8}", kReal, static_cast<int>(c.windows.size()));
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.windows);
  }
}

TEST_F(DigitalTestBlocks, GuardTesterReadsTheEnginesGuards) {
  // FIFO mode, offsets past first: the engine's zeros before the first
  // sample, then each sample with its neighbours.
  RunResult r = Chain("TPFGRD_RD", {}, "{1, 2, 3, 4, 5, 6}", kReal, 9);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // These are the three windows that the unpacker gives with one guard on either side, here with
  // the block's parameters left at their defaults.
  EXPECT_EQ(AllProbeSamples("P"),
            (std::vector<double>{0, 1, 2, 1, 2, 3, 2, 3, 4}));
}

}  // namespace
}  // namespace zol::engine
