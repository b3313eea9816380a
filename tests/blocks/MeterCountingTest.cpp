//===- MeterCountingTest.cpp - The meters' comparison and counting paths --===//
//
// The error meters compare a pass's pairs in a tight loop and account for
// a whole stretch of units at once. These tests hold the fast forms to the
// plain ones: rounding against std::round, the bit count against
// std::popcount, ErrorTally::Run against as many ErrorTally::Unit calls,
// and, in a real diagram, the publication that falls inside a pass.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blocks/SampleProbe.h"
#include "blocks/meters/ErrorTally.h"
#include "blocks/meters/MeterText.h"
#include "blocks/meters/SampleCompare.h"
#include "engine/Simulator.h"

namespace {

using zol::blocks::BitCount32;
using zol::blocks::CompareMode;
using zol::blocks::ErrorTally;
using zol::blocks::PairErrors;
using zol::blocks::RoundHalfAway;

// std::round, then the saturating conversion to int32 (NaN gives 0).
int32_t RoundReference(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

TEST(MeterRounding, BoundaryValuesRoundHalfAwayFromZero) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kJustBelowHalf = 0.49999999999999994;  // nextafter(0.5, 0)
  struct Case {
    double v;
    int32_t expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {1e-300, 0},
      // floor(v + 0.5) would give 1: v + 0.5 rounds up to 1.0.
      {kJustBelowHalf, 0},
      {-kJustBelowHalf, 0},
      {0.5, 1},
      {-0.5, -1},
      {1.5, 2},
      {2.5, 3},
      {-1.5, -2},
      {-2.5, -3},
      {3.0, 3},
      {std::nextafter(3.0, 0.0), 3},
      {std::nextafter(2.5, 0.0), 2},
      {std::nextafter(-2.5, 0.0), -2},
      // Near the int32 limits: halves still round away, beyond saturates.
      {2147483646.5, INT32_MAX},
      {std::nextafter(2147483646.5, 0.0), 2147483646},
      {std::nextafter(2147483647.0, 0.0), INT32_MAX},
      {2147483647.0, INT32_MAX},
      {2147483647.5, INT32_MAX},
      {-2147483647.5, INT32_MIN},
      {std::nextafter(-2147483647.5, 0.0), -2147483647},
      {-2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {4503599627370495.5, INT32_MAX},  // 2^52 - 0.5
      {1e300, INT32_MAX},
      {-1e300, INT32_MIN},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfAway(c.v), c.expected) << c.v;
    EXPECT_EQ(RoundReference(c.v), c.expected) << c.v;
  }
}

TEST(MeterRounding, QuartersAndTheirNeighboursMatchStdRound) {
  // Every multiple of 1/4 in [-40, 40] and the doubles next to it.
  for (int k = -160; k <= 160; ++k) {
    const double q = k / 4.0;
    for (double v :
         {std::nextafter(q, -DBL_MAX), q, std::nextafter(q, DBL_MAX)})
      EXPECT_EQ(RoundHalfAway(v), RoundReference(v)) << v;
  }
}

TEST(MeterRounding, BitCountMatchesPopcount) {
  const uint32_t values[] = {0u,          1u,          0x80000000u,
                             0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu,
                             0x12345678u, 0x0F0F0F0Fu, 0x7FFFFFFFu};
  for (uint32_t v : values)
    EXPECT_EQ(BitCount32(v), std::popcount(v)) << std::hex << v;
  std::mt19937 gen(5);
  for (int i = 0; i < 1000; ++i) {
    uint32_t v = gen();
    EXPECT_EQ(BitCount32(v), std::popcount(v)) << std::hex << v;
  }
}

TEST(MeterRounding, PairRulesPerMode) {
  const double nan = std::nan("");
  struct Case {
    CompareMode mode;
    double a, b;
    uint32_t mask;
    int32_t errors;
  } cases[] = {
      // Signs: only (x > 0) matters.
      {CompareMode::kSign, -0.3, -2.0, 1, 0},
      {CompareMode::kSign, 0.0, 0.1, 1, 1},
      {CompareMode::kSign, 0.0, -0.0, 1, 0},
      {CompareMode::kSign, nan, 1.0, 1, 1},
      // Symbols: equal up to ApproxEqual's default tolerance.
      {CompareMode::kSymbol, 5.0, 6.0, 7, 1},
      {CompareMode::kSymbol, 5.0, 5.0, 7, 0},
      {CompareMode::kSymbol, 1.0, 1.0 + 1e-12, 7, 0},
      // Bits of the rounded values within the mask: 5 = 101, 6 = 110.
      {CompareMode::kBits, 5.0, 6.0, 7, 2},
      {CompareMode::kBits, 5.4, 5.0, 7, 0},   // unequal, rounds equal
      {CompareMode::kBits, 5.5, 5.0, 7, 2},   // 6 ^ 5 = 011
      {CompareMode::kBits, -1.0, 0.0, 3, 2},  // -1 has all bits set
      {CompareMode::kBits, 1e10, 0.0, 7, 3},  // saturates to 2^31 - 1
      {CompareMode::kBits, nan, 0.0, 7, 0},   // NaN rounds to 0
      {CompareMode::kBits, 9.0, 1.0, 7, 0},   // bit 3 is outside the mask
  };
  for (const Case& c : cases) {
    int32_t got = 0;
    switch (c.mode) {
      case CompareMode::kSign:
        got = PairErrors<CompareMode::kSign>(c.a, c.b, c.mask);
        break;
      case CompareMode::kSymbol:
        got = PairErrors<CompareMode::kSymbol>(c.a, c.b, c.mask);
        break;
      case CompareMode::kBits:
        got = PairErrors<CompareMode::kBits>(c.a, c.b, c.mask);
        break;
    }
    EXPECT_EQ(got, c.errors)
        << static_cast<int>(c.mode) << " " << c.a << " " << c.b;
  }
}

using SignSum = int64_t (*)(const double*, const double*, size_t, size_t);
using BitSum = int64_t (*)(const double*, const double*, uint32_t, size_t,
                           size_t);
template <class Sum>
struct SumForm {
  const char* name;
  Sum sum;
};

/// The forms of the range sums this processor can run.
std::vector<SumForm<SignSum>> SignSumForms() {
  std::vector<SumForm<SignSum>> forms = {
      {"sse2", zol::blocks::SignErrorSumSse2}};
#if defined(ZOL_COMPARE_AVX2)
  if (zol::blocks::HasAvx2())
    forms.push_back({"avx2", zol::blocks::SignErrorSumAvx2});
#endif
  return forms;
}
std::vector<SumForm<BitSum>> BitSumForms() {
  std::vector<SumForm<BitSum>> forms = {{"sse2", zol::blocks::BitErrorSumSse2}};
#if defined(ZOL_COMPARE_AVX2)
  if (zol::blocks::HasAvx2())
    forms.push_back({"avx2", zol::blocks::BitErrorSumAvx2});
#endif
  return forms;
}

TEST(MeterKernel, RangeSumsMatchPairByPairSums) {
  // Values where the sign rule is delicate (zeros of both signs, NaN,
  // denormals, infinities) mixed with symbols; every range, so the
  // two-at-a-time sign loop starts and ends at odd and even offsets.
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> a = {0.0, -0.0, 1.0,     nan, 4.9e-324, -1.0,
                                 inf, 2.0,  3.0,     0.5, -inf,     7.0,
                                 1.0, 0.0,  1.0e-12, 6.0, 2.5};
  const std::vector<double> b = {1.0,  0.0, 1.0,  1.0, -4.9e-324, 1.0,
                                 -inf, 2.0, -3.0, 0.0, -inf,      5.0,
                                 1.0,  nan, 0.0,  6.0, 3.0};
  auto check = [&](auto kernel, const char* mode) {
    for (size_t begin = 0; begin <= a.size(); ++begin)
      for (size_t end = begin; end <= a.size(); ++end) {
        int64_t want = 0;
        for (size_t i = begin; i < end; ++i) want += kernel.ErrorsAt(i);
        EXPECT_EQ(kernel.Sum(begin, end), want)
            << mode << " [" << begin << ", " << end << ")";
      }
  };
  check(zol::blocks::PairKernel<CompareMode::kSign>{a.data(), b.data(), 1, 1},
        "sign");
  // Each form of the sign sum, whichever the processor runs.
  for (const SumForm<SignSum>& form : SignSumForms()) {
    for (size_t begin = 0; begin <= a.size(); ++begin)
      for (size_t end = begin; end <= a.size(); ++end) {
        int64_t want = 0;
        for (size_t i = begin; i < end; ++i)
          want += PairErrors<CompareMode::kSign>(a[i], b[i], 1);
        EXPECT_EQ(form.sum(a.data(), b.data(), begin, end), want)
            << form.name << " [" << begin << ", " << end << ")";
      }
  }
  check(zol::blocks::PairKernel<CompareMode::kSymbol>{a.data(), b.data(), 7, 1},
        "symbol");
  check(zol::blocks::PairKernel<CompareMode::kBits>{a.data(), b.data(), 7, 3},
        "bits");
}

TEST(MeterKernel, BitSumsMatchPairRuleNearRoundingEdges) {
  // Every ordered pair of values where rounding or saturation is delicate,
  // so that the two-at-a-time loop meets each beside in-range and
  // out-of-range partners, under a narrow and the full mask.
  const double values[] = {0.0,
                           -0.0,
                           0.49999999999999994,
                           -0.49999999999999994,
                           0.5,
                           -0.5,
                           -1.5,
                           2.5,
                           std::nextafter(2.5, 0.0),
                           3.0,
                           2147483646.5,
                           std::nextafter(2147483647.0, 0.0),
                           2147483647.0,
                           2147483647.5,
                           -2147483647.5,
                           std::nextafter(-2147483647.5, 0.0),
                           -2147483648.0,
                           1e300,
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  std::vector<double> a, b;
  for (double x : values)
    for (double y : values) {
      a.push_back(x);
      b.push_back(y);
    }
  for (uint32_t mask : {3u, 0xFFFFFFFFu}) {
    const zol::blocks::PairKernel<CompareMode::kBits> kernel{a.data(), b.data(),
                                                             mask, 2};
    for (size_t begin : {size_t{0}, size_t{1}, size_t{5}}) {
      int64_t want = 0;
      for (size_t i = begin; i < a.size(); ++i) want += kernel.ErrorsAt(i);
      EXPECT_EQ(kernel.Sum(begin, a.size()), want)
          << "mask " << mask << " from " << begin;
      for (const SumForm<BitSum>& form : BitSumForms())
        EXPECT_EQ(form.sum(a.data(), b.data(), mask, begin, a.size()), want)
            << form.name << " mask " << mask << " from " << begin;
    }
  }
}

// --- ErrorTally::Run against unit-by-unit counting ---

std::string Describe(const ErrorTally& t) {
  return "errors " + std::to_string(t.sweepErrors) + " block " +
         std::to_string(t.blockSamples) + " sweep " +
         std::to_string(t.sweepSamples) + " blocks " +
         std::to_string(t.completedBlocks) + " index " +
         std::to_string(t.sampleIndex) + " counted " +
         std::to_string(t.counted) + " pending " +
         std::to_string(t.pendingPublish) + " (" +
         std::to_string(t.pendingErrors) + ", " +
         std::to_string(t.pendingSamples) + ")";
}

void ExpectSameState(const ErrorTally& run, const ErrorTally& unit,
                     const std::string& where) {
  EXPECT_EQ(Describe(run), Describe(unit)) << where;
}

// What the meter does at a block end that does not end the sweep.
void NextBlock(ErrorTally& t) {
  ++t.completedBlocks;
  t.blockSamples = 0;
  t.pendingPublish = false;  // the block's triple is published
}

// Feeds the unit errors `errors` (count samples each) to one tally through
// Run, a stretch up to the next block end at a time, and to a copy through
// Unit, continuing after block ends while the sweep would; compares the
// two after every event and at the end.
void CompareRunWithUnits(const ErrorTally& start,
                         const std::vector<int32_t>& errors, int32_t count,
                         const std::string& label) {
  ErrorTally run = start, unit = start;
  const int64_t n = static_cast<int64_t>(errors.size());
  int64_t posRun = 0, posUnit = 0;
  while (posRun < n) {
    const int64_t length = std::min(n - posRun, run.UnitsToBlockEnd(count));
    int64_t total = 0;
    for (int64_t i = 0; i < length; ++i) total += errors[posRun + i];
    int64_t used = 0;
    const int64_t base = posRun;
    ErrorTally::Event runEvent = run.Run(
        length, count, total, [&](int64_t i) { return errors[base + i]; },
        used);
    posRun += used;
    ErrorTally::Event unitEvent = ErrorTally::kNone;
    while (posUnit < posRun && unitEvent == ErrorTally::kNone)
      unitEvent = unit.Unit(errors[posUnit++], count);
    const std::string where = label + " at unit " + std::to_string(posRun);
    ASSERT_EQ(posUnit, posRun) << where;
    ASSERT_EQ(runEvent, unitEvent) << where;
    ExpectSameState(run, unit, where);
    if (runEvent == ErrorTally::kDetected) return;
    if (runEvent == ErrorTally::kBlockFull) {
      if (run.sweepErrors >= run.mnErr || run.sampleIndex >= run.stopSample)
        return;
      NextBlock(run);
      NextBlock(unit);
    }
  }
}

TEST(MeterTally, RunMatchesUnitsOnHandPickedStretches) {
  struct Case {
    const char* label;
    int32_t tBlkSz, mnErr, rptErr;
    double threshold;
    uint64_t stopSample;
    bool detect;
    int32_t count;
    std::vector<int32_t> errors;
  } cases[] = {
      // Rate 1/4 at every 4th unit equals the threshold: the last
      // publication inside the stretch is at its last erroneous unit.
      {"rate at threshold",
       1000,
       1000,
       1000,
       0.25,
       ErrorTally::kNoStop,
       false,
       1,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
      // Rate above the threshold early, below later: bisection inside the
      // first stretch.
      {"rate falls below",
       1000,
       1000,
       1000,
       0.1,
       ErrorTally::kNoStop,
       false,
       1,
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // RPTERR reached: every unit publishes.
      {"rpterr reached",
       1000,
       10,
       2,
       0.9,
       ErrorTally::kNoStop,
       false,
       2,
       {1, 0, 1, 0, 0, 0}},
      // RPTERR 0 or negative leaves the rate rule alone.
      {"rpterr zero",
       1000,
       10,
       0,
       0.3,
       ErrorTally::kNoStop,
       false,
       1,
       {0, 1, 0, 0, 0, 1, 0}},
      {"rpterr negative",
       1000,
       10,
       -3,
       0.3,
       ErrorTally::kNoStop,
       false,
       1,
       {0, 1, 0, 0, 0, 1, 0}},
      // Blocks of 3 bits with 2-bit units: a block ends every 2 units.
      {"count above one",
       3,
       100,
       100,
       0.5,
       ErrorTally::kNoStop,
       false,
       2,
       {0, 2, 0, 1, 0, 0, 0}},
      // The stop sample ends a block before TBLKSZ does.
      {"stop sample", 10, 100, 100, 0.5, 4, false, 1, {0, 1, 0, 0, 1, 0}},
      // DETACT: the unit reaching MNERR after the first block ends it,
      // even at a block's last unit.
      {"detect mid block",
       4,
       3,
       3,
       0.5,
       ErrorTally::kNoStop,
       true,
       1,
       {1, 0, 0, 0, 0, 1, 0, 1, 0, 0}},
      {"detect at block end",
       4,
       2,
       2,
       0.5,
       ErrorTally::kNoStop,
       true,
       1,
       {1, 0, 0, 0, 0, 0, 0, 1}},
      {"no errors",
       5,
       10,
       10,
       0.01,
       ErrorTally::kNoStop,
       true,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ErrorTally t;
    t.tBlkSz = c.tBlkSz;
    t.mnErr = c.mnErr;
    t.rptErr = c.rptErr;
    t.publishThreshold = c.threshold;
    t.stopSample = c.stopSample;
    t.detectEndsSweep = c.detect;
    CompareRunWithUnits(t, c.errors, c.count, c.label);
  }
}

TEST(MeterTally, RunMatchesUnitsOnRandomStretches) {
  std::mt19937 gen(1234);
  auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(gen);
  };
  for (int trial = 0; trial < 3000; ++trial) {
    ErrorTally t;
    t.tBlkSz = pick(1, 60);
    t.mnErr = pick(1, 40);
    const int rptPick = pick(0, 3);
    t.rptErr = rptPick == 0   ? 0
               : rptPick == 1 ? t.mnErr
               : rptPick == 2 ? pick(1, t.mnErr)
                              : t.mnErr + pick(1, 5);
    t.publishThreshold = pick(1, 60) / 100.0;
    t.stopSample = pick(0, 3) == 0 ? static_cast<uint64_t>(pick(1, 200))
                                   : ErrorTally::kNoStop;
    t.detectEndsSweep = pick(0, 1) == 1;
    // Some stretches start inside a sweep that has counted already.
    if (pick(0, 2) == 0) {
      t.completedBlocks = pick(0, 2);
      t.sweepErrors = pick(0, 5);
      t.sweepSamples = t.sweepErrors + pick(1, 30);
      t.sampleIndex = static_cast<uint64_t>(t.sweepSamples);
      t.stopSample = std::max(t.stopSample, t.sampleIndex + 1);
    }
    const int32_t count = pick(1, 4);
    const int32_t maxErrors = pick(0, 3) == 0 ? count : 1;
    const int density = pick(1, 100);  // percent of erroneous units
    std::vector<int32_t> errors(static_cast<size_t>(pick(1, 300)));
    for (int32_t& e : errors)
      e = pick(1, 100) <= density ? pick(1, maxErrors) : 0;
    CompareRunWithUnits(t, errors, count, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

// --- sweeps longer than 2^32 samples ---

TEST(MeterTally, LongSweepsCountPastThirtyTwoBits) {
  // Stretches of whole trial blocks with TBLKSZ = 2^31 - 1 (the largest
  // the parameter allows), as an error rate near 1e-9 needs. A step either
  // runs up to the next block end (Run) or counts one unit (Unit); the
  // erroneous units of a step are listed by their place in it, one error
  // each. After a block end that does not end the sweep the next step
  // starts a new block.
  constexpr int64_t kBlock = INT32_MAX;  // 2147483647
  struct Step {
    bool unit;  // one Unit call instead of a Run to the block end
    std::vector<int64_t> errorUnits;
    ErrorTally::Event event;
    int64_t used;  // units the step counts
  };
  struct Case {
    const char* label;
    int32_t count;  // samples per unit
    int32_t mnErr;
    uint64_t stopSample;
    bool detect;
    std::vector<Step> steps;
    int64_t errors, samples, blockSamples, blocks;
    uint64_t sampleIndex;
  } cases[] = {
      // 3 (2^31 - 1) = 6442450941 samples, two errors per block.
      {"three full blocks",
       1,
       100,
       ErrorTally::kNoStop,
       false,
       {{false, {0, kBlock - 1}, ErrorTally::kBlockFull, kBlock},
        {false, {0, kBlock - 1}, ErrorTally::kBlockFull, kBlock},
        {false, {0, kBlock - 1}, ErrorTally::kBlockFull, kBlock}},
       6,
       3 * kBlock,
       kBlock,
       2,
       3 * kBlock},
      // 32-bit symbols: ceil((2^31 - 1) / 32) = 2^26 units fill a block
      // with 2^31 samples, one more than a 32-bit block counter holds.
      {"32 bits per unit",
       32,
       100,
       ErrorTally::kNoStop,
       false,
       {{false, {1, 2, 3, 4, 5}, ErrorTally::kBlockFull, 1 << 26},
        {false, {}, ErrorTally::kBlockFull, 1 << 26}},
       5,
       int64_t{1} << 32,
       int64_t{1} << 31,
       1,
       uint64_t{1} << 27},
      // The stop sample 5e9 lies 5e9 - 2 (2^31 - 1) = 705032706 units into
      // the third block.
      {"stop sample past 2^32",
       1,
       100,
       5000000000u,
       false,
       {{false, {}, ErrorTally::kBlockFull, kBlock},
        {false, {}, ErrorTally::kBlockFull, kBlock},
        {false, {9}, ErrorTally::kBlockFull, 705032706}},
       1,
       5000000000,
       705032706,
       2,
       5000000000u},
      // DETACT "Start next sweep": 3 errors in two blocks, then the 2nd
      // error of the third stretch (its unit 20) reaches MNERR = 5.
      {"detection past 2^32",
       1,
       5,
       ErrorTally::kNoStop,
       true,
       {{false, {7, 100}, ErrorTally::kBlockFull, kBlock},
        {false, {3}, ErrorTally::kBlockFull, kBlock},
        {false, {10, 20, 30}, ErrorTally::kDetected, 21}},
       5,
       2 * kBlock + 21,
       21,
       2,
       2 * kBlock + 21},
      // Unit by unit across 2^32: 2 (2^31 - 1) + 2 = 2^32 samples.
      {"units across 2^32",
       1,
       100,
       ErrorTally::kNoStop,
       false,
       {{false, {}, ErrorTally::kBlockFull, kBlock},
        {false, {}, ErrorTally::kBlockFull, kBlock},
        {true, {0}, ErrorTally::kNone, 1},
        {true, {}, ErrorTally::kNone, 1}},
       1,
       int64_t{1} << 32,
       2,
       2,
       uint64_t{1} << 32},
  };
  for (const Case& c : cases) {
    ErrorTally t;
    t.tBlkSz = INT32_MAX;
    t.mnErr = c.mnErr;
    t.rptErr = c.mnErr;
    // Every unit with errors publishes: the pending pair follows the sums.
    t.publishThreshold = 0.0;
    t.stopSample = c.stopSample;
    t.detectEndsSweep = c.detect;
    ErrorTally::Event last = ErrorTally::kNone;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const Step& step = c.steps[k];
      const std::string where =
          std::string(c.label) + " step " + std::to_string(k);
      if (last == ErrorTally::kBlockFull) NextBlock(t);
      auto errorsAt = [&](int64_t i) {
        int32_t e = 0;
        for (int64_t u : step.errorUnits) e += u == i ? 1 : 0;
        return e;
      };
      int64_t used = 0;
      if (step.unit) {
        last = t.Unit(static_cast<int32_t>(step.errorUnits.size()), c.count);
        used = 1;
      } else {
        last =
            t.Run(t.UnitsToBlockEnd(c.count), c.count,
                  static_cast<int64_t>(step.errorUnits.size()), errorsAt, used);
      }
      EXPECT_EQ(last, step.event) << where;
      EXPECT_EQ(used, step.used) << where;
    }
    EXPECT_EQ(t.sweepErrors, c.errors) << c.label;
    EXPECT_EQ(t.sweepSamples, c.samples) << c.label;
    EXPECT_EQ(t.blockSamples, c.blockSamples) << c.label;
    EXPECT_EQ(t.completedBlocks, c.blocks) << c.label;
    EXPECT_EQ(t.sampleIndex, c.sampleIndex) << c.label;
    EXPECT_TRUE(t.pendingPublish) << c.label;
    EXPECT_EQ(t.pendingErrors, c.errors) << c.label;
    EXPECT_EQ(t.pendingSamples, c.samples) << c.label;
    // The register takes the counts as doubles: exact below 2^53.
    EXPECT_EQ(static_cast<int64_t>(static_cast<double>(t.pendingSamples)),
              c.samples)
        << c.label;
  }
}

TEST(MeterText, StatisticsLinesPrintFullCounts) {
  // Lines of 32-bit counts are those the meters have always printed;
  // counts past 2^31 print in full instead of wrapping negative.
  struct Case {
    double sweepValue;
    bool trialRows;
    int64_t blocks, errors, samples;
    int32_t rptErr;
    bool final;
    const char* expected;
  } cases[] = {
      {10, false, 1, 10, 1000, 10, true, "10\t0.01\t10\t1000\n"},
      // Sweep statistics below RPTERR, or without samples: no rate.
      {3, false, 0, 2, 5000, 10, true, "3\tN/A\t2\t5000\n"},
      {3, true, 0, 0, 0, 10, false, "3\t0\tN/A\t0\t0\n"},
      // Trial statistics show the rate below RPTERR; the final line is
      // followed by an empty one.
      {1, true, 7, 0, 35000, 10, false, "1\t7\t0\t0\t35000\n"},
      {1, true, 100, 0, 500000, 10, true, "1\t100\t0\t0\t500000\n\n"},
      {2.5, true, 2147483647, 2147483647, 2147483647, 1, false,
       "2.5\t2147483647\t1\t2147483647\t2147483647\n"},
      // 10 errors in 1e10 samples: rate 1e-9.
      {6, false, 5, 10, 10000000000, 10, true, "6\t1.0e-9\t10\t10000000000\n"},
      // 2^31 errors in 2^32 samples: rate 0.5.
      {6, true, 3000000000, 2147483648, 4294967296, 10, true,
       "6\t3000000000\t0.5\t2147483648\t4294967296\n\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        zol::blocks::StatisticsLine(c.sweepValue, c.trialRows, c.blocks,
                                    c.errors, c.samples, c.rptErr, c.final),
        c.expected);
}

// --- a publication inside a pass, in a real diagram ---

TEST(BerMeter, PassEndPublishesTheLastQualifyingUnit) {
  // Errors at bits 4, 8, 12, ... (TINSERR ERATE 4), 10 bits per pass.
  // MNERR = RPTERR = 1000 is out of reach and the threshold MNERR /
  // (MXTRL TBLKSZ) = 1000 / 4000 = 0.25 is met only where errors / bits
  // = 1/4, at bits 4, 8, ...: the register holds the running triple as it
  // was at the last such bit of the passes run.
  struct Case {
    uint64_t passes;
    double errors, samples;
  } cases[] = {{1, 2, 8}, {2, 5, 20}, {3, 7, 28}};
  for (const Case& c : cases) {
    zol::test::LoadBlockLibrary();
    zol::engine::DiagramBuilder b;
    b.Option("_DRATE", "1e6").Option("_BLKSZ", "10");
    b.Block("SRC", "RND_D", {{"RSEED", "3"}})
        .Block("ERR", "TINSERR", {{"ERATE", "4"}})
        .Block("MTR", "BER",
               {{"SWPVAR", "3"},
                {"TBLKSZ", "4000"},
                {"MXTRL", "1"},
                {"MNERR", "1000"}})
        .Connect("SRC", "Random Digital Values", "ERR", "Input")
        .Connect("ERR", "Output", "MTR", "Input Data");
    zol::engine::RunOptions options;
    options.maxPassesPerPoint = c.passes;
    zol::engine::Simulator sim(b.Build(), options);
    zol::engine::RunResult r = sim.Run();
    ASSERT_NE(r.status, zol::engine::RunStatus::DiagramError) << r.error;
    const zol::engine::RegisterData* reg = nullptr;
    std::vector<zol::engine::RegisterData> registers = sim.Registers();
    for (const auto& d : registers)
      if (d.id == "MTR") reg = &d;
    ASSERT_NE(reg, nullptr);
    ASSERT_FALSE(reg->sets.empty());
    const std::vector<double>& row = reg->sets[0].row;
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row[0], 3.0) << "passes " << c.passes;
    EXPECT_EQ(row[1], c.errors) << "passes " << c.passes;
    EXPECT_EQ(row[2], c.samples) << "passes " << c.passes;
  }
}

}  // namespace
