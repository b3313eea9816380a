//===- RunInterruptTest.cpp - Interrupts and the records of each point ----===//
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "TestBlocks.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

/// Gain g swept over {1, 10, 100}; the sink ends each point after 6
/// samples, 2 per pass: passes 1-3 are point 0, 4-6 point 1, 7-9 point 2.
Simulator ThreePoints(RunOptions o) {
  DiagramBuilder b;
  b.Variable("g", "1");
  b.Sweep("g", "{1, 10, 100}");
  b.Block("S", "TSRC", {{"BLKSZ", "2"}});
  b.Block("G", "TGAIN", {{"G", "g"}});
  b.Block("K", "TSINK", {{"NSMP", "6"}});
  b.Connect("S", "Output", "G", "Input").Connect("G", "Output", "K", "Input");
  return Simulator(b.Build(), std::move(o));
}

// One moment for the interrupt and what the run must report for it. The pass counts rest on the
// three passes per point of ThreePoints.
struct InterruptCase {
  const char* name;
  uint64_t atPass;  // the interrupt comes during this pass (0: before any)
  RunStatus status;
  uint64_t passes;
  // The interrupted point is -1 when no point was cut short, even if the run as a whole was
  // interrupted between two points.
  int finished, interrupted;
  std::vector<std::pair<int, bool>> records;  // point, interrupted
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class RunInterrupt : public ::testing::TestWithParam<InterruptCase> {
 protected:
  // The call log outlives a single test, so a Cleanup entry from an earlier case could otherwise
  // satisfy the check in this one.
  void SetUp() override { testblocks::ClearCalls(); }
};

TEST_P(RunInterrupt, EndsAfterThePassWithTheFinishedPointsRecorded) {
  const InterruptCase& c = GetParam();
  // For pass 0 the flag is already raised before Run starts, since no progress report comes early
  // enough to raise it.
  std::atomic<int> flag{c.atPass == 0 ? 2 : 0};
  std::vector<PointRecord> records;
  RunOptions o;
  // The run gets a pointer to the flag, and the callbacks capture locals by reference, so flag and
  // records have to outlive the run.
  o.interrupt = &flag;
  o.progressInterval = 0;  // a report after every pass
  o.onProgress = [&](const Progress& p) {
    // With atPass 99 this never matches, because the full run has only 9 passes.
    if (p.passes == c.atPass) flag = 2;
  };
  o.onPointDone = [&](const PointRecord& r) { records.push_back(r); };
  Simulator sim = ThreePoints(o);
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, c.status) << r.error;
  EXPECT_EQ(r.passes, c.passes);
  EXPECT_EQ(r.finishedPoints, c.finished);
  EXPECT_EQ(r.interruptedPoint, c.interrupted);
  const auto& calls = testblocks::Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "K:Cleanup"), calls.end());

  ASSERT_EQ(records.size(), c.records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].point, c.records[i].first);
    EXPECT_EQ(records[i].interrupted, c.records[i].second);
    EXPECT_FALSE(records[i].connections.empty());
  }
  // The records, merged in any order, are what the run left.
  std::vector<RegisterData> forward, backward;
  // Merging forwards and backwards must give the same registers, so a record's place in the result
  // may not depend on when it arrives.
  for (const auto& rec : records) MergePointRecord(forward, rec);
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    MergePointRecord(backward, *it);
  ASSERT_EQ(sim.Registers().size(), 1u);
  // Interrupted before any pass, the run still lists the sink's register, but without data sets.
  // There is then nothing to compare with the merged records.
  if (records.empty()) {
    EXPECT_TRUE(sim.Registers()[0].sets.empty());
    return;
  }
  ASSERT_EQ(forward.size(), 1u);
  ASSERT_EQ(backward.size(), 1u);
  EXPECT_EQ(RegisterCsv(forward[0]), RegisterCsv(sim.Registers()[0]));
  EXPECT_EQ(RegisterCsv(backward[0]), RegisterCsv(sim.Registers()[0]));

  // Only the set an interrupt cut short is marked.
  for (const auto& set : sim.Registers()[0].sets) {
    // A set counts as marked only if the named entry exists and holds exactly the single value 1.
    bool marked =
        std::any_of(set.named.begin(), set.named.end(), [](const auto& n) {
          return n.first == kInterruptedName &&
                 n.second == std::vector<double>{1.0};
        });
    // When interrupted is -1 it equals no set index, so this also checks that no set is marked.
    EXPECT_EQ(marked, set.index == c.interrupted) << set.index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, RunInterrupt,
    ::testing::Values(
        InterruptCase{"Never",
                      99,
                      RunStatus::Ok,
                      9,
                      3,
                      -1,
                      {{0, false}, {1, false}, {2, false}}},
        InterruptCase{"BeforeAnyPass", 0, RunStatus::Interrupted, 0, 0, -1, {}},
        // Pass 4 is the first of point 1: the point is cut short, recorded
        // after Cleanup.
        InterruptCase{"MidPoint",
                      4,
                      RunStatus::Interrupted,
                      4,
                      1,
                      1,
                      {{0, false}, {1, true}}},
        // Pass 3 ends point 0 anyway: it is finished, point 1 never starts.
        InterruptCase{"InTheLastPassOfAPoint",
                      3,
                      RunStatus::Interrupted,
                      3,
                      1,
                      -1,
                      {{0, false}}},
        // After the last point there is nothing left to cut.
        InterruptCase{"InTheLastPass",
                      9,
                      RunStatus::Ok,
                      9,
                      3,
                      -1,
                      {{0, false}, {1, false}, {2, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunRecords, AFailingRecordHandlerFailsTheRunAndStillCleansUp) {
  testblocks::ClearCalls();
  RunOptions o;
  o.onPointDone = [](const PointRecord& r) {
    // Point 0 is recorded normally. The exception at point 1 has to come out as the run's error
    // text instead of leaving Run.
    if (r.point == 1) throw std::runtime_error("cannot write out/K.csv");
  };
  Simulator sim = ThreePoints(o);
  RunResult r = sim.Run();
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(r.error, "cannot write out/K.csv");
  // Point 1 had finished before its handler threw, so it counts. Two points of 3 passes make 6,
  // and point 2 never starts.
  EXPECT_EQ(r.finishedPoints, 2);
  EXPECT_EQ(r.passes, 6u);
  const auto& calls = testblocks::Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "K:Cleanup"), calls.end());
}

TEST(RunRecords, MergeReplacesASetAndKeepsPointOrder) {
  // Builds a record with one register K holding a single set, whose index is the point and whose
  // row is the one given value.
  auto record = [](int point, double value) {
    PointRecord r;
    r.point = point;
    RegisterData reg;
    reg.id = "K";
    RegisterData::DataSet set;
    set.index = point;
    set.row = {value};
    reg.sets.push_back(set);
    r.registers.push_back(reg);
    return r;
  };
  std::vector<RegisterData> merged;
  // Point 2 comes first and then again: its 20 is replaced by 21 instead of giving a second set,
  // and point 1, arriving last, is placed between 0 and 2.
  for (auto [point, value] :
       std::vector<std::pair<int, double>>{{2, 20}, {0, 0}, {2, 21}, {1, 10}})
    MergePointRecord(merged, record(point, value));
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(RegisterCsv(merged[0]), "set,row[0]\n0,0\n1,10\n2,21\n");
}

}  // namespace
}  // namespace zol::engine
