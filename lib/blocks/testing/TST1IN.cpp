//===- TST1IN.cpp - Tests the input versus a specified vector -------------===//
#include <cfloat>
#include <complex>
#include <cstdint>
#include <vector>

#include "blocks/testing/ToleranceChecker.h"
#include "model/ComplexMatrix.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKTabularData.h"

namespace zol::blocks {

/// Compares its input, sample by sample, with the reference values REF (a
/// list, or column REFCOL of a data file). A mismatch ends the run with its
/// values, unless "Test Result" is connected: then each compared sample
/// gives 1.0 (within tolerance) or 0.0 there. CNTRL says what happens once
/// every reference value has been compared.
class TST1IN : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kRef, kRefCol, kTol, kTolTyp, kCntrl, kSkipIn };
  enum Node : int32_t { kInput, kResult };
  enum EndAction : int32_t { kStop, kRepeat, kNewSweep, kIgnoreInputs };

 protected:
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  /// The reference values of column REFCOL (complex values as re, im).
  void ReadReference(bool complex);
  void Sweep(int32_t code);
  /// Acts on CNTRL at the end of the reference; true ends the pass.
  bool EndOfReference();

  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_result{kResult, m_firstNode};
  ToleranceChecker m_checker;
  std::vector<double> m_reference;
  size_t m_position = 0;
  int32_t m_valuesPerSample = 0;
  int32_t m_skip = 0;
  int32_t m_sample = 0;
  int32_t m_endAction = kStop;
  bool m_done = false;
  bool m_ignoring = false;
  bool m_stopPending = false;
};

}  // namespace zol::blocks

using zol::blocks::TST1IN;

using Record = KSysBlockEleRecord<TST1IN, 2>;
using Tables = KConcreteEleRecord<TST1IN>;

