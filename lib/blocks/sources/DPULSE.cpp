//===- DPULSE.cpp - Digital pulse train -----------------------------------===//
//
// NIVAL initial symbols IVAL, then the pulse train of NVAL1 symbols VAL1
// and NVAL2 symbols VAL2, written one symbol at a time to the output FIFO
// and to the data queue of every subscribed meter ("_QUE.DSRC"). Each pass
// takes BLKSZ steps; the step after a full period reloads the counters and
// emits nothing.
//
//===----------------------------------------------------------------------===//
#include <algorithm>

#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSysQueuePublisher.h"
#include "model/KSysSourceModel.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class DPULSE : public KSysSourceModel {
 public:
  enum Param : int32_t {
    kId,
    kValue1,
    kCount1,
    kValue2,
    kCount2,
    kInitialCount,
    kInitialValue,
    kM,
    kRate,
    kBlockSize
  };

  DPULSE() : KSysSourceModel("DPULSE") {}

 protected:
  bool OnForwardProperties(KPropertySet& set) override;
  bool OnBackwardProperties(KPropertySet& set) override {
    const bool source = KSysSourceModel::OnBackwardProperties(set);
    const bool queue = m_publisher.PublishBackward(*this, set);
    return source && queue;
  }
  /// Each sweep point starts the pulse train afresh, with the counts of
  /// the forward step that follows.
  void OnInitParameters() override { m_reload = true; }
  bool OnSimulationPass() override;

 private:
  void Emit(double v) {
    m_output.Write(v);  // a full FIFO drops the symbol
    m_publisher.Write(v);
  }

  double m_value1 = 0.0, m_value2 = 0.0, m_initialValue = 0.0;
  int32_t m_count1 = 0, m_count2 = 0, m_initialCount = 0;
  int32_t m_alphabetSize = 2, m_symbolsPerPass = 0;
  int32_t m_remaining1 = 0, m_remaining2 = 0;
  bool m_reload = true;
  KSysQueuePublisher m_publisher{zol::prop::kQueDSrc};
  KOutputFIFO<double> m_output{0, m_firstNode};
};

}  // namespace zol::blocks
using zol::blocks::DPULSE;

using Record = KSysBlockEleRecord<DPULSE, 1>;
using Tables = KConcreteEleRecord<DPULSE>;

static Record s_record ZOL_INIT_ORDER(DPULSE, Record)(
    10, 3, L"PRE_RELEASE\\Sources\\Waveforms\\DPULSE", L"RND_D@sys_block.syf",
    L"Digital Pulse", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL1", 2, 15, 0x800, L"1", L"Value for first symbols in pulse train"},
    {L"NVAL1", 2, 15, 0x800, L"1", L"Number of VAL1 symbols"},
    {L"VAL2", 2, 15, 0x800, L"0", L"Value for second symbols in pulse train"},
    {L"NVAL2", 2, 15, 0x800, L"1", L"Number of VAL2 symbols"},
    {L"NIVAL", 2, 15, 0x800, L"0", L"Number of initial symbols"},
    {L"IVAL", 2, 15, 0x800, L"0", L"Initial off symbols"},
    {L"M", 2, 15, 0x820, L"",
     L"Alphabet size\nIf empty will be set to max(VAL1,VAL2)+1"},
    {L"RATE", 0, 15, 0x920, L"", L"Symbol rate"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Symbols per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(DPULSE, Nodes) = {
    {L"Output", L"Repeating Pulse Output", 2, 2, 15, 0, 2},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

bool DPULSE::OnForwardProperties(KPropertySet& set) {
  const int32_t value1 = GetParamInt(kValue1, 0);
  if (value1 < 0) ThrowError("VAL1 must be >= 0");
  m_count1 = GetParamInt(kCount1, 0);
  if (m_count1 < 0) ThrowError("NVAL1 must be >= 0");
  const int32_t value2 = GetParamInt(kValue2, 0);
  m_count2 = GetParamInt(kCount2, 0);
  if (m_count2 < 0) ThrowError("NVAL2 must be >= 0");
  m_initialCount = GetParamInt(kInitialCount, 0);
  if (m_initialCount < 0) ThrowError("NIVAL must be >= 0");
  int32_t initialValue = 0;
  if (m_initialCount >= 1) {
    initialValue = GetParamInt(kInitialValue, 0);
    if (initialValue < 0) ThrowError("IVAL must be >= 0");
  }
  m_value1 = value1;
  m_value2 = value2;
  m_initialValue = initialValue;

  m_alphabetSize = GetParamInt(kM, zol::model::kUndefinedInt);
  if (m_alphabetSize == zol::model::kUndefinedInt) {
    m_alphabetSize = std::max({value1, value2, initialValue}) + 1;
  } else {
    if (value1 >= m_alphabetSize) ThrowError("VAL1 must be < M");
    if (value2 >= m_alphabetSize) ThrowError("VAL2 must be < M");
    if (initialValue >= m_alphabetSize) ThrowError("IVAL must be < M");
  }

  int64_t perPass = GetParamInt(kBlockSize, 0);
  if (perPass < 1) perPass = int64_t{m_count1} + m_count2;
  m_symbolsPerPass = ClampBlockSize(perPass);

  if (!SetSourceRate(m_output, GetParamReal(kRate, zol::model::kUndefined),
                     true, nullptr, zol::model::kUndefined))
    ThrowError("RATE must be > 0.0");

  if (m_publisher.PublishForward(*this, set)) {
    SetAlphabetSize(set, m_alphabetSize);
    const double zero = 0.0;
    set.SetValues("_SRC.DPULSE", &zero, 1);
  }
  return true;
}

bool DPULSE::OnSimulationPass() {
  if (m_reload) {
    m_remaining1 = m_count1;
    m_remaining2 = m_count2;
    m_reload = false;
  }
  // The initial symbols go out once; the next forward step restores them.
  for (; m_initialCount > 0; --m_initialCount) Emit(m_initialValue);
  for (int32_t step = 0; step < m_symbolsPerPass; ++step) {
    if (m_remaining1 > 0) {
      Emit(m_value1);
      --m_remaining1;
    } else if (m_remaining2 > 0) {
      Emit(m_value2);
      --m_remaining2;
    } else {
      m_remaining1 = m_count1;
      m_remaining2 = m_count2;
    }
  }
  return true;
}

}  // namespace zol::blocks
