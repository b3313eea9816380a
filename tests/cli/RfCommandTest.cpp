//===- RfCommandTest.cpp - zolsim rf and run --rf-mode as a user runs them ===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;

using Result = zol::test::ZolsimResult;
using zol::test::RunZolsim;

// Runs the zolsim program through a shell and checks what the rf command and run --rf-mode 1
// print, write and return as exit status. The fixture gives each test a fresh folder holding a
// small diagram with a 1 GHz source, and tests put their output or further diagrams beside it.
// Text checks search the combined stdout and stderr, while CSV content is read back from the
// output folder.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RfCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID and the test name together keep tests apart when several run at once.
    m_dir = fs::temp_directory_path() /
            ("zol-rf-cli-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run with the same process ID may have left this folder behind, and its files would
    // satisfy the existence checks.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before zolsim opens it.
    std::ofstream(m_dir / "chain.yaml")
        << "metadata: {format: 1}\n"
           "options: {STOP_TIME: 1e-5}\n"
           "blocks:\n"
           "  - {id: S, type: SRC_C, params: {VAL: 1, SMPFRQ: 1e6, CTRFRQ: "
           "1e9}}\n"
           "  - {id: T, type: TST1IN, params: {REF: 1, CNTRL: Repeat}}\n"
           "connections:\n"
           "  - [S, Output, T, Data To Test]\n";
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const std::string& name) { return (m_dir / name).string(); }

  fs::path m_dir;
};

TEST_F(RfCommand, PrintsAndWritesTheBudget) {
  Result r = RunZolsim("rf " + Path("chain.yaml") + " --out " + Path("res"));
  ASSERT_EQ(r.status, 0) << r.out;
  // 1 V peak into 50 ohm at 1 GHz: 10 mW, 10 dBm.
  EXPECT_NE(r.out.find("S.Output           1e+09            1         0.02"
                       "      10.0000"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("wrote " + Path("res") + "/rf-budget.csv"),
            std::string::npos)
      << r.out;
  const std::string csv = Slurp(m_dir / "res" / "rf-budget.csv");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // CSV spells the frequency out as 1000000000, where the printed table has 1e+09.
  EXPECT_EQ(csv.rfind("node,frequency_hz,voltage_v,current_a,power_w,"
                      "power_dbm\nS.Output,1000000000,",
                      0),
            0u)
      << csv;
}

TEST_F(RfCommand, RunInRfModeAddsTheBudget) {
  Result r = RunZolsim("run " + Path("chain.yaml") + " --rf-mode 1 --out " +
                       Path("res"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("RF budget\nNODE"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(m_dir / "res" / "rf-budget.csv"));
  // The same command with two jobs must be refused with status 2.
  r = RunZolsim("run " + Path("chain.yaml") + " --rf-mode 1 --jobs 2");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("--rf-mode runs in one process"), std::string::npos)
      << r.out;
}

TEST_F(RfCommand, WithoutAnRfSourceTheBudgetIsEmpty) {
  std::ofstream(m_dir / "digital.yaml")
      << "metadata: {format: 1}\n"
         "options: {STOP_TIME: 1e-5, _DRATE: 1e6}\n"
         "blocks:\n"
         "  - {id: A, type: RND_D}\n"
         "  - {id: G, type: TGRAYCHK, params: {M: 2}}\n"
         "connections:\n"
         "  - [A, 0, G, Input]\n";
  Result r = RunZolsim("rf " + Path("digital.yaml"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no RF source in the diagram"), std::string::npos)
      << r.out;
}

}  // namespace
