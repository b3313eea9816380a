//===- ErrorRateSummaryTest.cpp -------------------------------------------===//
#include "report/ErrorRateSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/ConfidenceInterval.h"

namespace zol::report {
namespace {

/// Records of an RFC 4180 text, fields unquoted.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one empty record for the loop to fill. A line end closes the current record and
  // opens the next, so a text that ends in a line end leaves one empty record over, which is
  // popped at the end.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Must be tested before the plain closing quote: inside quotes a doubled quote is one
      // literal quote. The field "a ""b""" reads as a "b", and the extra step over the second
      // quote keeps it from ending the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      // The field is pushed even when it is empty, so a line "a," gives two fields and an empty
      // last cell still counts toward the record size the tests check.
      records.back().push_back(field);
      field.clear();
      records.emplace_back();
    } else {
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "unterminated quote";
  // After a final line end the open record and the pending field are both empty. Anything left
  // here is a row whose line end was never written.
  EXPECT_TRUE(records.back().empty() && field.empty())
      << "last record lacks its line end";
  records.pop_back();
  return records;
}

// strtod stops at the first character it cannot use, so checking that it reached the terminator
// rejects a number with trailing text, such as "12x", where it would stop at the x.
double Parse(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << "not a number: " << text;
  return value;
}

/// 100 errors in 1e6 bits, none in 1e6, and a point that counted nothing.
ErrorRateSummary SmallSummary() {
  ErrorRateSummary summary;
  summary.meterId = "BER1";
  summary.kind = MeterKind::kBit;
  summary.sweptVariable = "r";
  // Two blocks, one with several seeds and a negative one, so that the JSON and table tests see
  // lists and signs.
  summary.seeds = {{"A1", {7}}, {"NOISE", {1, 2, 3, -4}}};
  summary.AddPoint(1000, 100, 1000000, "enough errors");
  // The comma and the quotes in this reason force the CSV writer to quote the field and to double
  // the inner quotes; otherwise ParseCsv would return more than eight fields or a changed text.
  summary.AddPoint(0.1, 0, 1000000, "trial limit, \"no\" errors");
  summary.AddPoint(-2.5, 0, 0, "");
  return summary;
}

TEST(ErrorRatePoint, CarriesRateAndInterval) {
  // 100 / 1000000 gives the rate 1e-4. The interval around it is not symmetric: it reaches about
  // 0.186e-4 down and 0.216e-4 up.
  const ErrorRatePoint measured = MakeErrorRatePoint(3, 100, 1000000, "x");
  EXPECT_DOUBLE_EQ(measured.rate, 1e-4);
  EXPECT_NEAR(measured.ciLow, 8.1365e-5, 5e-10);  // 5 digits, see interval
  EXPECT_NEAR(measured.ciHigh, 1.2163e-4, 5e-9);
  EXPECT_FALSE(measured.upperBound);

  // With no errors the low end is exactly 0 and the high end p solves (1 - p)^10 = 0.025, half of
  // the 5 % left outside a 95 % interval.
  const ErrorRatePoint clean = MakeErrorRatePoint(3, 0, 10, "");
  EXPECT_TRUE(clean.upperBound);
  EXPECT_EQ(clean.ciLow, 0.0);
  EXPECT_NEAR(clean.ciHigh, 0.30850, 5e-6);  // 1 - 0.025^(1/10)

  // A 99 % level widens the bound: 1 - 0.005^(1/10).
  EXPECT_NEAR(MakeErrorRatePoint(3, 0, 10, "", 0.99).ciHigh,
              1 - std::pow(0.005, 0.1), 1e-14);

  // Zero errors alone do not make an upper bound: without samples there is nothing to bound, so
  // both flags are false.
  const ErrorRatePoint empty = MakeErrorRatePoint(3, 0, 0, "");
  EXPECT_FALSE(empty.HasSamples());
  EXPECT_FALSE(empty.upperBound);

  // More errors than samples is refused, and so is a confidence level of exactly 1, which would
  // leave no probability outside the interval.
  EXPECT_THROW(MakeErrorRatePoint(3, 11, 10, ""), std::invalid_argument);
  EXPECT_THROW(MakeErrorRatePoint(3, 1, 10, "", 1.0), std::invalid_argument);
}

TEST(MeterKind, FollowsTheBlockType) {
  EXPECT_EQ(MeterKindOfBlockType("BER"), MeterKind::kBit);
  EXPECT_EQ(MeterKindOfBlockType("BER_EXT"), MeterKind::kBit);
  EXPECT_EQ(MeterKindOfBlockType("SER"), MeterKind::kSymbol);
  EXPECT_EQ(MeterKindOfBlockType("SER_EXT"), MeterKind::kSymbol);
  EXPECT_EQ(MeterKindOfBlockType("FER_EXT"), MeterKind::kFrame);
  EXPECT_EQ(MeterKindOfBlockType("BER_FL"), MeterKind::kBit);
  // A block type that is no meter yields an empty optional instead of some default kind.
  EXPECT_EQ(MeterKindOfBlockType("SWEEP"), std::nullopt);
  // The STREQ form compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(MeterKindRateName(MeterKind::kSymbol), "symbol error rate");
  EXPECT_STREQ(MeterKindCode(MeterKind::kFrame), "FER");
}

TEST(ErrorRateCsv, HoldsOneExactRowPerPoint) {
  const ErrorRateSummary summary = SmallSummary();
  // Reading the text back through ParseCsv checks the cell contents without tying the test to
  // which fields the writer chooses to quote.
  const auto records = ParseCsv(FormatCsv(summary));
  // One header and three points. This has to be an ASSERT, since the code below indexes up to
  // records[3].
  ASSERT_EQ(records.size(), 4u);
  // The swept column is named after the swept variable.
  EXPECT_EQ(records[0], (std::vector<std::string>{
                            "r", "errors", "samples", "rate", "upper_bound",
                            "ci_low", "ci_high", "stop_reason"}));
  for (const auto& record : records) ASSERT_EQ(record.size(), 8u);

  // Measured point: every number reads back as the very same double.
  const auto& measured = records[1];
  const ErrorRatePoint& point = summary.points[0];
  EXPECT_EQ(measured[0], "1000");
  EXPECT_EQ(measured[1], "100");
  EXPECT_EQ(measured[2], "1000000");
  // Exact equality is intended: the writer must print enough digits for the text to convert back
  // to the same double, so a rounded "8.136e-05" in the interval columns would fail.
  EXPECT_EQ(Parse(measured[3]), point.rate);
  EXPECT_EQ(measured[4], "");
  EXPECT_EQ(Parse(measured[5]), point.ciLow);
  EXPECT_EQ(Parse(measured[6]), point.ciHigh);
  EXPECT_EQ(measured[7], "enough errors");

  // No errors: an upper bound in its own column, never a rate of 0, and
  // the rate column stays numeric (empty) for spreadsheets.
  const auto& clean = records[2];
  EXPECT_EQ(Parse(clean[0]), 0.1);
  EXPECT_EQ(clean[3], "");
  // Compared as text: the bound column must repeat the interval's high end digit for digit.
  EXPECT_EQ(clean[4], clean[6]);
  // For so small an exponent the bound is close to ln(40) / 1e6 = 3.68888e-6, because 0.025 is
  // 1/40 and 1 - exp(-x) is nearly x.
  EXPECT_NEAR(Parse(clean[6]), 3.68887e-6, 5e-12);  // 1 - 0.025^(1e-6)
  EXPECT_EQ(clean[5], "0");
  EXPECT_EQ(clean[7], "trial limit, \"no\" errors");

  // Nothing counted: no rate and no interval.
  EXPECT_EQ(records[3],
            (std::vector<std::string>{"-2.5", "0", "0", "", "", "", "", ""}));

  // Without a swept variable the column keeps its generic name.
  ErrorRateSummary unswept = summary;
  unswept.sweptVariable.clear();
  EXPECT_EQ(ParseCsv(FormatCsv(unswept))[0][0], "swept_value");
}

TEST(ErrorRateJson, HoldsPointsSeedsAndLevel) {
  // The parser throws on malformed text, which fails the test, so the checks below run only on
  // valid JSON.
  const auto document = nlohmann::json::parse(FormatJson(SmallSummary()));
  EXPECT_EQ(document["meter"], "BER1");
  EXPECT_EQ(document["kind"], "BER");
  EXPECT_EQ(document["swept_variable"], "r");
  // SmallSummary sets no level, so this is the summary's default.
  EXPECT_EQ(document["confidence_level"], 0.95);
  ASSERT_EQ(document["seeds"].size(), 2u);
  EXPECT_EQ(document["seeds"][1]["block"], "NOISE");
  EXPECT_EQ(document["seeds"][1]["seeds"], (std::vector<int64_t>{1, 2, 3, -4}));

  const auto& points = document["points"];
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0]["errors"], 100);
  EXPECT_EQ(points[0]["samples"], 1000000);
  EXPECT_EQ(points[0]["rate"], 1e-4);
  // A measured point has a null bound, the counterpart of the empty cell in the CSV.
  EXPECT_TRUE(points[0]["upper_bound"].is_null());
  EXPECT_NEAR(points[0]["ci_low"].get<double>(), 8.1365e-5, 5e-10);
  EXPECT_EQ(points[0]["stop_reason"], "enough errors");

  // No errors: the upper bound is a number, as in the CSV's column.
  EXPECT_TRUE(points[1]["rate"].is_null());
  EXPECT_EQ(points[1]["upper_bound"], points[1]["ci_high"]);
  EXPECT_EQ(points[1]["ci_low"], 0.0);
  EXPECT_NEAR(points[1]["ci_high"].get<double>(), 3.68887e-6, 5e-12);

  // Without samples the rate, the bound and both interval ends are null rather than 0, which would
  // read as a measurement.
  EXPECT_TRUE(points[2]["rate"].is_null());
  EXPECT_TRUE(points[2]["upper_bound"].is_null());
  EXPECT_TRUE(points[2]["ci_low"].is_null());
  EXPECT_TRUE(points[2]["ci_high"].is_null());
}

