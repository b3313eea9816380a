//===- MeterEstimateTest.cpp - Meters' Es/N0 estimate and alignment -------===//
//
// The meters' sweep value when neither SWPVAR nor VARNAME/VALUES give one
// (the Es/N0 or Eb/N0 estimate from the propagated signal description),
// SWPTYP Auto, and the alignment taken from `_SDLY`. No source describes
// its signal this completely, so a pass-through test block, PROPTAG, adds
// (or removes) the properties a case needs on the way to the meter.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "blocks/SampleProbe.h"
#include "engine/Simulator.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"

namespace zol::test {
namespace {

// PROPTAG copies its input to its output and edits the forward properties:
// PROPS is a ';' separated list of "name=v1,v2,..." (set those values) and
// "-name" (remove the property).
class PROPTAG : public KSystemModelBasic {
 public:
  enum { kId, kProps };

 private:
  bool OnForwardProperties(KPropertySet& set) override {
    std::string props = GetParamString(kProps);
    size_t start = 0;
    while (start <= props.size()) {
      size_t end = props.find(';', start);
      if (end == std::string::npos) end = props.size();
      std::string item = props.substr(start, end - start);
      zol::util::Trim(item);
      start = end + 1;
      if (item.empty()) continue;
      if (item[0] == '-') {
        set.Remove(item.c_str() + 1);
        continue;
      }
      size_t eq = item.find('=');
      if (eq == std::string::npos)
        ThrowError("bad PROPS item '%s'", item.c_str());
      std::vector<double> values;
      const char* p = item.c_str() + eq + 1;
      while (*p) {
        char* next = nullptr;
        values.push_back(std::strtod(p, &next));
        if (next == p) ThrowError("bad PROPS value '%s'", item.c_str());
        p = next;
        while (*p == ',' || *p == ' ') ++p;
      }
      set.SetValues(item.substr(0, eq).c_str(), values.data(),
                    static_cast<int32_t>(values.size()));
    }
    return true;
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double chunk[256];
    for (;;) {
      const int32_t n = m_in.Read(chunk, 128);
      if (n <= 0) break;
      m_out.Write(chunk, n);
    }
    return true;
  }

  KInputFIFO<double> m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
};

}  // namespace
}  // namespace zol::test

using zol::test::PROPTAG;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef KConcreteEleRecord<PROPTAG>::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"PROPS", 3, 15, 0, L"", L"Properties to set or remove"},
    KParamDef::Terminator(),
};
// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec KConcreteEleRecord<PROPTAG>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<PROPTAG>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<PROPTAG>::s_infoId = 0;

namespace {

// Records attach themselves to the element factory when constructed.
KSysBlockEleRecord<PROPTAG, 2> s_tag(2, 0, L"TEST\\PROPTAG", L"",
                                     L"Property tagger", L"ZOL", 1, 0, L"");

using zol::engine::DiagramBuilder;
using zol::engine::RegisterData;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;
using Params = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
  RunResult result;
  std::vector<RegisterData> registers;

  const RegisterData::DataSet* FirstSet(const std::string& id) const {
    for (const auto& r : registers)
      if (r.id == id && !r.sets.empty()) return &r.sets[0];
    return nullptr;
  }
  std::string AllMessages() const {
    std::string all = result.error + "\n";
    for (const auto& m : result.messages) all += m.Line() + "\n";
    return all;
  }
  // An error of block `id` with exactly `text`.
  bool HasError(const std::string& id, const std::string& text) const {
    for (const std::string& t : zol::test::Reported(result, id, false))
      if (t == text) return true;
    return false;
  }
};

Outcome RunDiagram(DiagramBuilder& b) {
  Simulator sim(b.Build());
  Outcome o;
  o.result = sim.Run();
  o.registers = sim.Registers();
  return o;
}

// A text parameter value.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Named value `name` of a data set; NaN when absent.
double Named(const RegisterData::DataSet& set, const std::string& name) {
  for (const auto& [n, v] : set.named)
    if (n == name && !v.empty()) return v[0];
  return NAN;
}

