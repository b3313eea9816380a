//===- BinaryCaptureTest.cpp - BFILE_SNK and BFILE_SRC in real diagrams ---===//
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "datafile/KPLXBinaryFileReader.h"
#include "datafile/KPLXBinaryFileWriter.h"
#include "datafile/TempDir.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::ProbeSamples;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Runs small diagrams that write sample files with BFILE_SNK and play them back with BFILE_SRC,
// and checks the files and the samples. BinaryCapture builds a feed into the sink, runs it, then
// reads the result with ReadSweeps; one sweep point of the run should be one sweep of the file.
// BinaryPlayback writes files directly with KPLXBinaryFileWriter, or by a capture, and plays them
// into a probe. Files go to the fixture's temporary folder, and probes are cleared before a test.
// These two values name the sample type; a complex sample takes two doubles.
constexpr int32_t kReal = 1, kComplex = 3;

struct Sweep {
  int32_t dataType = 0;
  std::vector<double> samples;
  std::map<std::string, KPLXTag> tags;
};

/// Every sweep of a binary file.
std::vector<Sweep> ReadSweeps(const std::string& path) {
  KPLXBinaryFileReader r;
  EXPECT_TRUE(r.Open(path)) << r.ErrorText();
  std::vector<Sweep> out;
  for (int32_t k = 0; k < r.GetSweepCount(); ++k) {
    const KPLXSweepInfo& info = r.GetSweepInfo(k);
    EXPECT_TRUE(r.SelectSweep(k));
    Sweep s;
    s.dataType = info.dataType;
    s.tags = info.properties;
    // Sized in doubles, not samples: 25 complex samples need 50.
    s.samples.resize(static_cast<size_t>(info.nSamples) * info.valuesPerSample);
    // The count starts at 0 and must equal the full number of samples, so a short read fails the
    // test.
    uint32_t got = 0;
    EXPECT_TRUE(r.ReadSamples(0, info.nSamples, s.samples.data(), got));
    EXPECT_EQ(got, info.nSamples);
    out.push_back(std::move(s));
  }
  return out;
}

class BinaryCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The block library is loaded before diagrams are built, and samples of an earlier test are
    // dropped so that they cannot be read as this test's.
    test::LoadBlockLibrary();
    test::ClearProbes();
  }
  std::string Quoted(const std::string& name) const {
    // Text parameters are written with their quotes.
    return "\"" + m_dir.File(name) + "\"";
  }

  /// SMPFEED (0, 1, 2, ... cycled over `count` values, RATE `rate`) ->
  /// BFILE_SNK (id B) writing cap.PBF.
  RunResult Capture(const Params& params, int32_t dataType,
                    const std::string& stopTime, const std::string& rate,
                    const std::string& smpsym = "") {
    DiagramBuilder b;
    if (!stopTime.empty()) b.Option("STOP_TIME", stopTime);
    if (!smpsym.empty()) b.Option("_SMPSYM", smpsym);
    // With 64 values the value of a sample below 64 is its own index, so a wrong window shows up
    // in the values.
    std::string values = "{0";
    for (int i = 1; i < 64; ++i) values += ", " + std::to_string(i);
    b.Block("S", "SMPFEED", {{"VAL", values + "}"}, {"RATE", rate}});
    Params p = params;
    p.insert(p.begin(), {"FILEN", Quoted("cap")});
    b.Block("B", "BFILE_SNK", p);
    b.Connect("S", "Output", "B", "0", dataType);
    Simulator sim(b.Build());
    return sim.Run();
  }

  test::TempDir m_dir;
};

TEST_F(BinaryCapture, WindowHoldsTheSamplesItNames) {
  struct Case {
    const char* what;
    Params params;
    std::string rate, stopTime;
    std::vector<double> samples;
    double t0;
  };
  // START 10 is sample 10; in seconds, 10e-6 at a rate of 1e6 is sample 10 too, and 5e-6 is 5
  // samples. Both cases must give these values and a _T0 of 10 / 1e6 = 1e-5.
  std::vector<double> tenToFourteen = {10, 11, 12, 13, 14};
  const Case cases[] = {
      {"samples",
       {{"TIMETYP", "1"}, {"START", "10"}, {"DUR", "5"}},
       "1e6",
       "1e-4",
       tenToFourteen,
       1e-5},
      {"seconds",
       {{"TIMETYP", "0"}, {"START", "10e-6"}, {"DUR", "5e-6"}},
       "1e6",
       "1e-4",
       tenToFourteen,
       1e-5},
      // A stop time of 4 samples ends the window before its start.
      {"stop before start",
       {{"TIMETYP", "1"}, {"START", "5"}, {"DUR", "2"}},
       "1",
       "4",
       {},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Capture(c.params, kReal, c.stopTime, c.rate, "4");
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("cap.PBF"));
    // Even the case without samples must leave one sweep with its tags.
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0].samples, c.samples);
    EXPECT_EQ(sweeps[0].dataType, kReal);
    ASSERT_TRUE(sweeps[0].tags.count("_T0"));
    EXPECT_DOUBLE_EQ(sweeps[0].tags["_T0"].doubles.at(0), c.t0);
    ASSERT_TRUE(sweeps[0].tags.count("_TSTEP"));
    // A rate of 1e6 gives a step of 1e-6.
    EXPECT_DOUBLE_EQ(sweeps[0].tags["_TSTEP"].doubles.at(0),
                     1.0 / std::stod(c.rate));
  }
}