// A stored curve of rates alone (BER_FL from a file of two columns): the
// rate, with no counts and no interval in any of the three forms.
TEST(ErrorRateSummary, StoredRatesHaveNoCountsOrIntervals) {
  // The kind is left unset, and the table title expected below shows that it then reads as a bit
  // error rate.
  ErrorRateSummary summary;
  summary.meterId = "C";
  summary.sweptVariable = "SNR";
  summary.AddRatePoint(0, 0.09);
  summary.AddRatePoint(2, 0.01);
  // A row keeps its eight columns: the swept value, two empty counts, the rate and four more empty
  // cells, hence seven commas.
  EXPECT_EQ(FormatCsv(summary),
            "SNR,errors,samples,rate,upper_bound,ci_low,ci_high,stop_reason\n"
            "0,,,0.09,,,,\n2,,,0.01,,,,\n");
  // The element is copied out of the parsed document. The document is a temporary that ends with
  // this statement, so a reference to the element would dangle.
  const auto point = nlohmann::json::parse(FormatJson(summary))["points"][1];
  EXPECT_EQ(point["rate"], 0.01);
  for (const char* field :
       {"errors", "samples", "upper_bound", "ci_low", "ci_high"})
    EXPECT_TRUE(point[field].is_null()) << field;
  const std::string table = FormatTextTable(summary);
  EXPECT_NE(table.find("C: bit error rate against SNR, stored rates\n"),
            std::string::npos)
      << table;
  // In the table a dash marks what is unknown: errors and samples before the rate, both interval
  // ends after it.
  EXPECT_NE(table.find("-        -  1.000e-02       -        -"),
            std::string::npos)
      << table;
}

