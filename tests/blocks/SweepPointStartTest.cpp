//===- SweepPointStartTest.cpp - Each sweep point starts like a run -------===//
//
// A block's start of run is the start of each sweep point: a diagram swept
// over three points gives, at every point, what a run of that point alone
// gives. The sweep variable x is used by no block, so any difference
// between the points is state carried over from the point before.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "SampleProbe.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

constexpr int32_t kReal = 1;

struct Chain {
  const char* what;
  const char* type;
  Params params;
  const char* output;  // the source's output node
  int32_t dataType;    // stated on the connections (0: the blocks')
  int samples;         // samples per sweep point at the probe
};

DiagramBuilder Base(const std::string& sweep) {
  DiagramBuilder b;
  b.Option("_DRATE", "1e6").Option("_SMPFRQ", "1e6").Option("_SMPSYM", "1");
  b.Option("_BLKSZ", "10");
  b.Variable("x", "1").Sweep("x", sweep);
  return b;
}

/// The probe's samples per sweep point of `c` swept over `sweep`.
std::vector<std::vector<double>> RunChain(const Chain& c,
                                          const std::string& sweep) {
  test::ClearProbes();
  DiagramBuilder b = Base(sweep);
  b.Block("S", c.type, c.params);
  if (std::string(c.type) == "TINSERR") {
    // TINSERR gets its input from a feed of ones.
    b.Block("F", "SMPFEED", {{"VAL", "{1}"}, {"BLKSZ", "10"}});
    b.Connect("F", "Output", "S", "Input", c.dataType);
  }
  b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(c.samples)}});
  b.Connect("S", c.output, "P", "Input", c.dataType);
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
  return test::ProbeSamples("P");
}

TEST(SweepPointStart, EveryPointGivesWhatARunOfItAloneGives) {
  test::LoadBlockLibrary();
  const Chain chains[] = {
      {"random symbols restart from their seed",
       "RND_D",
       {{"M", "4"}, {"RSEED", "{3}"}},
       "0",
       0,
       30},
      {"random reals restart from their seed",
       "RND_C",
       {{"RSEED", "{3, 4}"}, {"BLKSZ", "6"}},
       "0",
       0,
       15},
      {"a replayed list restarts at its first value",
       "SRC_R",
       {{"VAL", "{1, 2, 3}"}, {"BLKSZ", "2"}},
       "0",
       0,
       4},  // two passes end a point at the list's second value
      {"impulse train restarts at its delay",
       "IMPLS_R",
       {{"FRQ", "3e5"}, {"DLY", "2e-6"}, {"SMPSYM", "1"}, {"BLKSZ", "4"}},
       "0",
       0,
       12},
      {"pulse train restarts with its initial symbols",
       "DPULSE",
       {{"VAL1", "1"},
        {"NVAL1", "2"},
        {"NVAL2", "3"},
        {"NIVAL", "2"},
        {"IVAL", "1"},
        {"M", "3"},
        {"BLKSZ", "4"}},
       "0",
       0,
       20},
      {"tone restarts at its phase",
       "SIN_R",
       {{"OFFFRQ", "1e5"}, {"SMPFRQ", "1e6"}, {"SMPSYM", "10"}, {"BLKSZ", "7"}},
       "0",
       kReal,
       21},
      {"error pattern restarts with its initial errors",
       "TINSERR",
       {{"ERATE", "4"}, {"IERR", "3"}},
       "Output",
       kReal,
       30},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.what);
    const auto swept = RunChain(c, "{1, 2, 3}");
    ASSERT_EQ(swept.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const auto alone = RunChain(c, "{" + std::to_string(k + 1) + "}");
      ASSERT_EQ(alone.size(), 1u);
      ASSERT_GE(alone[0].size(), static_cast<size_t>(c.samples));
      EXPECT_EQ(swept[k], alone[0]) << "point " << k;
    }
  }
}

TEST(SweepPointStart, InitialErrorsCountAtEveryPoint) {
  // IERR 5 over three points of 50 bits: 5 errors at each point, as a run
  // of any one point alone counts.
  test::LoadBlockLibrary();
  DiagramBuilder b = Base("{1, 2, 3}");
  b.Block("SRC", "RND_D", {{"RSEED", "7"}})
      .Block("ERR", "TINSERR", {{"IERR", "5"}})
      .Block("MTR", "BER",
             {{"SWPVAR", "x"},
              {"TBLKSZ", "50"},
              {"MXTRL", "1"},
              {"MNERR", "100"},
              {"NERRACT", "3"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const RegisterData* reg = nullptr;
  const std::vector<RegisterData> registers = sim.Registers();
  for (const auto& d : registers)
    if (d.id == "MTR") reg = &d;
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    // The row holds (swept value, errors, samples) per completed block.
    const std::vector<double>& row = reg->sets[k].row;
    ASSERT_EQ(row.size(), 3u) << "point " << k;
    EXPECT_EQ(row[0], k + 1.0);
    EXPECT_EQ(row[1], 5.0) << "point " << k;
    EXPECT_EQ(row[2], 50.0) << "point " << k;
  }
}

}  // namespace
}  // namespace zol::engine