TEST_F(BinaryCapture, SymbolWindowUsesTheInputsSamplesPerSymbol) {
  // 4 samples per symbol: START 2, DUR 3 symbols are samples 8 to 19.
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-4");
  b.Block("S", "SIN_R",
          {{"SMPFRQ", "1e6"}, {"OFFFRQ", "1e3"}, {"SMPSYM", "4"}});
  b.Block("B", "BFILE_SNK",
          {{"FILEN", Quoted("sym")},
           {"TIMETYP", "2"},
           {"START", "2"},
           {"DUR", "3"}});
  b.Connect("S", "0", "B", "0", kReal);
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("sym.PBF"));
  ASSERT_EQ(sweeps.size(), 1u);
  // 3 symbols of 4 samples; the size is asserted before the first sample is read.
  ASSERT_EQ(sweeps[0].samples.size(), 12u);
  // sin(2 pi f n / fs) at n = 8.
  EXPECT_NEAR(sweeps[0].samples[0], std::sin(2 * M_PI * 1e3 * 8 / 1e6), 1e-12);
  // Sample 8 at 1e6 per second.
  EXPECT_DOUBLE_EQ(sweeps[0].tags["_T0"].doubles.at(0), 8e-6);
  // The input's properties are the sweep's tags, text ones as text.
  EXPECT_EQ(sweeps[0].tags["_SMPSYM"].doubles, std::vector<double>{4});
  EXPECT_EQ(sweeps[0].tags["_SRCID"].strings, std::vector<std::string>{"S"});
}

TEST_F(BinaryCapture, StopTimeEndsTheRun) {
  // Without a window end the block stops the run at the stop time itself:
  // 10 samples of 1 ms, 4 per pass.
  RunResult r = Capture({{"START", "0"}}, kReal, "9e-3", "1000");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("cap.PBF"));
  ASSERT_EQ(sweeps.size(), 1u);
  // Samples at 0 to 9 ms, both ends included.
  EXPECT_EQ(sweeps[0].samples.size(), 10u);
  // The passes bring 4, 4 and the remaining 2 samples.
  EXPECT_EQ(r.passes, 3u);
}

TEST_F(BinaryCapture, EachSweepPointIsAFileSweep) {
  DiagramBuilder b;
  // The variable v takes 1 and then 2, which gives two points of one run. Both must be in one file
  // and not replace each other.
  b.Option("STOP_TIME", "3e-3").Variable("v", "1").Sweep("v", "{1, 2}");
  b.Block("S", "SMPFEED", {{"VAL", "{v, v}"}});
  b.Block("B", "BFILE_SNK", {{"FILEN", Quoted("two")}, {"START", "0"}});
  b.Connect("S", "Output", "B", "0", kComplex);
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("two.PBF"));
  ASSERT_EQ(sweeps.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(sweeps[k].dataType, kComplex);
    // Up to 3 ms at 1 ms a step is 4 complex samples, so 8 doubles, all 1 in the first sweep and 2
    // in the second.
    EXPECT_EQ(sweeps[k].samples, std::vector<double>(8, k + 1.0));
  }
}