TEST(ErrorRateJson, NamesTheDiagramWhenKnown) {
  ErrorRateSummary summary = SmallSummary();
  // Without a diagram the key is left out altogether; it is not written as null.
  EXPECT_FALSE(nlohmann::json::parse(FormatJson(summary)).contains("diagram"));
  summary.diagramFile = "examples/ber.yaml";
  summary.diagramDigest = "fnv1a64:0123456789abcdef";
  const auto document = nlohmann::json::parse(FormatJson(summary));
  EXPECT_EQ(document["diagram"],
            nlohmann::json({{"file", "examples/ber.yaml"},
                            {"digest", "fnv1a64:0123456789abcdef"}}));
}

TEST(ErrorRateJson, SurvivesHostileNames) {
  ErrorRateSummary summary;
  summary.meterId = "B\"E\\R\n\x01\xff";  // quote, escape, control, bad UTF-8
  summary.AddPoint(1, 1, 2);
  const auto document = nlohmann::json::parse(FormatJson(summary));
  // The quote, backslash, line end and control byte survive because JSON can escape them. The byte
  // FF is not valid UTF-8 and has no escape, so it comes back as U+FFFD.
  EXPECT_EQ(document["meter"], "B\"E\\R\n\x01\xEF\xBF\xBD");
  // An unnamed swept variable is null here, while the CSV falls back to a generic column name.
  EXPECT_TRUE(document["swept_variable"].is_null());
}

