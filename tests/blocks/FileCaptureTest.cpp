//===- FileCaptureTest.cpp - FILE_SNK and FILE_SNK4 in real diagrams ------===//
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "datafile/KDataFileInfo.h"
#include "datafile/KTextDataFileReader.h"
#include "datafile/TempDir.h"
#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"

namespace zol::engine {
namespace {

using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Data type codes passed as the last argument of DiagramBuilder::Connect. With kComplex the
// SMPFEED values are taken in pairs, so {1, 2, 3, 4} yields two samples, 1 + 2j and 3 + 4j.
constexpr int32_t kReal = 1, kComplex = 3;

/// The blocks of a data file as our parser reads it.
KDataFileInfo ReadBack(const std::string& path) {
  KDataFileInfo info;
  KTextDataFileReader reader;
  bool wasRead = false;
  std::string error;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  // After a failed read the caller carries on with whatever `info` holds.
  EXPECT_TRUE(reader.Read(path, info, wasRead, error)) << error;
  return info;
}

// Returns a copy of the column's real values. A missing block or column gives an empty vector, so
// comparing it with expected values fails as a normal test failure instead of dereferencing null.
std::vector<double> ColumnValues(KDataFileInfo& info, int block, int col) {
  KDataFileInfo::DataBlock* b = info.Block(block);
  if (!b || !b->Column(col)) return {};
  return b->Column(col)->realValues;
}

// Runs small diagrams to completion and hands back the run result; the tests then judge the
// capture by reading the written file again. gtest creates a new fixture object for each test, so
// files in m_dir are shared between runs of one test but not between tests. Tests that need
// another source, several inputs or run options build their own diagram and use just the folder.
class FileCapture : public ::testing::Test {
 protected:
  void SetUp() override { test::LoadBlockLibrary(); }

  // Parameter texts are expressions (START can be "v", for instance), so a string value has to
  // carry its own quotes inside the text.
  std::string Quoted(const std::string& name) const {
    return "\"" + m_dir.File(name) + "\"";
  }

