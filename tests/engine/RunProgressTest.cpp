//===- RunProgressTest.cpp - Progress reports between passes --------------===//
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TestBlocks.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

/// One sweep point of `passes` passes, one sample each.
Simulator OnePoint(int passes, RunOptions o) {
  DiagramBuilder b;
  b.Block("S", "TSRC", {{"BLKSZ", "1"}});
  b.Block("K", "TSINK", {{"NSMP", std::to_string(passes)}});
  b.Connect("S", "Output", "K", "Input");
  return Simulator(b.Build(), std::move(o));
}

std::vector<uint64_t> ReportedPasses(int passes, double interval) {
  std::vector<uint64_t> reported;
  RunOptions o;
  o.progressInterval = interval;
  o.onProgress = [&](const Progress& p) { reported.push_back(p.passes); };
  Simulator sim = OnePoint(passes, o);
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.passes, static_cast<uint64_t>(passes));
  return reported;
}

TEST(RunProgress, WithoutAnIntervalEveryPassIsReported) {
  std::vector<uint64_t> reported = ReportedPasses(3000, 0.0);
  // Each pass, then once more as the point ends.
  ASSERT_EQ(reported.size(), 3001u);
  for (uint64_t i = 0; i < 3000; ++i) EXPECT_EQ(reported[i], i + 1);
  EXPECT_EQ(reported.back(), 3000u);
}

TEST(RunProgress, ShortPassesStillReportDuringThePoint) {
  // The clock is read only every few passes while passes are short; the
  // reports must keep coming during the point, not only at its end. A
  // million passes take well over the 2 ms of two intervals.
  const int passes = 1000000;
  std::vector<uint64_t> reported = ReportedPasses(passes, 1e-3);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), static_cast<uint64_t>(passes));
  size_t during = 0;
  for (uint64_t p : reported) during += p < static_cast<uint64_t>(passes);
  EXPECT_GE(during, 2u) << reported.size() << " reports";
}

}  // namespace
}  // namespace zol::engine