// getline drops the line ends and yields no extra empty line after a final one, so the size of the
// result is the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ErrorRateTable, AlignsColumnsAndShowsBounds) {
  const std::vector<std::string> lines = Lines(FormatTextTable(SmallSummary()));
  ASSERT_EQ(lines.size(), 6u);  // title, header, 3 points, seeds
  EXPECT_EQ(lines[0],
            "BER1: bit error rate against r, 95% Clopper-Pearson intervals");
  EXPECT_EQ(lines[5], "seeds: A1=7 NOISE=1,2,3,-4");

  // The six number columns are right-aligned: in every line the n-th
  // word ends where the n-th header word ends.
  const auto words = [](const std::string& line) {
    // Splits a line at spaces and records for each word the column just past its last character.
    // In "  r  errors" the words end at 3 and 11.
    std::vector<std::pair<std::string, size_t>> found;  // word, end column
    for (size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      // For the last word find returns npos, the largest size_t, which min cuts down to the line
      // length.
      const size_t end = std::min(line.find(' ', i), line.size());
      found.emplace_back(line.substr(i, end - i), end);
      i = end;
    }
    return found;
  };
  const auto header = words(lines[1]);
  std::vector<std::vector<std::string>> cells;
  for (int row = 2; row <= 4; ++row) {
    const auto found = words(lines[row]);
    // A lower limit, because the words of the stop reason follow the six numbers, and the third
    // point has no reason at all.
    ASSERT_GE(found.size(), 6u) << lines[row];
    cells.emplace_back();
    for (size_t column = 0; column < 6; ++column) {
      EXPECT_EQ(found[column].second, header[column].second) << lines[row];
      cells.back().push_back(found[column].first);
    }
  }
  EXPECT_EQ(cells[0],
            (std::vector<std::string>{"1000", "100", "1000000", "1.000e-04",
                                      "8.136e-05", "1.216e-04"}));
  EXPECT_EQ(cells[1],
            (std::vector<std::string>{"0.1", "0", "1000000", "<3.689e-06", "0",
                                      "3.689e-06"}));
  EXPECT_EQ(cells[2],
            (std::vector<std::string>{"-2.5", "0", "0", "-", "-", "-"}));
  EXPECT_NE(lines[3].find("trial limit, \"no\" errors"), std::string::npos);
  // The point without errors must show its bound with a leading "<" and not a zero rate in
  // scientific form.
  EXPECT_EQ(lines[3].find("0.000e+00"), std::string::npos);
}

TEST(ErrorRateTable, SweptValuesThatDifferLookDifferent) {
  // Six digits would print 1234567 and 1234568 both as 1.23457e+06, so a seventh is needed, and it
  // then applies to the whole column: 0.123456789 shows as 0.1234568. The sum 0.1 + 0.2 differs
  // from 0.3 only in its last bits and stays "0.3".
  struct Case {
    std::vector<double> values;
    std::vector<std::string> shown;
  } cases[] = {
      {{1234567, 1234568, 0.123456789}, {"1234567", "1234568", "0.1234568"}},
      {{1, 1 + 1e-12}, {"1", "1.000000000001"}},
      // Values that round alike need no extra digits.
      {{0.1 + 0.2, 1e6}, {"0.3", "1e+06"}},
      {{-2.5, -2.5}, {"-2.5", "-2.5"}},
  };
  for (const Case& c : cases) {
    ErrorRateSummary summary;
    summary.meterId = "BER1";
    summary.sweptVariable = "x";
    for (double v : c.values) summary.AddPoint(v, 1, 10);
    const std::vector<std::string> lines = Lines(FormatTextTable(summary));
    // The title and the header come on top of the points. These summaries have no seeds, so no
    // seeds line follows.
    ASSERT_EQ(lines.size(), c.values.size() + 2);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      std::istringstream row(lines[i + 2]);
      std::string first;
      // Extraction skips the padding of the right-aligned column and stops at the next space,
      // leaving the swept value alone.
      row >> first;
      EXPECT_EQ(first, c.shown[i]) << lines[i + 2];
    }
  }
}

/// r swept inside x and y; the last point lacks y.
ErrorRateSummary NestedSummary() {
  ErrorRateSummary summary;
  summary.meterId = "BER1";
  summary.sweptVariable = "r";
  summary.AddPoint(100, 50, 5000, "enough errors", {{"x", 1}, {"y", -0.5}});
  summary.AddPoint(250, 20, 5000, "enough errors", {{"x", 1}, {"y", -0.5}});
  summary.AddPoint(100, 40, 5000, "", {{"x", 2}, {"y", -0.5}});
  // This point has neither a y value nor errors, so the three writers must keep a y column and
  // mark the gap in it.
  summary.AddPoint(100, 0, 5000, "", {{"x", 2}});
  return summary;
}

