//===- TST2IN.cpp - Tests if two inputs are within a specified tolerance --===//
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/testing/ToleranceChecker.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"
#include "zol/IKSysSimulator.h"

namespace zol::blocks {

/// Compares inputs A and B sample by sample. A mismatch ends the run with
/// its values, unless "Test Result" is connected: then each compared pair
/// gives 1.0 (within tolerance) or 0.0 there. With MXSMP (or, when it is
/// empty, the stop time) the block ends the run after that many pairs.
class TST2IN : public KSystemModelBasic {
 public:
  // The values index the rows of s_params below, so both must keep the same order.
  enum Param : int32_t { kId, kTol, kTolTyp, kMxSmp, kSkipA, kSkipB, kChkCfrq };
  enum Node : int32_t { kInputA, kInputB, kResult };

 protected:
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  // Doubles as the value an empty MXSMP reads as and as the mark for "no limit".
  static constexpr int32_t kUnlimited = 0x7FFFFFFF;
  void CheckCenterFrequencies();
  /// Sweep control of this block; ignored without a simulator.
  void Sweep(int32_t code);

  KInputFIFO<double> m_inputA{kInputA, m_firstNode};
  KInputFIFO<double> m_inputB{kInputB, m_firstNode};
  KOutputFIFO<double> m_result{kResult, m_firstNode};
  ToleranceChecker m_checker;
  int32_t m_valuesPerSample = 0;
  int32_t m_maxSamples = kUnlimited;
  int32_t m_skipA = 0;
  int32_t m_skipB = 0;
  // Pairs compared since the start of the sweep point. Skipped samples are not counted, so the
  // sample number in a mismatch message starts at 0 after the skips.
  int32_t m_compared = 0;
  bool m_done = false;
  // Set together with m_done, so that the next pass sends the Stop code exactly once.
  bool m_stopPending = false;
  std::vector<double> m_a, m_b;
};

}  // namespace zol::blocks

using zol::blocks::TST2IN;

using Record = KSysBlockEleRecord<TST2IN, 3>;
using Tables = KConcreteEleRecord<TST2IN>;

