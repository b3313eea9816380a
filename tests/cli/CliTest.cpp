//===- CliTest.cpp - zolsim commands as a user runs them ------------------===//
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

using Result = zol::test::ZolsimResult;
using zol::test::RunZolsim;

// A file that is missing or cannot be read gives an empty string and no error of its own, so a
// wrong name shows up as a failed comparison against empty text.
std::string Expected(const std::string& name) {
  std::ifstream f(std::string(ZOL_TEST_DATA_DIR) + "/cli/expected/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(CliCatalogue, BlocksListsTheCatalogueInOrder) {
  Result r = RunZolsim("blocks");
  ASSERT_EQ(r.status, 0) << r.out;
  // The leading newline ties the number to the start of a line, so that "1   " cannot match inside
  // another number. Checking the first entry, the last entry and the total pins both ends of the
  // list without repeating it all.
  EXPECT_NE(r.out.find("\n1   BFILE_SNK "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n41  TST1IN "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n41 blocks"), std::string::npos);
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
}

/// `text` without its "  status" line, which says whether the block's
/// class is in the library yet.
std::string WithoutStatus(const std::string& text) {
  size_t at = text.find("\n  status ");
  if (at == std::string::npos) return text;
  // `at` is the newline before the status line, and the search from at + 1 finds the one that ends
  // it. The second piece keeps that newline, so "a\n  status x\nb" becomes "a\nb". The status line
  // must itself end in a newline: otherwise the search gives npos and substr throws.
  return text.substr(0, at) + text.substr(text.find('\n', at + 1));
}

TEST(CliCatalogue, DescribeShowsTheWholeTable) {
  Result r = RunZolsim("describe TFDBKCHK");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(WithoutStatus(r.out), Expected("describe-TFDBKCHK.txt"));
}

TEST(CliCatalogue, DescriptionsAndDefaultsReadAsText) {
  // RND_D's FRMSZ description has two lines; FILE_SNK's FILEN default is
  // the quoted text "Data.txt", and its EXISTS has two sets of meanings.
  Result r = RunZolsim("describe RND_D");
  ASSERT_EQ(r.status, 0) << r.out;
  // This looks for a backslash followed by an n, the escape as it would read if it were printed
  // raw. The check after it wants a real line break, with the second line indented by 73 spaces to
  // stand under the first.
  EXPECT_EQ(r.out.find("\\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Frame size\n" + std::string(73, ' ') + "If empty"),
            std::string::npos)
      << r.out;
  r = RunZolsim("describe FILE_SNK");
  EXPECT_NE(r.out.find(" \"Data.txt\" "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"\"Data.txt"), std::string::npos) << r.out;
  // EXISTS means something else in the project tree; that is said too.
  EXPECT_NE(r.out.find("2 = Safe archive and replace\n" + std::string(50, ' ') +
                       "in the project tree (WRTOPT 0): 0 = Replace, 1 = "
                       "Append, 2 = Create new file\n"),
            std::string::npos)
      << r.out;
}

TEST(CliCatalogue, BlocksNotWrittenYetAreMarkedAndRefused) {
  Result list = RunZolsim("blocks");
  // The block is picked from the output at run time, so the test needs no change as blocks are
  // added, and it skips itself once none is marked.
  size_t mark = list.out.find(" [not available in this version]\n");
  if (mark == std::string::npos)
    GTEST_SKIP() << "every block of the catalogue is available";
  // The block's name is the second column of its line.
  size_t line = list.out.rfind('\n', mark) + 1;
  std::istringstream fields(list.out.substr(line, mark - line));
  std::string number, name;
  fields >> number >> name;
  EXPECT_NE(list.out.find(" of them not available in this version\n"),
            std::string::npos)
      << list.out;
  Result r = RunZolsim("describe " + name);
  EXPECT_NE(r.out.find("\n  status       not available in this version"),
            std::string::npos)
      << r.out;

  std::string path = ::testing::TempDir() + "pending-" +
                     std::to_string(::getpid()) + "-" + name + ".yaml";
  // The position expected below, 2:5, follows from this text: the block is on the second line, and
  // its opening brace comes after two spaces, a dash and a space, in column 5.
  std::ofstream(path) << "blocks:\n  - {id: X, type: " << name << "}\n";
  r = RunZolsim("check " + path);
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(".yaml:2:5: block X: block type " + name +
                       " is not available in this version"),
            std::string::npos)
      << r.out;
}

TEST(CliCatalogue, Errors) {
  struct Case {
    std::string args;
    int status;
    std::string needle;
  } cases[] = {
      {"describe BERR", 2, "no block named \"BERR\"; did you mean BER"},
      {"describe", 2, "zolsim: BLOCK is required (see zolsim describe --help)"},
      {"run d.yaml --jobs abc", 2,
       "zolsim: Could not convert: --jobs = abc (see zolsim run --help)"},
      {"nosuch", 2, "no command \"nosuch\" (commands: blocks, describe"},
      {"", 2, "Usage: zolsim"},
      {"describe --help", 0, "BLOCK"},
      {"blocks --help", 0, "--records"},
      {"--version", 0, "zolsim 0."},
      {"describe ber", 0, "BER - BER (Bit Error Rate) Meter"},  // case forgiven
  };
  // Mistakes in the command line must exit with 2, and requests for help or the version with 0.
  // The needle is only part of the output, so the rest of the wording may change freely.
  for (const Case& c : cases) {
    Result r = RunZolsim(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.needle), std::string::npos) << c.args << "\n"
                                                       << r.out;
  }
}

}  // namespace
