//===- RunOutcomeTest.cpp - What a run says about how it ended ------------===//
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::test::RunZolsim;

// Runs zolsim on whole diagrams and checks how it reports the end of a run: a closed stdout, a
// meter that stops the sweep, the pass limit, a failing block or refused options. Each test works
// in a scratch folder that the fixture empties beforehand and deletes afterwards. The evidence is
// the exit status, the messages, and the CSV and JSON summaries read back from the output folder.
// Several tests run zolsim more than once, and then the state of the folder between runs is part
// of what is tested.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". The texts counted here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

class RunOutcome : public testing::Test {
 protected:
  void SetUp() override {
    // Only the process ID tells folders apart. Tests of one process share the name, which works
    // because they run one after another and each removes the folder when done.
    m_dir = fs::path(testing::TempDir()) /
            ("run-outcome-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Example(const std::string& name) const {
    return std::string(ZOL_SOURCE_DIR) + "/examples/" + name;
  }
  fs::path m_dir;
};

// The second point (r = 1000) finds fewer than MNERR errors in MXTRL trial
// blocks; NERRACT's default stops the run there.
const char* kStopsMidSweep = R"(options: {_DRATE: 1e6, _BLKSZ: 333, _SMPSYM: 1}
variables: {r: 7}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{3, 1000, 7, 9}', TBLKSZ: 1001,
             MNERR: 50, MXTRL: 20}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

// `zolsim run ... | head`: the reader of the text window goes away after
// its first line. The run ends as after Ctrl-C, with the status the system
// gives (141) and the finished points kept.
TEST_F(RunOutcome, AClosedStdoutEndsTheRunAndKeepsTheResults) {
  const std::string diagram =
      std::string(ZOL_SOURCE_DIR) + "/tests/cli/killtest/sweep.yaml";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    // Each job count gets its own results folder, so rows of the first pass cannot satisfy the
    // check of the second. The err file is shared, since the shell's 2> truncates it each time.
    const fs::path out = m_dir / ("out" + std::string(jobs));
    const fs::path err = m_dir / "err";
    // PIPESTATUS is a bash array, hence the explicit bash, and the single quotes keep the outer
    // shell from expanding it. Its element 0 is the status of zolsim, not of head. The echo puts
    // that number into r.out, while r.status would only tell how bash ended. 141 is 128 plus 13,
    // the number of SIGPIPE.
    zol::test::ZolsimResult r = zol::test::RunShell(
        "bash -c '" + std::string(ZOL_BIN_DIR) + "/zolsim run " + diagram +
        " --jobs " + jobs + " --out " + out.string() + " 2>" + err.string() +
        " | head -1 >/dev/null; echo ${PIPESTATUS[0]}'");
    const std::string said = Slurp(err);
    EXPECT_EQ(r.out, "141\n") << said;
    EXPECT_NE(said.find("zolsim: stdout was closed: finishing the pass in "
                        "progress and keeping the results\n"),
              std::string::npos)
        << said;
    const size_t at = said.find("zolsim: interrupted by SIGPIPE after ");
    ASSERT_NE(at, std::string::npos) << said;
    // 37 is the length of the message searched for above, so the text left starts with the number
    // and stoi stops at the first character that is no digit. Rewording the message means changing
    // this offset too.
    const int finished = std::stoi(said.substr(at + 37));
    // The header and a row for each point finished, at least.
    EXPECT_GE(Count(Slurp(out / "BER1.csv"), "\n"),
              static_cast<size_t>(finished) + 1)
        << said;
  }
}

TEST_F(RunOutcome, AMeterThatStopsTheRunNamesThePointsNotRun) {
  std::ofstream(m_dir / "d.yaml") << kStopsMidSweep;
  // In this process and in worker processes alike.
  for (const std::string jobs : {"1", "2"}) {
    // The same diagram must give the same message with one job and with two, so the expected text
    // does not depend on the job count.
    const auto r =
        RunZolsim("run " + (m_dir / "d.yaml").string() + " --jobs " + jobs);
    EXPECT_EQ(r.status, 0) << r.out;
    // Points are numbered from 0: with four values, points 0 and 1 ran, which leaves 2-3.
    EXPECT_NE(r.out.find("zolsim: the run was stopped by BER1 after 2 of 4 "
                         "sweep points; sweep points 2-3 were not run\n"),
              std::string::npos)
        << "--jobs " << jobs << ":\n"
        << r.out;
    EXPECT_NE(r.out.find("NERRACT"), std::string::npos) << r.out;
  }
  // A run that ends with its last point says nothing of the kind.
  const auto whole = RunZolsim("run " + Example("known-error-rate.yaml"));
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_EQ(whole.out.find("stopped by"), std::string::npos) << whole.out;
}

