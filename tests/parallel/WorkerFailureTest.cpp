//===- WorkerFailureTest.cpp - A dead worker and Ctrl-C -------------------===//
//
// The slow fixture's eight points take a few hundred milliseconds each, so
// a worker can be killed, or the run interrupted, while points run.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::Outcome;
using zol::testing::ZolsimProcess;

/// Waits until `done` holds, for at most a minute however loaded the
/// machine is; whether it held.
bool WaitUntil(const std::function<bool()>& done) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// The processor time `pid` has used, in clock ticks (-1 once it is gone).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // Fields after the command name, which is in parentheses: state is
  // the first, user and system time the 12th and 13th.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 11; ++i) rest >> field;
  long user = 0, system = 0;
  rest >> user >> system;
  return rest ? user + system : -1;
}

class Workers : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zol-workers-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::unique_ptr<ZolsimProcess> StartSlowSweep() {
    auto p = std::make_unique<ZolsimProcess>(
        std::vector<std::string>{
            "run",
            (fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture/slow-sweep.yaml")
                .string(),
            "--jobs", "2", "--out", (m_dir / "out").string()},
        m_dir);
    // Both workers are there once the first has set the run up.
    WaitUntil([&] { return p->Children().size() >= 2; });
    return p;
  }

  /// Waits until a worker that has just started (or just told of the
  /// sweep) is well inside a point: a point takes some 200 ms of processor
  /// time, setting the run up a few, so 30 ms more than now is enough.
  static bool WaitInsideAPoint(pid_t worker) {
    const long before = CpuTicks(worker);
    const long ticks = std::max(1L, ::sysconf(_SC_CLK_TCK) * 30 / 1000);
    return WaitUntil([&] { return CpuTicks(worker) >= before + ticks; });
  }

  /// Data rows of the meter's summary table (0 when it was not written).
  int SummaryRows() {
    std::ifstream in(m_dir / "out/BER1.csv");
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return std::max(0, lines - 1);
  }

  fs::path m_dir;
};

TEST_F(Workers, ADeadWorkerIsAnErrorNamingItsPoint) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  ASSERT_TRUE(WaitInsideAPoint(workers[0]));
  ::kill(workers[0], SIGKILL);
  Outcome o = p->Wait();
  EXPECT_EQ(o.status, 1);
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      o.err, m,
      std::regex("worker process " + std::to_string(workers[0]) +
                 " running sweep point ([0-7]) died: killed by signal 9")))
      << o.err;
  EXPECT_NE(o.err.find("sweep points not run: "), std::string::npos) << o.err;
}

TEST_F(Workers, CtrlCStopsEveryWorkerAndKeepsFinishedPoints) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  // One worker held inside its point keeps the run from ending however
  // the two are scheduled. Some point is finished once the table, which
  // shows the points in order, has a row, or once the other worker ended
  // (it ends when no point is left to take, so with the held point 0).
  ASSERT_TRUE(WaitInsideAPoint(workers[1]));
  ::kill(workers[1], SIGSTOP);
  ASSERT_TRUE(
      WaitUntil([&] { return SummaryRows() > 0 || p->Children().size() < 2; }));
  ::kill(p->Pid(), SIGINT);
  Outcome o = p->Wait();
  EXPECT_EQ(o.status, 128 + SIGINT);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      o.err, m,
      std::regex("interrupted by SIGINT after ([0-9]) of 8 sweep points")))
      << o.err;
  EXPECT_NE(o.err.find("zolsim: warning: sweep points not run: "),
            std::string::npos)
      << o.err;
  const int finished = std::stoi(m[1]);
  EXPECT_GT(finished, 0);
  EXPECT_LT(finished, 8);
  EXPECT_EQ(SummaryRows(), finished);
  for (pid_t w : workers)
    EXPECT_NE(::kill(w, 0), 0) << "worker " << w << " still runs";
}

}  // namespace
