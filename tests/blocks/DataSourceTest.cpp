//===- DataSourceTest.cpp - SRC_R, SRC_C and SRC_D in real diagrams -------===//
//
// Vectors and data files replayed by the data sources, the signal
// description they publish, their messages, and SRC_D as the reference of
// an error-rate meter. Powers are into the default Z0 = 50 ohms.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleProbe.h"
#include "datafile/KSysDataFileWriter.h"
#include "datafile/TempDir.h"
#include "engine/Simulator.h"
#include "factory/ele_fact/ElementFactory.h"
#include "model/KSystemModel.h"

namespace zol::engine {
namespace {

using test::AllProbeSamples;
using test::ForwardProperty;
using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

class DataSource : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadBlockLibrary();
    test::ClearProbes();
  }

  /// `type` (id S) -> probe P, ending the run after `samples` samples.
  RunResult RunSource(const std::string& type, const Params& params,
                      int samples, const std::string& dataFile = "") {
    DiagramBuilder b;
    b.Option("_DRATE", "1e6").Option("_SMPFRQ", "1e6");
    b.Block("S", type, params);
    if (!dataFile.empty()) b.DataFile("S", "VAL", dataFile);
    b.Block("P", "SMPPROBE", {{"NSMP", std::to_string(samples)}});
    b.Connect("S", "Output", "P", "Input");
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  std::vector<double> Forward(const std::string& name) const {
    const auto* p = ForwardProperty(*m_sim, "S", name);
    return p ? p->values : std::vector<double>{};
  }
  std::string ForwardText(const std::string& name) const {
    const auto* p = ForwardProperty(*m_sim, "S", name);
    return p && p->isText ? p->text : "(none)";
  }

  std::unique_ptr<Simulator> m_sim;
};

TEST_F(DataSource, ReplaysTheListWithoutASeam) {
  struct Case {
    const char* type;
    const char* val;
    const char* blksz;
    int samples;
    std::vector<double> expected;  // every value of every pass
  };
  const Case cases[] = {
      // Passes (1, 2), (3, 1), (2, 3), (1, 2).
      {"SRC_R", "{1, 2, 3}", "2", 7, {1, 2, 3, 1, 2, 3, 1, 2}},
      // A pass longer than the list wraps inside the pass.
      {"SRC_R", "{1, 2, 3}", "5", 6, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
      // BLKSZ empty: one list per pass.
      {"SRC_R", "{4, 5, 6, 7}", "", 5, {4, 5, 6, 7, 4, 5, 6, 7}},
      // Complex samples as (re, im) pairs.
      {"SRC_C", "{1+2j, -3j}", "3", 3, {1, 2, 0, -3, 1, 2}},
      {"SRC_D", "{0, 3, 1}", "2", 5, {0, 3, 1, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.val + " BLKSZ " + c.blksz);
    RunResult r =
        RunSource(c.type, {{"VAL", c.val}, {"BLKSZ", c.blksz}}, c.samples);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(AllProbeSamples("P"), c.expected);
  }
}

TEST_F(DataSource, PowerAndBandwidthDescribeTheValues) {
  struct Case {
    const char* type;
    const char* val;
    double power;      // W
    double bandwidth;  // _PSIGBW
  };
  const Case cases[] = {
      // Real: mean^2 / Z0, halved unless every value is the same; a
      // constant signal has no bandwidth (DBL_MAX), else the sampling
      // band's 100 %.
      {"SRC_R", "{1, 1}", 1.0 / 50, DBL_MAX},
      {"SRC_R", "{1, -1}", 0.0, 100},
      {"SRC_R", "{1, 2, 3}", 4.0 / 50 / 2, 100},
      // Complex: mean of |v|^2 / (2 Z0).
      {"SRC_C", "{1+j}", 2.0 / (2 * 50), DBL_MAX},
      {"SRC_C", "{1+j, 3}", (2.0 + 9.0) / (2 * 50 * 2), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.val);
    RunResult r = RunSource(c.type, {{"VAL", c.val}, {"BLKSZ", "2"}}, 2);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(Forward("_SPWR"), std::vector<double>{c.power});
    EXPECT_EQ(Forward("_PSIGBW"), std::vector<double>{c.bandwidth});
    EXPECT_EQ(ForwardText("_SRC"), c.type);
    EXPECT_EQ(ForwardText("_SRCID"), "S");
  }
}

TEST_F(DataSource, RatesAndSamplesPerSymbolFromTheParameters) {
  RunResult r = RunSource("SRC_C",
                          {{"VAL", "{1, j}"},
                           {"SMPFRQ", "4e6"},
                           {"SMPSYM", "4"},
                           {"CTRFRQ", "1e9"}},
                          4);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{0.25e-6});
  EXPECT_EQ(Forward("_SMPSYM"), std::vector<double>{4});
  EXPECT_EQ(Forward("_BSFRQ"), std::vector<double>{1e9});
  EXPECT_TRUE(Reported(r, "S", true).empty());

  // A negative centre frequency is used, with a warning.
  r = RunSource("SRC_C", {{"VAL", "{1}"}, {"CTRFRQ", "-1e6"}}, 1);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Forward("_BSFRQ"), std::vector<double>{-1e6});
  EXPECT_EQ(Reported(r, "S", true),
            std::vector<std::string>{
                "Negative center frequencies are not supported. Spectrum "
                "based measurements may fail. Use caution."});
}

TEST_F(DataSource, RealValuesWithoutSamplesPerSymbolFeedAMeter) {
  // SMPSYM empty and VAL a vector: no samples per symbol is published, so
  // BER_EXT (which refuses real data of other than 1 sample per symbol)
  // compares the signs. The patterns differ in 1 of every 4 values.
  DiagramBuilder b;
  b.Option("_SMPFRQ", "1e6").Option("_BLKSZ", "100");
  b.Block("A", "SRC_R", {{"VAL", "{1, -1, 1, 1}"}})
      .Block("B", "SRC_R", {{"VAL", "{1, -1, -1, 1}"}})
      .Block("M", "BER_EXT",
             {{"SWPVAR", "1"},
              {"TBLKSZ", "400"},
              {"MXTRL", "1"},
              {"MNERR", "1000"},
              {"NERRACT", "3"}})
      .Connect("A", "Output", "M", "Input A")
      .Connect("B", "Output", "M", "Input B");
  m_sim = std::make_unique<Simulator>(b.Build());
  RunResult r = m_sim->Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(ForwardProperty(*m_sim, "A", "_SMPSYM"), nullptr);
  for (const auto& reg : m_sim->Registers())
    if (reg.id == "M") {
      ASSERT_EQ(reg.sets.size(), 1u);
      EXPECT_EQ(reg.sets[0].row, (std::vector<double>{1, 100, 400}));
    }
}

TEST_F(DataSource, DigitalSourceDescribesItsAlphabetAndFrames) {
  struct Case {
    const char* val;
    const char* alphsz;
    const char* frmsz;
    double m, bits;
    bool bitFrame;  // _BFRM written
  };
  const Case cases[] = {
      // The largest value starts at 1, so all zeros still make bits.
      {"{0, 0}", "", "", 2, 1, false},
      {"{0, 1, 1}", "2", "100", 2, 1, true},
      {"{0, 5, 2}", "", "8", 6, 3, false},
      {"{1}", "16", "", 16, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.val);
    RunResult r = RunSource("SRC_D",
                            {{"VAL", c.val},
                             {"ALPHSZ", c.alphsz},
                             {"FRMSZ", c.frmsz},
                             {"RATE", "2e3"}},
                            3);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(Forward("_ALPHSZ"), std::vector<double>{c.m});
    EXPECT_EQ(Forward("_BITW"), std::vector<double>{c.bits});
    EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{0.5e-3});
    EXPECT_EQ(Forward("_PSIGBW"), std::vector<double>{DBL_MAX});
    const double frame = *c.frmsz ? std::stod(c.frmsz) : -1;
    EXPECT_EQ(Forward("_FRMSZ"),
              frame < 0 ? std::vector<double>{} : std::vector<double>{frame});
    EXPECT_EQ(Forward("_BFRM"),
              c.bitFrame ? std::vector<double>{frame} : std::vector<double>{});
    const double length =
        std::count(c.val, c.val + std::strlen(c.val), ',') + 1;
    EXPECT_EQ(Forward("_PATLEN"), std::vector<double>{length});
  }
}