TEST_F(BinaryCapture, CountsAreInPlaceWhenTheRunFails) {
  // SWEEP ends point 1 after 100 samples and refuses VAL 0 at point 2.
  DiagramBuilder b;
  // v is the sample limit of SWEEP: 100 works and 0 is refused, so the run fails with one point
  // complete.
  b.Variable("v", "1").Sweep("v", "{100, 0}");
  b.Block("S", "SMPFEED", {{"VAL", "{5}"}, {"BLKSZ", "10"}});
  b.Block("B", "BFILE_SNK", {{"FILEN", Quoted("failed")}, {"START", "0"}});
  b.Block("W", "SWEEP", {{"TYPE", "0"}, {"VAL", "v"}});
  b.Connect("S", "Output", "B", "0", kReal);
  b.Connect("S", "Output", "W", "0", kReal);
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(Reported(r, "W", false),
            std::vector<std::string>{"VAL must be >= 1"});
  std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("failed.PBF"));
  // At least one, since the failed second point may also leave a sweep.
  ASSERT_GE(sweeps.size(), 1u);
  // One more block of 10 arrives after the 100 samples that end the point.
  EXPECT_EQ(sweeps[0].samples, std::vector<double>(110, 5.0));
}

TEST_F(BinaryCapture, InterruptedRunLeavesCompleteFiles) {
  // An interrupt after pass 5 of an open-ended capture: Cleanup puts the
  // binary file's counts in place and the text file under its name, each
  // holding the samples that arrived (4 per pass).
  std::atomic<int> stop{0};
  DiagramBuilder b;
  b.Block("S", "SMPFEED", {{"VAL", "{7}"}});
  b.Block("B", "BFILE_SNK", {{"FILEN", Quoted("cut")}, {"START", "0"}});
  b.Block("F", "FILE_SNK",
          {{"FILEN", Quoted("cut.txt")}, {"WRTOPT", "1"}, {"COLTYP", "{4}"}});
  b.Connect("S", "Output", "B", "0", kReal);
  b.Connect("S", "Output", "F", "0", kReal);
  RunOptions o;
  // The run reads stop through this pointer, so stop must outlive it.
  o.interrupt = &stop;
  o.maxPassesPerPoint = 1000000;  // nothing else ends the run
  // The callback needs to see pass 5 itself, as stop is set at that count alone.
  o.progressInterval = 0;
  uint64_t passes = 0;
  o.onProgress = [&](const Progress& p) {
    // Keeps the last reported count, because the run may go on for a pass after stop is set; the
    // expected sizes below use it.
    passes = p.passes;
    if (p.passes == 5) stop = 1;
  };
  RunResult r = Simulator(b.Build(), o).Run();
  EXPECT_EQ(r.status, RunStatus::Interrupted) << r.error;
  std::vector<Sweep> sweeps = ReadSweeps(m_dir.File("cut.PBF"));
  ASSERT_EQ(sweeps.size(), 1u);
  EXPECT_EQ(sweeps[0].samples, std::vector<double>(4 * passes, 7.0));
  std::string text = test::ReadFile(m_dir.File("cut.txt"));
  size_t rows = 0;
  // Two rows share a newline, so the search goes on one character after the last match: "\n7\n7\n"
  // counts 2.
  for (size_t at = text.find("\n7\n"); at != std::string::npos;
       at = text.find("\n7\n", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4 * passes) << text;
}

TEST_F(BinaryCapture, FileNameRulesAndErrors) {
  // A name without extension gets PBF, resolved against the default folder
  // (here an absolute name stays).
  RunResult r = Capture({{"START", "0"}, {"DUR", "1"}}, kReal, "1e-2", "1000");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Capture names the file without an extension.
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("cap.PBF")));

  struct Case {
    Params params;
    const char* error;
  };
  const Case cases[] = {
      {{{"FILEN", "\"  \""}}, "FILEN must not be empty."},
      {{{"START", "-1"}}, "START must be >= 0.0."},
      {{{"DUR", "-1"}}, "DUR must be >= 0.0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    DiagramBuilder b;
    b.Option("STOP_TIME", "1e-2");
    b.Block("S", "SMPFEED");
    Params p = c.params;
    // Cases that do not test the name get a usable one, so START or DUR is the one thing wrong.
    if (p[0].first != "FILEN") p.push_back({"FILEN", Quoted("bad")});
    b.Block("B", "BFILE_SNK", p);
    b.Connect("S", "Output", "B", "0", kReal);
    RunResult bad = Simulator(b.Build()).Run();
    EXPECT_EQ(bad.status, RunStatus::Failed);
    // The whole list is compared, so a second message would fail too.
    EXPECT_EQ(Reported(bad, "B", false), std::vector<std::string>{c.error});
  }
}