static Record s_record ZOL_INIT_ORDER(TST1IN, Record)(
    7, 3, L"Testing\\TST1IN", L"TESTER_1_1@sys_block.syf",
    L"Tests the Input versus a Specified Vector", L"ZOL", 1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7232;

namespace {
const wchar_t* const kTolTypChoices[] = {
    L"Absolute", L"Percent of REF", L"Percent of Input", L"Percent of Larger",
    L"Percent of Smaller"};
const wchar_t* const kCntrlChoices[] = {L"Stop", L"Repeat", L"New Sweep",
                                        L"Ignore Inputs"};
}  // namespace

// REF may name a data file (attribute bit 0x2000).
// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"REF", 3, 15, 0x2800, L"1+j", L"Reference values to compare against"},
    {L"REFCOL", 2, 15, 0x800, L"1",
     L"Data file column for reference (1 based)"},
    {L"TOL", 0, 15, 0x800, L"1e-10",
     L"Maximum tolerance between input and reference values"},
    {L"TOLTYP", 8, 15, 0x800, L"1", L"Tolerance type", 5, kTolTypChoices},
    {L"CNTRL", 8, 15, 0x800, L"0",
     L"End of REF action\nAction to perform when all REF values have been "
     L"checked",
     4, kCntrlChoices},
    {L"SKIPIN", 2, 15, 0x800, L"0", L"Initial input samples to skip"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TST1IN, Nodes) = {
    {L"Data To Test", L"", 1, 0, 15, 0, 0},
    {L"Test Result",
     L"Test Result. No error message is generated if this is connected.", 2, 1,
     15, 0, 1},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

void TST1IN::Sweep(int32_t code) {
  if (IKSysSimulator* sim = GetSimulator()) sim->SweepControl(this, code);
}

void TST1IN::ReadReference(bool complex) {
  // A data file gives a table whose columns REFCOL chooses from; a list of
  // values is one column.
  void* data = nullptr;
  const bool table = GetParamDataFile(IID_IKTabularData, &data, kRef);
  if (data) static_cast<IKTabularData*>(data)->Release();
  ComplexMatrix cm;
  RealMatrix rm;
  int32_t rows = 0, cols = 0;
  if (complex) {
    GetParamComplexMatrix(kRef, cm);
    rows = cm.Rows(), cols = cm.Cols();
  } else {
    GetParamRealMatrix(kRef, rm);
    rows = rm.Rows(), cols = rm.Cols();
  }
  if (!table) std::swap(rows, cols);  // one row of values: one column
  if (rows < 1 || cols < 1) ThrowError("REF must not be empty");
  const int32_t column = GetParamInt(kRefCol, 1);
  if (column < 1 || column > cols)
    ThrowError(
        "REFCOL must be > 0 and <= the number of columns in the reference "
        "data.");
  m_reference.clear();
  for (int32_t r = 1; r <= rows; ++r) {
    const int32_t i = table ? r : 1, j = table ? column : r;
    if (complex) {
      m_reference.push_back(cm(i, j).real());
      m_reference.push_back(cm(i, j).imag());
    } else {
      m_reference.push_back(rm(i, j));
    }
  }
}

void TST1IN::OnInitParameters() {
  if (!m_input.IsConnected()) {
    Sweep(zol::SweepCode::NoEnd);
    m_ignoring = true;
    m_done = false;
    return;
  }
  const double tol = GetParamReal(kTol, DBL_MAX);
  if (tol < 0.0) ThrowError("TOL invalid, must be >= 0.0");
  const int32_t kind = GetParamInt(kTolTyp, 0);
  if (kind < 0 || kind > 4) ThrowError("TOLTYP invalid");
  m_checker.Set(tol, kind);
  m_skip = GetParamInt(kSkipIn, 0);
  m_endAction = GetParamInt(kCntrl, kStop);
  Sweep(zol::SweepCode::BlockEndsSweep);
  m_valuesPerSample = m_input.ValuesPerSample();
  if (m_valuesPerSample != 1 && m_valuesPerSample != 2)
    ThrowError("Only Digital, Real and Complex data types supported");
  ReadReference(m_valuesPerSample == 2);
  m_position = 0;
  m_sample = 0;
  m_ignoring = false;
  m_stopPending = false;
  m_done = false;
}

bool TST1IN::EndOfReference() {
  switch (m_endAction) {
    case kStop:
      m_done = true;
      m_stopPending = true;
      return true;
    case kRepeat:
      Sweep(zol::SweepCode::NoEnd);
      m_position = 0;
      return false;
    case kNewSweep:
      if (IKSysSimulator* sim = GetSimulator()) {
        sim->NotifyNextSweep();
        sim->SweepControl(this, zol::SweepCode::NextSweep);
      }
      m_position = 0;
      return false;
    case kIgnoreInputs:
      m_ignoring = true;
      Sweep(zol::SweepCode::NoEnd);
      return true;
    default:
      m_position = 0;
      return false;
  }
}

bool TST1IN::OnSimulationPass() {
  if (m_done) {
    m_input.DiscardInput();
    if (m_stopPending) {
      Sweep(zol::SweepCode::Stop);
      m_stopPending = false;
    }
    return true;
  }
  if (m_ignoring) {
    m_input.DiscardInput();
    return true;
  }
  const bool report = m_result.IsConnected();
  double sample[2] = {0.0, 0.0};
  while (m_input.Read(static_cast<void*>(sample))) {
    if (m_skip > 0) {
      --m_skip;
      ++m_sample;
      continue;
    }
    const double* ref = m_reference.data() + m_position;
    const int32_t i = m_checker.FirstMismatch(ref, sample, m_valuesPerSample);
    if (i < 0) {
      if (report) m_result.Write(1.0);
    } else if (report) {
      m_result.Write(0.0);
    } else {
      ThrowError(
          "Input value mismatch, sample %d Input[%d]=%.15g, REF[%d]=%.15g",
          m_sample, i, sample[i], i, ref[i]);
    }
    m_position += m_valuesPerSample;
    if (m_position >= m_reference.size()) {
      const bool endPass = EndOfReference();
      ++m_sample;
      if (endPass) break;
      continue;
    }
    ++m_sample;
  }
  return true;
}

}  // namespace zol::blocks