TEST_F(DataSource, BadParametersStopTheRunWithTheirMessage) {
  struct Case {
    const char* type;
    Params params;
    const char* message;
  };
  const Case cases[] = {
      {"SRC_R", {{"VAL", "{1}"}, {"SMPFRQ", "-1"}}, "SMPFRQ must be > 0.0"},
      {"SRC_R", {{"VAL", "{}"}}, "VAL must not be empty"},
      {"SRC_R",
       {{"VAL", "{1, 2}"}, {"COL", "2"}},
       "COL must be >=1 and <= the number of columns (=1)."},
      {"SRC_C", {{"VAL", "{1}"}, {"SMPFRQ", "0"}}, "SMPFRQ must be > 0.0"},
      {"SRC_C", {{"VAL", "{}"}}, "VAL must not be empty"},
      {"SRC_D", {{"VAL", "{0, 1.5}"}}, "VAL may contain only whole numbers"},
      {"SRC_D", {{"VAL", "{0, -1}"}}, "Values in VAL must be >= 0"},
      {"SRC_D",
       {{"VAL", "{0, 4}"}, {"ALPHSZ", "4"}},
       "Values in VAL must be < 4"},
      {"SRC_D", {{"VAL", "{0}"}, {"ALPHSZ", "1"}}, "ALPHSZ must be >= 2"},
      {"SRC_D", {{"VAL", "{0}"}, {"RATE", "-5"}}, "RATE must be > 0.0"},
      {"SRC_D", {{"VAL", "{}"}}, "VAL must not be empty"},
      {"SRC_D",
       {{"VAL", "{0}"}, {"COL", "0"}},
       "COL must be >=1 and <= number of columns(=1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = RunSource(c.type, c.params, 1);
    EXPECT_EQ(r.status, RunStatus::Failed);
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{c.message});
  }
}