// Adds file writing and playback to the capture fixture, whose folder and helpers it uses. Tests
// of the base class are not run again, since TEST_F binds them to BinaryCapture.
class BinaryPlayback : public BinaryCapture {
 protected:
  /// A file of one sweep of `samples` (`dataType`) with `tags`.
  void WriteFile(const std::string& name, int32_t dataType,
                 const std::vector<double>& samples,
                 const std::vector<std::pair<std::string, double>>& tags) {
    // The writer's order: create, open a sweep, write its tags, then its data, and close.
    KPLXBinaryFileWriter w;
    ASSERT_TRUE(w.Create(m_dir.File(name)));
    ASSERT_TRUE(w.StartSweepProperties(dataType));
    for (const auto& [tag, value] : tags)
      w.WriteTagDoubles(tag.c_str(), &value, 1);
    // Counts samples, so 4 doubles are 2 complex samples.
    const uint32_t n =
        static_cast<uint32_t>(samples.size() / (dataType == kComplex ? 2 : 1));
    // An empty list leaves a sweep with tags and no data, as the empty-file case needs.
    if (n) {
      ASSERT_TRUE(w.WriteDataSamples(samples.data(), n));
    }
    ASSERT_TRUE(w.Close());
  }

  /// BFILE_SRC (id R) -> probe P taking `samples` samples.
  RunResult Play(const std::string& name, const Params& params,
                 int32_t dataType, int samples, bool smpsymOption = true) {
    DiagramBuilder b;
    // Gives the samples per symbol when neither file nor parameters do; one case turns it off to
    // reach the error.
    if (smpsymOption) b.Option("_SMPSYM", "1");
    Params p = params;
    p.insert(p.begin(), {"FILEN", Quoted(name)});
    b.Block("R", "BFILE_SRC", p);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect("R", "Output", "P", "Input", dataType);
    // Kept after the run so that tests can ask for the block's properties; the next Play replaces
    // it.
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  std::unique_ptr<Simulator> m_sim;
};

TEST_F(BinaryPlayback, ReplaysACaptureBitForBit) {
  // Values that no text format would keep exactly.
  std::vector<double> original;
  for (int i = 0; i < 50; ++i)
    original.push_back(std::sin(i * 0.7) * 1e-7 + i * M_PI);
  std::string list = "{";
  for (size_t i = 0; i < original.size(); ++i) {
    char buf[40];
    // 17 significant digits are enough to bring a double back exactly from text.
    std::snprintf(buf, sizeof buf, "%.17g", original[i]);
    list += (i ? ", " : "") + std::string(buf);
  }
  list += "}";
  DiagramBuilder b;
  b.Option("STOP_TIME", "24e-3");  // 25 complex samples
  b.Block("S", "SMPFEED", {{"VAL", list}});
  b.Block("B", "BFILE_SNK", {{"FILEN", Quoted("orig")}, {"START", "0"}});
  b.Connect("S", "Output", "B", "0", kComplex);
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;

  // 7 does not divide 25, so the last block runs past the end of the capture.
  r = Play("orig.PBF", {{"BLKSZ", "7"}}, kComplex, 25);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  std::vector<double> played = AllProbeSamples("P");
  // The probe may hold more than the capture; the surplus is cut off before comparing.
  ASSERT_GE(played.size(), original.size());
  played.resize(original.size());
  // Bytes are compared, as the test asks for exact storage, not closeness.
  EXPECT_EQ(std::memcmp(played.data(), original.data(),
                        original.size() * sizeof(double)),
            0);
  // Rates from the tags of sweep 0: 1/_TSTEP.
  const auto* t = test::ForwardProperty(*m_sim, "R", "_TSTEP");
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->values.at(0), 1e-3);
}

TEST_F(BinaryPlayback, RatesComeFromParametersOrTags) {
  WriteFile("tags.PBF", kComplex, {1, 2, 3, 4},
            {{"_TSTEP", 1e-6}, {"_BSFRQ", 2e9}, {"_SMPSYM", 4}});
  struct Case {
    Params params;
    double tstep, bsfrq, smpsym;
  };
  // First all three values come from tags, then all three from parameters: SMPFRQ 1e3 gives a step
  // of 1e-3 despite the tag.
  const Case cases[] = {
      {{}, 1e-6, 2e9, 4},
      {{{"SMPFRQ", "1e3"}, {"CTRFRQ", "5"}, {"SMPSYM", "2"}}, 1e-3, 5, 2},
  };
  for (const Case& c : cases) {
    RunResult r = Play("tags.PBF", c.params, kComplex, 4);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    auto value = [&](const char* name) {
      const auto* p = test::ForwardProperty(*m_sim, "R", name);
      // -1 stands for a missing property and equals no expected value.
      return p && !p->values.empty() ? p->values[0] : -1.0;
    };
    EXPECT_DOUBLE_EQ(value("_TSTEP"), c.tstep);
    EXPECT_DOUBLE_EQ(value("_BSFRQ"), c.bsfrq);
    EXPECT_DOUBLE_EQ(value("_SMPSYM"), c.smpsym);
  }
}