// Counting parameters for one short block of 16 pairs in one sweep.
Params OneBlock(Params extra) {
  Params p = {
      {"TBLKSZ", "16"}, {"MXTRL", "1"}, {"MNERR", "1000"}, {"NERRACT", "3"}};
  p.insert(p.end(), extra.begin(), extra.end());
  return p;
}

// A and B: two-level cycled patterns at RATE 1000 (time step 1 ms); A runs
// through PROPTAG with `propsA` (and B through one with `propsB`) into
// BER_EXT `MTR`.
Outcome RunExt(const std::string& a, const std::string& propsA,
               const std::string& b, const std::string& propsB,
               const Params& meter, const std::string& type = "BER_EXT") {
  zol::test::LoadBlockLibrary();
  DiagramBuilder d;
  d.Option("_DRATE", "1000").Option("_BLKSZ", "8");
  d.Block("A", "SMPFEED", {{"VAL", a}, {"BLKSZ", "8"}, {"M", "2"}})
      .Block("B", "SMPFEED", {{"VAL", b}, {"BLKSZ", "8"}, {"M", "2"}})
      .Block("TA", "PROPTAG", {{"PROPS", Quoted(propsA)}})
      .Block("TB", "PROPTAG", {{"PROPS", Quoted(propsB)}})
      .Block("MTR", type, meter)
      .Connect("A", "Output", "TA", "Input", 2)
      .Connect("TA", "Output", "MTR", "Input A", 2)
      .Connect("B", "Output", "TB", "Input", 2)
      .Connect("TB", "Output", "MTR", "Input B", 2);
  return RunDiagram(d);
}

// --- the sweep value: SWPVAR, or the estimate in dB ---

