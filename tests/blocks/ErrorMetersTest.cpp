//===- ErrorMetersTest.cpp - BER, SER, BER_EXT, SER_EXT, FER_EXT ----------===//
//
// The meters run as tiny diagrams in the real engine: seeded random or
// fixed-pattern digital sources, an error inserter where the errors must
// be known, and the meter. TINSERR with ERATE r flips every r-th symbol v
// of an M-ary stream into M - 1 - v, which for M = 2^k flips all k bits.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blocks/SampleProbe.h"
#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"

namespace {

using zol::engine::DiagramBuilder;
using zol::engine::RegisterData;
using zol::engine::RunOptions;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;
using Params = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
  RunResult result;
  std::vector<RegisterData> registers;

  const RegisterData* Register(const std::string& id) const {
    for (const auto& r : registers)
      if (r.id == id) return &r;
    return nullptr;
  }
  bool HasMessage(const std::string& text, bool warning) const {
    for (const auto& m : result.messages)
      if (m.warning == warning && m.text == text) return true;
    return false;
  }
  std::string AllMessages() const {
    std::string all = result.error + "\n";
    for (const auto& m : result.messages) all += m.Line() + "\n";
    return all;
  }
};

Outcome RunMeters(DiagramBuilder& b, RunOptions options = {}) {
  zol::test::LoadBlockLibrary();
  Simulator sim(b.Build(), options);
  Outcome o;
  o.result = sim.Run();
  o.registers = sim.Registers();
  return o;
}

DiagramBuilder Options(const std::string& blockSize = "1000") {
  zol::test::LoadBlockLibrary();
  DiagramBuilder b;
  b.Option("_DRATE", "1e6").Option("_BLKSZ", blockSize);
  return b;
}

// The last (value, cumulative errors, cumulative samples) triple of a data
// set's row.
struct Triple {
  double value = DBL_MAX, errors = DBL_MAX, samples = DBL_MAX;
};
Triple LastTriple(const RegisterData::DataSet& set) {
  Triple t;
  for (size_t i = 0; i + 2 < set.row.size(); i += 3)
    if (set.row[i + 1] != DBL_MAX)
      t = {set.row[i], set.row[i + 1], set.row[i + 2]};
  return t;
}

// Named value `name` of a data set; -1 when absent.
double Named(const RegisterData::DataSet& set, const std::string& name) {
  for (const auto& [n, v] : set.named)
    if (n == name && !v.empty()) return v[0];
  return -1.0;
}

// --- error rates of diagrams with known errors ---

struct KnownRateCase {
  const char* meter;
  int m;       // alphabet size
  int erate;   // one symbol error every `erate` symbols
  int tblksz;  // trial block size (bits in bit mode)
  int mnerr;
  double errors;  // expected at the end of the sweep
  double samples;
};

class KnownRate : public ::testing::TestWithParam<KnownRateCase> {};