  /// SMPFEED (`values` cycled, BLKSZ 4, RATE `rate`) -> sink `type` (id F)
  /// with `params`; FILEN out.txt in the test folder.
  RunResult Capture(const std::string& type, Params params,
                    const std::string& values, int32_t dataType,
                    const std::string& stopTime = "1e-2",
                    const std::string& rate = "1000") {
    DiagramBuilder b;
    // An empty stopTime leaves STOP_TIME out of the diagram altogether, which is how a test asks
    // for a run without a stop time.
    if (!stopTime.empty()) b.Option("STOP_TIME", stopTime);
    b.Block("S", "SMPFEED", {{"VAL", values}, {"RATE", rate}});
    // FILEN is added just when the caller gave none, so a test can supply its own name without the
    // parameter appearing twice. `params` is a by-value copy, so the additions do not reach the
    // caller's list.
    bool named = false;
    for (const auto& [name, text] : params) named = named || name == "FILEN";
    if (!named) params.push_back({"FILEN", Quoted("out.txt")});
    params.push_back({"WRTOPT", "1"});  // disk
    b.Block("F", type, params);
    b.Connect("S", "Output", "F", "0", dataType);
    // The simulator lives on after the return, until the next Capture in the same test or the end
    // of the fixture. On a second call the new simulator is constructed before the assignment
    // destroys the old one.
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  // Declared before m_sim, so it is destroyed after it: the simulator is gone before the folder
  // object goes.
  test::TempDir m_dir;
  std::unique_ptr<Simulator> m_sim;
};

TEST_F(FileCapture, WindowHoldsTheSamplesItNames) {
  struct Case {
    const char* what;
    Params params;
    double first, last;  // 0-based sample indices of the rows
  };
  // T = 1 ns. Rows for 1-based counts above RoundToInt(CeilTolerant(start
  // / T)) up to RoundToInt(CeilTolerant((start + duration) / T)).
  const Case cases[] = {
      {"time", {{"TIMETYP", "0"}, {"START", "10e-9"}, {"DUR", "5e-9"}}, 10, 14},
      {"samples",
       {{"TIMETYP", "1"}, {"START", "100"}, {"DUR", "10"}},
       100,
       109},
      // 1.0000000001 ns rounds to sample 1, not 2.
      {"tolerant ceiling",
       {{"TIMETYP", "0"}, {"START", "1.0000000001e-9"}, {"DUR", "2e-9"}},
       1,
       2},
      // STOP_TIME 200 ns ends an open window at sample 200.
      {"to the stop time", {{"TIMETYP", "1"}, {"START", "190"}}, 190, 199},
  };
  // Worked for "tolerant ceiling": the start 1.0000000001 rounds to 1 and the end 3.0000000001 to
  // 3, so counts 2 and 3 are kept, which are indices 1 and 2. The cases share one out.txt, and
  // block 0 must hold the current case's rows, so the test also relies on a new run not appending
  // to the file of the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params p = c.params;
    // Column type 2 writes the 0-based sample index, so the file itself says which samples were
    // captured, whatever the signal's value.
    p.push_back({"COLTYP", "{2}"});
    // A rate of 1e9 makes T 1 ns, and 200e-9 s then spans 200 samples.
    RunResult r = Capture("FILE_SNK", p, "{1}", kReal, "200e-9", "1e9");
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
    std::vector<double> n = ColumnValues(info, 0, 0);
    // front() and back() on an empty vector are undefined, so the case has to stop here if nothing
    // was read.
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.front(), c.first);
    EXPECT_EQ(n.back(), c.last);
    // With both ends fixed, the count catches a dropped or repeated row between them: 14 - 10 + 1
    // = 5 for the first case.
    EXPECT_EQ(n.size(), c.last - c.first + 1);
  }
}

TEST_F(FileCapture, SymbolWindowUsesTheSamplesPerSymbol) {
  // 8 samples per symbol: START 2, DUR 1 symbols are indices 16 to 23.
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-6").Option("_SMPSYM", "8");
  b.Block("S", "SIN_C", {{"SMPFRQ", "1e9"}, {"OFFFRQ", "1e6"}});
  b.Block("F", "FILE_SNK",
          {{"FILEN", Quoted("out.txt")},
           {"WRTOPT", "1"},
           {"COLTYP", "{2}"},
           {"TIMETYP", "2"},
           {"START", "2"},
           {"DUR", "1"}});
  b.Connect("S", "0", "F", "0", kComplex);
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  std::vector<double> expected;
  // The start is 2 * 8 = 16 and the end (2 + 1) * 8 = 24 is exclusive. Comparing the entire vector
  // checks the ends, the order and the count together.
  for (int i = 16; i <= 23; ++i) expected.push_back(i);
  EXPECT_EQ(ColumnValues(info, 0, 0), expected);
}

TEST_F(FileCapture, DefaultsReadBackWithTheirColumnsAndTags) {
  // The empty list leaves FILEN and WRTOPT as the sole parameters set, so the columns and tags
  // below come from the block's defaults.
  RunResult r = Capture("FILE_SNK", {}, "{1, 2, 3, 4}", kComplex);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  ASSERT_EQ(info.BlockCount(), 1);
  KDataFileInfo::DataBlock& b = info.FirstBlock();
  ASSERT_EQ(b.ColumnCount(), 2);
  EXPECT_EQ(b.Column(0)->format, DCF_Re);
  EXPECT_EQ(b.Column(1)->format, DCF_Im);
  EXPECT_EQ(b.Column(0)->name, "");
  // 10 ms at 1 kHz: samples 0 ... 9, each (1 + 2j) or (3 + 4j).
  EXPECT_EQ(b.RowCount(), 10);
  EXPECT_EQ(b.Column(0)->realValues[1], 3.0);
  EXPECT_EQ(b.Column(1)->realValues[1], 4.0);
  // SMPFRQ (not TSTEP), CTRFRQ, SMPSYM, Z0; no T0.
  EXPECT_DOUBLE_EQ(info.TimeStep(), 1e-3);
  // The parsed time step does not show which tag it came from, so the choice of tag is checked in
  // the raw text. The two searches that must find nothing cover the whole file: "TSTEP" or "T0"
  // anywhere in it, even in a comment, would fail them.
  std::string text = test::ReadFile(m_dir.File("out.txt"));
  EXPECT_NE(text.find("SMPFRQ=1.0e3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("TSTEP"), std::string::npos) << text;
  EXPECT_EQ(text.find("T0"), std::string::npos) << text;
  EXPECT_EQ(info.CenterFrequency(), 0.0);
  EXPECT_EQ(info.SamplesPerSymbol(), 1.0);
  EXPECT_EQ(info.Impedance(), 50.0);
}

TEST_F(FileCapture, FourInputDefaultsAreTimeAndTwoSignals) {
  // COLTYP {1,4,5,4,5} with COLNODE {1,1,1,2,2}.
  DiagramBuilder b;
  b.Option("STOP_TIME", "2e-3");
  b.Block("A", "SMPFEED", {{"VAL", "{1, 2}"}});
  b.Block("B", "SMPFEED", {{"VAL", "{3, 4}"}});
  b.Block("F", "FILE_SNK4", {{"FILEN", Quoted("out.txt")}, {"WRTOPT", "1"}});
  b.Connect("A", "Output", "F", "Input 1", kComplex);
  b.Connect("B", "Output", "F", "Input 2", kComplex);
  // The simulator is a temporary, destroyed at the end of this statement, so the file is read back
  // after it is gone.
  RunResult r = Simulator(b.Build()).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  KDataFileInfo::DataBlock& blk = info.FirstBlock();
  ASSERT_EQ(blk.ColumnCount(), 5);
  std::vector<double> row;
  // at() throws if a column has fewer than two rows, which gtest reports as a failure instead of
  // an out-of-range read.
  for (int c = 0; c < 5; ++c) row.push_back(blk.Column(c)->realValues.at(1));
  // Row 1 is one period of 1 kHz after the start, hence 1e-3. Each VAL list holds a single complex
  // sample that is cycled, so row 1 repeats 1 + 2j and 3 + 4j.
  EXPECT_EQ(row, (std::vector<double>{1e-3, 1, 2, 3, 4}));
  EXPECT_EQ(blk.Column(3)->format, DCF_Re);
  EXPECT_EQ(blk.Column(4)->format, DCF_Im);
}

TEST_F(FileCapture, ColumnValuesAndUnits) {
  // Sample 1: 3 + 4j (|v|^2 = 25); sample 0: 0. Z0 50 Ohm: P = 25 / 100 W.
  RunResult r = Capture("FILE_SNK",
                        {{"COLTYP", "{1,2,3,4,5,6,7,8,9}"},
                         {"COLNAME", "\"t, n0, n1, i, q, mag, phs, pdb, pw\""},
                         {"COLUNITS", "{3,-1,-1,-1,-1,-1,19,20,-1}"},
                         {"TIMET", "1"},
                         {"SMPFRQT", "2"}},
                        "{0, 0, 3, 4}", kComplex);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  KDataFileInfo::DataBlock& b = info.FirstBlock();
  ASSERT_EQ(b.ColumnCount(), 9);
  // Indexes nine columns without checking them, so the ColumnCount assertion above has to come
  // first.
  auto row = [&](int i) {
    std::vector<double> v;
    for (int c = 0; c < 9; ++c) v.push_back(b.Column(c)->realValues[i]);
    return v;
  };
  // Values read back in their columns' units. Time in us (COLUNITS 3):
  // 1000 us for sample 1 at 1 kHz.
  const std::vector<double> one = row(1);
  EXPECT_EQ(b.Column(0)->name, "t");
  EXPECT_EQ(b.Column(0)->unitType, DFU_Time);
  EXPECT_EQ(b.Column(0)->unitMult, 3);
  EXPECT_DOUBLE_EQ(one[0], 1000.0);
  // Types 2 and 3 number the same sample from 0 and from 1, so sample 1 reads 1 and then 2.
  EXPECT_EQ(one[1], 1.0);
  EXPECT_EQ(one[2], 2.0);
  EXPECT_EQ(one[3], 3.0);
  EXPECT_EQ(one[4], 4.0);
  EXPECT_DOUBLE_EQ(one[5], 5.0);
  EXPECT_NEAR(one[6], std::atan2(4.0, 3.0) * 180 / M_PI, 1e-12);  // degrees
  EXPECT_EQ(b.Column(6)->unitMult, 19);
  // 10 log10(0.25 W / 1 mW) dBm.
  EXPECT_NEAR(one[7], 10 * std::log10(0.25) + 30, 1e-9);
  EXPECT_DOUBLE_EQ(one[8], 0.25);
  // A zero sample: -3070 dBW, so -3040 dBm.
  EXPECT_EQ(row(0)[8], 0.0);
  EXPECT_NEAR(row(0)[7], -3040.0, 1e-9);
  std::string text = test::ReadFile(m_dir.File("out.txt"));
  // The defaults leave both T0 and TSTEP out; here TIMET 1 and SMPFRQT 2 bring them in. The
  // leading newline makes T0 match just at the start of a line.
  EXPECT_NE(text.find("\nT0=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TSTEP=1.0e-3\n"), std::string::npos) << text;
}

TEST_F(FileCapture, BadParametersAreRefusedWithTheirMessages) {
  struct Case {
    const char* type;
    Params params;
    const char* error;
  };
  // The messages count list entries from 1: in {4,10} the bad value 10 is COLTYP[2]. The COLNODE
  // message prints the node from 0, so an entry of 5 appears as 4 and breaks the limit of four
  // inputs.
  const Case cases[] = {
      {"FILE_SNK", {{"START", "-1"}}, "START must be >= 0."},
      {"FILE_SNK", {{"DUR", "-1"}}, "DUR parameter must be >= 0."},
      {"FILE_SNK", {{"COLTYP", "{4,10}"}}, "Parameter COLTYP[2] is invalid."},
      {"FILE_SNK", {{"COLFMT", "{0,4}"}}, "COLFMT[1] is invalid."},
      {"FILE_SNK", {{"COLDIG", "{17}"}}, "Parameter COLDIG[1] is invalid."},
      {"FILE_SNK4", {{"COLNODE", "{5}"}}, "COLNODE[1](=4) must be < 4."},
      {"FILE_SNK4",
       {{"FORMAT", "2"}},
       "Quellmark signal file format is not supported by FILE_SNK4.  Use "
       "FILE_SNK instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RunResult r = Capture(c.type, c.params, "{1}", kReal);
    EXPECT_EQ(r.status, RunStatus::Failed);
    // `false` selects the error messages here, while the tests of successful runs pass `true` for
    // warnings. Comparing the full list also proves that nothing else was reported.
    EXPECT_EQ(Reported(r, "F", false), std::vector<std::string>{c.error});
    // The refusal has to come before the output is opened, or a bad parameter would leave a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.txt")));
  }
  // Kept out of the table because its message contains the temporary path, known only at run time.
  // Passing FILEN also stops Capture from adding out.txt.
  RunResult r = Capture("FILE_SNK", {{"FILEN", "\"" + m_dir.Path() + "\""}},
                        "{1}", kReal);
  EXPECT_EQ(Reported(r, "F", false),
            std::vector<std::string>{"Could not prepare data file: '" +
                                     m_dir.Path() + "' is a folder."});
}

TEST_F(FileCapture, ColumnUnitsOutsideTheirKindWarnOnce) {
  // Magnitude takes multipliers only: 19 (Deg) warns and is not used; the
  // second bad entry changes silently.
  RunResult r =
      Capture("FILE_SNK", {{"COLTYP", "{6,6}"}, {"COLUNITS", "{19,19}"}},
              "{3, 4}", kComplex);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Reported(r, "F", true),
            std::vector<std::string>{
                "COLUNITS[1] should be multiplier units (>=0, <=10), no "
                "scaling will be used."});
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  // The magnitude of 3 + 4j is 5, unscaled, as the warning promises.
  EXPECT_EQ(ColumnValues(info, 0, 0)[0], 5.0);
}

TEST_F(FileCapture, UnconnectedInputReadsAsZero) {
  // Capture connects a single input, so node 2 of the four-input sink stays open while COLNODE
  // still refers to it.
  RunResult r = Capture(
      "FILE_SNK4",
      {{"COLTYP", "{4,8}"}, {"COLNODE", "{1,2}"}, {"COLUNITS", "{-1,21}"}},
      "{2}", kReal);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Reported(r, "F", true),
            std::vector<std::string>{
                "Node 2 is used for at least one column but is not "
                "connected. Data will be treated as 0."});
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  EXPECT_EQ(ColumnValues(info, 0, 0)[0], 2.0);
  // Zero power in unit 21 gives the dBW floor of -3070, the same floor that ColumnValuesAndUnits
  // sees as -3040 in dBm.
  EXPECT_EQ(ColumnValues(info, 0, 1)[0], -3070.0);
}

TEST_F(FileCapture, StopSimulationEndsTheRunAtTheEndOfTheWindow) {
  // 1 kHz, 4 samples per pass, STOP_TIME 1 s; the window is samples 0-9.
  for (const char* stop : {"0", "1"}) {
    SCOPED_TRACE(stop);
    // Passes bring samples 0-3, 4-7 and 8-11, so sample 10, the first one past the window, arrives
    // in the third. Without the early stop, 1 s at 1 kHz is 1000 samples, or 250 passes of 4.
    RunResult r = Capture("FILE_SNK",
                          {{"DUR", "10"}, {"TIMETYP", "1"}, {"STOPSIM", stop}},
                          "{1}", kReal, "1");
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    // Yes: the pass that brings sample 10; No: the stop time (250 passes).
    EXPECT_EQ(r.passes, std::string(stop) == "1" ? 3u : 250u);
    // STOPSIM changes how long the run lasts but not what is captured: ten rows either way.
    EXPECT_EQ(ReadBack(m_dir.File("out.txt")).FirstBlock().RowCount(), 10);
  }
}

TEST_F(FileCapture, WithoutStopTimeTheWindowEndsTheRun) {
  // Nothing else ends the run: when the window lets go of the point
  // (SweepControl 2), the engine ends it after that pass.
  RunResult r =
      Capture("FILE_SNK", {{"DUR", "10"}, {"TIMETYP", "1"}}, "{1}", kReal, "");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // The same three passes as with STOPSIM 1, although STOPSIM is left at its default here.
  EXPECT_EQ(r.passes, 3u);
  EXPECT_EQ(ReadBack(m_dir.File("out.txt")).FirstBlock().RowCount(), 10);
}

TEST_F(FileCapture, WindowLongerThanTheStopTimeCompletes) {
  // The window holds the sweep point beyond STOP_TIME (10 samples).
  RunResult r = Capture("FILE_SNK", {{"DUR", "20"}, {"TIMETYP", "1"}}, "{1}",
                        kReal, "1e-2");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // Twenty rows, not the ten that fit into 1e-2 s at 1 kHz: the window, not the stop time, decides
  // where the capture ends.
  EXPECT_EQ(ReadBack(m_dir.File("out.txt")).FirstBlock().RowCount(), 20);
}

TEST_F(FileCapture, SignalFileOfARunThatEndsFirstHoldsItsSpectrum) {
  // No stop time: --max-passes ends the run after 2 passes of 4 samples,
  // inside the open window; the file holds the spectrum of those 8 (7
  // lines for a complex signal).
  DiagramBuilder b;
  b.Block("S", "SMPFEED", {{"VAL", "{1, 0, 0, 1}"}});
  b.Block("F", "FILE_SNK",
          {{"FILEN", Quoted("sig.txt")},
           {"WRTOPT", "1"},
           {"FORMAT", "2"},
           {"COLTYP", "{8,7}"},
           {"COLUNITS", "{21,19}"}});
  b.Connect("S", "Output", "F", "0", kComplex);
  RunOptions o;
  // This limit ends the run while the window is still open, so the spectrum has to be made from
  // the samples at hand, 2 * 4 = 8. Ending this way still counts as Ok.
  o.maxPassesPerPoint = 2;
  RunResult r = Simulator(b.Build(), o).Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("sig.txt"));
  EXPECT_EQ(info.CurrentBlock().RowCount(), 7);
  EXPECT_NE(test::ReadFile(m_dir.File("sig.txt")).find("SPECTRUM=DOUBLE_SIDED"),
            std::string::npos);
}

TEST_F(FileCapture, WindowNeverReachedLeavesTheOldFile) {
  // The window starts after the stop time (10 samples): no row, no file.
  test::WriteFile(m_dir.File("out.txt"), "good\n");
  RunResult r =
      Capture("FILE_SNK", {{"START", "20"}, {"TIMETYP", "1"}}, "{1}", kReal);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Reported(r, "F", true),
            std::vector<std::string>{
                "No sample reached the capture window; no file was written."});
  // The old file must be neither replaced nor archived. Moving it to out.Old.txt, as
  // EverySweepPointKeepsItsCapture expects, therefore has to wait until a row is really captured.
  EXPECT_EQ(test::ReadFile(m_dir.File("out.txt")), "good\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.Old.txt")));
}

