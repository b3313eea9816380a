//===- SweepControlBlocksTest.cpp - BER_FL and SWEEP in real diagrams -----===//
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "SampleProbe.h"
#include "datafile/TempDir.h"
#include "engine/Simulator.h"

namespace zol::engine {
namespace {

using test::Reported;
using Params = std::vector<std::pair<std::string, std::string>>;

// Checks how BER_FL and SWEEP end sweep points, and what BER_FL publishes from a data file.
// BerFromFile writes the file, runs a diagram holding just that block and reads the resulting
// register from the kept simulator. SweepTrigger feeds SWEEP with constant or cycling values and
// judges the trigger by the total number of passes alone. A limit on passes per point ends the
// runs in which the trigger does not fire.
constexpr int32_t kReal = 1, kComplex = 3;

// Publish rewrites the same file and replaces m_sim, so pointers obtained from Register end with
// the next Publish. No probe is used, hence no probe store to clear.
class BerFromFile : public ::testing::Test {
 protected:
  void SetUp() override { test::LoadBlockLibrary(); }

  RunResult Publish(const std::string& text, const Params& params = {},
                    const std::string& sweep = "") {
    test::WriteFile(m_dir.File("ber.tdf"), text);
    DiagramBuilder b;
    // No block parameter refers to v; it exists only to make the simulator go through several
    // sweep points.
    if (!sweep.empty()) b.Variable("v", "0").Sweep("v", sweep);
    b.Block("C", "BER_FL", params);
    b.DataFile("C", "FILE", m_dir.File("ber.tdf"));
    m_sim = std::make_unique<Simulator>(b.Build());
    return m_sim->Run();
  }

  // Null when the run created no register for C, which callers must check before looking at its
  // sets.
  const RegisterData* Register() const {
    for (const auto& r : m_sim->Registers())
      if (r.id == "C") return &r;
    return nullptr;
  }

  // Returns -1 for a name that is missing or has no values, so -1 must not be an expected result.
  double Named(const RegisterData::DataSet& s, const std::string& name) {
    for (const auto& [n, v] : s.named)
      if (n == name && !v.empty()) return v[0];
    return -1;
  }

