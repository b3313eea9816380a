//===- CaptureInOctaveTest.cpp - FILE_SNK files opened by GNU Octave ------===//
//
// A capture is meant to be handed to other tools: the text body loads
// with dlmread after its header, and the signal file's spectrum is the FFT
// Octave computes of the same samples. Skipped (saying why) when
// octave-cli is not installed.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "datafile/KDataFileInfo.h"
#include "datafile/KTextDataFileReader.h"
#include "datafile/TempDir.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

bool HaveOctave() {
  return std::system("octave-cli --version >/dev/null 2>&1") == 0;
}

/// Runs `script` in octave-cli; its standard output.
std::string RunOctave(const std::string& dir, const std::string& script) {
  test::WriteFile(dir + "/check.m", script);
  std::string command =
      "cd '" + dir + "' && octave-cli --no-gui --quiet check.m 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

class CaptureInOctave : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOctave()) GTEST_SKIP() << "octave-cli is not installed";
    test::LoadBlockLibrary();
  }

  /// 16 complex samples (re = n + 1, im = (n * n) mod 7 - 3) into FILE_SNK.
  RunResult Capture(
      const std::vector<std::pair<std::string, std::string>>& params) {
    std::string values = "{";
    for (int n = 0; n < 16; ++n)
      values += (n ? ", " : "") + std::to_string(n + 1) + ", " +
                std::to_string((n * n) % 7 - 3);
    DiagramBuilder b;
    b.Option("STOP_TIME", "1");
    b.Block("S", "SMPFEED", {{"VAL", values + "}"}, {"RATE", "8e3"}});
    auto p = params;
    p.push_back({"FILEN", "\"" + m_dir.File("cap.txt") + "\""});
    p.push_back({"WRTOPT", "1"});
    p.push_back({"TIMETYP", "1"});
    p.push_back({"DUR", "16"});
    p.push_back({"STOPSIM", "1"});
    b.Block("F", "FILE_SNK", p);
    b.Connect("S", "Output", "F", "0", 3);
    return Simulator(b.Build()).Run();
  }

  test::TempDir m_dir;
};

TEST_F(CaptureInOctave, TextBodyLoadsWithDlmread) {
  RunResult r = Capture({{"COLTYP", "{1,4,5,9}"}, {"COLUNITS", "{3}"}});
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The body starts after the heading line, the first line with "(".
  std::string out = RunOctave(m_dir.Path(), R"(
lines = strsplit(fileread('cap.txt'), "\n", "CollapseDelimiters", false);
h = find(cellfun(@(l) any(l == '('), lines), 1);
M = dlmread('cap.txt', "\t", h, 0);
printf("%d %d\n", rows(M), columns(M));
printf("%.17g\n", M');
)");
  std::vector<double> v = Numbers(out);
  ASSERT_GE(v.size(), 2u) << out;
  EXPECT_EQ(v[0], 16);
  EXPECT_EQ(v[1], 4);

  KDataFileInfo info;
  KTextDataFileReader reader;
  bool wasRead = false;
  std::string error;
  ASSERT_TRUE(reader.Read(m_dir.File("cap.txt"), info, wasRead, error));
  KDataFileInfo::DataBlock& b = info.FirstBlock();
  ASSERT_EQ(v.size(), 2u + 16 * 4);
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(v[2 + row * 4 + col], b.Column(col)->realValues[row])
          << row << "," << col;
  // Time in us at 8 kHz; power |v|^2 / (2 * 50 Ohm).
  EXPECT_DOUBLE_EQ(v[2 + 4 * 4], 4 * 125.0);
  EXPECT_DOUBLE_EQ(v[2 + 3], (1.0 + 9.0) / 100.0);
}

TEST_F(CaptureInOctave, SignalFileSpectrumIsTheFftOfTheSamples) {
  // The signal format writes |X(k)| / N in dB and arg X(k) in degrees,
  // bins 9 ... 15 then 0 ... 7 for N = 16 complex samples.
  RunResult r = Capture({{"FORMAT", "2"},
                         {"COLTYP", "{8,7}"},
                         {"COLUNITS", "{21,19}"},
                         {"COLNAME", "\"level, phase\""}});
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  std::string out = RunOctave(m_dir.Path(), R"(
n = 0:15;
x = (n + 1) + 1i * (mod(n .^ 2, 7) - 3);
X = fft(x) / 16;
X = X([9:15, 0:7] + 1);
lines = strsplit(fileread('cap.txt'), "\n", "CollapseDelimiters", false);
h = find(cellfun(@(l) any(l == '('), lines), 1);
S = dlmread('cap.txt', "\t", h, 0);
F = 10 .^ (S(:, 1)' / 20) .* exp(1i * S(:, 2)' * pi / 180);
printf("%d %.17g\n", numel(F), max(abs(F - X)) / max(abs(X)));
)");
  std::vector<double> v = Numbers(out);
  ASSERT_EQ(v.size(), 2u) << out;
  EXPECT_EQ(v[0], 15);
  EXPECT_LT(v[1], 1e-9);
}

}  // namespace
}  // namespace zol::engine
