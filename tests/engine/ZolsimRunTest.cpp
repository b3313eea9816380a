//===- ZolsimRunTest.cpp - zolsim run and check on real diagrams ----------===//
//
// Runs the zolsim program on small diagrams of library blocks and checks
// exit status, stdout, stderr and the files written.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;

// One error in every r symbols: the meter must read exactly 1/r.
const char* kBerDiagram = R"(metadata: {format: 1}
options: {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1}
variables: {r: 1000}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{10, 100}', TXTOUT: 1}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

std::string Replace(std::string s, const std::string& a, const std::string& b) {
  return s.replace(s.find(a), a.size(), b);
}

using Outcome = zol::test::ZolsimResult;

class ZolsimRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zolsim-run-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(m_dir / name) << text;
    return (m_dir / name).string();
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Outcome Zolsim(const std::string& args) {
    return zol::test::RunZolsim(args, (m_dir / "stderr.txt").string());
  }

  fs::path m_dir;
};

TEST_F(ZolsimRun, BerDiagramReadsOneOverRAndWritesItsFiles) {
  std::string d = Write("ber.yaml", kBerDiagram);
  Outcome o = Zolsim("run " + d + " --out " + (m_dir / "out").string());
  ASSERT_EQ(o.status, 0) << o.err;
  // The meter's own text window lines: swept value, rate, errors, total.
  EXPECT_NE(o.out.find("10\t0.1\t500\t5000"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("100\t0.01\t50\t5000"), std::string::npos) << o.out;
  // Summary table after the text window.
  EXPECT_NE(o.out.find("BER1: bit error rate against r"), std::string::npos);
  EXPECT_TRUE(fs::exists(m_dir / "out" / "BER1.register.csv"));
  EXPECT_TRUE(fs::exists(m_dir / "out" / "BER1.csv"));
  EXPECT_TRUE(fs::exists(m_dir / "out" / "BER1.svg"));
  std::string reg = Slurp(m_dir / "out" / "BER1.register.csv");
  EXPECT_EQ(reg.rfind("set,r,", 0), 0u) << reg;
}

TEST_F(ZolsimRun, SetReplacesAVariable) {
  // Without a sweep the meter counts at SWPVAR = r = 50: one error in 50
  // symbols, rate 0.02.
  std::string d = Write(
      "ber.yaml", Replace(kBerDiagram, "VARNAME: '\"r\"', VALUES: '{10, 100}'",
                          "SWPVAR: r"));
  Outcome o = Zolsim("run " + d + " --set r=50");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("50\t0.02\t"), std::string::npos) << o.out;
}

struct ExitCase {
  const char* name;
  std::string diagram;  // written as d.yaml; "" for none
  std::string args;     // after "run d.yaml" / "check d.yaml"
  int status;
  std::string stderrPart;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ZolsimExit : public ZolsimRun,
                   public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ZolsimExit, StatusAndMessage) {
  const ExitCase& c = GetParam();
  std::string d = c.diagram.empty() ? (m_dir / "missing.yaml").string()
                                    : Write("d.yaml", c.diagram);
  Outcome o = Zolsim(c.args.substr(0, c.args.find(' ')) + " " + d +
                     c.args.substr(c.args.find(' ')));
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.err.find(c.stderrPart), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ZolsimExit,
    ::testing::Values(
        ExitCase{"UnknownType", "blocks:\n  - {id: A, type: NOPE}\n", "run ", 2,
                 "d.yaml:2:5: block A: unknown block type 'NOPE'"},
        ExitCase{"MissingFile", "", "run ", 2, "cannot open the file"},
        ExitCase{"BadSet", kBerDiagram, "run --set r", 2,
                 "--set takes NAME=EXPR"},
        ExitCase{"UnknownSetName", kBerDiagram, "run --set q=1", 2,
                 "--set q: the diagram has no variable or system option"},
        ExitCase{"BlockRefusingItsSetUpPointsAtTheBlock",
                 Replace(kBerDiagram, "_DRATE: 1e6", "_DRATE: 0"), "run ", 2,
                 "d.yaml:5:5: block A1: System option _DRATE must be > 0.0"},
        ExitCase{"NothingEnds",
                 "options: {_DRATE: 1e3}\nblocks:\n"
                 "  - {id: A1, type: RND_D}\n  - {id: ERR, type: TINSERR}\n"
                 "connections:\n  - [A1, 0, ERR, 0]\n",
                 "run ", 2, "nothing ends this run"},
        // The results folder is checked before anything runs.
        ExitCase{"OutIsAFile", kBerDiagram, "run --out /dev/null", 2,
                 "zolsim: --out /dev/null: a file is in the way (not a "
                 "folder)"},
        ExitCase{"OutUnderAFile", kBerDiagram, "run --out /dev/null/results", 2,
                 "--out /dev/null/results: cannot create the folder: "
                 "/dev/null is a file, not a folder"},
        ExitCase{"CheckBadExpression",
                 Replace(kBerDiagram, "ERATE: r", "ERATE: 'r +'"), "check ", 2,
                 "block ERR: parameter ERATE: expression ends too early"}),
    [](const auto& info) { return std::string(info.param.name); });

