//===- TestBlocks.cpp - Small blocks that exercise the engine -------------===//
#include "TestBlocks.h"

#include <cfloat>

#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSimControlModel.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

namespace zol::testblocks {

// One log is shared by all blocks, and it is returned by reference so that callers can read it in
// order and empty it. As a function-local static it is built on first use, so it does not depend
// on the order in which other static objects are constructed.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
void ClearCalls() { Calls().clear(); }

namespace {

// Builds an entry from the block's name and the event, such as "K:Cleanup", so that two blocks of
// one type can be told apart in the log.
void Note(KSystemModel& m, const char* what) {
  Calls().push_back(std::string(m.GetBlockName(1)) + ":" + what);
}

// Gives SweepControl the interface pointer it identifies the caller by. The cast goes to
// IKSysSimModel2 first and converts to IKSysSimModel on return, which fixes the base path taken.
IKSysSimModel* Self(KSystemModel* m) { return static_cast<IKSysSimModel2*>(m); }

class TSRC : public KSystemModelBasic {
 public:
  // These are positions in s_params, counted from 0 with ID first. Reordering either list means
  // reordering the other.
  enum { kId, kVal, kBlkSz, kRate, kStopAt };

 private:
  bool OnForwardProperties(KPropertySet& set) override {
    // The step is the reciprocal of the rate: RATE 1000 publishes 0.001 s.
    double t = 1.0 / GetParamReal(kRate, 1000.0);
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override {
    GetParamTable(kVal, m_values);
    // The pass takes m_pos modulo the list size, so an empty list would divide by zero. A single
    // 0.0 makes the source put out zeros instead.
    if (m_values.empty()) m_values.push_back(0.0);
    m_block = GetParamInt(kBlkSz, 4);
    m_stopAt = GetParamInt(kStopAt, 0);
    // Must use the same m_block as the fill loop in OnSimulationPass, which writes exactly that
    // many samples into the buffer.
    m_out.SetupBlockBuffering(m_block);
    m_pos = 0;
    m_passes = 0;
  }
  bool OnSimulationPass() override {
    double* b = m_out.BlockBuffer();
    if (!b) ThrowError("no output block");
    // m_pos carries on from pass to pass, so the cycle does not restart with each block. With
    // values {1, 2, 3} and a block of 4, the first pass gives 1, 2, 3, 1 and the second 2, 3, 1,
    // 2.
    for (int32_t i = 0; i < m_block; ++i)
      b[i] = m_values[m_pos++ % m_values.size()];
    AdvanceBlockOutputs();
    // False ends the run. With STOPAT 3, passes 1 and 2 return true and pass 3 returns false,
    // after its block has already been handed on. STOPAT 0 short-circuits the test, so passes are
    // not even counted.
    return !(m_stopAt > 0 && ++m_passes >= m_stopAt);
  }
  void OnCleanup() override { Note(*this, "Cleanup"); }

  // The first argument is the node's position in s_nodes.
  KBaseOutputBlock m_out{0, m_firstNode};
  std::vector<double> m_values;
  int32_t m_block = 4, m_stopAt = 0, m_passes = 0;
  size_t m_pos = 0;
};

class TGAIN : public KSystemModelBasic {
  void OnInitParameters() override { m_gain = GetParamReal(1, 1.0); }
  // Drains whatever is queued, so a pass may handle no sample or many. Nothing is kept between
  // passes.
  bool OnSimulationPass() override {
    double v;
    while (m_in.Read(v)) m_out.Write(v * m_gain);
    return true;
  }
  void OnCleanup() override { Note(*this, "Cleanup"); }

  KInputFIFO<double> m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
  double m_gain = 1.0;
};

class TADD : public KSystemModelBasic {
 public:
  TADD() {
    // Input B gets its signal from this block's own output, so its properties would depend on
    // themselves. It is left out of both directions, and A alone carries them.
    m_b.SetExcludeForward(true);
    m_b.SetExcludeBackward(true);
  }

