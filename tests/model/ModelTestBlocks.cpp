//===- ModelTestBlocks.cpp - Small blocks on the model base -------------===//
#include "ModelTestBlocks.h"

#include <cfloat>
#include <complex>
#include <stdexcept>
#include <utility>

#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "model/ModelError.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulatorModel.h"

namespace modeltest {

// Holds the one record store that the blocks write and the tests read. The map is a function-local
// static, so it is built on the first call and lives until the program ends; callers get a
// reference, and what they write stays until Reset.
std::map<std::string, Observed>& Observations() {
  static std::map<std::string, Observed> observed;
  return observed;
}
// Empties the map but keeps the map object, so a reference to the map stays good while references
// to its entries do not. Pass counts and samples live in those entries, not in the blocks, so
// without a Reset a second run under the same block name adds to the first.
void Reset() { Observations().clear(); }

namespace {

// Indexing creates an empty record on first use, so no registration step is needed. Two blocks
// with the same name share one record. Insertions leave references into a std::map valid, so a
// method may keep the result while other blocks add theirs.
Observed& Mine(KSystemModel& m) { return Observations()[m.GetBlockName(1)]; }

/// Forward properties worth checking, recorded from a merged set.
void Record(KSystemModel& m, const KPropertySet& set) {
  Observed& o = Mine(m);
  // A property missing from the set gets no key in numbers, which lets a test tell absent from
  // zero. Keys are overwritten but not erased here, so a value from an earlier propagation stays
  // when a later set lacks it.
  for (const char* name : {"_TSTEP", "_SMPSYM", "_BSFRQ", "_BPTSTP"}) {
    double v;
    // The order of the two tests matters: v has no initial value, and it is stored only after the
    // name was found and GetValue succeeded.
    if (set.GetValues(name, nullptr, nullptr) && GetValue(set, name, v))
      o.numbers[name] = v;
  }
  std::string text;
  if (GetStringValue(set, "_SRC", text)) o.texts["_SRC"] = text;
}

// Common part of the sources: it publishes the forward properties and keeps the counter that
// supplies the sample values. Out selects the output node type, and the derived class adds the
// pass that writes to it.
template <class Out>
class SourceBase : public KSystemModelBasic {
 public:
  // The enumerators are row numbers in s_params, from kId = 0 for ID to kBpt = 7 for BPT. MTSRC,
  // MTFSRC and MTVSRC each have their own table of eight rows, so a new or moved parameter has to
  // change here and in all three.
  enum Param { kId, kTStep, kN, kStart, kText, kSps, kFreq, kBpt };
  bool OnForwardProperties(KPropertySet& set) override {
    // DBL_MAX marks a value that was not given. The block's own TSTEP wins, then the step found
    // downstream; nothing is written to the set while both are undefined.
    double t = GetParamReal(kTStep, DBL_MAX);
    if (t == DBL_MAX) t = DownstreamTimeStep();
    if (t == DBL_MAX) return false;  // wait for the downstream time step
    set.SetValues("_TSTEP", &t, 1);
    std::string text = GetParamString(kText);
    if (!text.empty()) set.SetString("_SRC", text.c_str());
    // The first element spells out std::pair because the list type is deduced from it; the two
    // braced ones after it merely convert to that type.
    for (auto [param, name] :
         {std::pair{kSps, "_SMPSYM"}, {kFreq, "_BSFRQ"}, {kBpt, "_BPTSTP"}}) {
      double v = GetParamReal(param, DBL_MAX);
      if (v != DBL_MAX) set.SetValues(name, &v, 1);
    }
    return true;
  }
  // Passes advance m_next, so loading START here is what makes the sequence begin at its first
  // value again.
  void OnInitParameters() override {
    m_n = GetParamInt(kN, 4);
    m_next = GetParamReal(kStart, 1.0);
  }