TEST(ErrorRateCsv, LeadsWithOneColumnPerOuterVariable) {
  const ErrorRateSummary summary = NestedSummary();
  const auto records = ParseCsv(FormatCsv(summary));
  ASSERT_EQ(records.size(), 5u);
  // The outer variables lead in the order in which the points list them, followed by the swept
  // variable and the usual columns.
  EXPECT_EQ(records[0],
            (std::vector<std::string>{"x", "y", "r", "errors", "samples",
                                      "rate", "upper_bound", "ci_low",
                                      "ci_high", "stop_reason"}));
  for (const auto& record : records) ASSERT_EQ(record.size(), 10u);
  const std::vector<std::vector<std::string>> leading = {
      {"1", "-0.5", "100", "50"},
      {"1", "-0.5", "250", "20"},
      {"2", "-0.5", "100", "40"},
      {"2", "", "100", "0"}};
  // Record 0 is the header, so point i is record i + 1. Only the first four cells are compared: x,
  // y, r and the error count.
  for (size_t i = 0; i < leading.size(); ++i)
    EXPECT_EQ(std::vector<std::string>(records[i + 1].begin(),
                                       records[i + 1].begin() + 4),
              leading[i]);
  // The rest of a row is what it is without outer variables.
  EXPECT_EQ(Parse(records[1][5]), summary.points[0].rate);
  EXPECT_EQ(records[1][9], "enough errors");
}

TEST(ErrorRateJson, NamesOuterVariablesOnlyWhenThereAreAny) {
  const auto nested = nlohmann::json::parse(FormatJson(NestedSummary()));
  // y is listed although the last point lacks it: the list covers the variables found across the
  // points.
  EXPECT_EQ(nested["outer_variables"], (std::vector<std::string>{"x", "y"}));
  const auto& points = nested["points"];
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0]["outer"], nlohmann::json({{"x", 1.0}, {"y", -0.5}}));
  EXPECT_EQ(points[2]["outer"], nlohmann::json({{"x", 2.0}, {"y", -0.5}}));
  // A missing outer value is an absent key in the point's object, not a null.
  EXPECT_EQ(points[3]["outer"], nlohmann::json({{"x", 2.0}}));
  EXPECT_EQ(points[2]["swept_value"], 100.0);
  EXPECT_EQ(points[2]["errors"], 40);

  const auto plain = nlohmann::json::parse(FormatJson(SmallSummary()));
  EXPECT_FALSE(plain.contains("outer_variables"));
  for (const auto& point : plain["points"])
    EXPECT_FALSE(point.contains("outer"));
}

TEST(ErrorRateTable, ShowsOuterValuesFirst) {
  const std::vector<std::string> lines =
      Lines(FormatTextTable(NestedSummary()));
  ASSERT_EQ(lines.size(), 6u);  // title, header, 4 points
  EXPECT_EQ(lines[0],
            "BER1: bit error rate against r for each x, y, 95% "
            "Clopper-Pearson intervals");
  // The y column is as wide as its widest cell, the four characters of "-0.5", and two spaces
  // separate columns, so "y" stands five spaces after "x".
  EXPECT_EQ(lines[1].substr(0, 8), "x     y ");
  EXPECT_EQ(lines[2].substr(0, 13), "1  -0.5  100 ");
  EXPECT_EQ(lines[5].substr(0, 13), "2     -  100 ");
}

TEST(ErrorRateTable, ShowsControlCharactersAsQuestionMarks) {
  ErrorRateSummary summary;
  summary.meterId = "BER\x1b[2J";  // would clear the screen
  summary.sweptVariable = "a\nb";
  summary.seeds = {{"S\r1", {1}}};
  summary.AddPoint(1, 1, 2, "stop\ttime");
  const std::string table = FormatTextTable(summary);
  // Line ends are skipped because the table itself uses them. The one inside the variable name is
  // caught by the search for "a?b" below.
  for (char c : table) {
    if (c != '\n') {
      // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
      // negative and fail.
      EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    }
  }
  EXPECT_NE(table.find("BER?[2J"), std::string::npos);
  EXPECT_NE(table.find("a?b"), std::string::npos);
  EXPECT_NE(table.find("S?1=1"), std::string::npos);
  EXPECT_NE(table.find("stop?time"), std::string::npos);
}

}  // namespace
}  // namespace zol::report