TEST_F(FileCapture, ProjectTreeSaysWhereTheCaptureGoesAndThatItAppends) {
  // Default EXISTS (1) is Append in the project tree, which has no folders.
  const std::string before = zol::common::ProjectFolder();
  // The project folder is set outside the fixture and outlives it, so the former value is kept and
  // set again once both runs are done.
  zol::common::SetProjectFolder(m_dir.Path());
  std::vector<std::vector<std::string>> warnings;
  for (int run = 0; run < 2; ++run) {
    // Built by hand because Capture adds WRTOPT 1, which would send the file to disk instead of
    // the project tree.
    DiagramBuilder b;
    b.Option("STOP_TIME", "4e-3");
    b.Block("S", "SMPFEED", {{"VAL", "{1}"}, {"RATE", "1000"}});
    b.Block("F", "FILE_SNK", {{"FILEN", "\"sub/cap\""}});
    b.Connect("S", "Output", "F", "0", kReal);
    Simulator sim(b.Build());
    RunResult r = sim.Run();
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    warnings.push_back(Reported(r, "F", true));
  }
  zol::common::SetProjectFolder(before);
  const std::string dropped =
      "FILEN 'sub/cap' names a folder, but the project tree has none: the "
      "capture goes to its data file 'cap'. WRTOPT 1 writes to disk under "
      "the whole name.";
  EXPECT_EQ(warnings[0], std::vector<std::string>{dropped});
  // The append warning depends on the data file already holding a capture, so it appears in the
  // second run and not in the first.
  EXPECT_EQ(warnings[1],
            (std::vector<std::string>{
                dropped,
                "Appending to the project data file 'cap', which holds "
                "earlier captures (in the project tree EXISTS 1 is "
                "\"Append\"; 0 is \"Replace\")."}));
  // One block per run, in a file named after the last part of FILEN with .txt added.
  EXPECT_EQ(ReadBack(m_dir.File("cap.txt")).BlockCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("sub")));
}

