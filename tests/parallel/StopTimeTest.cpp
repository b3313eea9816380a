//===- StopTimeTest.cpp - A stop time set in one point, spread out --------===//
//
// A block that sets the stop time (SetStopTime) in a sweep point sets it
// for every later point in one process. Spread over workers or shards,
// the points after it that another worker or shard began without it must
// give what one process gives: the sink's counts, the text and the
// messages.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Simulator.h"
#include "parallel/ScaleOut.h"

namespace {

namespace fs = std::filesystem;
using zol::engine::RunResult;
using zol::engine::RunStatus;

// Six points of 10 ms of samples (1 kHz, 4 a pass: 12 samples); the third
// sets the stop time to 20 ms (20 samples) for itself and the rest.
constexpr const char kDiagram[] = R"(metadata: {format: 1}
options: {STOP_TIME: 10e-3}
variables: {s: 0}
sweeps: [{variable: s, values: [0, 0, 20e-3, 0, 0, 0]}]
blocks:
  - {id: S, type: TSRC, params: {VAL: '{1, 2, 3}', BLKSZ: 4}}
  - {id: K, type: TSINK, params: {STOPSET: s}}
connections:
  - [S, Output, K, Input]
)";

// The same, but the sink sets 20 ms when the run starts: every worker and
// shard does so too, and nothing is to run again.
constexpr const char kAtStart[] = R"(metadata: {format: 1}
options: {STOP_TIME: 10e-3}
variables: {s: 0}
sweeps: [{variable: s, values: [0, 1, 2, 3]}]
blocks:
  - {id: S, type: TSRC, params: {VAL: '{1, 2, 3}', BLKSZ: 4, RATE: 1000 + s}}
  - {id: K, type: TSINK, params: {STOPSET: -20e-3}}
connections:
  - [S, Output, K, Input]
)";

struct Seen {
  RunStatus status = RunStatus::Ok;
  std::string error, text, messages, registers;
  int progressReports = 0;  // a merge reports progress only if it runs
};

class StopTimeSet : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zol-stoptime-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void Write(const char* diagram) {
    std::ofstream(m_dir / "d.yaml") << diagram;
  }

  Seen Run(zol::parallel::ScaleOutRequest r) {
    r.diagramPath = (m_dir / "d.yaml").string();
    zol::diagram::Diagram d = zol::diagram::LoadDiagram(r.diagramPath);
    zol::engine::RunOptions o;
    Seen s;
    o.progressInterval = 0;
    o.onProgress = [&](const zol::engine::Progress&) { ++s.progressReports; };
    std::string note;
    if (auto error = zol::parallel::PlanScaleOut(r, d, o, &note)) {
      s.status = RunStatus::DiagramError;
      s.error = *error;
      return s;
    }
    zol::engine::Simulator sim(std::move(d), o);
    RunResult res = sim.Run();
    s.status = res.status;
    s.error = res.error;
    s.text = res.text;
    for (const auto& m : res.messages) s.messages += m.Line() + "\n";
    for (const auto& reg : sim.Registers())
      s.registers += zol::engine::RegisterCsv(reg);
    return s;
  }

  static void ExpectSame(const Seen& want, const Seen& got) {
    EXPECT_EQ(got.status, want.status) << got.error;
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.messages, want.messages);
    EXPECT_EQ(got.registers, want.registers);
  }

  fs::path m_dir;
};

TEST_F(StopTimeSet, WorkersAndShardsGiveWhatOneProcessGives) {
  Write(kDiagram);
  zol::parallel::ScaleOutRequest one;
  one.jobs = 1;
  const Seen want = Run(one);
  ASSERT_EQ(want.status, RunStatus::Ok) << want.error;
  // The later points ran to the stop time the third point set.
  ASSERT_NE(want.registers.find("\n5,0,20,39\n"), std::string::npos)
      << want.registers;

  for (int jobs : {2, 3, 6}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs));
    zol::parallel::ScaleOutRequest r;
    r.jobs = jobs;
    ExpectSame(want, Run(r));
  }
  const std::vector<std::vector<std::string>> layouts = {
      {"0/2", "1/2"}, {"0/3", "1/3", "2/3"}, {"3-5", "0-2"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE("shards " + layout.front() + " ...");
    zol::parallel::ScaleOutRequest merge;
    for (size_t i = 0; i < layout.size(); ++i) {
      zol::parallel::ScaleOutRequest shard;
      shard.jobs = 2;
      shard.points = layout[i];
      shard.out = (m_dir / ("shard" + std::to_string(i))).string();
      fs::remove_all(shard.out);
      Seen s = Run(shard);
      ASSERT_EQ(s.status, RunStatus::Ok) << s.error;
      merge.mergeShards.push_back(shard.out);
    }
    ExpectSame(want, Run(merge));
  }
}

TEST_F(StopTimeSet, AtTheStartNothingRunsAgain) {
  Write(kAtStart);
  zol::parallel::ScaleOutRequest one;
  one.jobs = 1;
  const Seen want = Run(one);
  ASSERT_EQ(want.status, RunStatus::Ok) << want.error;
  ASSERT_NE(want.registers.find("\n3,3,24,48\n"), std::string::npos)
      << want.registers;
  zol::parallel::ScaleOutRequest merge;
  for (const char* points : {"0/2", "1/2"}) {
    zol::parallel::ScaleOutRequest shard;
    shard.jobs = 2;
    shard.points = points;
    shard.out = (m_dir / ("shard" + std::string(1, points[0]))).string();
    ASSERT_EQ(Run(shard).status, RunStatus::Ok);
    merge.mergeShards.push_back(shard.out);
  }
  const Seen merged = Run(merge);
  ExpectSame(want, merged);
  EXPECT_EQ(merged.progressReports, 0) << "the merge ran points again";
}

}  // namespace