TEST(MeterEstimate, SweepValueFollowsTheSignalDescription) {
  // P = 2 W, N0 = 1e-4 W/Hz, T = 1e-3 s: Es/N0 = P T / N0 = 20 (linear).
  const std::string power = "_SPWR=2;_N0=1e-4;_SYMP=1e-3;";
  struct Case {
    const char* name;
    const char* swptyp;  // parameter: 0 Auto, 1 Es/N0, 2 Eb/N0
    std::string props;
    double value;  // expected sweep value (dB unless SWPVAR)
    int type;      // expected internal sweep type in the register
    const char* swpvar = "";
  } cases[] = {
      {"rxsnr", "1", "_RXSNR=10", 10.0, 0},
      // _RXSNR takes precedence over power and noise.
      {"rxsnr over power", "1", power + "_RXSNR=10", 10.0, 0},
      {"iq doubles", "1", "_RXSNR=10;_IQCH=1", 10 * std::log10(20.0), 0},
      {"iq 0 does not", "1", "_RXSNR=10;_IQCH=0", 10.0, 0},
      // Eb/N0 = Es/N0 / b.
      {"eb/n0 2 bits", "2", "_RXSNR=10;_BTSYM=2", 10 * std::log10(5.0), 1},
      {"es/n0 ignores bits", "1", "_RXSNR=10;_BTSYM=2", 10.0, 0},
      {"eb/n0 bits 0 counts 1", "2", "_RXSNR=10;_BTSYM=0", 10.0, 1},
      {"eb/n0 no bits", "2", "_RXSNR=10", 10.0, 1},
      {"power", "1", power, 10 * std::log10(20.0), 0},
      // 2 x 20 / 4 = 10.
      {"power iq eb/n0", "2", power + "_IQCH=1;_BTSYM=4", 10.0, 1},
      // A non-positive product gives the floor value.
      {"zero", "1", "_RXSNR=0", -3070.0, 0},
      {"negative", "1", "_RXSNR=-3", -3070.0, 0},
      {"zero power", "1", "_SPWR=0;_N0=1e-4;_SYMP=1e-3", -3070.0, 0},
      // Auto takes _BER.SWPTYP of the input when it is 0..2.
      {"auto es", "0", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=0", 10.0, 0},
      {"auto eb", "0", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=1", 10 * std::log10(5.0),
       1},
      // SNR: factor 1 as for Es/N0.
      {"auto snr", "0", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=2", 10.0, 2},
      {"auto out of range", "0", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=5", 10.0, 0},
      {"auto negative", "0", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=-1", 10.0, 0},
      {"auto none", "0", "_RXSNR=10;_BTSYM=2", 10.0, 0},
      {"auto empty", "", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=1",
       10 * std::log10(5.0), 1},
      // An explicit type wins over _BER.SWPTYP.
      {"es over input eb", "1", "_RXSNR=10;_BTSYM=2;_BER.SWPTYP=1", 10.0, 0},
      // SWPVAR is used as it stands, without estimate or dB conversion.
      {"swpvar", "2", "_RXSNR=10;_BTSYM=2", 7.5, 1, "7.5"},
      {"swpvar without description", "1", "", 0.25, 0, "0.25"},
  };
  for (const Case& c : cases) {
    Params meter = OneBlock({{"SWPTYP", c.swptyp}, {"SWPVAR", c.swpvar}});
    Outcome o = RunExt("{0, 1}", c.props, "{0, 1}", "", meter);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << c.name << o.AllMessages();
    const RegisterData::DataSet* set = o.FirstSet("MTR");
    ASSERT_NE(set, nullptr) << c.name;
    ASSERT_GE(set->row.size(), 3u) << c.name;
    EXPECT_NEAR(set->row[0], c.value, 1e-9) << c.name;
    EXPECT_EQ(set->row[1], 0.0) << c.name;   // no errors: equal streams
    EXPECT_EQ(set->row[2], 16.0) << c.name;  // one block of 16
    EXPECT_EQ(Named(*set, "_BER.SWPTYP"), c.type) << c.name;
  }
}

TEST(MeterEstimate, BerAndSerUseTheEstimateToo) {
  // BER and SER take the reference from RND_D's queue; PROPTAG passes it
  // on with the description. Eb/N0 = 10 log10(20 / 2).
  for (const char* meter : {"BER", "SER"}) {
    zol::test::LoadBlockLibrary();
    DiagramBuilder d;
    d.Option("_DRATE", "1000").Option("_BLKSZ", "8");
    d.Block("SRC", "RND_D", {{"M", "2"}, {"RSEED", "3"}})
        .Block("TAG", "PROPTAG",
               {{"PROPS", Quoted("_SPWR=2;_N0=1e-4;_SYMP=1e-3;_BTSYM=2")}})
        .Block("MTR", meter, OneBlock({{"SWPTYP", "2"}}))
        .Connect("SRC", "Random Digital Values", "TAG", "Input")
        .Connect("TAG", "Output", "MTR", "Input Data");
    Outcome o = RunDiagram(d);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << meter << o.AllMessages();
    const RegisterData::DataSet* set = o.FirstSet("MTR");
    ASSERT_NE(set, nullptr) << meter;
    ASSERT_GE(set->row.size(), 3u) << meter;
    EXPECT_NEAR(set->row[0], 10.0, 1e-9) << meter;
    EXPECT_EQ(set->row[1], 0.0) << meter;
  }
}

TEST(MeterEstimate, MissingDescriptionStopsTheSetupWithItsMessage) {
  const std::string hint = " SWPVAR parameter must be specified.";
  const std::string varHint =
      " Either SWPVAR must be specified (PLX 6.5x style) or both VARNAME "
      "and VALUES.";
  struct Case {
    std::string props;
    Params extra;
    std::string message;
  } cases[] = {
      {"",
       {},
       "Could not determine signal power from the input signal." + hint},
      {"_N0=1e-4;_SYMP=1e-3",
       {},
       "Could not determine signal power from the input signal." + hint},
      // A VARNAME without VALUES gives no value, and the other hint.
      {"",
       {{"VARNAME", "\"X\""}},
       "Could not determine signal power from the input signal." + varHint},
      {"_SPWR=2;_SYMP=1e-3",
       {},
       "Could not determine noise level from the input signal." + hint},
      {"_SPWR=2;_SYMP=1e-3",
       {{"VARNAME", "\"X\""}},
       "Could not determine noise level from the input signal." + varHint},
      {"_SPWR=2;_N0=0;_SYMP=1e-3",
       {},
       "Noise level in input signal is too close to zero."},
      {"_SPWR=2;_N0=-1e-4;_SYMP=1e-3",
       {},
       "Noise level in input signal is too close to zero."},
      {"_SPWR=2;_N0=1e-31;_SYMP=1e-3",
       {},
       "Noise level in input signal is too close to zero."},
      {"_SPWR=2;_N0=1e-4",
       {},
       "Could not determine symbol period from the input signal." + hint},
  };
  for (const Case& c : cases) {
    Outcome o = RunExt("{0, 1}", c.props, "{0, 1}", "", OneBlock(c.extra));
    EXPECT_NE(o.result.status, RunStatus::Ok) << c.message;
    EXPECT_TRUE(o.HasError("MTR", c.message)) << c.message << "\n"
                                              << o.AllMessages();
  }
}

// --- alignment from _SDLY ---

// r: the aligned received pattern (32 values); errors in the first aligned
// pair only (B's copy is flipped there), so a block of 16 pairs holds one
// error when no aligned pair is ignored, and none when 1..16 are.
std::vector<int> Aligned() {
  std::vector<int> r(32);
  uint32_t s = 12345;  // a 32-step LCG stretch: no short period
  for (int& v : r) {
    s = s * 1103515245u + 12345u;
    v = static_cast<int>((s >> 16) & 1u);
  }
  return r;
}

// The cycled pattern whose element n is v[(n - shift) mod 32], as text.
std::string Shifted(const std::vector<int>& v, int shift) {
  std::string text = "{";
  for (int n = 0; n < 32; ++n) {
    if (n) text += ", ";
    text += std::to_string(v[static_cast<size_t>((n - shift + 64) % 32)]);
  }
  return text + "}";
}

TEST(MeterAlignment, ExternalReferenceDropsSdlyOnEachInput) {
  const std::vector<int> r = Aligned();
  std::vector<int> rb = r;
  rb[0] = 1 - rb[0];
  const int shiftA = 5, shiftB = 2;
  const std::string a = Shifted(r, shiftA), b = Shifted(rb, shiftB);
  // Errors of pairs (A[n], B[n]) for n in [first, first + 16) without
  // alignment, A[n] = r[n - 5] and B[n] = rb[n - 2].
  auto unaligned = [&](int first) {
    double e = 0;
    for (int n = first; n < first + 16; ++n)
      e += r[static_cast<size_t>((n - shiftA + 64) % 32)] !=
           rb[static_cast<size_t>((n - shiftB + 64) % 32)];
    return e;
  };
  struct Case {
    const char* name;
    const char* ignr;
    std::string sdlyA, sdlyB;  // seconds, time step 1 ms
    double errors;
  } cases[] = {
      // 5 dropped on A and 2 on B: pairs line up from the first, and
      // none is ignored (the first holds the error).
      {"sdly both", "", "_SDLY=5e-3", "_SDLY=2e-3", 1},
      // Rounded to the nearest sample: 4.6 -> 5, 2.4 -> 2.
      {"sdly rounded", "", "_SDLY=4.6e-3", "_SDLY=2.4e-3", 1},
      // A given IGNR switches the alignment off.
      {"ignr 0", "0", "_SDLY=5e-3", "_SDLY=2e-3", unaligned(0)},
      {"ignr 3", "3", "_SDLY=5e-3", "_SDLY=2e-3", unaligned(3)},
      // Without _SDLY on B only A is dropped: A[5 + i] = r[i] against
      // B[i] = rb[i - 2]; that is the unaligned pairs from n = 5 with B
      // taken 5 earlier.
      {"sdly A only", "", "_SDLY=5e-3", "", -1},
  };
  double onlyA = 0;
  for (int i = 0; i < 16; ++i)
    onlyA += r[static_cast<size_t>(i)] !=
             rb[static_cast<size_t>((i - shiftB + 64) % 32)];
  for (const Case& c : cases) {
    Outcome o = RunExt(a, c.sdlyA, b, c.sdlyB,
                       OneBlock({{"SWPVAR", "0"}, {"IGNR", c.ignr}}));
    ASSERT_EQ(o.result.status, RunStatus::Ok) << c.name << o.AllMessages();
    const RegisterData::DataSet* set = o.FirstSet("MTR");
    ASSERT_NE(set, nullptr) << c.name;
    ASSERT_GE(set->row.size(), 3u) << c.name;
    EXPECT_EQ(set->row[1], c.errors < 0 ? onlyA : c.errors) << c.name;
    EXPECT_EQ(set->row[2], 16.0) << c.name;
  }
  // The cases tell the alignments apart.
  EXPECT_NE(unaligned(0), 1.0);
  EXPECT_NE(unaligned(3), 1.0);
  EXPECT_NE(onlyA, 1.0);
}

TEST(MeterAlignment, BerTakesEmptyDlyAndIgnrFromSdly) {
  // RND_D at 1024 Hz (time step 2^-10 s, so the delays below are exact)
  // fans out to a probe and, through PROPTAG, to BER. The received stream
  // and the reference are both the source's symbols p: DLY d compares
  // p[d + i] with p[i] (d < 0: p[i] with p[i - d]); IGNR k ignores the
  // first k pairs.
  struct Case {
    const char* name;
    const char* dly;
    const char* ignr;
    double sdlySteps;  // _SDLY in time steps
    int d, k;          // expected delay and ignored pairs
  } cases[] = {
      {"dly from sdly", "", "0", 3, 3, 0},
      {"ignr from sdly", "0", "", 3, 0, 3},
      {"both from sdly", "", "", 3, 3, 3},
      // Halves round away from zero.
      {"half up", "", "", 2.5, 3, 3},
      // A negative delay drops reference values; IGNR becomes 0.
      {"negative", "", "", -2.5, -3, 0},
      {"given wins", "1", "2", 3, 1, 2},
  };
  for (const Case& c : cases) {
    zol::test::LoadBlockLibrary();
    zol::test::ClearProbes();
    const std::string sdly =
        "_SDLY=" + zol::util::FormatString("%.17g", c.sdlySteps / 1024.0);
    DiagramBuilder d;
    d.Option("_DRATE", "1024").Option("_BLKSZ", "8");
    d.Block("SRC", "RND_D", {{"M", "2"}, {"RSEED", "9"}})
        .Block("P", "SMPPROBE")
        .Block("TAG", "PROPTAG", {{"PROPS", Quoted(sdly)}})
        .Block("MTR", "BER",
               OneBlock({{"SWPVAR", "0"}, {"DLY", c.dly}, {"IGNR", c.ignr}}))
        .Connect("SRC", "Random Digital Values", "P", "Input")
        .Connect("SRC", "Random Digital Values", "TAG", "Input")
        .Connect("TAG", "Output", "MTR", "Input Data");
    Outcome o = RunDiagram(d);
    ASSERT_EQ(o.result.status, RunStatus::Ok) << c.name << o.AllMessages();
    const std::vector<double> p = zol::test::AllProbeSamples("P");
    // The run ends with the meter's sweep, so the probe saw every symbol
    // the meter used: fewer means the meter dropped or ignored too few.
    const size_t used = static_cast<size_t>(c.k + 16 + std::abs(c.d));
    if (p.size() < used) {
      ADD_FAILURE() << c.name << ": the run ended after " << p.size()
                    << " symbols, " << used << " expected";
      continue;
    }
    double expected = 0;
    for (int i = c.k; i < c.k + 16; ++i) {
      const int rx = c.d > 0 ? c.d + i : i, ref = c.d < 0 ? i - c.d : i;
      expected += p[static_cast<size_t>(rx)] != p[static_cast<size_t>(ref)];
    }
    const RegisterData::DataSet* set = o.FirstSet("MTR");
    ASSERT_NE(set, nullptr) << c.name;
    ASSERT_GE(set->row.size(), 3u) << c.name;
    EXPECT_EQ(set->row[1], expected) << c.name;
    EXPECT_EQ(set->row[2], 16.0) << c.name;
  }
}

TEST(MeterEstimate, MissingTimeStepFailsTheSetupWithoutAMessageOfItsOwn) {
  Outcome o =
      RunExt("{0, 1}", "_RXSNR=10;-_TSTEP", "{0, 1}", "-_TSTEP", OneBlock({}));
  // The meter waits for a time step; the engine names it as the block
  // whose set-up did not complete.
  EXPECT_NE(o.result.status, RunStatus::Ok);
  EXPECT_NE(o.result.error.find("MTR"), std::string::npos) << o.AllMessages();
  EXPECT_TRUE(zol::test::Reported(o.result, "MTR", false).empty())
      << o.AllMessages();
}

}  // namespace
