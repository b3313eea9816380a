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
#include <regex>
#include <thread>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::Outcome;
using zol::testing::ZolsimProcess;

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
    for (int i = 0; i < 500 && p->Children().size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return p;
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
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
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
