//===- TREPPTRN.cpp - Repeated pattern checker ----------------------------===//
#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks/testing/ShiftRegister.h"
#include "blocks/testing/TestParams.h"
#include "model/KInputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// Checks that a pattern of samples recurs exactly every PRD samples and
/// never in between. PTRN lists the pattern, or with one value L the block
/// learns the first L samples as the pattern (PRD then defaults to 2^L - 1,
/// the period of a maximal-length sequence).
class TREPPTRN : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kPattern, kPeriod };
  enum Node : int32_t { kInput };

 protected:
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  /// The most recent samples equal the pattern.
  bool Matches() const;

  KInputFIFO<double> m_input{kInput, m_firstNode};
  ShiftRegister<double> m_recent;
  std::vector<double> m_pattern;
  int32_t m_length = 0;
  int32_t m_period = 0;
  int32_t m_sincePeriod = 0;
  int32_t m_total = 0;
};

}  // namespace zol::blocks

using zol::blocks::TREPPTRN;

using Record = KSysBlockEleRecord<TREPPTRN, 1>;
using Tables = KConcreteEleRecord<TREPPTRN>;

static Record s_record ZOL_INIT_ORDER(TREPPTRN, Record)(
    3, 3, L"PRE_RELEASE\\TESTONLY\\TREPPTRN", L"basic_1_1@sys_block.SYF",
    L"Repeated Pattern Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"PTRN", 0, 15, 0x800, L"4", L"Pattern"},
    {L"PRD", 2, 15, 0x820, L"", L"Period"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TREPPTRN, Nodes) = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

void TREPPTRN::OnInitParameters() {
  m_pattern = RealValues(*this, kPattern);
  if (m_pattern.empty()) ThrowError("PTRN must not be empty");
  if (m_pattern.size() == 1) {
    m_recent.Resize(0);
    m_length = static_cast<int32_t>(std::lround(m_pattern[0]));
  } else {
    m_length = static_cast<int32_t>(m_pattern.size());
    m_recent.Resize(m_length);
  }
  m_period = GetParamInt(kPeriod, kNotGivenInt);
  if (m_period == kNotGivenInt)
    m_period = static_cast<int32_t>(
        (1u << (static_cast<uint32_t>(m_length) % 32)) - 1u);
  m_sincePeriod = 0;
  m_total = 0;
}

bool TREPPTRN::Matches() const {
  for (int32_t i = m_recent.Size() - 1; i >= 0; --i)
    if (m_recent.At(i) != m_pattern[i]) return false;
  return true;
}

bool TREPPTRN::OnSimulationPass() {
  if (m_recent.Size() == 0) {
    // Learning: wait (without reading) until the whole pattern is there.
    if (m_length < 1 || m_input.AvailableCount() < m_length) return true;
    m_sincePeriod = 0;
    m_total = m_length;
    m_pattern.assign(m_length, 0.0);
    m_recent.Resize(m_length);
    for (int32_t i = 0; i < m_length; ++i) m_recent.PushFront(0.0);
    for (int32_t i = 0; i < m_length; ++i) m_input.Read(m_pattern[i]);
  }
  double v = 0.0;
  while (m_input.Read(v)) {
    m_recent.PushBack(v);
    ++m_sincePeriod;
    ++m_total;
    const bool match = Matches();
    if (m_sincePeriod == m_period) {
      if (!match) ThrowError("Pattern not repeated!!!");
      m_sincePeriod = 0;
    } else if (match) {
      ThrowError("Pattern repeated!!!");
    }
  }
  return true;
}

}  // namespace zol::blocks
