//===- TPFGRD_BLD.cpp - Past & future guard unpacker ----------------------===//
#include <complex>
#include <cstdint>

#include "blocks/testing/GuardWindowBlock.h"
#include "blocks/testing/ShiftRegister.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// Rebuilds, from its plain input stream, the windows that the host's guard
/// buffering exposes: past + present + future samples, the first once
/// present + future samples have arrived (with zeros for the past), then
/// one every present samples.
class TPFGRD_BLD : public GuardWindowBlock {
 protected:
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
  ShiftRegister<std::complex<double>> m_window;
  int32_t m_count = 0;
};

}  // namespace zol::blocks

using zol::blocks::TPFGRD_BLD;

using Record = KSysBlockEleRecord<TPFGRD_BLD, 2>;
using Tables = KConcreteEleRecord<TPFGRD_BLD>;

static Record s_record ZOL_INIT_ORDER(TPFGRD_BLD, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TPFGRD_BLD", L"basic_1_1@sys_block.SYF",
    L"Past & Future Guard Unpacker", L"ZOL", 1, 0xC00, L"");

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
    {L"FUTR", 2, 15, 0x800, L"1", L"Future buard samples"},
    {L"TSCL", 0, 15, 0x820, L"", L"Time scale (Out=In/TSCL)"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPFGRD_BLD, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

void TPFGRD_BLD::OnInitParameters() {
  ReadWindow();
  if (m_present < 1) m_present = 1;
  m_window.Resize(m_past + m_present + m_future);
  for (int32_t i = 0; i < m_window.Size(); ++i) m_window.PushFront({0.0, 0.0});
  m_count = 0;
}

bool TPFGRD_BLD::OnSimulationPass() {
  const int32_t n = m_input.AvailableCount();
  for (int32_t i = 0; i < n; ++i) {
    double sample[2] = {0.0, 0.0};
    m_input.Read(static_cast<void*>(sample));
    m_window.PushBack({sample[0], sample[1]});
    if (++m_count < m_present + m_future) continue;
    for (int32_t k = 0; k < m_window.Size(); ++k) {
      const std::complex<double> x = m_window.At(k);
      const double out[2] = {x.real(), x.imag()};
      m_output.Write(static_cast<const void*>(out));
    }
    m_count -= m_present;
  }
  return true;
}

}  // namespace zol::blocks
