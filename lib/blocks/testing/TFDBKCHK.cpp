//===- TFDBKCHK.cpp - Feedback loop detection tester ----------------------===//
#include <algorithm>
#include <cstdint>
#include <vector>

#include "blocks/testing/TestParams.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulatorModel.h"

namespace zol::blocks {

/// Checks that the host reports a feedback path from output N (4, 5, 6) to
/// exactly the inputs its list ON names, and passes samples from input k
/// to output k + 3. An output with a listed loop starts with one sample of
/// zero, so the loop can run. NFDBK = 1 tells the host that the block
/// breaks no loop; then it passes nothing.
class TFDBKCHK : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kOut4, kOut5, kOut6, kNoFeedback };

  TFDBKCHK() { SetModelFlags(0, zol::model::flag::kTimingFromInputs); }

 protected:
  void OnStartSimulation() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;
  bool DoForward() override;
  bool DoBackward() override;

 private:
  static constexpr int32_t kChannels = 3;
  static constexpr int32_t kMaxPerPass = 100;

  KInputFIFO<double> m_in1{0, m_firstNode};
  KInputFIFO<double> m_in2{1, m_firstNode};
  KInputFIFO<double> m_in3{2, m_firstNode};
  KOutputFIFO<double> m_out4{3, m_firstNode};
  KOutputFIFO<double> m_out5{4, m_firstNode};
  KOutputFIFO<double> m_out6{5, m_firstNode};
  KInputFIFO<double>* const m_inputs[kChannels] = {&m_in1, &m_in2, &m_in3};
  KOutputFIFO<double>* const m_outputs[kChannels] = {&m_out4, &m_out5, &m_out6};
  bool m_noFeedback = false;
  bool m_primed[kChannels] = {false, false, false};
};

}  // namespace zol::blocks

using zol::blocks::TFDBKCHK;

using Record = KSysBlockEleRecord<TFDBKCHK, 6>;
using Tables = KConcreteEleRecord<TFDBKCHK>;

static Record s_record ZOL_INIT_ORDER(TFDBKCHK, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TFDBKCHK", L"basic_3_3@sys_block.SYF",
    L"Feedback Loop Detection Tester", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"O4", 2, 15, 0x800, L"0", L"Input nodes connected to output 4"},
    {L"O5", 2, 15, 0x800, L"0", L"Input nodes connected to output 5"},
    {L"O6", 2, 15, 0x800, L"0", L"Input nodes connected to output 6"},
    {L"NFDBK", 2, 15, 0x800, L"0", L"0-Normal, 1-Set no feedback loop flag"},
    KParamDef::Terminator(),
};

// Channel k joins input k to output k + 3 (link group k).
// clang-format off
// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TFDBKCHK, Nodes) = {
    {L"Node 1", L"", 1, 0, 15, 1, 0},
    {L"Node 2", L"", 1, 0, 15, 2, 0},
    {L"Node 3", L"", 1, 0, 15, 3, 0},
    {L"Node 4", L"", 2, 0, 15, 1, 0},
    {L"Node 5", L"", 2, 0, 15, 2, 0},
    {L"Node 6", L"", 2, 0, 15, 3, 0},
    KNodeDefRec::Terminator(),
};
// clang-format on

namespace zol::blocks {

void TFDBKCHK::OnStartSimulation() {
  m_noFeedback = GetParamInt(kNoFeedback, 0) == 1;
  if (m_noFeedback)
    if (IKSysSimulatorModel* model = GetSimulatorModel()) model->SetFlag(1, 1);
}

void TFDBKCHK::OnInitParameters() {
  const int32_t lists[kChannels] = {kOut4, kOut5, kOut6};
  for (int32_t k = 0; k < kChannels; ++k) {
    const int32_t output = k + 4;
    const std::vector<int32_t> listed = IntValues(*this, lists[k]);
    m_primed[k] = false;
    for (int32_t input = 1; input <= kChannels; ++input) {
      const bool expected =
          std::find(listed.begin(), listed.end(), input) != listed.end();
      const bool actual = AreNodesConnected(output - 1, input - 1);
      if (!expected && actual)
        ThrowError("Unexpected feedback loop from output %d to input %d found",
                   output, input);
      if (expected && !actual)
        ThrowError("Feedback loop from output %d to input %d not found", output,
                   input);
      m_primed[k] = m_primed[k] || expected;
    }
  }
}

bool TFDBKCHK::OnSimulationPass() {
  for (int32_t k = 0; k < kChannels; ++k) {
    KInputFIFO<double>& in = *m_inputs[k];
    KOutputFIFO<double>& out = *m_outputs[k];
    if (!in.IsConnected()) continue;
    if (m_noFeedback) {
      in.DiscardInput();
      continue;
    }
    const int32_t type = in.DataType();
    if (type < 1 || type > 3) continue;
    double sample[2] = {0.0, 0.0};
    if (m_primed[k]) {
      out.Write(static_cast<const void*>(sample));
      m_primed[k] = false;
    }
    for (int32_t n = 0; n < kMaxPerPass && in.Read(static_cast<void*>(sample));
         ++n)
      out.Write(static_cast<const void*>(sample));
  }
  return true;
}

bool TFDBKCHK::DoForward() {
  for (KOutputFIFO<double>* out : m_outputs) out->EndPropertyList();
  return KSystemModelBasic::DoForward();
}

bool TFDBKCHK::DoBackward() {
  for (KInputFIFO<double>* in : m_inputs) in->EndPropertyList();
  return KSystemModelBasic::DoBackward();
}

}  // namespace zol::blocks
