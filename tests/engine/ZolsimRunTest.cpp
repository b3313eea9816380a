//===- ZolsimRunTest.cpp - zolsim run and check on real diagrams ----------===//
//
// Runs the zolsim program on small diagrams of library blocks and checks
// exit status, stdout, stderr and the files written.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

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

struct Outcome {
  int status = -1;
  std::string out, err;
};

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
    std::string err = (m_dir / "stderr.txt").string();
    std::string cmd =
        std::string(ZOL_BIN_DIR) + "/zolsim " + args + " 2>" + err;
    Outcome o;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    int rc = ::pclose(p);
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    o.err = Slurp(err);
    return o;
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
        ExitCase{"BlockErrorFailsTheRun",
                 Replace(kBerDiagram, "_DRATE: 1e6", "_DRATE: 0"), "run ", 1,
                 "A1: System option _DRATE must be > 0.0"},
        ExitCase{"NothingEnds",
                 "options: {_DRATE: 1e3}\nblocks:\n"
                 "  - {id: A1, type: RND_D}\n  - {id: ERR, type: TINSERR}\n"
                 "connections:\n  - [A1, 0, ERR, 0]\n",
                 "run ", 2, "nothing ends this run"},
        ExitCase{"CheckBadExpression",
                 Replace(kBerDiagram, "ERATE: r", "ERATE: 'r +'"), "check ", 2,
                 "block ERR: parameter ERATE: expression ends too early"}),
    [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