static Record s_record ZOL_INIT_ORDER(TST2IN, Record)(
    7, 3, L"Testing\\TST2IN", L"TESTER_2_1@sys_block.syf",
    L"Tests if Two Inputs are Within a Specified Tolerance", L"ZOL", 1, 0x400,
    L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7233;

namespace {
// The index is handed to ToleranceChecker as its kind, so the order must follow
// ToleranceChecker::Kind, with A as the first value and B as the second.
const wchar_t* const kTolTypChoices[] = {L"Absolute", L"Percent of A",
                                         L"Percent of B", L"Percent of Larger",
                                         L"Percent of Smaller"};
const wchar_t* const kChkCfrqChoices[] = {L"No", L"Yes"};
}  // namespace

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"TOL", 0, 15, 0x800, L"1e-10", L"Maximum tolerance between inputs"},
    {L"TOLTYP", 8, 15, 0x800, L"0", L"Tolerance type", 5, kTolTypChoices},
    {L"MXSMP", 2, 15, 0x820, L"",
     L"Maximum samples to collect\nLeave empty to continually test samples"},
    {L"SKIPA", 2, 15, 0x800, L"0", L"Input A initial samples to skip"},
    {L"SKIPB", 2, 15, 0x800, L"0", L"Input B initial Samples to skip"},
    {L"CHKCFRQ", 8, 15, 0x800, L"0", L"Check center frequencies", 2,
     kChkCfrqChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TST2IN, Nodes) = {
    {L"Input A", L"", 1, 0, 15, 1, 0},
    {L"Input B", L"", 1, 0, 15, 1, 0},
    {L"Test Result",
     L"Test Result. No error messages are generated if this is connected.", 2,
     1, 15, 0, 1},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

void TST2IN::Sweep(int32_t code) {
  if (IKSysSimulator* sim = GetSimulator()) sim->SweepControl(this, code);
}

void TST2IN::CheckCenterFrequencies() {
  const char* name = m_inputA.DataType() == 3 ? "_BSFRQ" : "_SCTRFRQ";
  double a = 0.0, b = 0.0;
  // An absent property counts as 0 Hz: two inputs without it agree, while one without it fails
  // against a nonzero frequency.
  if (!m_inputA.GetProperty(name, a)) a = 0.0;
  if (!m_inputB.GetProperty(name, b)) b = 0.0;
  if (!zol::util::ApproxEqual(a, b, 0.0))
    ThrowError(
        "Center frequencies do not match: Input A=%lg Hz, Input B=%lg Hz", a,
        b);
}

void TST2IN::OnInitParameters() {
  const bool connected = m_inputA.IsConnected() && m_inputB.IsConnected();
  if (GetParamInt(kChkCfrq, 0) == 1 && connected) CheckCenterFrequencies();
  if (connected) {
    // An empty TOL reads as DBL_MAX, which no finite absolute difference exceeds.
    const double tol = GetParamReal(kTol, DBL_MAX);
    if (tol < 0.0) ThrowError("TOL invalid, must be >= 0.0");
    const int32_t kind = GetParamInt(kTolTyp, 0);
    if (kind < 0 || kind > 4) ThrowError("TOLTYP invalid");
    m_checker.Set(tol, kind);
    if (m_inputA.DataType() != m_inputB.DataType())
      ThrowError("InputA/InputB data types do not match");
    // The types are equal by now, so the width of A sizes both buffers. OnSimulationPass reads one
    // whole sample into each.
    m_valuesPerSample = m_inputA.ValuesPerSample();
    if (m_valuesPerSample == 0)
      ThrowError("Only Digital, Real and Complex data supported");
    m_a.assign(m_valuesPerSample, 0.0);
    m_b.assign(m_valuesPerSample, 0.0);
    m_maxSamples = GetParamInt(kMxSmp, kUnlimited);
    // Zero or a negative count means no limit, which also lets the stop time below set one.
    if (m_maxSamples <= 0) m_maxSamples = kUnlimited;
    double stop = 0.0;
    IKSysSimulator* sim = GetSimulator();
    if (m_maxSamples == kUnlimited && sim && sim->GetStopTime(&stop) == S_OK) {
      double t = 1.0;
      if (!m_inputA.GetProperty("_TSTEP", t)) t = 1.0;
      // Rounds stop / t to the nearest step and adds one for the sample at time zero: a stop time
      // of 10 with a step of 1 gives 11.5, hence 11 pairs. Below 2, that is with a stop time under
      // half a step, the run stays unlimited.
      const double n = stop / t + 1.5;
      if (n >= 2.0) {
        // Such a count does not fit an int32_t, so the block warns and keeps running without a
        // limit.
        if (n >= 2147483647.0)
          ReportWarningF("Stop time too large: Stop Time: %lg Time Step: %lg",
                         stop, t);
        else
          m_maxSamples = static_cast<int32_t>(n);
      }
    }
    m_skipA = GetParamInt(kSkipA, 0);
    m_skipB = GetParamInt(kSkipB, 0);
    m_compared = 0;
    m_done = false;
  } else {
    // With an input open there is nothing to compare: each pass then only discards what arrives,
    // and the block never asks for the end of the run.
    m_done = true;
    m_maxSamples = kUnlimited;
  }
  m_stopPending = false;
  // Must follow the choice of m_maxSamples, since it tells the simulator whether this block will
  // end the sweep.
  Sweep(m_maxSamples == kUnlimited ? zol::SweepCode::NoEnd
                                   : zol::SweepCode::BlockEndsSweep);
}

bool TST2IN::OnSimulationPass() {
  // The limit was reached in an earlier pass, or an input is open. Both inputs are still emptied
  // on each pass.
  if (m_done) {
    m_inputA.DiscardInput();
    m_inputB.DiscardInput();
    if (m_stopPending) {
      Sweep(zol::SweepCode::Stop);
      m_stopPending = false;
    }
    return true;
  }
  // The counters are members, so a skip that runs out of samples resumes in the next pass. Until
  // it is complete that input is empty, which keeps the loop below from comparing too early.
  // SKIPA=3 and SKIPB=1 pair A[3] with B[1].
  for (; m_skipA > 0 && m_inputA.Read(static_cast<void*>(m_a.data()));)
    --m_skipA;
  for (; m_skipB > 0 && m_inputB.Read(static_cast<void*>(m_b.data()));)
    --m_skipB;
  const bool report = m_result.IsConnected();
  // Both inputs are checked before either is read, so a surplus on one side stays queued for its
  // partner and the pairing never shifts.
  while (m_inputA.AvailableCount() > 0 && m_inputB.AvailableCount() > 0) {
    m_inputA.Read(static_cast<void*>(m_a.data()));
    m_inputB.Read(static_cast<void*>(m_b.data()));
    const int32_t i =
        m_checker.FirstMismatch(m_a.data(), m_b.data(), m_valuesPerSample);
    if (i < 0) {
      if (report) m_result.Write(1.0);
    } else if (report) {
      m_result.Write(0.0);
    } else {
      // Here i is the place within the sample: for complex data 0 is the real part and 1 the
      // imaginary part.
      ThrowError(
          "Input values mismatch, sample %d InputA[%d]=%.15g, "
          "InputB[%d]=%.15g",
          m_compared, i, m_a[i], i, m_b[i]);
    }
    // Mismatches reported at the output count too. Samples left after the break are discarded by
    // the next pass, which also sends the Stop code.
    if (++m_compared >= m_maxSamples) {
      m_done = true;
      m_stopPending = true;
      break;
    }
  }
  return true;
}

}  // namespace zol::blocks