// One error in every 100 bits into a meter that does not sweep; OPTIONS and
// METER are filled in by each test.
const char* kOneMeter = R"(options:
  {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1OPTIONS}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: 100}}
  - {id: BER1, type: BER, params: {SWPVAR: 1METER}}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

std::string OneMeter(const std::string& options, const std::string& meter) {
  return Replace(Replace(kOneMeter, "OPTIONS", options), "METER", meter);
}

/// The summary row of the only point in `csv` as {"swept,errors,samples",
/// "stop reason"}, the interval between them left to the report's tests.
std::pair<std::string, std::string> OnlyRow(const std::string& csv) {
  size_t start = csv.find('\n') + 1;
  std::string row = csv.substr(start, csv.find('\n', start) - start);
  size_t third = row.find(',', row.find(',', row.find(',') + 1) + 1);
  return {row.substr(0, third), row.substr(row.rfind(',') + 1)};
}

TEST_F(ZolsimRun, MeterThatDoesNotSweepEndsTheRunItself) {
  // DETACT "Do not sweep" takes no control of the sweep point, but stops the
  // run once MNERR (10) errors are counted: the first trial block of 5000
  // bits holds 50.
  std::string d = Write("d.yaml", OneMeter("", ", DETACT: 2"));
  Outcome o = Zolsim("run " + d + " --out " + (m_dir / "out").string());
  ASSERT_EQ(o.status, 0) << o.err;
  std::string csv = Slurp(m_dir / "out" / "BER1.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
  EXPECT_EQ(OnlyRow(csv), std::make_pair(std::string("1,50,5000"),
                                         std::string("enough errors")));
}

struct StopCase {
  const char* name;
  std::string options, meter;
  std::string counts;  // swept value, errors, samples
  std::string reason;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ZolsimStopReason : public ZolsimRun,
                         public ::testing::WithParamInterface<StopCase> {};

TEST_P(ZolsimStopReason, ReachesTheSummary) {
  const StopCase& c = GetParam();
  std::string d = Write("d.yaml", OneMeter(c.options, c.meter));
  Outcome o = Zolsim("run " + d + " --out " + (m_dir / "out").string());
  ASSERT_EQ(o.status, 0) << o.err;
  std::string csv = Slurp(m_dir / "out" / "BER1.csv");
  EXPECT_EQ(OnlyRow(csv), std::make_pair(c.counts, c.reason)) << csv;
  // The table on stdout ends the point's line with the same phrase.
  EXPECT_NE(o.out.find("  " + c.reason + "\n"), std::string::npos) << o.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ZolsimStopReason,
    ::testing::Values(
        // 50 errors in the first block of 5000 bits: MNERR 10 reached.
        StopCase{"EnoughErrors", "", "", "1,50,5000", "enough errors"},
        // Two blocks of 5000 bits hold 100 errors, short of MNERR 1000.
        StopCase{"TrialLimit", "", ", MNERR: 1000, MXTRL: 2, NERRACT: 3",
                 "1,100,10000", "trial limit"},
        // 2 ms at 1e6 bits/s ends counting long before MNERR 1000 (the
        // meter counts 2001 bits by its stop sample).
        StopCase{"StopTime", ", STOP_TIME: 2e-3", ", MNERR: 1000, TIMEACT: 2",
                 "1,20,2001", "stop time"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string WithoutSpaces(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](char c) { return std::isspace(c); }),
          s.end());
  return s;
}

// Two sources of one type into one meter: each seed under its own ID.
const char* kTwoSources = R"(options: {_DRATE: 1e6, _BLKSZ: 1000}
variables: {seedB: 29}
blocks:
  - {id: A, type: RND_D, params: {M: 2, RSEED: 11}}
  - {id: B, type: RND_D, params: {M: 2, RSEED: seedB}}
  - {id: BER1, type: BER_EXT, params: {SWPVAR: 1, MXTRL: 1}}
connections:
  - [A, Random Digital Values, BER1, Input A]
  - [B, Random Digital Values, BER1, Input B]
)";

TEST_F(ZolsimRun, SeedsAreNamedByTheSourcesIds) {
  std::string d = Write("d.yaml", kTwoSources);
  Outcome o = Zolsim("run " + d + " --out " + (m_dir / "out").string());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\nseeds: A=11 B=29\n"), std::string::npos) << o.out;
  EXPECT_NE(WithoutSpaces(Slurp(m_dir / "out" / "BER1.json"))
                .find(R"("seeds":[{"block":"A","seeds":[11]},)"
                      R"({"block":"B","seeds":[29]}])"),
            std::string::npos);
}

// A swept seed: every seed used, in sweep order, each once, however the
// points were run (the workers and the shards hand points back in any
// order; a merge reads them from the shards).
TEST_F(ZolsimRun, EverySeedOfASweptSeedIsNamedInSweepOrder) {
  const std::string d =
      Write("d.yaml", std::string(kTwoSources) +
                          "sweeps:\n  - {variable: seedB, values: [30, 29, "
                          "30, 31]}\n");
  const std::string dir = m_dir.string();
  const std::vector<std::vector<std::string>> ways = {
      {"run " + d + " --jobs 1 --out " + dir + "/one"},
      {"run " + d + " --jobs 3 --out " + dir + "/workers"},
      {"run " + d + " --points 0/2 --out " + dir + "/s0",
       "run " + d + " --points 1/2 --out " + dir + "/s1",
       "merge " + dir + "/s0 " + dir + "/s1 --out " + dir + "/merged"}};
  for (const auto& way : ways) {
    Outcome o;
    for (const auto& command : way) {
      o = Zolsim(command);
      ASSERT_EQ(o.status, 0) << command << "\n" << o.err;
    }
    const std::string& last = way.back();
    EXPECT_NE(o.out.find("\nseeds: A=11 B=30,29,31\n"), std::string::npos)
        << last << "\n"
        << o.out;
    const std::string out = last.substr(last.rfind(' ') + 1);
    EXPECT_NE(WithoutSpaces(Slurp(fs::path(out) / "BER1.json"))
                  .find(R"("seeds":[{"block":"A","seeds":[11]},)"
                        R"({"block":"B","seeds":[30,29,31]}])"),
              std::string::npos)
        << last;
  }
}

// A block that fails at the last point of a sweep (a data rate of 0 there).
const char* kFailsAtTheLastPoint = R"(metadata: {format: 1}
options: {_DRATE: d, _BLKSZ: 1000, _SMPSYM: 1}
variables: {r: 1000, d: 1e6}
sweeps:
  - {variable: d, values: [1e6, 2e6, 0]}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{10, 100}'}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

TEST_F(ZolsimRun, ABlockErrorInASweepNamesThePointAsWorkersDo) {
  const std::string d = Write("fails.yaml", kFailsAtTheLastPoint);
  std::string first;
  for (const char* jobs : {"1", "2"}) {
    Outcome o = Zolsim("run " + d + " --jobs " + jobs);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("block A1: System option _DRATE must be > 0.0\n"
                         "zolsim: the run failed in sweep point 4 (d = 0, "
                         "r = 10)\n"),
              std::string::npos)
        << "--jobs " << jobs << "\n"
        << o.err;
    if (first.empty()) first = o.err;
    EXPECT_EQ(o.err, first) << "--jobs " << jobs;
  }
  // One point: the block's error says it all.
  std::string single = Replace(kFailsAtTheLastPoint, "{10, 100}", "{10}");
  single = Replace(single, "values: [1e6, 2e6, 0]", "values: [0]");
  Outcome one = Zolsim("run " + Write("single.yaml", single));
  EXPECT_NE(one.status, 0) << one.err;
  EXPECT_EQ(one.err.find("sweep point"), std::string::npos) << one.err;
}