TEST_P(KnownRate, CountsEveryInsertedError) {
  const KnownRateCase& c = GetParam();
  DiagramBuilder b = Options();
  b.Block("SRC", "RND_D", {{"M", std::to_string(c.m)}, {"RSEED", "7"}})
      .Block("ERR", "TINSERR", {{"ERATE", std::to_string(c.erate)}})
      .Block("MTR", c.meter,
             {{"SWPVAR", "4"},
              {"TBLKSZ", std::to_string(c.tblksz)},
              {"MNERR", std::to_string(c.mnerr)}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  const RegisterData* reg = o.Register("MTR");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 1u);
  Triple t = LastTriple(reg->sets[0]);
  EXPECT_EQ(t.value, 4.0);
  EXPECT_EQ(t.errors, c.errors);
  EXPECT_EQ(t.samples, c.samples);
}

INSTANTIATE_TEST_SUITE_P(
    BerMeter, KnownRate,
    ::testing::Values(
        // 1 error per 100 bits, 10 per block: 5 blocks for 50 errors.
        KnownRateCase{"BER", 2, 100, 1000, 50, 50, 5000},
        // M = 4: 500 symbols per 1000-bit block, 10 symbol errors of 2 bits
        // each = 20 bit errors per block; 3 blocks reach 50.
        KnownRateCase{"BER", 4, 50, 1000, 50, 60, 3000},
        // M = 8: 100 symbols per 300-bit block, 10 errors of 3 bits.
        KnownRateCase{"BER", 8, 10, 300, 30, 30, 300},
        // SER counts symbols: 10 symbol errors per 500-symbol block.
        KnownRateCase{"SER", 4, 50, 500, 20, 20, 1000},
        KnownRateCase{"SER", 8, 10, 100, 25, 30, 300}));

// --- two sources ---

DiagramBuilder TwoSources(const std::string& meter, const std::string& seedA,
                          const std::string& seedB, const Params& params) {
  DiagramBuilder b = Options();
  b.Block("A", "RND_D", {{"RSEED", seedA}})
      .Block("B", "RND_D", {{"RSEED", seedB}})
      .Block("MTR", meter, params)
      .Connect("A", "Random Digital Values", "MTR", "Input A")
      .Connect("B", "Random Digital Values", "MTR", "Input B");
  return b;
}

TEST(BerExtMeter, SameSeedGivesNoErrorsAndStopsAfterMxtrl) {
  DiagramBuilder b = TwoSources("BER_EXT", "11", "11",
                                {{"SWPVAR", "0"},
                                 {"MNERR", "10"},
                                 {"TBLKSZ", "500"},
                                 {"MXTRL", "4"},
                                 {"TXTOUT", "2"}});
  Outcome o = RunMeters(b);
  ASSERT_NE(o.result.status, RunStatus::DiagramError) << o.AllMessages();
  // Trial statistics: one line per block, rate "0"; the last block ends
  // the sweep and is followed by an empty line.
  EXPECT_EQ(o.result.text,
            "\nMTR\nSWPVAR\tTrial#\tRate\t#Errors\tTotal\n"
            "0\t1\t0\t0\t500\n"
            "0\t2\t0\t0\t1000\n"
            "0\t3\t0\t0\t1500\n"
            "0\t4\t0\t0\t2000\n\n");
  // Total samples = MXTRL x TBLKSZ = 2000.
  EXPECT_TRUE(o.HasMessage(
      "Stopping simulation, fewer than MNERR(=10) errors detected after "
      "MXTRL(=4) passes: 0 errors/2000 total samples.",
      true))
      << o.AllMessages();
  // Stop reason 2: the trial limit.
  EXPECT_EQ(Named(o.Register("MTR")->sets.at(0), "_BER.STOPRSN"), 2.0);
}

TEST(BerExtMeter, IndependentSourcesGiveOneHalf) {
  // 10 blocks of 10000 bits; MNERR out of reach, next sweep without
  // warning ends the only point.
  DiagramBuilder b = TwoSources("BER_EXT", "1", "2",
                                {{"SWPVAR", "0"},
                                 {"MNERR", "1000000"},
                                 {"TBLKSZ", "10000"},
                                 {"MXTRL", "10"},
                                 {"NERRACT", "3"}});
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  Triple t = LastTriple(o.Register("MTR")->sets.at(0));
  ASSERT_EQ(t.samples, 100000.0);
  // Independent fair bits: rate 0.5 with standard deviation
  // sqrt(0.25 / N) = 0.00158; accept 5 sigma.
  EXPECT_NEAR(t.errors / t.samples, 0.5, 5 * std::sqrt(0.25 / t.samples));
}

// --- text window and register triples ---

Outcome InsertedEveryFourth(const Params& extra) {
  DiagramBuilder b = Options("10");
  Params p = {{"SWPVAR", "3"}, {"TBLKSZ", "10"}, {"MNERR", "5"}};
  for (const auto& kv : extra) {
    auto it = std::find_if(p.begin(), p.end(),
                           [&](const auto& q) { return q.first == kv.first; });
    if (it != p.end())
      it->second = kv.second;
    else
      p.push_back(kv);
  }
  b.Block("SRC", "RND_D", {{"RSEED", "3"}})
      .Block("ERR", "TINSERR", {{"ERATE", "4"}})
      .Block("MTR", "BER", p)
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  return RunMeters(b);
}

TEST(BerMeter, TrialStatisticsAndRegisterTriples) {
  // Errors at bits 4, 8 | 12, 16, 20: 2 in block 1, 5 after block 2.
  Outcome o = InsertedEveryFourth({{"TXTOUT", "2"}});
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_EQ(o.result.text,
            "\nMTR\nSWPVAR\tTrial#\tRate\t#Errors\tTotal\n"
            "3\t1\t0.2\t2\t10\n"
            "3\t2\t0.25\t5\t20\n\n");
  const RegisterData* reg = o.Register("MTR");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 1u);
  // One triple per completed block.
  std::vector<double> expected = {3, 2, 10, 3, 5, 20};
  EXPECT_EQ(reg->sets[0].row, expected);
  // The register describes its triples.
  auto named = [&](const char* name) { return Named(reg->sets[0], name); };
  EXPECT_EQ(named("_INTLV"), 3.0);
  EXPECT_EQ(named("_DREGFMT.BER"), 1.0);
  EXPECT_EQ(named("_BER.SWPTYP"), 0.0);
  EXPECT_EQ(named("_BER.RPTERR"), 5.0);
  EXPECT_EQ(named("_BER.M"), 2.0);
  // Stop reason 1: MNERR errors counted.
  EXPECT_EQ(named("_BER.STOPRSN"), 1.0);
}

