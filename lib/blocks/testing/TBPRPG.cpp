//===- TBPRPG.cpp - Test back property propagation ------------------------===//
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/testing/TestParams.h"
#include "model/KInputSysNode.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// Reflects the forward property PNAME arriving at input i, times SCL[i],
/// back upstream as RNAME through input MAP[i] (1-based; 0 or less skips
/// the input). Its samples are dropped.
class TBPRPG : public KSystemModelBasic {
 public:
  // Values are row positions in s_params, so both must be reordered together.
  enum Param : int32_t { kId, kMap, kScale, kPropertyName, kReflectedName };
  // Zero-based, whereas MAP counts from 1: a MAP entry of 1 means kInput1.
  enum Node : int32_t { kInput1, kInput2, kInput3 };

 protected:
  // Nothing to do here, because DoForward reads every parameter it needs itself.
  void OnInitParameters() override {}
  bool OnSimulationPass() override;
  bool DoForward() override;

 private:
  KInputSysNode m_input1{kInput1, m_firstNode};
  KInputSysNode m_input2{kInput2, m_firstNode};
  KInputSysNode m_input3{kInput3, m_firstNode};
  // Indexed both by source input and by MAP target, so the order must follow the node numbers.
  KInputSysNode* const m_inputs[3] = {&m_input1, &m_input2, &m_input3};
  // At most three entries once DoForward has trimmed it; inputs beyond a shorter list reflect
  // nothing.
  std::vector<int32_t> m_map;
  // Padded to at least three entries, so each index valid in m_map is valid here too.
  std::vector<double> m_scale;
};

}  // namespace zol::blocks

using zol::blocks::TBPRPG;

using Record = KSysBlockEleRecord<TBPRPG, 3>;
using Tables = KConcreteEleRecord<TBPRPG>;

static Record s_record ZOL_INIT_ORDER(TBPRPG, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TBPRPG", L"BASIC_3_0@sys_block.SYF",
    L"Test Back Property Propagation", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"MAP", 2, 15, 0, L"{1,2,3}", L"Back propagation mapping"},
    {L"SCL", 0, 15, 0, L"{2,2,2}", L"Back propagation scaling"},
    {L"PNAME", 3, 15, 0, L"\"FWD\"", L"Property name"},
    {L"RNAME", 3, 15, 0, L"\"RFL\"", L"Reflected property name"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TBPRPG, Nodes) = {
    {L"Input1", L"", 1, 1, 15, 0, 0},
    {L"Input2", L"", 1, 1, 15, 0, 0},
    {L"Input3", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

// Runs in the forward pass yet writes to input nodes, which is what sends the property back
// upstream. Parameters are read afresh on each call.
bool TBPRPG::DoForward() {
  m_map = IntValues(*this, kMap);
  if (m_map.size() > 3) m_map.resize(3);
  m_scale = RealValues(*this, kScale);
  // A missing factor counts as 0, not 1: SCL = {2} reflects zeros for inputs 2 and 3.
  if (m_scale.size() < 3) m_scale.resize(3, 0.0);
  const std::string name = TextParam(*this, kPropertyName);
  const std::string reflected = TextParam(*this, kReflectedName);
  for (size_t i = 0; i < m_map.size(); ++i) {
    // With MAP = {3,0,1}, input 1 reflects through input 3, input 2 is skipped, and input 3
    // reflects through input 1.
    const int32_t m = m_map[i] - 1;
    if (m < 0 || m > 2 || !m_inputs[i]->IsConnected()) continue;
    std::vector<double> values;
    // A failure stops the loop at once, but reflections already set for earlier inputs stay in
    // place.
    if (!m_inputs[i]->GetPropertyValues(name.c_str(), values)) return false;
    // Scaling follows the source input, not the target: {1,3} with a factor of 2 becomes {2,6}.
    for (double& v : values) v *= m_scale[i];
    m_inputs[m]->SetProperty(reflected.c_str(), values.data(),
                             static_cast<int32_t>(values.size()));
  }
  return true;
}

bool TBPRPG::OnSimulationPass() {
  for (KInputSysNode* input : m_inputs) input->DiscardInput();
  return true;
}

}  // namespace zol::blocks