TEST_F(FileCapture, EverySweepPointKeepsItsCapture) {
  // An older Data file is archived once; each point's window is a block.
  test::WriteFile(m_dir.File("out.txt"), "old\n");
  DiagramBuilder b;
  b.Option("STOP_TIME", "1e-2").Variable("v", "1").Sweep("v", "{1, 2, 3}");
  b.Block("S", "SMPFEED", {{"VAL", "{v}"}});
  b.Block("F", "FILE_SNK",
          {{"FILEN", Quoted("out.txt")},
           {"WRTOPT", "1"},
           {"COLTYP", "{2,4}"},
           {"TIMETYP", "1"},
           {"START", "v"},
           {"DUR", "2"}});
  b.Connect("S", "Output", "F", "0", kReal);
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  KDataFileInfo info = ReadBack(m_dir.File("out.txt"));
  ASSERT_EQ(info.BlockCount(), 3);
  // Point k has v = k + 1, which sets both the window start and the signal. For k = 1 the window
  // is samples 2 and 3, and both rows carry the value 2.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ColumnValues(info, k, 0),
              (std::vector<double>{k + 1.0, k + 2.0}));
    EXPECT_EQ(ColumnValues(info, k, 1),
              (std::vector<double>{k + 1.0, k + 1.0}));
  }
  // The first capture moves the old file aside, and the later points add to the new one. Archiving
  // again at each point would turn up as out.Old(1).txt and leave fewer than three blocks.
  EXPECT_EQ(test::ReadFile(m_dir.File("out.Old.txt")), "old\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.Old(1).txt")));
}

}  // namespace
}  // namespace zol::engine