 private:
  void OnInitParameters() override {
    // Cleared at each initialisation so that the loop gets a fresh starting sample. The entry
    // added below begins with a fixed "ADD", not the block's name, and reads "ADD:loop B yes, loop
    // A no" when only B is fed back.
    m_primed = false;
    // Output -> input B closes the loop through G; input A is fed from S.
    Calls().push_back(std::string("ADD:loop B ") +
                      (AreNodesConnected(2, 1) ? "yes" : "no") + ", loop A " +
                      (AreNodesConnected(2, 0) ? "yes" : "no"));
  }
  bool OnSimulationPass() override {
    // B has nothing to read until this block has written something, so without this one sample the
    // loop would never start. With a gain of 1 in the loop and A = 1, 2, 3, the output is 0, 1, 3,
    // 6.
    if (!m_primed) {
      m_out.Write(0.0);  // the loop's first sample
      m_primed = true;
    }
    double a = 0.0, b = 0.0;
    // Both inputs are checked before either is read, so a sample is never taken without its
    // partner. Surplus samples on A wait for the loop to deliver.
    while (m_a.AvailableCount() > 0 && m_b.AvailableCount() > 0) {
      m_a.Read(a);
      m_b.Read(b);
      m_out.Write(a + b);
    }
    return true;
  }
  void OnCleanup() override { Note(*this, "Cleanup"); }

  KInputFIFO<double> m_a{0, m_firstNode};
  KInputFIFO<double> m_b{1, m_firstNode};
  KOutputFIFO<double> m_out{2, m_firstNode};
  bool m_primed = false;
};

// The register is opened at the start of the simulation, begun anew at each OnInitParameters and
// updated by every pass that completes. OnInitParameters uses m_reg unchecked, so
// OnStartSimulation has to come first.
class TSINK : public KSystemModelBasic {
 public:
  enum { kId, kNsmp, kPass, kCode, kIdle, kLabel, kStopSet };

 private:
  void OnStartSimulation() override {
    // A register that is already open is kept, so a repeated start does not open a second one and
    // lose the first. A nonzero result counts as failure.
    if (!m_reg &&
        GetSimulator()->OpenDataRegister(GetBlockName(1), 1, &m_reg) != 0)
      ThrowError("no register");
    // Only negative values act here: -0.005 sets a stop time of 0.005. Positive ones are handled
    // in OnInitParameters.
    if (double t = GetParamReal(kStopSet, 0.0); t < 0.0)
      GetSimulator()->SetStopTime(-t);
  }
  void OnInitParameters() override {
    m_count = 0;
    m_sum = 0.0;
    m_passes = 0;
    m_done = false;
    m_nsmp = GetParamInt(kNsmp, 0);
    m_codePass = GetParamInt(kPass, 0);
    m_code = GetParamInt(kCode, 0);
    m_idle = GetParamInt(kIdle, 0) != 0;
    Calls().push_back(std::string(GetBlockName(1)) + ":label " +
                      GetParamString(kLabel));
    if (double t = GetParamReal(kStopSet, 0.0); t > 0.0) {
      GetSimulator()->SetStopTime(t);
      // std::to_string prints six decimals, so 0.002 appears as "0.002000".
      std::string line = std::string(GetBlockName(1)) +
                         " set the stop time to " + std::to_string(t) + "\n";
      PrintText(line.c_str());
    }
    m_reg->Begin();
    // Code 0 claims control of the sweep; code 3 in OnSimulationPass later asks for the next
    // point. With NSMP 0 neither is sent from these two places.
    if (m_nsmp > 0) GetSimulator()->SweepControl(Self(this), 0);
  }
  bool OnSimulationPass() override {
    ++m_passes;
    // Passes count from 1 and the test is for equality, so the code goes out once per
    // initialisation, before this pass reads any input. PASS 0 turns it off.
    if (m_codePass > 0 && m_passes == m_codePass) {
      // Any negative CODE throws, not just -1. The register then keeps the values of the pass
      // before.
      if (m_code < 0) ThrowError("sink failed on purpose at pass %d", m_passes);
      GetSimulator()->SweepControl(Self(this), m_code);
    }
    double v;
    // Read comes last in the condition, so no sample is consumed once the sink is idle or done.
    // With NSMP 3 and four samples queued, the fourth stays in the input and the count stops at
    // exactly 3.
    while (!m_idle && !m_done && m_in.Read(v)) {
      ++m_count;
      m_sum += v;
      if (m_nsmp > 0 && m_count == m_nsmp) {
        m_done = true;
        GetSimulator()->SweepControl(Self(this), 3);
      }
    }
    // Both values are overwritten on each pass, so they are running totals since OnInitParameters.
    m_reg->SetValue(0, static_cast<double>(m_count));
    m_reg->SetValue(1, m_sum);
    return true;
  }
  void OnCleanup() override {
    Note(*this, "Cleanup");
    std::string line = std::string(GetBlockName(1)) + " read " +
                       std::to_string(m_count) + " samples\n";
    PrintText(line.c_str());
  }

