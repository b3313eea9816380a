//===- CliTest.cpp - zolsim commands as a user runs them ------------------===//
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;  // stdout and stderr together
};

Result RunZolsim(const std::string& args) {
  std::string cmd = std::string(ZOL_BIN_DIR) + "/zolsim " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Result r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Expected(const std::string& name) {
  std::ifstream f(std::string(ZOL_TEST_DATA_DIR) + "/cli/expected/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(CliCatalogue, BlocksListsTheCatalogueInOrder) {
  Result r = RunZolsim("blocks");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n1   BFILE_SNK "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n41  TST1IN "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("41 blocks\n"), std::string::npos);
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
}

TEST(CliCatalogue, DescribeShowsTheWholeTable) {
  Result r = RunZolsim("describe TFDBKCHK");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Expected("describe-TFDBKCHK.txt"));
}

TEST(CliCatalogue, Errors) {
  struct Case {
    std::string args;
    int status;
    std::string needle;
  } cases[] = {
      {"describe BERR", 2, "no block named \"BERR\"; did you mean BER"},
      {"describe", 2, "BLOCK is required"},
      {"nosuch", 2, "no command \"nosuch\" (commands: blocks, describe"},
      {"", 2, "Usage: zolsim"},
      {"describe --help", 0, "BLOCK"},
      {"blocks --help", 0, "--records"},
      {"describe ber", 0, "BER - BER (Bit Error Rate) Meter"},  // case forgiven
  };
  for (const Case& c : cases) {
    Result r = RunZolsim(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.needle), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