TEST_F(BinaryPlayback, ShortSweepPlaysCyclically) {
  // 3 samples at 8 per pass: 1 2 3 1 2 3 1 2, then 3 1 2 ...
  WriteFile("three.PBF", kReal, {1, 2, 3}, {{"_TSTEP", 1e-3}});
  RunResult r = Play("three.PBF", {{"BLKSZ", "8"}}, kReal, 8);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(ProbeSamples("P").at(0),
            (std::vector<double>{1, 2, 3, 1, 2, 3, 1, 2}));
}

TEST_F(BinaryPlayback, BadFilesAreReported) {
  WriteFile("empty.PBF", kReal, {}, {{"_TSTEP", 1e-3}});
  RunResult r = Play("empty.PBF", {}, kReal, 4);
  EXPECT_EQ(Reported(r, "R", true),
            std::vector<std::string>{
                "Sweep 0 of the data file does not contain any data "
                "samples."});

  // The rate is 1/_TSTEP, so a step of 0 gives no usable rate.
  WriteFile("badrate.PBF", kReal, {1}, {{"_TSTEP", 0.0}});
  r = Play("badrate.PBF", {}, kReal, 1);
  EXPECT_EQ(Reported(r, "R", false),
            std::vector<std::string>{
                "'" + m_dir.File("badrate.PBF") +
                "' contains an invalid sampling frequency. The file may be "
                "corrupt."});

  // A file of no sweep; rates that cannot be settled.
  {
    KPLXBinaryFileWriter w;
    ASSERT_TRUE(w.Create(m_dir.File("nosweep.PBF")));
    ASSERT_TRUE(w.Close());
  }
  // Has a step but no _SMPSYM tag. With the option also off there is no source for it; the other
  // two cases keep the option, so just the negative parameter is wrong.
  WriteFile("plain.PBF", kComplex, {1, 2}, {{"_TSTEP", 1e-3}});
  struct Case {
    const char* file;
    Params params;
    bool smpsymOption;
    std::string error;
  };
  const Case cases[] = {
      {"nosweep.PBF",
       {},
       true,
       "'" + m_dir.File("nosweep.PBF") +
           "' does not contain any data samples."},
      {"plain.PBF", {}, false, "SMPSYM could not be determined."},
      {"plain.PBF", {{"CTRFRQ", "-1"}}, true, "CTRFRQ must be >= 0."},
      {"plain.PBF", {{"SMPFRQ", "-5"}}, true, "SMPFRQ must be > 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RunResult bad = Play(c.file, c.params, kComplex, 1, c.smpsymOption);
    EXPECT_EQ(Reported(bad, "R", false), std::vector<std::string>{c.error});
  }

  // What a writer killed during its run leaves: counts still 0.
  {
    KPLXBinaryFileWriter w;
    ASSERT_TRUE(w.Create(m_dir.File("killed.PBF")));
    ASSERT_TRUE(w.StartSweepProperties(kReal));
    double v[3] = {1, 2, 3};
    ASSERT_TRUE(w.WriteDataSamples(v, 3));
    // Pushes buffered output of open stdio streams to the file, so that the copy has the samples.
    std::fflush(nullptr);
    // Copied while the writer is still open, so before Close fills in the counts.
    std::filesystem::copy_file(m_dir.File("killed.PBF"),
                               m_dir.File("unfinished.PBF"));
  }
  r = Play("unfinished.PBF", {}, kReal, 1);
  EXPECT_EQ(Reported(r, "R", false),
            std::vector<std::string>{
                "'" + m_dir.File("unfinished.PBF") +
                "' was left unfinished: the program that wrote it ended "
                "before it closed the file, so its sweep and sample counts "
                "are missing."});

  // A file cut short after its counts were written.
  WriteFile("whole.PBF", kReal, {1, 2, 3, 4}, {{"_TSTEP", 1e-3}});
  // 8 bytes are one double, so the last real sample is missing while the count still says 4.
  std::filesystem::resize_file(
      m_dir.File("whole.PBF"),
      std::filesystem::file_size(m_dir.File("whole.PBF")) - 8);
  r = Play("whole.PBF", {}, kReal, 1);
  EXPECT_EQ(Reported(r, "R", false),
            std::vector<std::string>{
                "'" + m_dir.File("whole.PBF") +
                "' is cut short: sweep 0 should hold 4 samples, the file ends "
                "before them."});
}

}  // namespace
}  // namespace zol::engine