TEST_F(DataSource, DigitalPatternIsTheMetersReference) {
  // SRC_D publishes every block on its data queue: BER compares what
  // arrives through TINSERR with the pattern. ERATE 4 flips every fourth
  // of 20 bits per block: 5 errors per block, 10 after two blocks.
  DiagramBuilder b;
  b.Option("_DRATE", "1e6");
  b.Block("S", "SRC_D", {{"VAL", "{1, 0, 0, 1, 1}"}, {"BLKSZ", "7"}})
      .Block("E", "TINSERR", {{"ERATE", "4"}})
      .Block("M", "BER",
             {{"SWPVAR", "1"},
              {"TBLKSZ", "20"},
              {"MXTRL", "2"},
              {"MNERR", "1000"},
              {"NERRACT", "3"}})
      .Connect("S", "Output", "E", "Input")
      .Connect("E", "Output", "M", "Input Data");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  for (const auto& reg : sim.Registers()) {
    if (reg.id != "M") continue;
    ASSERT_EQ(reg.sets.size(), 1u);
    EXPECT_EQ(reg.sets[0].row, (std::vector<double>{1, 5, 20, 1, 10, 40}));
    return;
  }
  FAIL() << "no register of M";
}

// --- data files ---

/// A fixture file of tests/blocks/data.
std::string Fixture(const std::string& name) {
  return std::string(ZOL_TEST_DATA_DIR) + "/blocks/data/" + name;
}

TEST_F(DataSource, DataFileHeaderFillsEmptyParameters) {
  test::TempDir dir;
  const std::string file = dir.File("iq.txt");
  test::WriteFile(file,
                  "TSTEP = 0.5 u\nSMPSYM = 4\nCTRFRQ = 2 G\n"
                  "t i(RE) q(IM) w\n"
                  "0 1 5 9\n1 2 6 8\n2 3 7 7\n");
  struct Case {
    const char* what;
    const char* type;
    Params params;
    std::vector<double> samples;  // one pass
    double timeStep, samplesPerSymbol, centerFrequency;
  };
  const Case cases[] = {
      {"SRC_R takes the column and the file's timing",
       "SRC_R",
       {{"COL", "4"}},
       {9, 8, 7},
       0.5e-6,
       4,
       -1},
      {"SRC_C reads the signal that starts at COL",
       "SRC_C",
       {{"COL", "2"}},
       {1, 5, 2, 6, 3, 7},
       0.5e-6,
       4,
       2e9},
      {"parameters win over the file",
       "SRC_C",
       {{"COL", "2"}, {"SMPFRQ", "1e6"}, {"SMPSYM", "2"}, {"CTRFRQ", "0"}},
       {1, 5, 2, 6, 3, 7},
       1e-6,
       2,
       -1},
      {"SRC_D takes its rate from the file",
       "SRC_D",
       {{"COL", "1"}},
       {0, 1, 2},
       0.5e-6,
       -1,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ClearProbes();
    RunResult r = RunSource(c.type, c.params, 1, file);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    EXPECT_EQ(test::ProbeSamples("P").at(0), c.samples);
    EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{c.timeStep});
    auto one = [](double v) {
      return v < 0 ? std::vector<double>{} : std::vector<double>{v};
    };
    if (std::string(c.type) != "SRC_D") {
      EXPECT_EQ(Forward("_SMPSYM"), one(c.samplesPerSymbol));
    }
    EXPECT_EQ(Forward("_BSFRQ"), one(c.centerFrequency));
  }
}