TEST_F(RunOutcome, PointsCutByThePassLimitSaySo) {
  const fs::path out = m_dir / "out";
  const auto r = RunZolsim("run " + Example("known-error-rate.yaml") +
                           " --max-passes 3 --out " + out.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string csv = Slurp(out / "BER1.csv");
  // The comma and the line feed tie the match to the last column of a row, so the text elsewhere
  // in the file would not count.
  EXPECT_EQ(Count(csv, ",pass limit\n"), 3u) << csv;
  const auto json = nlohmann::json::parse(Slurp(out / "BER1.json"));
  // Without this size check an empty array would pass, because the loop below would have nothing
  // to compare.
  ASSERT_EQ(json["points"].size(), 3u);
  for (const auto& p : json["points"])
    EXPECT_EQ(p["stop_reason"], "pass limit");
  EXPECT_EQ(Count(r.out, "pass limit"), 3u) << r.out;  // the table
}

TEST_F(RunOutcome, SummariesNameTheirDiagramAndStaleOnesAreReported) {
  // Both runs write to this one folder on purpose: the second must find the SER1 summary that the
  // first left there.
  const fs::path out = m_dir / "out";
  auto r =
      RunZolsim("run " + Example("ser-m8.yaml") + " --out " + out.string());
  ASSERT_EQ(r.status, 0) << r.out;
  // The folder is new for the first run, so there is nothing stale to warn of.
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
  r = RunZolsim("run " + Example("known-error-rate.yaml") + " --out " +
                out.string());
  ASSERT_EQ(r.status, 0) << r.out;
  // SER1 is not in this diagram; BER1 is, and was written again.
  const size_t at = r.out.find("zolsim: warning: " + out.string());
  ASSERT_NE(at, std::string::npos) << r.out;
  // Cut down to the warning's own line, because BER1 may well appear elsewhere in the output and
  // would upset the check that the warning does not name it.
  const std::string warning = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_NE(warning.find((out / "SER1.json").string()), std::string::npos)
      << warning;
  EXPECT_EQ(warning.find("BER1"), std::string::npos) << warning;
  const auto ber = nlohmann::json::parse(Slurp(out / "BER1.json"));
  const auto ser = nlohmann::json::parse(Slurp(out / "SER1.json"));
  // The summary holds the diagram path just as it was given on the command line. The SER1 file
  // still names the earlier diagram, which shows that the second run left it alone.
  EXPECT_EQ(ber["diagram"]["file"], Example("known-error-rate.yaml"));
  EXPECT_EQ(ser["diagram"]["file"], Example("ser-m8.yaml"));
  EXPECT_EQ(ber["diagram"]["digest"].get<std::string>().rfind("fnv1a64:", 0),
            0u);
  EXPECT_NE(ber["diagram"]["digest"], ser["diagram"]["digest"]);
}

TEST_F(RunOutcome, AFailedRunLeavesNoFolderItMadeAndKeepsOneThatWasThere) {
  const std::string failing =
      Example("diagnostics/fault/gray-coding-broken.yaml");
  // Neither new nor out exists yet, so the run has to create two levels, and checking new shows
  // that both are gone again.
  const fs::path made = m_dir / "new" / "out";
  auto r = RunZolsim("run " + failing + " --out " + made.string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(fs::exists(m_dir / "new")) << r.out;
  // The error is said once, where the block stands.
  EXPECT_EQ(Count(r.out, "Gray coding error"), 1u) << r.out;
  EXPECT_NE(r.out.find("zolsim: " + failing + ":"), std::string::npos) << r.out;

  const fs::path kept = m_dir / "kept";
  fs::create_directories(kept);
  std::ofstream(kept / "mine.txt") << "x";
  r = RunZolsim("run " + failing + " --out " + kept.string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(fs::exists(kept / "mine.txt"));
  // With its only file removed the folder is empty, which is the harder case: a cleanup that
  // simply deleted empty folders would take this one too.
  fs::remove(kept / "mine.txt");
  r = RunZolsim("run " + failing + " --out " + kept.string());
  EXPECT_TRUE(fs::is_directory(kept)) << "a folder that was there stays";
}

TEST_F(RunOutcome, ARunRefusedBeforeItStartsLeavesNoFolderItMade) {
  const std::string diagram = Example("known-error-rate.yaml");
  // These are refused for their options alone, as the diagram itself runs well in other tests.
  // Status 2 marks such a refusal, whereas a run that fails on a block's error ends with 1.
  for (const char* options :
       {"--rf-mode 1 --jobs 2", "--rf-mode 1 --points 0/2", "--points 9/2",
        "--jobs -1"}) {
    SCOPED_TRACE(options);
    const fs::path made = m_dir / "new" / "out";
    auto r =
        RunZolsim("run " + diagram + " " + options + " --out " + made.string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_FALSE(fs::exists(m_dir / "new")) << r.out;
  }
}

}  // namespace