 protected:
  // Node 0 is the first row of s_nodes. m_firstNode comes from the base class, which is
  // constructed before this member.
  Out m_out{0, m_firstNode};
  int32_t m_n = 4;
  double m_next = 1.0;
};

// Fills the output block in place instead of writing sample by sample. The block size is fixed at
// simulation start, and each pass then fetches the buffer, fills it and advances.
class MTSRC : public SourceBase<KBaseOutputBlock> {
 public:
  void OnStartSimulation() override {
    // The size must equal m_n, since the pass writes m_n samples into the buffer. Both come from N
    // with the same fallback of 4.
    m_out.SetupBlockBuffering(GetParamInt(kN, 4));
  }
  bool OnSimulationPass() override {
    double* block = m_out.BlockBuffer();
    if (!block) throw std::runtime_error("no block buffer");
    // With N = 4 and START = 1 the first pass writes 1, 2, 3, 4 and the second 5, 6, 7, 8.
    for (int32_t i = 0; i < m_n; ++i) block[i] = m_next++;
    // Comes after the fill loop, so the block that is passed on already holds this pass's samples.
    AdvanceBlockOutputs();
    ++Mine(*this).passes;
    return true;
  }
};

// Gives the same number sequence as MTSRC through single writes, so it needs no block buffer and
// no step at simulation start.
class MTFSRC : public SourceBase<KOutputFIFO<double>> {
 public:
  bool OnSimulationPass() override {
    for (int32_t i = 0; i < m_n; ++i) m_out.Write(m_next++);
    ++Mine(*this).passes;
    return true;
  }
};

class MTSNK : public KSystemModelBasic {
 public:
  // Row numbers in s_params, which the tables of MTSNK and MTTSNK must both follow.
  enum Param { kId, kTStep, kThrowAt };
  bool OnForwardProperties(KPropertySet& set) override {
    Record(*this, set);
    return true;
  }
  bool OnBackwardProperties(KPropertySet& set) override {
    // An empty TSTEP asks for nothing. A given one travels backward, where a source with no step
    // of its own can pick it up through DownstreamTimeStep.
    double t = GetParamReal(kTStep, DBL_MAX);
    if (t != DBL_MAX) set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override { m_throwAt = GetParamInt(kThrowAt, 0); }
  bool OnSimulationPass() override {
    Observed& o = Mine(*this);
    // The count goes up before the comparison, so THROWAT = 2 lets pass 1 finish and fails with
    // passes at 2 and no sample of that pass recorded. The count is never 0 here, so the default
    // THROWAT = 0 does not fire.
    if (++o.passes == m_throwAt) ThrowError("sink failed at pass %d", o.passes);
    double v;
    while (m_in.Read(v)) o.samples.push_back(v);
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  int32_t m_throwAt = 0;
};

/// FIFO source and sink whose nodes carry units (voltage, time).
class MTVSRC : public MTFSRC {};
// An empty class is enough: the record tables are specialised per type, so a new type gets its own
// node units while it inherits all behaviour.
class MTTSNK : public MTSNK {};

// Adds two inputs, with A setting the pace. Its set-up exposes the resolver options, the timing
// flag and the loop exclusion as parameters, so a diagram can try each alone.
class MTMRG : public KSystemModelBasic {
 public:
  enum Param { kId, kOpt, kTiming, kLoop };
  MTMRG() = default;
  void OnSetupSimulation() override {
    Resolver().SetOptions(static_cast<uint32_t>(GetParamInt(kOpt, 8)));
    if (GetParamInt(kTiming, 0) == 0)
      SetModelFlags(0, zol::model::flag::kTimingFromInputs);
    // A loop from Y back to B would make B's properties depend on this block's own output; LOOP
    // takes B out of forward propagation.
    m_b.SetExcludeForward(GetParamInt(kLoop, 0) != 0);
  }
  bool OnForwardProperties(KPropertySet& set) override {
    Record(*this, set);
    return true;
  }
  void OnInitParameters() override {
    Observed& o = Mine(*this);
    // Node numbers follow s_nodes: 0 is A, 1 is B, 2 is Y. The answers are stored as 1.0 or 0.0.
    o.numbers["loopYA"] = AreNodesConnected(2, 0);
    o.numbers["loopYB"] = AreNodesConnected(2, 1);
  }
  bool OnSimulationPass() override {
    // Taken before the loop below drains the inputs, and overwritten in each pass, so the record
    // keeps the figure of the last one.
    Mine(*this).numbers["minAvailable"] = MinAvailableSamples();
    // One B sample is tried for each A sample, and 0.0 stands in when B has none. With A = 1, 2, 3
    // and B = 10 the output is 11, 2, 3; B samples beyond the length of A are not read.
    double a, b;
    while (m_a.Read(a)) m_y.Write(a + (m_b.Read(b) ? b : 0.0));
    ++Mine(*this).passes;
    return true;
  }

 private:
  KInputFIFO<double> m_a{0, m_firstNode};
  KInputFIFO<double> m_b{1, m_firstNode};
  KOutputFIFO<double> m_y{2, m_firstNode};
};

class MTGRD : public KSystemModelBasic {
 public:
  void OnInitParameters() override {
    // Index 1 is the BLOCKS row. The choice is stored because the pass must read the port in the
    // mode that was set up here.
    m_blocks = GetParamInt(1, 0) != 0;
    IKSysInputPort* port = m_in.Port();
    if (m_blocks ? port->SetupBlockBuffering(2, 1, 1, 0, 0) != 0
                 : port->SetupFIFOBuffering(1, 1, 0) != 0)
      throw std::runtime_error("guard buffering refused");
  }
  bool OnSimulationPass() override {
    IKSysInputPort* port = m_in.Port();
    if (m_blocks) {
      // Blocks of two with one guard sample on each side.
      while (GetSimulatorModel()->AdvanceInputBlocks() <= 0) {
        const double* block = nullptr;
        if (port->GetBlock(&block) != 0) break;
        // Indices 0 and 1 are the block itself, -1 and 2 the guards that the set-up asked for. For
        // samples s0 to s4 the block (s2, s3) writes s1, s2, s3, s4, so neighbouring blocks repeat
        // samples.
        for (int32_t k = -1; k <= 2; ++k) m_out.Write(block[k]);
      }
      return true;
    }
    int32_t n = 0;
    port->GetAvailableCount(&n);
    for (int32_t i = 0; i < n; ++i) {
      if (port->Advance() != 0) break;
      // Here a positive k reaches back in time, the reverse of the block index above: k = 1 is the
      // past sample, 0 the current and -1 the future one. Counting down gives time order.
      for (int32_t k = 1; k >= -1; --k) {
        // Preset for each read, so a sample that GetSample leaves unwritten shows up in the output
        // as -1.
        double v = -1.0;
        port->GetSample(&v, k);
        m_out.Write(v);
      }
    }
    return true;
  }

 private:
  KInputSysNode m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
  bool m_blocks = false;
};

/// Reads its parameters and options into its observations, scales its
/// nodes, warns and throws on request.
class MTPRB : public KSystemModelBasic {
 public:
  enum Param {
    kId,
    kOutScale,
    kInScale,
    kVec,
    kEmpty,
    kCVec,
    kWarn,
    kThrow,
    kTable
  };
  void OnSetupSimulation() override {
    double s = GetParamReal(kOutScale, DBL_MAX);
    if (s != DBL_MAX) ResampleDataStream(s);
    s = GetParamReal(kInScale, DBL_MAX);
    if (s != DBL_MAX) m_in.SetTimeScale(s);
  }
  bool OnForwardProperties(KPropertySet& set) override {
    Record(*this, set);
    return true;
  }
  void OnInitParameters() override {
    Observed& o = Mine(*this);
    double v[2] = {0, 0};
    // VEC defaults to five values but v has room for two; the last argument tells the call that
    // limit and must match the array size.
    o.numbers["vecCount"] = GetParamRealVector(kVec, v, 2);
    o.numbers["vec0"] = v[0];
    o.numbers["vec1"] = v[1];
    int32_t iv[2] = {0, 0};
    o.numbers["intCount"] = GetParamIntVector(kVec, iv, 2);
    // Room for one value, while CVEC defaults to two. The first of them, 2+3j, has the imaginary
    // part 3.
    std::complex<double> cv[1];
    o.numbers["complexCount"] = GetParamComplexVector(kCVec, cv, 1);
    o.numbers["complexIm"] = cv[0].imag();
    // The fallback -7 differs from the zeros used elsewhere, so a test can see that the fallback
    // was returned.
    o.numbers["emptyInt"] = GetParamInt(kEmpty, -7);
    // Reuses v, which is harmless because vec0 and vec1 are already stored; moving this up could
    // change them.
    o.numbers["emptyCount"] = GetParamRealVector(kEmpty, v, 2);
    o.numbers["z0"] = GetZ0();
    o.numbers["tamb"] = GetTamb();
    o.numbers["stop"] = GetStopTime();
    o.numbers["zeroTol"] = GetZeroTol();
    std::vector<double> table;
    GetParamTable(kTable, table);
    o.numbers["tableCount"] = static_cast<double>(table.size());
    // The default {7, 8} gives tableCount 2, table0 = 7 and table1 = 8.
    for (size_t i = 0; i < table.size(); ++i)
      o.numbers["table" + std::to_string(i)] = table[i];
    std::vector<std::complex<double>> ctable;
    GetParamComplexTable(kTable, ctable);
    o.numbers["ctableCount"] = static_cast<double>(ctable.size());
    if (!ctable.empty()) o.numbers["ctableLastIm"] = ctable.back().imag();
    for (int32_t i = 1; i <= GetParamInt(kWarn, 0); ++i)
      ReportWarningF("probe warning %d", i);
  }
  bool OnSimulationPass() override {
    // Throws before any sample moves, in three kinds that need different handlers: a standard
    // exception, a plain int and KFatalErrorExcept. Other values fall through to the copy loop.
    switch (GetParamInt(kThrow, 0)) {
      case 1:
        throw std::runtime_error("probe failed");
      case 2:
        throw 42;
      case 3:
        throw KFatalErrorExcept("probe broke");
    }
    double x;
    while (m_in.Read(x)) m_out.Write(x);
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
};

/// Answers its own RF calls at set-up: TRANSP makes it transparent.
class MTRF : public KSystemModelBasic {
 public:
  void OnSetupSimulation() override {
    if (GetParamInt(1, 0)) SetModelFlags(zol::model::flag::kRFTransparent);
  }
  void OnInitParameters() override {
    Observed& o = Mine(*this);
    void* rf = nullptr;
    // The result is stored first, so a refusal is recorded as 0 and the keys below stay absent.
    o.numbers["answersRF"] = QueryInterface(IID_IKSysRFBlock, &rf) == S_OK;
    if (!rf) return;
    auto* block = static_cast<IKSysRFBlock*>(rf);
    ComplexMatrix y;
    // The call takes an array of untyped pointers, here one matrix for one frequency. The results
    // land in y, so y must outlive the call.
    void* matrices[] = {&y};
    double f = 1e9;
    o.numbers["result"] = block->RFGetYMatrices(1, &f, matrices);
    o.numbers["size"] = y.Rows();
    // Elements count from 1, and they are read only when the matrix has two rows.
    if (y.Rows() == 2) {
      o.numbers["y11"] = y(1, 1).real();
      o.numbers["y12"] = y(1, 2).real();
      o.numbers["y21"] = y(2, 1).real();
      o.numbers["y22"] = y(2, 2).real();
    }
    // Gives back the reference that QueryInterface added.
    block->Release();
  }
  bool OnSimulationPass() override {
    double x;
    while (m_in.Read(x)) m_out.Write(x);
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
};

/// Carries a node index beyond its record's node count.
class MTBAD : public KSystemModelBasic {
 public:
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  KInputFIFO<double> m_extra{1, m_firstNode};
};

}  // namespace
}  // namespace modeltest

using modeltest::MTBAD;
using modeltest::MTFSRC;
using modeltest::MTGRD;
using modeltest::MTMRG;
using modeltest::MTPRB;
using modeltest::MTRF;
using modeltest::MTSNK;
using modeltest::MTSRC;
using modeltest::MTTSNK;
using modeltest::MTVSRC;

// Records: name, type, unit kind, attributes, default, description; nodes:
// name, description, kind, data type, unit kind, link group, attributes.
#define MT_RECORD(T, NODES, NPARAMS)                                         \
  static KSysBlockEleRecord<T, NODES> s_record_##T(                          \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

// The two counts are the rows of s_nodes and s_params without their terminators, and must change
// together with the tables.
MT_RECORD(MTSRC, 1, 8)
template <>
const KParamDef KConcreteEleRecord<MTSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"1e-6", L"Time step"},
    {L"N", 2, 15, 0, L"4", L"Samples per pass"},
    {L"START", 0, 15, 0, L"1", L"First value"},
    {L"TEXT", 3, 16, 0, L"\"\"", L"Source name"},
    {L"SPS", 0, 15, 0, L"", L"Samples per symbol"},
    {L"FREQ", 0, 0, 0, L"", L"Centre frequency"},
    {L"BPT", 0, 15, 0, L"", L"_BPTSTP"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTFSRC, 1, 8)
template <>
const KParamDef KConcreteEleRecord<MTFSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"1e-6", L"Time step"},
    {L"N", 2, 15, 0, L"4", L"Samples per pass"},
    {L"START", 0, 15, 0, L"1", L"First value"},
    {L"TEXT", 3, 16, 0, L"\"\"", L"Source name"},
    {L"SPS", 0, 15, 0, L"", L"Samples per symbol"},
    {L"FREQ", 0, 0, 0, L"", L"Centre frequency"},
    {L"BPT", 0, 15, 0, L"", L"_BPTSTP"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTFSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTSNK, 1, 3)
template <>
const KParamDef KConcreteEleRecord<MTSNK>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"", L"Time step asked for"},
    {L"THROWAT", 2, 15, 0, L"0", L"Pass that fails"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTSNK>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTMRG, 3, 4)
template <>
const KParamDef KConcreteEleRecord<MTMRG>::s_params[] = {
    {L"ID", 4, 16, 0, L"M", L"Element ID"},
    {L"OPT", 2, 15, 0, L"8", L"Resolver options"},
    {L"TIMING", 2, 15, 0, L"0", L"Choose the timing input"},
    {L"LOOP", 2, 15, 0, L"0", L"B is a loop input"},
    KParamDef::Terminator(),
};
// The row order fixes the node numbers that the members and AreNodesConnected use.
template <>
const KNodeDefRec KConcreteEleRecord<MTMRG>::s_nodes[] = {
    {L"A", L"", 1, 1, 15, 0, 0},
    {L"B", L"", 1, 1, 15, 0, 0},
    {L"Y", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTGRD, 2, 2)
template <>
const KParamDef KConcreteEleRecord<MTGRD>::s_params[] = {
    {L"ID", 4, 16, 0, L"G", L"Element ID"},
    {L"BLOCKS", 2, 15, 0, L"0", L"Block mode"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTGRD>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTPRB, 2, 9)
template <>
const KParamDef KConcreteEleRecord<MTPRB>::s_params[] = {
    {L"ID", 4, 16, 0, L"P", L"Element ID"},
    {L"OSCL", 0, 15, 0, L"", L"Output time scale"},
    {L"ISCL", 0, 15, 0, L"", L"Input time scale"},
    {L"VEC", 3, 15, 0, L"{1, 2, 3, 4, 5}", L"Five values"},
    {L"EMPTY", 2, 15, 0, L"", L"Left empty"},
    {L"CVEC", 3, 15, 0, L"{2+3j, 1}", L"Complex values"},
    {L"WARN", 2, 15, 0, L"0", L"Warnings to give"},
    {L"THROW", 2, 15, 0, L"0", L"What a pass throws"},
    {L"TABLE", 3, 15, 0x2000, L"{7, 8}", L"Values or a data file"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTPRB>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

// The count of 1 matches the table but not the class, whose m_extra sits at index 1. A second node
// row would remove the mismatch this block exists for.
MT_RECORD(MTBAD, 1, 1)
template <>
const KParamDef KConcreteEleRecord<MTBAD>::s_params[] = {
    {L"ID", 4, 16, 0, L"B", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTBAD>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTRF, 2, 2)
template <>
const KParamDef KConcreteEleRecord<MTRF>::s_params[] = {
    {L"ID", 4, 16, 0, L"R", L"Element ID"},
    {L"TRANSP", 2, 15, 0, L"0", L"Transparent for RF analyses"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<MTRF>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTVSRC, 1, 8)
template <>
const KParamDef KConcreteEleRecord<MTVSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"V", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"1e-6", L"Time step"},
    {L"N", 2, 15, 0, L"4", L"Samples per pass"},
    {L"START", 0, 15, 0, L"1", L"First value"},
    {L"TEXT", 3, 16, 0, L"\"\"", L"Source name"},
    {L"SPS", 0, 15, 0, L"", L"Samples per symbol"},
    {L"FREQ", 0, 0, 0, L"", L"Centre frequency"},
    {L"BPT", 0, 15, 0, L"", L"_BPTSTP"},
    KParamDef::Terminator(),
};
// Unit kind 9 instead of the 15 of MTFSRC is the only difference from its node.
template <>
const KNodeDefRec KConcreteEleRecord<MTVSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 9, 0, 0},
    KNodeDefRec::Terminator(),
};

MT_RECORD(MTTSNK, 1, 3)
template <>
const KParamDef KConcreteEleRecord<MTTSNK>::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"TSTEP", 0, 8, 0, L"", L"Time step asked for"},
    {L"THROWAT", 2, 15, 0, L"0", L"Pass that fails"},
    KParamDef::Terminator(),
};
// Unit kind 8 here, against 15 for MTSNK.
template <>
const KNodeDefRec KConcreteEleRecord<MTTSNK>::s_nodes[] = {
    {L"Input", L"", 1, 1, 8, 0, 0},
    KNodeDefRec::Terminator(),
};