 public:
  // m_reg is still null if the simulation never started or the register could not be opened.
  ~TSINK() override {
    if (m_reg) m_reg->Release();
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  IKSysDataPipe* m_reg = nullptr;
  int32_t m_count = 0, m_nsmp = 0, m_passes = 0, m_codePass = 0, m_code = 0;
  double m_sum = 0.0;
  bool m_done = false;
  bool m_idle = false;
};

/// Answers IKSimControlModel without taking control of the sweep, as a
/// meter that does not sweep: ends the whole run itself (SweepControl
/// code 1) once it has read NSMP samples.
class TSTOP : public KSystemModelBasic, public IKSimControlModel {
 public:
  // Only the control interface is answered here; other requests go to the base class. As COM
  // requires, the returned pointer carries its own reference.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKSimControlModel) {
      *out = static_cast<IKSimControlModel*>(this);
      AddRef();
      return S_OK;
    }
    return KSystemModelBasic::QueryInterface(iid, out);
  }
  // Both bases declare AddRef and Release. Forwarding them to the model base keeps a single count,
  // whichever interface the caller holds.
  ULONG AddRef() override { return KSystemModelBasic::AddRef(); }
  ULONG Release() override { return KSystemModelBasic::Release(); }
  // Succeeds without adding anything to the collector, so no sweep is declared.
  HRESULT DeclareSweeps(IKSysSweepCollector*) override { return S_OK; }
  using KSystemModelBasic::Reserved4;
  // Overriding this overload would hide the base class's Reserved4, which the using declaration
  // above keeps visible.
  HRESULT Reserved4(void*, void*) override { return S_OK; }

 private:
  void OnInitParameters() override {
    m_count = 0;
    m_nsmp = GetParamInt(1, 1);
  }
  bool OnSimulationPass() override {
    double v;
    // The count is tested before Read, so nothing beyond NSMP is consumed and the code is sent
    // once. With NSMP 0 the loop never runs, so this block never ends the run.
    while (m_count < m_nsmp && m_in.Read(v))
      if (++m_count == m_nsmp) GetSimulator()->SweepControl(Self(this), 1);
    return true;
  }
  // Unlike the sink's cleanup, this one prints but adds no entry to Calls().
  void OnCleanup() override {
    PrintText((std::string(GetBlockName(1)) + " read " +
               std::to_string(m_count) + " samples\n")
                  .c_str());
  }

  KInputFIFO<double> m_in{0, m_firstNode};
  int32_t m_count = 0, m_nsmp = 1;
};

/// A source that publishes its time step but never puts out a sample.
class TMUTE : public KSystemModelBasic {
  bool OnForwardProperties(KPropertySet& set) override {
    double t = 1e-3;
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override {}
  // Reports success although nothing was written to m_out, so this block itself never asks for the
  // run to end.
  bool OnSimulationPass() override { return true; }

  KOutputFIFO<double> m_out{0, m_firstNode};
};

/// Never completes its forward step and says why.
class TSTALL : public KSystemModelBasic {
  bool OnForwardProperties(KPropertySet&) override {
    // The reason is set before returning false, so it is already in place when the step is seen to
    // be incomplete.
    GetSimulatorModel()->SetPendingMessage(L"waiting for Godot", 1);
    return false;
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }
  void OnCleanup() override { Note(*this, "Cleanup"); }

  KInputFIFO<double> m_in{0, m_firstNode};
};

}  // namespace
}  // namespace zol::testblocks

using zol::testblocks::TADD;
using zol::testblocks::TGAIN;
using zol::testblocks::TMUTE;
using zol::testblocks::TSINK;
using zol::testblocks::TSRC;
using zol::testblocks::TSTALL;
using zol::testblocks::TSTOP;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef KConcreteEleRecord<TSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"VAL", 3, 15, 0, L"{1, 2, 3}", L"Values"},
    {L"BLKSZ", 2, 15, 0, L"4", L"Samples per pass"},
    {L"RATE", 0, 0, 0, L"1000", L"Sampling frequency"},
    {L"STOPAT", 2, 15, 0, L"0", L"Passes until the end of the run"},
    KParamDef::Terminator(),
};
// Node order defines the indices given to the port members. These explicit specialisations must
// come before the records at the end, whose use of the template would otherwise instantiate it
// first.
template <>
const KNodeDefRec KConcreteEleRecord<TSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TSRC>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TSRC>::s_infoId = 0;

