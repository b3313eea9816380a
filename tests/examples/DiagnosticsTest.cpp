//===- DiagnosticsTest.cpp - The engine passes the test blocks' checks ----===//
//
// Runs every diagram of examples/diagnostics/ through `zolsim run`, one test
// case each, found at test time. Each diagram's leading comment says what
// the run must give:
//
//   # expect: pass                  exit status 0
//   # expect: fails ID: TEXT        exit status 1, and stderr holds the
//                                   block's error "block ID: TEXT" once,
//                                   after the block's place in the file
//   # expect: prints TEXT           stdout holds TEXT
//
// pass/ holds the checks the engine must pass, fault/ diagrams whose test
// block is set up to see a fault and must stop the run with its message.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "examples/ExampleRun.h"

namespace {

namespace fs = std::filesystem;

struct Claim {
  std::string kind;  // pass, fails, prints
  std::string text;
};

/// The expect: lines of the comment at the top of `file`.
std::vector<Claim> ReadClaims(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Claim> claims;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '#') break;
    const std::string head = "# expect: ";
    if (line.compare(0, head.size(), head) != 0) continue;
    std::string rest = line.substr(head.size());
    const size_t space = rest.find(' ');
    Claim c;
    c.kind = rest.substr(0, space);
    if (space != std::string::npos) c.text = rest.substr(space + 1);
    claims.push_back(c);
  }
  return claims;
}

using zol::test::Outcome;
using zol::test::Slurp;

/// `zolsim run FILE --out SCRATCH/results`, its output through files.
Outcome RunDiagram(const fs::path& file, const fs::path& scratch) {
  return zol::test::RunZolsim(
      {"run", file.string(), "--out", (scratch / "results").string()}, scratch);
}

std::vector<std::string> DiagnosticDiagrams() {
  std::vector<std::string> names;
  const fs::path root = fs::path(ZOL_SOURCE_DIR) / "examples" / "diagnostics";
  for (const char* set : {"pass", "fault"}) {
    if (!fs::is_directory(root / set)) continue;
    for (const auto& e : fs::directory_iterator(root / set))
      if (e.is_regular_file() && e.path().extension() == ".yaml")
        names.push_back(std::string(set) + "/" + e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Diagnostics : public ::testing::TestWithParam<std::string> {};

TEST_P(Diagnostics, GivesWhatItsCommentClaims) {
  const fs::path file =
      fs::path(ZOL_SOURCE_DIR) / "examples" / "diagnostics" / GetParam();
  const std::vector<Claim> claims = ReadClaims(file);
  const bool fault = GetParam().rfind("fault/", 0) == 0;
  ASSERT_FALSE(claims.empty()) << "no '# expect:' line";
  ASSERT_EQ(claims[0].kind, fault ? "fails" : "pass")
      << "the first claim of a " << (fault ? "fault" : "pass")
      << " diagram is '" << (fault ? "fails ID: TEXT" : "pass") << "'";

  std::string name = GetParam();
  std::replace(name.begin(), name.end(), '/', '-');
  const fs::path scratch = fs::temp_directory_path() /
                           ("zol-diag-" + std::to_string(::getpid()) + name);
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const Outcome o = RunDiagram(file, scratch);
  fs::remove_all(scratch);

  for (const Claim& c : claims) {
    if (c.kind == "pass") {
      EXPECT_EQ(o.status, 0) << o.err;
    } else if (c.kind == "fails") {
      // 1 when the block fails in the passes, 2 when it refuses the
      // diagram while setting up or propagating.
      EXPECT_TRUE(o.status == 1 || o.status == 2) << o.status << "\n" << o.err;
      // The block's own report, once, on a line that says where the
      // block stands: "zolsim: FILE:LINE:COL: block ID: TEXT".
      const std::string line = ": block " + c.text + "\n";
      const size_t at = o.err.find(line);
      EXPECT_NE(at, std::string::npos) << "stderr lacks '" << c.text << "':\n"
                                       << o.err;
      if (at != std::string::npos) {
        EXPECT_EQ(o.err.find(c.text, at + line.size()), std::string::npos)
            << "reported twice:\n"
            << o.err;
      }
    } else if (c.kind == "prints") {
      EXPECT_NE(o.out.find(c.text), std::string::npos)
          << "stdout lacks '" << c.text << "':\n"
          << o.out;
    } else {
      ADD_FAILURE() << "unknown claim '" << c.kind << "'";
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char ch : info.param)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Diagrams, Diagnostics,
                         ::testing::ValuesIn(DiagnosticDiagrams()), CaseName);

}  // namespace