  test::TempDir m_dir;
  std::unique_ptr<Simulator> m_sim;
};

TEST_F(BerFromFile, EachSweptValueIsADataSet) {
  RunResult r = Publish("0 0.1\n0 0.09\n2 0.01\n");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  const RegisterData* reg = Register();
  ASSERT_TRUE(reg);
  ASSERT_EQ(reg->sets.size(), 2u);
  // The two rows with swept value 0 share the first set. Each row takes three values, and for a
  // two-column file the third is filled with DBL_MAX; this is the 3 expected as _INTLV below.
  EXPECT_EQ(reg->sets[0].values,
            (std::vector<double>{0, 0.1, DBL_MAX, 0, 0.09, DBL_MAX}));
  EXPECT_EQ(reg->sets[1].values, (std::vector<double>{2, 0.01, DBL_MAX}));
  EXPECT_EQ(Named(reg->sets[1], "_INTLV"), 3);
  EXPECT_EQ(Named(reg->sets[1], "_DREGFMT.BER"), 1);
  EXPECT_EQ(Named(reg->sets[1], "_BER.M"), 2);
  EXPECT_EQ(Named(reg->sets[1], "_BER.RPTERR"), 0);
  EXPECT_EQ(Named(reg->sets[1], "_BER.ERRFLR"), DBL_MAX);
  // One sweep point, ended by the block in its first pass.
  EXPECT_EQ(r.passes, 1u);
}

TEST_F(BerFromFile, SweepTypeFromTheParameterOrTheFile) {
  struct Case {
    const char* header;
    const char* swptyp;
    double type;
  };
  // Parameter value 0 leaves the choice to the file, whose text is matched without regard to case
  // or outer spaces; unknown text gives type 0. Otherwise the parameter decides and the written
  // type is one lower: 1 gives 0 even though the file says Eb/N0, and 2 gives 1.
  const Case cases[] = {
      {"SWPTYP=\" EB/N0 \"\n", "0", 1},
      {"SWPTYP=\"snr\"\n", "0", 2},
      {"SWPTYP=\"other\"\n", "0", 0},
      {"SWPTYP=\"Eb/N0\"\n", "1", 0},  // Es/N0 given
      {"", "2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + c.swptyp);
    RunResult r = Publish(std::string(c.header) +
                              "M_ARY=4\nRPTERR=1\n"
                              "1 10 1000\n",
                          {{"SWPTYP", c.swptyp}});
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    ASSERT_TRUE(Register() && !Register()->sets.empty());
    const auto& set = Register()->sets[0];
    EXPECT_EQ(Named(set, "_BER.SWPTYP"), c.type);
    EXPECT_EQ(Named(set, "_BER.M"), 4);
    EXPECT_EQ(Named(set, "_BER.RPTERR"), 1);
    // Three columns are passed on as they stand; the 10 errors in 1000 samples are not turned into
    // a rate.
    EXPECT_EQ(set.values, (std::vector<double>{1, 10, 1000}));
  }
}

TEST_F(BerFromFile, EndsEverySweepPointOnce) {
  RunResult r = Publish("1 0.1\n", {}, "{1, 2, 3}");
  ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
  EXPECT_EQ(r.sweepPoints, 3);
  // One pass for each of the three points, so the block has to ask for the next point again every
  // time.
  EXPECT_EQ(r.passes, 3u);
}

TEST_F(BerFromFile, RefusesOtherColumnCounts) {
  RunResult r = Publish("1 2 3 4\n");
  EXPECT_EQ(r.status, RunStatus::Failed);
  EXPECT_EQ(Reported(r, "C", false),
            std::vector<std::string>{
                "The BER data file has 4 columns; it must have 2 (SNR, error "
                "rate) or 3 (swept value, number of errors, number of "
                "samples)."});
}

class SweepTrigger : public ::testing::Test {
 protected:
  void SetUp() override { test::LoadBlockLibrary(); }

  /// SMPFEED (`values`, 250 per pass) -> SWEEP over two sweep points of
  /// at most 50 passes each.
  RunResult Run(const Params& params, const std::string& values,
                int32_t dataType) {
    DiagramBuilder b;
    b.Variable("k", "0").Sweep("k", "{1, 2}");
    b.Block("S", "SMPFEED", {{"VAL", values}, {"BLKSZ", "250"}});
    b.Block("W", "SWEEP", params);
    b.Connect("S", "Output", "W", "0", dataType);
    RunOptions o;
    // Without a trigger each point stops here, which gives 2 * 50 = 100 passes. Reaching the limit
    // still counts as a successful run.
    o.maxPassesPerPoint = 50;
    return Simulator(b.Build(), o).Run();
  }
};

TEST_F(SweepTrigger, EndsEachPointWhenItsTriggerFires) {
  struct Case {
    const char* what;
    Params params;
    std::string values;
    int32_t dataType;
    uint64_t passes;  // over two sweep points; 100: never triggered
  };
  // The count row also shows that counting restarts at each point: 5 + 5 = 10 passes, where a
  // count carried over would end the second point after one. In the band rows a value equal to the
  // limit, 1.0 against VAL 1, does not fire. The imaginary row keeps the real part at 0, so only
  // the 1.5 can trigger.
  const Case cases[] = {
      // 1000 samples after 4 passes do not pass VAL 1000; the 5th does.
      {"count", {{"TYPE", "0"}, {"VAL", "1000"}}, "{0}", kReal, 10},
      {"real band",
       {{"TYPE", "1"}, {"VAL", "1"}, {"VAL2", "-1"}},
       "{1.0}",
       kReal,
       100},
      {"real above",
       {{"TYPE", "1"}, {"VAL", "1"}, {"VAL2", "-1"}},
       "{1.5}",
       kReal,
       2},
      // Only VAL2: no upper bound.
      {"lower bound only",
       {{"TYPE", "1"}, {"VAL", ""}, {"VAL2", "0"}},
       "{1e300, -1}",
       kReal,
       2},
      {"imaginary part",
       {{"TYPE", "1"}, {"VAL", "1+1j"}, {"VAL2", "-1-1j"}},
       "{0, 1.5}",
       kComplex,
       2},
      // Magnitude: |1.5 + 1.5j|^2 = 4.5 > VAL^2 = 4; |1.9|^2 = 3.61 is not.
      {"magnitude inside",
       {{"TYPE", "2"}, {"VAL", "2"}, {"VAL2", ""}},
       "{1.9, 0}",
       kComplex,
       100},
      {"magnitude outside",
       {{"TYPE", "2"}, {"VAL", "2"}, {"VAL2", ""}},
       "{1.5, 1.5}",
       kComplex,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.params, c.values, c.dataType);
    ASSERT_EQ(r.status, RunStatus::Ok) << r.error;
    // The pass total is the sole evidence of the trigger; 2 means that it fired in the first pass
    // of both points.
    EXPECT_EQ(r.passes, c.passes);
  }
}

TEST_F(SweepTrigger, RefusesBadParameters) {
  struct Case {
    Params params;
    const char* error;
  };
  // A count below 1 is refused, and so is a band with neither limit, which could never be left.
  const Case cases[] = {
      {{{"TYPE", "0"}, {"VAL", "0.4"}}, "VAL must be >= 1"},
      {{{"TYPE", "1"}, {"VAL", ""}, {"VAL2", ""}},
       "VAL and VAL2 cannot both be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RunResult r = Run(c.params, "{0}", kReal);
    EXPECT_EQ(r.status, RunStatus::Failed);
    EXPECT_EQ(Reported(r, "W", false), std::vector<std::string>{c.error});
  }
}

}  // namespace
}  // namespace zol::engine
