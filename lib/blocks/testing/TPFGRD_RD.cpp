//===- TPFGRD_RD.cpp - Past & future guard tester -------------------------===//
#include <cstdint>

#include "blocks/testing/GuardWindowBlock.h"
#include "model/KInputSysNode.h"
#include "model/KOutputFIFO.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysDataNode.h"
#include "zol/IKSysSimulatorModel.h"

namespace zol::blocks {

/// Reads its input through the host's guard buffering (FIFO mode when
/// PRSNT < 1, else blocks of PRSNT samples) and writes every sample the
/// host exposes around each current sample or block, oldest first.
class TPFGRD_RD : public GuardWindowBlock {
 protected:
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  void PassFifo(IKSysInputPort* port);
  void PassBlocks(IKSysInputPort* port);

  KInputSysNode m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
};

}  // namespace zol::blocks

using zol::blocks::TPFGRD_RD;

using Record = KSysBlockEleRecord<TPFGRD_RD, 2>;
using Tables = KConcreteEleRecord<TPFGRD_RD>;

static Record s_record ZOL_INIT_ORDER(TPFGRD_RD, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TPFGRD_RD", L"basic_1_1@sys_block.SYF",
    L"Past & Future Guard Tester", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"PAST", 2, 15, 0x800, L"1", L"Past guard samples"},
    {L"PRSNT", 2, 15, 0x800, L"0", L"Present block samples (0=FIFO)"},
    {L"FUTR", 2, 15, 0x800, L"1", L"Future guard samples"},
    {L"TSCL", 0, 15, 0x820, L"", L"Time scale (Out=In/TSCL)"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPFGRD_RD, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

void TPFGRD_RD::OnInitParameters() {
  ReadWindow();
  IKSysInputPort* port = m_input.Port();
  if (m_present < 1) {
    m_present = 0;
    if (!port || port->SetupFIFOBuffering(m_past, m_future, 0) != 0)
      ThrowError("SetupFIFOBuffering() failed!");
  } else if (!port || port->SetupBlockBuffering(m_present, m_past, m_future, 0,
                                                0) != 0) {
    ThrowError("SetupBlockBuffering() failed!");
  }
}

void TPFGRD_RD::PassFifo(IKSysInputPort* port) {
  int32_t n = 0;
  if (port->GetAvailableCount(&n) < 0) return;
  double sample[2] = {0.0, 0.0};
  for (int32_t i = 0; i < n; ++i) {
    port->Advance();
    for (int32_t k = m_past; k >= -m_future; --k) {
      port->GetSample(sample, k);
      m_output.Write(static_cast<const void*>(sample));
    }
  }
}

void TPFGRD_RD::PassBlocks(IKSysInputPort* port) {
  const int32_t v = m_input.ValuesPerSample() > 1 ? 2 : 1;
  IKSysSimulatorModel* model = GetSimulatorModel();
  while (model && model->AdvanceInputBlocks() <= 0) {
    const double* block = nullptr;
    if (port->GetBlock(&block) != 0 || !block) break;
    // The past guard, the block and the future guard.
    for (int32_t k = -m_past; k < m_present + m_future; ++k)
      m_output.Write(static_cast<const void*>(block + k * v));
  }
}

bool TPFGRD_RD::OnSimulationPass() {
  IKSysInputPort* port = m_input.Port();
  if (!port) return true;
  if (m_present == 0)
    PassFifo(port);
  else
    PassBlocks(port);
  return true;
}

}  // namespace zol::blocks