TEST_F(DataSource, DataFileMessages) {
  test::TempDir dir;
  const std::string plain = dir.File("plain.txt");
  test::WriteFile(plain, "v\n1\n2\n");
  const std::string twoColumns = dir.File("two.txt");
  test::WriteFile(twoColumns, "SMPSYM = 1\na b\n1 2\n");
  const std::string empty = dir.File("empty.txt");
  test::WriteFile(empty, "SMPSYM = 1\n! no values\n");
  const std::string phase = dir.File("phase.txt");
  test::WriteFile(phase, "SMPSYM = 1\np(PHS)\n1\n2\n");
  struct Case {
    const char* type;
    Params params;
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      // No SMPSYM in the file, none as a parameter or system option.
      {"SRC_R", {}, plain, "SMPSYM could not be determined."},
      {"SRC_C", {}, plain, "SMPSYM could not be determined."},
      {"SRC_R",
       {{"COL", "3"}},
       twoColumns,
       "COL must be >=1 and <= the number of columns (=2)."},
      {"SRC_C",
       {{"COL", "3"}},
       twoColumns,
       "COL must be >= 1 and <= the number of columns(=2)."},
      {"SRC_D",
       {{"COL", "3"}},
       twoColumns,
       "COL must be >=1 and <= number of columns(=2)."},
      {"SRC_R", {}, empty, "VAL must not be empty"},
      {"SRC_C", {}, empty, "Data file must contain at least one column."},
      // A phase column needs its magnitude beside it.
      {"SRC_C",
       {},
       phase,
       "Could not obtain complex values: Column 1 is phase, column 2 must be "
       "mag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = RunSource(c.type, c.params, 1, c.file);
    EXPECT_EQ(r.status, RunStatus::Failed);
    EXPECT_EQ(Reported(r, "S", false), std::vector<std::string>{c.message});
  }
  // The system option stands in for the file's samples per symbol.
  DiagramBuilder b;
  b.Option("_SMPFRQ", "1e6").Option("_SMPSYM", "8");
  b.Block("S", "SRC_R", {}).DataFile("S", "VAL", plain);
  b.Block("P", "SMPPROBE", {{"NSMP", "1"}});
  b.Connect("S", "Output", "P", "Input");
  m_sim = std::make_unique<Simulator>(b.Build());
  RunResult r = m_sim->Run();
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(Forward("_SMPSYM"), std::vector<double>{8});
}

TEST_F(DataSource, FilesOfOtherToolsFeedTheSources) {
  // A spreadsheet's tab-separated export (CRLF lines, a heading line), and
  // a matrix saved by GNU Octave with save -ascii (its 8-digit exponent
  // form) with a heading line added.
  RunResult r = RunSource("SRC_R", {{"COL", "2"}, {"SMPSYM", "1"}}, 1,
                          Fixture("spreadsheet-export.tsv"));
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(test::ProbeSamples("P").at(0),
            (std::vector<double>{0.5, -0.25, 1.75}));

  test::ClearProbes();
  r = RunSource("SRC_C", {{"COL", "2"}, {"SMPFRQ", "2e6"}, {"SMPSYM", "1"}}, 1,
                Fixture("octave-iq.txt"));
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  // e^(j 2 pi n / 8) as Octave printed it.
  const double h = 7.07106781e-01;
  EXPECT_EQ(test::ProbeSamples("P").at(0),
            (std::vector<double>{1, 0, h, h, 6.12323400e-17, 1, -h, h, -1,
                                 1.22464680e-16, -h, -h, -1.83697020e-16, -1, h,
                                 -h}));
  // Unit magnitude: |v|^2 / (2 Z0), to Octave's 8 digits.
  ASSERT_EQ(Forward("_SPWR").size(), 1u);
  EXPECT_NEAR(Forward("_SPWR")[0], 1.0 / 100, 1e-9);
}

TEST_F(DataSource, BrokenFilesGiveTheParsersMessage) {
  test::TempDir dir;
  struct Case {
    const char* text;
    const char* parserMessage;  // before " Line N in file: PATH"
    int line;
  };
  const Case cases[] = {
      {"t(XX) v\n1 2\n",
       "Column heading type must be RE,IM,I,Q,MAG,PHS,SCALAR or empty:", 1},
      {"a b\n1 2\n3 4\nTSTEP =\n", "Value expected after '=':", 4},
      {"v\n1\n2\nlevel 3)\n",
       "Column heading expected, must be in name(type,units) format:", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.File("broken.txt");
    test::WriteFile(file, c.text);
    for (const char* type : {"SRC_R", "SRC_C", "SRC_D"}) {
      SCOPED_TRACE(type);
      RunResult r = RunSource(type, {}, 1, file);
      EXPECT_EQ(r.status, RunStatus::Failed);
      const std::string expected = "data file '" + file +
                                   "' of VAL: " + c.parserMessage + " Line " +
                                   std::to_string(c.line) + " in file: " + file;
      EXPECT_EQ(Reported(r, "S", false),
                (std::vector<std::string>{
                    expected, "The data file of VAL could not be read"}));
    }
  }
}

TEST_F(DataSource, AStrayTextLineDoesNotShortenTheSignalUnnoticed) {
  // The text line starts a second data block: the source replays the
  // first block and says so.
  test::TempDir dir;
  const std::string file = dir.File("two-blocks.txt");
  test::WriteFile(file, "v\n1\n2\nx\n3\n4\n");
  RunResult r = RunSource("SRC_R", {{"SMPSYM", "1"}}, 1, file);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(test::ProbeSamples("P").at(0), (std::vector<double>{1, 2}));
  EXPECT_EQ(Reported(r, "S", true),
            std::vector<std::string>{"The data file of VAL holds 2 data "
                                     "blocks; only the first (2 rows) is "
                                     "replayed"});
}

TEST_F(DataSource, WhatTheWriterWritesReadsBack) {
  // The writer's tags (TSTEP, SMPSYM, CTRFRQ) and columns come back
  // through SRC_C unchanged.
  test::TempDir dir;
  const std::string file = dir.File("written.txt");
  {
    KSysDataFileWriter w;
    ASSERT_TRUE(w.Open(file, 0, FORMAT_TextDataFile, WRTOPT_Disk));
    KDataFileInfo::ColumnList columns(3);
    const char* names[] = {"t", "i", "q"};
    const int32_t formats[] = {DCF_None, DCF_Re, DCF_Im};
    auto it = columns.begin();
    for (int k = 0; k < 3; ++k, ++it) {
      it->name = names[k];
      it->dataType = DCT_Real;
      it->format = formats[k];
    }
    w.SetColumns(columns);
    w.SetTimeStep(0.25e-6);
    w.SetSamplesPerSymbol(4);
    w.SetCenterFrequency(1.5e9);
    const double rows[][3] = {
        {0, 0.5, -1.25}, {0.25e-6, 3, 0}, {0.5e-6, -2, 8}};
    for (const auto& row : rows) ASSERT_TRUE(w.WriteRow(row, 3));
    ASSERT_TRUE(w.Finish() && w.Close()) << w.ErrorText();
  }
  RunResult r = RunSource("SRC_C", {{"COL", "2"}}, 1, file);
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(test::ProbeSamples("P").at(0),
            (std::vector<double>{0.5, -1.25, 3, 0, -2, 8}));
  EXPECT_EQ(Forward("_TSTEP"), std::vector<double>{0.25e-6});
  EXPECT_EQ(Forward("_SMPSYM"), std::vector<double>{4});
  EXPECT_EQ(Forward("_BSFRQ"), std::vector<double>{1.5e9});
}

TEST(DataSourceRF, RealAndComplexSourcesAreRFISourcesInRFMode1) {
  // The RF mode bits come from the host at set-up; the engine here runs
  // time-domain only, so the test sets them on an instance of its own.
  test::LoadBlockLibrary();
  struct Case {
    const wchar_t* type;
    uint32_t mode;
    int32_t kind;
  };
  const Case cases[] = {
      {L"SRC_R", zol::model::flag::kRFMode1, 1},
      {L"SRC_C", zol::model::flag::kRFMode1, 1},
      // Other modes: the model's rule; an unbound output is no source.
      {L"SRC_R", zol::model::flag::kRFMode0, 0},
      {L"SRC_C", zol::model::flag::kRFModeMask, 0},
      {L"SRC_D", zol::model::flag::kRFMode1, 0},
  };
  for (const Case& c : cases) {
    IKElementRecord* record = factory::FindRecord(c.type);
    ASSERT_NE(record, nullptr);
    void* object = nullptr;
    ASSERT_EQ(record->CreateInstance(nullptr, IID_IKElectModel, &object), S_OK);
    auto* model =
        static_cast<KSystemModel*>(static_cast<IKElectModel*>(object));
    // CreateInstance hands over the one reference that Release gives back.
    model->SetModelFlags(c.mode, zol::model::flag::kRFModeMask);
    int32_t kind = -1;
    EXPECT_EQ(model->GetRFIKind(&kind), S_OK);
    EXPECT_EQ(kind, c.kind) << c.mode;
    model->Release();
  }
}

}  // namespace
}  // namespace zol::engine
