//===- ErrorRateReportTest.cpp --------------------------------------------===//
#include "report/ErrorRateReport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zol::report {
namespace {

namespace fs = std::filesystem;

TEST(ReportFileStem, KeepsEveryIdInsideTheFolder) {
  struct Case {
    const char* id;
    const char* stem;
  };
  // Bytes other than ASCII letters, digits, '.', '-' and '_' each become '_', so the two UTF-8
  // bytes of one accented letter give "__". An empty ID, "." and ".." name no usable file and get
  // "meter" in front, as in "meter..".
  const Case cases[] = {
      {"BER1", "BER1"},
      {"ber-2.a_b", "ber-2.a_b"},
      {"../../etc/x", ".._.._etc_x"},
      {"a b/c\\d", "a_b_c_d"},
      {"", "meter"},
      {".", "meter."},
      {"..", "meter.."},
      {"\xC3\xA9", "__"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportFileStem(c.id), c.stem) << c.id;
}

class ErrorRateReport : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "zol-report-XXXXXX").string();
    // The X's are replaced in place, giving each test a folder of its own.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ErrorRateReport, WritesTheThreeFilesNamedAfterTheMeter) {
  ErrorRateSummary summary;
  // An ID that would climb to the parent folder if it were joined to the path unchanged.
  summary.meterId = "../BER1";
  summary.AddPoint(1, 3, 1000, "enough errors");
  const ReportFiles files = WriteErrorRateReport(m_dir.string(), summary);
  EXPECT_EQ(files.csv, (m_dir / ".._BER1.csv").string());
  EXPECT_EQ(files.json, (m_dir / ".._BER1.json").string());
  EXPECT_EQ(files.svg, (m_dir / ".._BER1.svg").string());
  // Compares with the formatter's own output, so this checks that the text reaches the disk
  // unaltered, not that the format is right.
  EXPECT_EQ(ReadFile(files.csv), FormatCsv(summary));
  EXPECT_EQ(ReadFile(files.json), FormatJson(summary));
  // With start position 0, rfind can match only at the beginning, so this is a starts-with test.
  EXPECT_EQ(ReadFile(files.svg).rfind("<?xml", 0), 0u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The exact list also rules out leftover temporaries.
  EXPECT_EQ(names, (std::vector<std::string>{".._BER1.csv", ".._BER1.json",
                                             ".._BER1.svg"}));
  // Where the CSV would have landed had the slash in the ID survived.
  EXPECT_FALSE(fs::exists(m_dir.parent_path() / "BER1.csv"));
}

TEST_F(ErrorRateReport, MissingFolderIsAnError) {
  ErrorRateSummary summary;
  summary.meterId = "BER1";
  // The folder is never created, so the writer has to report its absence rather than make it.
  EXPECT_THROW(WriteErrorRateReport((m_dir / "absent").string(), summary),
               std::runtime_error);
}

}  // namespace
}  // namespace zol::report
