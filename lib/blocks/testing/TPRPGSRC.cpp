//===- TPRPGSRC.cpp - Test property propagation source --------------------===//
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/testing/TestParams.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// Publishes FNAM = FVAL forward on its output and BNAM backward on its
/// input (BVAL, or the BNAM values arriving from downstream times BSCL),
/// and turns the RNAM values reflected from downstream (times RSCL) into
/// its output samples; without them it passes its input through.
class TPRPGSRC : public KSystemModelBasic {
 public:
  // The order matches the rows of s_params, because these values are the indexes by which
  // DoForward reads the parameters.
  enum Param : int32_t {
    kId,
    kForwardName,
    kForwardValue,
    kBackwardName,
    kBackwardValue,
    kBackwardScale,
    kReflectedName,
    kReflectedScale
  };
  enum Node : int32_t { kInput, kOutput };

 protected:
  // Leaves m_reflected untouched, since DoForward fills it and OnSimulationPass depends on it.
  void OnInitParameters() override {}
  bool OnSimulationPass() override;
  bool DoForward() override;

 private:
  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
  // Of these, only m_reflected carries data into OnSimulationPass, where its being empty or not
  // selects the mode. The other two are used within DoForward alone.
  std::vector<double> m_forward, m_backward, m_reflected;
  double m_backwardScale = 0.0;
  double m_reflectedScale = 0.0;
};

}  // namespace zol::blocks

using zol::blocks::TPRPGSRC;

using Record = KSysBlockEleRecord<TPRPGSRC, 2>;
using Tables = KConcreteEleRecord<TPRPGSRC>;

// The 8 equals the number of s_params rows before the terminator.
static Record s_record ZOL_INIT_ORDER(TPRPGSRC, Record)(
    8, 3, L"PRE_RELEASE\\TESTONLY\\TPRPGSRC", L"BASIC_1_1@Sys_block.SYF",
    L"Test Property Propagation Source", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FNAM", 3, 15, 0x20, L"\"FWD\"", L"Forward propagation name"},
    {L"FVAL", 0, 15, 0x20, L"", L"Forward Propagation Value"},
    {L"BNAM", 3, 15, 0x20, L"\"BK\"", L"Backward propagation name"},
    {L"BVAL", 0, 15, 0x20, L"", L"Backward propagation value"},
    {L"BSCL", 0, 15, 0x20, L"2", L"Backward propagation scale"},
    {L"RNAM", 3, 15, 0x20, L"\"RFL\"", L"Reflection propagation name"},
    {L"RSCL", 0, 15, 0x20, L"2", L"Reflection propagation scale"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPRPGSRC, Nodes) = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

bool TPRPGSRC::DoForward() {
  KSystemModelBasic::DoForward();
  m_forward = RealValues(*this, kForwardValue);
  m_reflectedScale = GetParamReal(kReflectedScale, kNotGiven);
  m_backward = RealValues(*this, kBackwardValue);
  m_backwardScale = GetParamReal(kBackwardScale, kNotGiven);
  const std::string forwardName = TextParam(*this, kForwardName);
  // This comes before the steps that may return false, so the forward property is already set
  // while the block still waits for values from downstream.
  if (!forwardName.empty() && !m_forward.empty())
    m_output.SetProperty(forwardName.c_str(), m_forward.data(),
                         static_cast<int32_t>(m_forward.size()));
  const std::string backwardName = TextParam(*this, kBackwardName);
  if (!backwardName.empty()) {
    // A given BVAL is sent as it stands, without BSCL. The scale applies only to values taken from
    // the output side.
    if (!m_backward.empty()) {
      m_input.SetProperty(backwardName.c_str(), m_backward.data(),
                          static_cast<int32_t>(m_backward.size()));
    } else if (m_backwardScale != kNotGiven) {
      std::vector<double> values;
      // Until downstream has supplied BNAM the step stays incomplete and returns false. Once it
      // has, values 3 and 5 with BSCL = 2 go out on the input as 6 and 10.
      if (!m_output.GetPropertyValues(backwardName.c_str(), values))
        return false;
      for (double& v : values) v *= m_backwardScale;
      m_input.SetProperty(backwardName.c_str(), values.data(),
                          static_cast<int32_t>(values.size()));
    }
  }
  const std::string reflectedName = TextParam(*this, kReflectedName);
  // An empty name, an empty scale or a scale of zero turns reflection off, and then no downstream
  // value is waited for.
  if (!reflectedName.empty() && m_reflectedScale != kNotGiven &&
      m_reflectedScale != 0.0) {
    if (!m_output.GetPropertyValues(reflectedName.c_str(), m_reflected))
      return false;
    // Scaling is done in place, so OnSimulationPass can write the stored values without further
    // arithmetic.
    for (double& v : m_reflected) v *= m_reflectedScale;
  }
  return true;
}

bool TPRPGSRC::OnSimulationPass() {
  // Without reflected values the block is a plain copy from input to output, and an unconnected
  // input then simply produces no samples.
  if (m_reflected.empty()) {
    if (!m_input.IsConnected()) return true;
    double v = 0.0;
    while (m_input.Read(v)) m_output.Write(v);
    return true;
  }
  // The whole vector is written again on every pass, and the input is not read in this mode. Three
  // reflected values give three samples per pass.
  for (double v : m_reflected) m_output.Write(v);
  return true;
}

}  // namespace zol::blocks