TEST(BerMeter, SweepStatisticsShowNAUntilRpterr) {
  struct Case {
    const char* rpterr;
    const char* line;
  } cases[] = {
      // 2 errors in the single block: below RPTERR = MNERR = 5.
      {"", "3\tN/A\t2\t10\n"},
      {"2", "3\t0.2\t2\t10\n"},
  };
  for (const Case& c : cases) {
    Outcome o = InsertedEveryFourth({{"TXTOUT", "1"},
                                     {"MXTRL", "1"},
                                     {"NERRACT", "3"},
                                     {"RPTERR", c.rpterr}});
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
    EXPECT_EQ(o.result.text,
              std::string("\nMTR\nSWPVAR\tRate\t#Errors\tTotal\n") + c.line)
        << "RPTERR " << c.rpterr;
  }
}

TEST(BerMeter, NerractStartNextSweepWarns) {
  Outcome o = InsertedEveryFourth({{"MXTRL", "1"}, {"NERRACT", "1"}});
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_TRUE(o.HasMessage(
      "Fewer than MNERR(=5) errors detected after MXTRL(=1) passes: "
      "Sweep=3, 2 errors/10 total samples.",
      true))
      << o.AllMessages();
}

TEST(BerMeter, DetactStartNextSweepEndsAtTheErrorThatReachesMnerr) {
  // MNERR 3: the third error is bit 12, after the first block completed.
  Outcome o = InsertedEveryFourth({{"MNERR", "3"}, {"DETACT", "1"}});
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  Triple t = LastTriple(o.Register("MTR")->sets.at(0));
  EXPECT_EQ(t.errors, 3.0);
  EXPECT_EQ(t.samples, 12.0);
  // Complete current block: the block of bit 12 runs to its end (20).
  o = InsertedEveryFourth({{"MNERR", "3"}, {"DETACT", "0"}});
  t = LastTriple(o.Register("MTR")->sets.at(0));
  EXPECT_EQ(t.errors, 5.0);
  EXPECT_EQ(t.samples, 20.0);
}

TEST(BerMeter, IgnoredSamplesAreNotCounted) {
  // IGNR 5 skips the error at bit 4; the next 10 bits (6..15) hold errors
  // at 8 and 12.
  Outcome o =
      InsertedEveryFourth({{"IGNR", "5"}, {"MXTRL", "1"}, {"NERRACT", "3"}});
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  Triple t = LastTriple(o.Register("MTR")->sets.at(0));
  EXPECT_EQ(t.errors, 2.0);
  EXPECT_EQ(t.samples, 10.0);
}

TEST(SerMeter, TwoLevelSymbolsGroupedByFrameBits) {
  // RND_D with FRMSZ 4 publishes 4-bit frames (_BFRM): SER counts one
  // symbol per group of 4 bits, in error when any bit is. Errors at bits
  // 8, 16, ... hit every second group.
  struct Case {
    const char* meter;
    double errors, samples, m;  // m: _BER.M of the register
  } cases[] = {{"SER", 5, 10, 16}, {"BER", 5, 40, 2}};
  for (const Case& c : cases) {
    DiagramBuilder b = Options("40");
    b.Block("SRC", "RND_D", {{"FRMSZ", "4"}, {"RSEED", "4"}})
        .Block("ERR", "TINSERR", {{"ERATE", "8"}})
        .Block("MTR", c.meter,
               {{"SWPVAR", "0"},
                {"TBLKSZ", c.meter == std::string("SER") ? "10" : "40"},
                {"MNERR", "5"}})
        .Connect("SRC", "Random Digital Values", "ERR", "Input")
        .Connect("ERR", "Output", "MTR", "Input Data");
    Outcome o = RunMeters(b);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
    const RegisterData* reg = o.Register("MTR");
    ASSERT_NE(reg, nullptr);
    Triple t = LastTriple(reg->sets.at(0));
    EXPECT_EQ(t.errors, c.errors) << c.meter;
    EXPECT_EQ(t.samples, c.samples) << c.meter;
    EXPECT_EQ(Named(reg->sets[0], "_BER.M"), c.m) << c.meter;
  }
}

// --- sweeps declared by the meter ---

