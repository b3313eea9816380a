//===- ReferenceCurveTest.cpp - Theory beside the measured points ---------===//
#include <gtest/gtest.h>

#include "report/ErrorRateSummary.h"
#include "report/ReferenceCurve.h"
#include "report/SvgPlot.h"

namespace zol::report {
namespace {

TEST(ReferenceCurve, BpskOverAwgn) {
  const ReferenceCurve* c = FindReferenceCurve("bpsk-awgn");
  // The lookup returns null for an unknown name, as the last check shows, and the pointer is used
  // right below.
  ASSERT_NE(c, nullptr);
  // 1/2 erfc(1) at 0 dB; 1/2 erfc(sqrt(10)) at 10 dB.
  EXPECT_NEAR(c->rate(0.0), 7.8650e-2, 1e-6);
  // Compared as a ratio: an absolute tolerance of 1e-6, as used at 0 dB, would accept an error of
  // about a quarter of this tiny rate.
  EXPECT_NEAR(c->rate(10.0) / 3.8721e-6, 1.0, 1e-4);
  EXPECT_EQ(FindReferenceCurve("qpsk-rayleigh"), nullptr);
}

TEST(ReferenceCurve, EveryFormShowsTheTheory) {
  ErrorRateSummary s;
  s.meterId = "BER1";
  s.sweptVariable = "ebn0";
  s.reference = FindReferenceCurve("bpsk-awgn");
  s.AddPoint(0, 773, 10000, "enough errors");
  s.AddPoint(10, 33, 10000000, "trial limit");
  const std::string csv = FormatCsv(s);
  // The CSV's columns come in the table's order: theory, then the reason.
  EXPECT_NE(csv.find("ci_high,theory,stop_reason\n"), std::string::npos) << csv;
  // Only the leading digits are searched for, so the test does not depend on how many more the
  // writer prints.
  EXPECT_NE(csv.find(",0.0786496"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",enough errors\n"), std::string::npos) << csv;
  const std::string json = FormatJson(s);
  EXPECT_NE(json.find("\"theory\": 0.0786496"), std::string::npos) << json;
  EXPECT_NE(json.find("\"formula\": \"1/2 erfc(sqrt(Eb/N0))\""),
            std::string::npos);
  const std::string table = FormatTextTable(s);
  EXPECT_NE(table.find("theory: 1/2 erfc(sqrt(Eb/N0))"), std::string::npos);
  // The table rounds the same theory value, 0.0786496, to three decimals.
  EXPECT_NE(table.find("7.865e-02"), std::string::npos) << table;
  EXPECT_NE(RenderErrorRateSvg(s).find("class=\"reference\""),
            std::string::npos);

  // The curve is optional: with a null pointer the CSV loses its theory column and the picture has
  // no reference line.
  s.reference = nullptr;
  EXPECT_EQ(FormatCsv(s).find("theory"), std::string::npos);
  EXPECT_EQ(RenderErrorRateSvg(s).find("reference"), std::string::npos);
}

}  // namespace
}  // namespace zol::report
