//===- BpskAwgnExampleTest.cpp - The BPSK example agrees with theory ------===//
//
// Runs examples/bpsk-awgn.yaml through zolsim and checks every point's
// 99.9% Clopper-Pearson interval against the bit error rate of coherent
// BPSK over AWGN, Pb = 1/2 erfc(sqrt(Eb/N0)). With eleven points, 95%
// intervals would all hold only about 57% of the time; 99.9% ones fail a
// correct simulation about once in a hundred runs.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/ConfidenceInterval.h"

namespace {

namespace fs = std::filesystem;

struct Point {
  double ebn0Db = 0;
  uint64_t errors = 0, samples = 0;
};

std::vector<Point> ReadSummary(const fs::path& csv) {
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);  // header: swept value, errors, samples, ...
  std::vector<Point> points;
  while (std::getline(in, line)) {
    std::stringstream s(line);
    std::string value, errors, samples;
    std::getline(s, value, ',');
    std::getline(s, errors, ',');
    std::getline(s, samples, ',');
    points.push_back(
        {std::stod(value), std::stoull(errors), std::stoull(samples)});
  }
  return points;
}

/// Runs the example with `sets` (--set arguments); the summary's points.
std::vector<Point> RunExample(const std::string& sets, const std::string& tag) {
  const fs::path out = fs::path(testing::TempDir()) /
                       ("bpsk-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string command = std::string(ZOL_BIN_DIR) + "/zolsim run " +
                              ZOL_SOURCE_DIR + "/examples/bpsk-awgn.yaml " +
                              sets + " --out " + out.string() + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadSummary(out / "BER1.csv");
}

void ExpectTheoryInside(const std::vector<Point>& points) {
  ASSERT_EQ(points.size(), 11u);
  for (const Point& p : points) {
    const double ebn0 = std::pow(10.0, p.ebn0Db / 10.0);
    const double theory = 0.5 * std::erfc(std::sqrt(ebn0));
    const auto ci = zol::report::ClopperPearson(p.errors, p.samples, 0.999);
    EXPECT_LE(ci.low, theory) << "Eb/N0 " << p.ebn0Db << " dB";
    EXPECT_GE(ci.high, theory) << "Eb/N0 " << p.ebn0Db << " dB";
  }
}

TEST(BpskAwgnExample, AgreesWithTheoryAtEveryPoint) {
  ExpectTheoryInside(RunExample("", "given-seeds"));
}

TEST(BpskAwgnExample, AgreesWithTheoryWithOtherSeedsToo) {
  ExpectTheoryInside(
      RunExample("--set bitseed=1 --set noiseseed=2", "other-seeds"));
}

}  // namespace