// The block reads G by the literal index 1, so ID has to stay first.
template <>
const KParamDef KConcreteEleRecord<TGAIN>::s_params[] = {
    {L"ID", 4, 16, 0, L"G", L"Element ID"},
    {L"G", 0, 15, 0, L"1", L"Gain"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<TGAIN>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TGAIN>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TGAIN>::s_infoId = 0;

template <>
const KParamDef KConcreteEleRecord<TADD>::s_params[] = {
    {L"ID", 4, 16, 0, L"ADD", L"Element ID"},
    KParamDef::Terminator(),
};
// The order gives A = 0, B = 1 and Output = 2, the numbers passed to AreNodesConnected.
template <>
const KNodeDefRec KConcreteEleRecord<TADD>::s_nodes[] = {
    {L"Input A", L"", 1, 0, 15, 0, 0},
    {L"Input B", L"", 1, 0, 15, 0, 0},
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TADD>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TADD>::s_infoId = 0;

// Must stay in step with the enum in TSINK, from ID at 0 to STOPSET at 6.
template <>
const KParamDef KConcreteEleRecord<TSINK>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    {L"NSMP", 2, 15, 0, L"0", L"Samples per sweep point (0: no control)"},
    {L"PASS", 2, 15, 0, L"0", L"Pass at which CODE is sent"},
    {L"CODE", 2, 15, 0, L"0", L"SweepControl code to send (-1: throw)"},
    {L"IDLE", 2, 15, 0, L"0", L"1: never read the input"},
    {L"LABEL", 3, 15, 0, L"-", L"A text noted at InitParameters"},
    {L"STOPSET", 0, 15, 0, L"0",
     L"> 0: SetStopTime at InitParameters, < 0: -STOPSET at the start"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<TSINK>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TSINK>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TSINK>::s_infoId = 0;

template <>
const KParamDef KConcreteEleRecord<TSTALL>::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<TSTALL>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TSTALL>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TSTALL>::s_infoId = 0;

// NSMP is read by the literal index 1.
template <>
const KParamDef KConcreteEleRecord<TSTOP>::s_params[] = {
    {L"ID", 4, 16, 0, L"P", L"Element ID"},
    {L"NSMP", 2, 15, 0, L"1", L"Samples after which the run ends"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<TSTOP>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TSTOP>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TSTOP>::s_infoId = 0;

// There is no rate parameter, because the time step is fixed in the block.
template <>
const KParamDef KConcreteEleRecord<TMUTE>::s_params[] = {
    {L"ID", 4, 16, 0, L"M", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<TMUTE>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<TMUTE>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<TMUTE>::s_infoId = 0;

namespace {
// Records attach themselves to the element factory when constructed.
KSysBlockEleRecord<TSRC, 1> s_src(5, 0, L"TEST\\TSRC", L"", L"Test source",
                                  L"ZOL", 1, 0, L"");
// The template number matches the rows in s_nodes and the first argument those in s_params, both
// without the terminator: two nodes and two parameters here. Adding a row means raising the
// matching number.
KSysBlockEleRecord<TGAIN, 2> s_gain(2, 0, L"TEST\\TGAIN", L"", L"Test gain",
                                    L"ZOL", 1, 0, L"");
KSysBlockEleRecord<TADD, 3> s_add(1, 0, L"TEST\\TADD", L"", L"Test adder",
                                  L"ZOL", 1, 0, L"");
KSysBlockEleRecord<TSTALL, 1> s_stall(1, 0, L"TEST\\TSTALL", L"",
                                      L"Test block that never completes",
                                      L"ZOL", 1, 0, L"");
KSysBlockEleRecord<TSTOP, 1> s_stop(2, 0, L"TEST\\TSTOP", L"",
                                    L"Test block that ends the run", L"ZOL", 1,
                                    0, L"");
KSysBlockEleRecord<TMUTE, 1> s_mute(1, 0, L"TEST\\TMUTE", L"",
                                    L"Test source that never outputs", L"ZOL",
                                    1, 0, L"");
// Seven parameters, ID to STOPSET, and one node.
KSysBlockEleRecord<TSINK, 1> s_sink(7, 0, L"TEST\\TSINK", L"", L"Test sink",
                                    L"ZOL", 1, 0, L"");
}  // namespace