TEST(BerMeter, DeclaredSweepRunsEveryPointWithItsValue) {
  DiagramBuilder b = Options();
  b.Variable("r", "1")
      .Block("SRC", "RND_D", {{"RSEED", "9"}})
      .Block("ERR", "TINSERR", {{"ERATE", "100"}})
      .Block("MTR", "BER",
             {{"VARNAME", "\"r\""},
              {"VALUES", "{10, 20, 40}"},
              {"TBLKSZ", "1000"},
              {"MNERR", "10"},
              {"TXTOUT", "1"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_EQ(o.result.sweepPoints, 3);
  const RegisterData* reg = o.Register("MTR");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 3u);
  const double values[] = {10, 20, 40};
  for (size_t k = 0; k < 3; ++k) {
    Triple t = LastTriple(reg->sets[k]);
    EXPECT_EQ(t.value, values[k]) << "point " << k;
    EXPECT_EQ(t.errors, 10.0) << "point " << k;
    EXPECT_EQ(t.samples, 1000.0) << "point " << k;
  }
  EXPECT_EQ(o.result.text,
            "\nMTR\nSWPVAR\tRate\t#Errors\tTotal\n"
            "10\t0.01\t10\t1000\n"
            "20\t0.01\t10\t1000\n"
            "40\t0.01\t10\t1000\n");
}

// An interrupt before the first point: the meter wrote its parameters into
// point 0's set while the run started, but no point ran, so no set is left
// to pass for a result.
TEST(BerMeter, InterruptBeforeTheFirstPointLeavesNoDataSet) {
  DiagramBuilder b = Options();
  b.Variable("r", "1")
      .Block("SRC", "RND_D", {{"RSEED", "9"}})
      .Block("ERR", "TINSERR", {{"ERATE", "r"}})
      .Block("MTR", "BER",
             {{"VARNAME", "\"r\""},
              {"VALUES", "{10, 20}"},
              {"TBLKSZ", "1000"},
              {"MNERR", "10"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  std::atomic<int> interrupt{2};
  RunOptions options;
  options.interrupt = &interrupt;
  Outcome o = RunMeters(b, options);
  ASSERT_EQ(o.result.status, RunStatus::Interrupted) << o.AllMessages();
  EXPECT_EQ(o.result.finishedPoints, 0);
  EXPECT_EQ(o.result.interruptedPoint, -1);
  const RegisterData* reg = o.Register("MTR");
  ASSERT_NE(reg, nullptr);
  EXPECT_TRUE(reg->sets.empty()) << reg->sets.size() << " sets";
}

TEST(BerMeter, DeclaredSweepInsideADiagramSweepKeepsItsValues) {
  // The diagram sweeps x outside the meter's own sweep of r: points
  // (x, r) = (1, 100), (1, 250), (2, 100), (2, 250); the inserted error
  // rate follows r, so each point's rate is 1/r.
  DiagramBuilder b = Options();
  b.Variable("r", "1")
      .Variable("x", "1")
      .Sweep("x", "{1, 2}")
      .Block("SRC", "RND_D", {{"RSEED", "9"}})
      .Block("ERR", "TINSERR", {{"ERATE", "r"}})
      .Block("MTR", "BER",
             {{"VARNAME", "\"r\""},
              {"VALUES", "{100, 250}"},
              {"TBLKSZ", "5000"},
              {"MNERR", "10"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  const RegisterData* reg = o.Register("MTR");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->sets.size(), 4u);
  const double values[] = {100, 250, 100, 250};
  for (size_t k = 0; k < 4; ++k) {
    Triple t = LastTriple(reg->sets[k]);
    EXPECT_EQ(t.value, values[k]) << "point " << k;
    EXPECT_EQ(t.errors / t.samples, 1.0 / values[k]) << "point " << k;
  }
}

// --- stop time ---

TEST(BerMeter, StopTimeEndsCountingAtTheStopSample) {
  // 1 ms at a 1 us time step: stop sample = 1e-3 / 1e-6 + 1.5 -> 1001.
  struct Case {
    const char* timeact;
    const char* warning;
  } cases[] = {
      {"1",
       "Starting new sweep due to simulation stop time setting in system "
       "options."},
      {"2",
       "Stopping error counting due to simulation stop time setting in "
       "system options."},
  };
  for (const Case& c : cases) {
    DiagramBuilder b = Options();
    b.Option("STOP_TIME", "1e-3")
        .Block("SRC", "RND_D", {{"RSEED", "5"}})
        .Block("MTR", "BER",
               {{"SWPVAR", "1"}, {"TIMEACT", c.timeact}, {"TBLKSZ", "5000"}})
        .Connect("SRC", "Random Digital Values", "MTR", "Input Data");
    Outcome o = RunMeters(b);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
    Triple t = LastTriple(o.Register("MTR")->sets.at(0));
    EXPECT_EQ(t.errors, 0.0);
    EXPECT_EQ(t.samples, 1001.0);
    EXPECT_TRUE(o.HasMessage(
        "The block has been configured for sweeping, but a simulation stop "
        "time has been set in the system options. The simulation will stop "
        "if the simulation stop time is reached before the next sweep is "
        "started.",
        true))
        << o.AllMessages();
    EXPECT_TRUE(o.HasMessage(c.warning, true)) << o.AllMessages();
    // Stop reason 3: the stop time.
    EXPECT_EQ(Named(o.Register("MTR")->sets.at(0), "_BER.STOPRSN"), 3.0);
  }
}

TEST(BerMeter, StopTimeBeyondTheSampleCounterIsDropped) {
  // 1e4 s at 1 us is 1e10 samples, more than the 32-bit stop sample holds
  // (the sample index itself counts on in 64 bits).
  DiagramBuilder b = Options();
  b.Option("STOP_TIME", "1e4")
      .Block("SRC", "RND_D", {{"RSEED", "5"}})
      .Block("ERR", "TINSERR", {{"ERATE", "100"}})
      .Block("MTR", "BER",
             {{"SWPVAR", "1"}, {"TIMEACT", "2"}, {"TBLKSZ", "1000"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_TRUE(
      o.HasMessage("Stop time too large: Stop Time: 10000 Time Step: "
                   "1e-06",
                   true))
      << o.AllMessages();
  // Counting ends by MNERR instead.
  EXPECT_EQ(LastTriple(o.Register("MTR")->sets.at(0)).samples, 1000.0);
}

TEST(BerMeter, IgnoredStopTimeWarns) {
  DiagramBuilder b = Options();
  b.Option("STOP_TIME", "1e-3")
      .Block("SRC", "RND_D", {{"RSEED", "5"}})
      .Block("ERR", "TINSERR", {{"ERATE", "100"}})
      .Block("MTR", "BER", {{"SWPVAR", "1"}, {"TBLKSZ", "1000"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  Outcome o = RunMeters(b);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_TRUE(o.HasMessage(
      "Simulation stop time was set in the system options, but TIMEACT is "
      "set to 'Ignore sim. stop time'. The stop time will be ignored.",
      true))
      << o.AllMessages();
  // Counting went on past the stop time to MNERR.
  Triple t = LastTriple(o.Register("MTR")->sets.at(0));
  EXPECT_EQ(t.errors, 10.0);
  EXPECT_EQ(t.samples, 1000.0);
}

// --- parameter and setup errors ---

// Option parameters out of range never reach the block: the diagram
// checks choices against the record first.
TEST(BerMeter, InvalidParametersStopTheRunWithTheirMessage) {
  struct Case {
    Params params;
    const char* message;
  } cases[] = {
      {{{"MNERR", "0"}}, "MNERR must be > 0"},
      {{{"TBLKSZ", "0"}}, "TBLKSZ must be > 0"},
      {{{"MXTRL", "0"}}, "MXTRL must be > 0"},
      {{{"SWPVAR", ""}},
       "Could not determine signal power from the input signal. SWPVAR "
       "parameter must be specified."},
      {{{"SWPVAR", ""}, {"VARNAME", "\"q\""}},
       "Could not determine signal power from the input signal. Either SWPVAR "
       "must be specified (PLX 6.5x style) or both VARNAME and VALUES."},
  };
  for (const Case& c : cases) {
    DiagramBuilder b = Options();
    Params p = {{"SWPVAR", "1"}};
    for (const auto& kv : c.params) {
      bool replaced = false;
      for (auto& q : p)
        if (q.first == kv.first) q.second = kv.second, replaced = true;
      if (!replaced) p.push_back(kv);
    }
    b.Variable("q", "0");
    b.Block("SRC", "RND_D", {{"RSEED", "5"}})
        .Block("MTR", "BER", p)
        .Connect("SRC", "Random Digital Values", "MTR", "Input Data");
    Outcome o = RunMeters(b);
    EXPECT_NE(o.result.status, RunStatus::Ok) << c.message;
    EXPECT_NE(o.AllMessages().find(c.message), std::string::npos)
        << "expected: " << c.message << "\ngot: " << o.AllMessages();
  }
}

TEST(BerExtMeter, InputsWithDifferentAlphabetsAreRefused) {
  DiagramBuilder b = Options();
  b.Block("A", "RND_D", {{"M", "2"}, {"RSEED", "1"}})
      .Block("B", "RND_D", {{"M", "4"}, {"RSEED", "1"}})
      .Block("MTR", "BER_EXT", {{"SWPVAR", "0"}})
      .Connect("A", "Random Digital Values", "MTR", "Input A")
      .Connect("B", "Random Digital Values", "MTR", "Input B");
  Outcome o = RunMeters(b);
  EXPECT_NE(o.result.status, RunStatus::Ok);
  EXPECT_NE(
      o.AllMessages().find("Number of digital levels of inputs do not match"),
      std::string::npos)
      << o.AllMessages();
}

// --- alignment by DLY ---

TEST(BerMeter, DlyShiftsReceivedAgainstReference) {
  // DPULSE repeats 1, 0, 0 and hands the same symbols over as reference.
  // Shifting one stream by d against the other compares p[i] with p[i+d]:
  // no error for d a multiple of 3, else 2 errors per period of 3.
  struct Case {
    const char* dly;
    double errors;  // over one block of 99 compared bits
  } cases[] = {{"0", 0}, {"3", 0}, {"1", 66}, {"-1", 66}, {"-2", 66}};
  for (const Case& c : cases) {
    DiagramBuilder b = Options("50");
    b.Block("SRC", "DPULSE", {{"VAL1", "1"}, {"NVAL1", "1"}, {"NVAL2", "2"}})
        .Block("MTR", "BER",
               {{"SWPVAR", "0"},
                {"DLY", c.dly},
                {"TBLKSZ", "99"},
                {"MXTRL", "1"},
                {"MNERR", "1000"},
                {"NERRACT", "3"}})
        .Connect("SRC", "Output", "MTR", "Input Data");
    Outcome o = RunMeters(b);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
    Triple t = LastTriple(o.Register("MTR")->sets.at(0));
    EXPECT_EQ(t.errors, c.errors) << "DLY " << c.dly;
    EXPECT_EQ(t.samples, 99.0) << "DLY " << c.dly;
  }
}

TEST(BerMeter, SourceWithoutQueueIsRefusedAtSweepStart) {
  DiagramBuilder b = Options();
  b.Block("SRC", "SMPFEED", {{"VAL", "{0, 1}"}, {"M", "2"}})
      .Block("MTR", "BER", {{"SWPVAR", "0"}})
      .Connect("SRC", "Output", "MTR", "Input Data", 2);
  Outcome o = RunMeters(b);
  EXPECT_NE(o.result.status, RunStatus::Ok);
  EXPECT_NE(o.AllMessages().find("Could not determine the type of digital "
                                 "source used. Use BER_EXT instead."),
            std::string::npos)
      << o.AllMessages();
}

// --- external reference: fixed patterns ---

// Feeds A and B with the cycled patterns `a` and `b` and returns the last
// register triple of the meter.
Triple RunPatterns(const std::string& meter, const std::string& a,
                   const std::string& b, int dataType, const Params& params,
                   const std::string& m = "") {
  DiagramBuilder d = Options();
  Params fa = {{"VAL", a}, {"BLKSZ", "8"}}, fb = {{"VAL", b}, {"BLKSZ", "8"}};
  if (!m.empty()) {
    fa.push_back({"M", m});
    fb.push_back({"M", m});
  }
  Params p = {{"SWPVAR", "0"}};
  p.insert(p.end(), params.begin(), params.end());
  d.Block("A", "SMPFEED", fa)
      .Block("B", "SMPFEED", fb)
      .Block("MTR", meter, p)
      .Connect("A", "Output", "MTR", "Input A", dataType)
      .Connect("B", "Output", "MTR", "Input B", dataType);
  Outcome o = RunMeters(d);
  EXPECT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  const RegisterData* reg = o.Register("MTR");
  if (!reg || reg->sets.empty()) return {};
  return LastTriple(reg->sets[0]);
}

TEST(BerExtMeter, ComparisonRules) {
  const Params oneBlock = {
      {"TBLKSZ", "24"}, {"MXTRL", "1"}, {"MNERR", "1000"}, {"NERRACT", "3"}};
  struct Case {
    const char* meter;
    const char* a;
    const char* b;
    int dataType;
    const char* m;
    double errors, samples;
  } cases[] = {
      // M = 8, bit mode: 5 = 101 and 6 = 110 differ in 2 of 3 bits; the
      // 24-bit block holds 8 symbols.
      {"BER_EXT", "{5}", "{6}", 2, "8", 16, 24},
      // Symbol mode: one error per symbol, 24 symbols.
      {"SER_EXT", "{5}", "{6}", 2, "8", 24, 24},
      {"SER_EXT", "{5, 3}", "{5, 3}", 2, "8", 0, 24},
      // Real data compares signs: -0.3 vs -2 agree, 0 vs 0.1 differ.
      {"BER_EXT", "{-0.3, 0}", "{-2, 0.1}", 1, "", 12, 24},
      // Two-level digital data.
      {"BER_EXT", "{0, 1, 1, 0}", "{0, 1, 0, 0}", 2, "2", 6, 24},
  };
  for (const Case& c : cases) {
    Triple t = RunPatterns(c.meter, c.a, c.b, c.dataType, oneBlock, c.m);
    EXPECT_EQ(t.errors, c.errors) << c.meter << " " << c.a << " " << c.b;
    EXPECT_EQ(t.samples, c.samples) << c.meter << " " << c.a << " " << c.b;
  }
}

TEST(BerExtMeter, MismatchedInputTypesAreReportedAndAFollowed) {
  // B real, A digital: a failed internal check, then A's type rules.
  zol::common::ClearAssertions();
  DiagramBuilder d = Options();
  d.Block("A", "SMPFEED", {{"VAL", "{1, 0}"}, {"BLKSZ", "8"}, {"M", "2"}})
      .Block("B", "SMPFEED", {{"VAL", "{1, 1}"}, {"BLKSZ", "8"}, {"M", "2"}})
      .Block(
          "MTR", "BER_EXT",
          {{"SWPVAR", "0"}, {"TBLKSZ", "8"}, {"MXTRL", "1"}, {"NERRACT", "3"}})
      .Connect("A", "Output", "MTR", "Input A", 2)
      .Connect("B", "Output", "MTR", "Input B", 1);
  Outcome o = RunMeters(d);
  std::vector<zol::common::Assertion> asserted = zol::common::TakeAssertions();
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  bool found = false;
  for (const auto& a : asserted)
    if (a.code == "CF" && a.file.find("BER_EXT") != std::string::npos)
      found = true;
  EXPECT_TRUE(found);
  // Every second pair differs (0 vs 1).
  EXPECT_EQ(LastTriple(o.Register("MTR")->sets.at(0)).errors, 4.0);
}

TEST(BerExtMeter, IgnrSkipsInitialPairs) {
  // Errors at every 4th pair starting with the first; IGNR 1 skips it.
  Triple t = RunPatterns("BER_EXT", "{1, 0, 0, 0}", "{0, 0, 0, 0}", 2,
                         {{"IGNR", "1"},
                          {"TBLKSZ", "7"},
                          {"MXTRL", "1"},
                          {"MNERR", "1000"},
                          {"NERRACT", "3"}},
                         "2");
  // Pairs 2..8 hold one error (pair 5); pairs 1..7 would hold two.
  EXPECT_EQ(t.errors, 1.0);
  EXPECT_EQ(t.samples, 7.0);
}

TEST(FerExtMeter, CountsFramesWithAnyErroneousPair) {
  // Frames of 4: the first of each two frames has 2 erroneous pairs, the
  // second none. TBLKSZ 1 makes every frame a block; MNERR 3 is reached at
  // frame 5 (errors in frames 1, 3, 5).
  Triple t = RunPatterns("FER_EXT", "{1, 1, 0, 0, 1, 1, 0, 0}",
                         "{0, 0, 0, 0, 1, 1, 0, 0}", 2,
                         {{"FRMLN", "4"}, {"MNERR", "3"}}, "2");
  EXPECT_EQ(t.errors, 3.0);
  EXPECT_EQ(t.samples, 5.0);
}

TEST(FerExtMeter, FrmlnBelowOneIsRefused) {
  DiagramBuilder d = Options();
  d.Block("A", "SMPFEED", {{"VAL", "{0}"}})
      .Block("B", "SMPFEED", {{"VAL", "{0}"}})
      .Block("MTR", "FER_EXT", {{"SWPVAR", "0"}, {"FRMLN", "0"}})
      .Connect("A", "Output", "MTR", "Input A", 2)
      .Connect("B", "Output", "MTR", "Input B", 2);
  Outcome o = RunMeters(d);
  EXPECT_NE(o.result.status, RunStatus::Ok);
  EXPECT_NE(o.AllMessages().find("FRMLN must be >= 1."), std::string::npos)
      << o.AllMessages();
}

// --- output file ---

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rows of numbers (lines that start with a digit or a minus sign).
std::vector<std::string> NumberRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() &&
        (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
      rows.push_back(line);
  return rows;
}

TEST(BerMeter, OutputFileRowsFollowOflfmt) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zol_meters_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* oflfmt;
    size_t rows;
    const char* column;  // a column name the header must hold
  } cases[] = {
      {"0", 2, "Totals"},  // a row per trial block
      {"1", 1, "Errors"},  // a row per sweep
      {"2", 1, "Rate"},
  };
  for (const Case& c : cases) {
    std::filesystem::path file = dir / (std::string("out") + c.oflfmt + ".txt");
    Outcome o = InsertedEveryFourth(
        {{"OUTFL", "\"" + file.string() + "\""}, {"OFLFMT", c.oflfmt}});
    ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
    std::string text = ReadFile(file);
    EXPECT_NE(text.find("Es/N0"), std::string::npos) << text;
    EXPECT_NE(text.find(c.column), std::string::npos) << text;
    EXPECT_EQ(NumberRows(text).size(), c.rows) << text;
  }
  std::filesystem::remove_all(dir);
}

TEST(BerMeter, RateFileWritesMinusOneBelowRpterr) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("zol_meters_rate_" + std::to_string(::getpid()) + ".txt");
  // One block of 10 bits with 2 errors; RPTERR 3 < MNERR 5 goes into the
  // header, and the rate is written as -1 since 2 < RPTERR.
  Outcome o = InsertedEveryFourth({{"SWPTYP", "2"},
                                   {"MXTRL", "1"},
                                   {"NERRACT", "3"},
                                   {"RPTERR", "3"},
                                   {"OUTFL", "\"" + file.string() + "\""},
                                   {"OFLFMT", "2"}});
  std::string text = ReadFile(file);
  std::filesystem::remove(file);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  EXPECT_NE(text.find("RPTERR=3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SWPTYP=\"Eb/N0\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Eb/N0\"()\tRate()\n"), std::string::npos) << text;
  EXPECT_EQ(NumberRows(text), std::vector<std::string>{"3\t-1"}) << text;
  // Eb/N0 is sweep type 1 in the register.
  EXPECT_EQ(Named(o.Register("MTR")->sets.at(0), "_BER.SWPTYP"), 1.0);
}

TEST(BerMeter, RunEndingInsideABlockWritesTheIncompleteBlock) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("zol_meters_incomplete_" + std::to_string(::getpid()) + ".txt");
  DiagramBuilder b = Options("10");
  b.Block("SRC", "RND_D", {{"RSEED", "3"}})
      .Block("ERR", "TINSERR", {{"ERATE", "4"}})
      .Block("MTR", "BER",
             {{"SWPVAR", "3"},
              {"TBLKSZ", "100"},
              {"OUTFL", "\"" + file.string() + "\""},
              {"OFLFMT", "1"}})
      .Connect("SRC", "Random Digital Values", "ERR", "Input")
      .Connect("ERR", "Output", "MTR", "Input Data");
  // The engine ends the point after one pass of 10 samples, inside the
  // first trial block.
  RunOptions options;
  options.maxPassesPerPoint = 1;
  Outcome o = RunMeters(b, options);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  std::string text = ReadFile(file);
  std::filesystem::remove(file);
  size_t comment = text.find(
      "The next line contains statistics from an incomplete trial block.");
  ASSERT_NE(comment, std::string::npos) << text;
  std::vector<std::string> rows = NumberRows(text.substr(comment));
  ASSERT_EQ(rows.size(), 1u) << text;
  // Errors at bits 4 and 8 of the 10 counted.
  EXPECT_EQ(NumberRows(text).size(), 1u) << text;
  EXPECT_NE(rows[0].find('2'), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("10"), std::string::npos) << rows[0];
}

TEST(BerMeter, UnwritableOutputFileOnlyWarns) {
  // A regular file where a folder of the output path should be.
  std::filesystem::path blocker =
      std::filesystem::temp_directory_path() /
      ("zol_meters_blocker_" + std::to_string(::getpid()));
  std::ofstream(blocker) << "x";
  std::string path = (blocker / "out.txt").string();
  Outcome o =
      InsertedEveryFourth({{"OUTFL", "\"" + path + "\""}, {"TXTOUT", "1"}});
  std::filesystem::remove(blocker);
  ASSERT_EQ(o.result.status, RunStatus::Ok) << o.AllMessages();
  bool warned = false;
  for (const auto& m : o.result.messages)
    if (m.warning && m.text.rfind("Cannot capture to '" + path + "': ", 0) == 0)
      warned = true;
  EXPECT_TRUE(warned) << o.AllMessages();
  // Text output and the register still work.
  EXPECT_NE(o.result.text.find("3\t0.25\t5\t20\n"), std::string::npos);
  EXPECT_EQ(LastTriple(o.Register("MTR")->sets.at(0)).errors, 5.0);
}

}  // namespace