TEST_F(ZolsimRun, OutNamesEachFileWritten) {
  std::string d = Write("ber.yaml", kBerDiagram);
  std::string out = (m_dir / "out").string();
  Outcome o = Zolsim("run " + d + " --out " + out);
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* file :
       {"BER1.register.csv", "BER1.csv", "BER1.json", "BER1.svg"}) {
    EXPECT_NE(o.err.find("wrote " + out + "/" + file + "\n"), std::string::npos)
        << file << "\n"
        << o.err;
    EXPECT_TRUE(fs::exists(m_dir / "out" / file)) << file;
  }
  // Without --out nothing is written and nothing named.
  Outcome plain = Zolsim("run " + d);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find("wrote "), std::string::npos) << plain.err;
}

// A sweep of 8 points of about a second each; the text window shows a
// line per point as it ends (TXTOUT 1).
const char* kSlowSweep = R"(metadata: {format: 1}
options: {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1}
variables: {r: 1000}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{10, 20, 30, 40, 50, 60, 70, 80}',
             MNERR: 1000000, TBLKSZ: 100000, MXTRL: 100000, TXTOUT: 1}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

struct SignalCase {
  int signal;
  int status;
  const char* name;
};

class ZolsimSignal : public ZolsimRun,
                     public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ZolsimSignal, EndsThePointKeepsTheResultsAndSaysSo) {
  const SignalCase& c = GetParam();
  const std::string d = Write("slow.yaml", kSlowSweep);
  const fs::path out = m_dir / "out";
  const std::string err = (m_dir / "stderr.txt").string();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const std::string zolsim = std::string(ZOL_BIN_DIR) + "/zolsim";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    if (FILE* e = std::freopen(err.c_str(), "w", stderr)) (void)e;
    // One process: the point in progress is kept as far as it ran.
    ::execl(zolsim.c_str(), "zolsim", "run", d.c_str(), "--out", out.c_str(),
            "--jobs", "1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Wait until the second point is done, then signal.
  std::string text;
  char buf[4096];
  ssize_t n;
  while (text.find("\n20\t") == std::string::npos &&
         (n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  ASSERT_NE(text.find("\n10\t"), std::string::npos) << text;
  // Point 3 counts 30 million bits: it is under way for far longer.
  ::usleep(100000);
  ASSERT_EQ(::kill(pid, c.signal), 0);
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  const std::string e = Slurp(err);
  EXPECT_NE(e.find("zolsim: interrupted: finishing the pass in progress"),
            std::string::npos)
      << e;
  EXPECT_NE(
      e.find(std::string("zolsim: interrupted by ") + c.name +
             " after 2 of 8 sweep points; sweep point 2 is kept as far as "
             "it "
             "ran, marked \"interrupted\""),
      std::string::npos)
      << e;
  EXPECT_NE(e.find("wrote " + (out / "BER1.csv").string()), std::string::npos);
  // The table, the summary and the register hold the two points and the
  // one cut short; no temporary is left.
  EXPECT_NE(text.find("interrupted\n"), std::string::npos) << text;
  const std::string csv = Slurp(out / "BER1.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  EXPECT_NE(csv.find("\n30,"), std::string::npos) << csv;
  EXPECT_EQ(csv.substr(csv.size() - 12), "interrupted\n") << csv;
  EXPECT_NE(Slurp(out / "BER1.register.csv").find("_INTERRUPTED"),
            std::string::npos);
  for (const auto& entry : fs::directory_iterator(out))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cli, ZolsimSignal,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"},
                                           SignalCase{SIGTERM, 143, "SIGTERM"},
                                           SignalCase{SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ZolsimRun, MeterFileWithoutAFreeArchiveNameFailsTheRun) {
  // Safe archive and replace keeps Data.Old(1).txt ... Data.Old(999).txt;
  // with all of them there the old file must stay, nothing be left behind,
  // and the run fail rather than end well without its file.
  const fs::path data = m_dir / "Data.txt";
  std::ofstream(data) << "old\n";
  for (int n = 1; n <= 999; ++n)
    std::ofstream(m_dir / ("Data.Old(" + std::to_string(n) + ").txt")) << n;
  std::string d = Write("ber.yaml", Replace(kBerDiagram, "TXTOUT: 1",
                                            "TXTOUT: 1, EXISTS: 2, OUTFL: '\"" +
                                                data.string() + "\"'"));
  Outcome o = Zolsim("run " + d + " --jobs 1");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("BER1: Error closing output file: Could not generate "
                       "a temporary file name for '" +
                       data.string() + "'."),
            std::string::npos)
      << o.err;
  EXPECT_EQ(Slurp(data), "old\n");
  for (const auto& entry : fs::directory_iterator(m_dir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(ZolsimRun, SourceThatNeverPutsOutEndsWithAnError) {
  // No symbol ever leaves a pulse source of zero-length pulses, so the stop
  // time is never reached; the run must end rather than hang.
  std::string d = Write("d.yaml", R"(options:
  {_DRATE: 1e6, _BLKSZ: 1000, STOP_TIME: 1e-3}
blocks:
  - {id: D1, type: DPULSE, params: {NVAL1: 0, NVAL2: 0}}
  - {id: ERR, type: TINSERR, params: {ERATE: 100}}
connections:
  - [D1, Output, ERR, Input]
)");
  Outcome o = Zolsim("run " + d);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("no samples moved in 1000 passes; blocks that handed "
                       "on no sample: D1"),
            std::string::npos)
      << o.err;
}

TEST_F(ZolsimRun, TextDefaultThatIsNoExpressionLoads) {
  // PROPVIEW's BKPROP default "-" is a text, not an expression. Whether the
  // block itself can be created is not this test's concern; the diagram
  // must not be refused for the default.
  std::string d = Write("d.yaml", R"(options: {_DRATE: 1e6}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: T, type: PROPVIEW}
connections:
  - [A1, Random Digital Values, T, Input Signal]
)");
  Outcome o = Zolsim("check " + d);
  EXPECT_EQ(o.err.find("BKPROP"), std::string::npos) << o.err;
  // Refused only while PROPVIEW's class is not in the library.
  if (o.status == 2) {
    EXPECT_NE(o.err.find("d.yaml:4:5: block T: block type PROPVIEW is not "
                         "available in this version"),
              std::string::npos)
        << o.err;
  }
}

TEST_F(ZolsimRun, CheckPrintsEachConnectionsLists) {
  std::string d = Write("ber.yaml", kBerDiagram);
  Outcome o = Zolsim("check " + d);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(
      o.out.find("A1 \"Random Digital Values\" -> ERR \"Input\" (digital)"),
      std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("_TSTEP"), std::string::npos);
  EXPECT_NE(o.out.find("_SRCID        \"A1\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("  backward"), std::string::npos);
  // Propagation only: the meter printed nothing.
  EXPECT_EQ(o.out.find("SWPVAR"), std::string::npos);
}

TEST_F(ZolsimRun, TextWindowOfRunAndCheckShowsTheViewersListing) {
  std::string d = Write("d.yaml", R"(options: {_DRATE: 1e6, STOP_TIME: 1e-4}
blocks:
  - {id: A1, type: RND_D, params: {M: 2, RSEED: 3}}
  - {id: T, type: PROPVIEW, params: {FWDPROP: '"_TSTEP"'}}
connections:
  - [A1, Random Digital Values, T, Input Signal]
)");
  const std::string listing =
      "T: Forward properties, Startup, pass 0\nFilter = _TSTEP\n"
      "\t_TSTEP\t1.0e-6\n\n";
  for (const char* command : {"check ", "run "}) {
    SCOPED_TRACE(command);
    Outcome o = Zolsim(command + d);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.rfind(listing, 0), 0u) << o.out;
  }
}

}  // namespace
