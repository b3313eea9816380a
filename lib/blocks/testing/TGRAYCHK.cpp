//===- TGRAYCHK.cpp - Gray coding checker ---------------------------------===//
#include <cstdint>

#include "blocks/testing/ShiftRegister.h"
#include "blocks/testing/TestParams.h"
#include "model/DataRegUtil.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// Checks that consecutive groups of bits (log2 M bits each) differ in
/// exactly one bit, as a Gray-coded count does. With its output connected
/// it writes 1.0 (error) or 0.0 per group instead of ending the run.
class TGRAYCHK : public KSystemModelBasic {
 public:
  // The values follow the row order of s_params and s_nodes, so a new parameter or node has to be
  // added at the same position in both places.
  enum Param : int32_t { kId, kAlphabetSize };
  enum Node : int32_t { kInput, kOutput };

 protected:
  // Clearing the counter is enough for a restart, because OnSimulationPass ignores what m_bits
  // still holds until a full group has been counted again.
  void OnInitParameters() override { m_counter = 0; }
  bool OnSimulationPass() override;
  bool DoForward() override;

 private:
  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
  // The last m_groupBits bits, so index 0 is the bit at the same position in the previous group.
  ShiftRegister<bool> m_bits;
  int32_t m_alphabetSize = 2;
  int32_t m_groupBits = 1;
  // Bits read since the last init, which is also the zero-based index of the next bit in error
  // messages.
  int32_t m_counter = 0;
  bool m_writeFlags = false;
};

}  // namespace zol::blocks

using zol::blocks::TGRAYCHK;

using Record = KSysBlockEleRecord<TGRAYCHK, 2>;
using Tables = KConcreteEleRecord<TGRAYCHK>;

static Record s_record ZOL_INIT_ORDER(TGRAYCHK, Record)(
    2, 3, L"PRE_RELEASE\\TESTONLY\\TGRAYCHK", L"basic_1_1@sys_block.SYF",
    L"Gray Coding Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"M", 2, 15, 0x820, L"", L"Alphabet size"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TGRAYCHK, Nodes) = {
    {L"Input", L"", 1, 2, 15, 0, 0},
    {L"Output", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

bool TGRAYCHK::DoForward() {
  KPropertySet set;
  if (!MergeInputs(set, Resolver())) return false;
  m_alphabetSize = GetParamInt(kAlphabetSize, kNotGivenInt);
  if (m_alphabetSize == kNotGivenInt &&
      !GetIntValue(set, zol::prop::kFrmSz, m_alphabetSize))
    ThrowError("Could not determine M from input stream");
  // With M = 4 a group has 2 bits, and the shift register gets the same length so that it spans
  // exactly one group.
  m_groupBits = BitsForLevels(m_alphabetSize);
  m_bits.Resize(m_groupBits);
  m_writeFlags = m_output.IsConnected();
  SetBitWidth(set, 1);
  WriteOutputs(set);
  return true;
}

bool TGRAYCHK::OnSimulationPass() {
  // Only whole groups are taken. With 2-bit groups and 5 waiting bits, two groups are checked and
  // the fifth bit stays queued for a later pass.
  int32_t n = m_input.AvailableCount();
  while (n >= m_groupBits) {
    int32_t changed = 0;
    for (int32_t b = 0; b < m_groupBits; ++b) {
      double v = 0.0;
      m_input.Read(v);
      if (v != 0.0 && v != 1.0)
        ThrowError("Input %d invalid: %lg", m_counter, v);
      const bool bit = v == 1.0;
      // The comparison has to come before PushBack, which moves the old bit out of index 0. For
      // 2-bit groups, 01 followed by 11 gives changed = 1, while 01 followed by 10 gives 2.
      if (m_counter >= m_groupBits && bit != m_bits.At(0)) ++changed;
      m_bits.PushBack(bit);
      ++m_counter;
    }
    // The first group has no predecessor, so it never counts as an error and yields 0.0 when flags
    // are written. After that a repeated group (changed = 0) is as wrong as one with two changes.
    const bool error = changed != 1 && m_counter > m_groupBits;
    if (m_writeFlags)
      m_output.Write(error ? 1.0 : 0.0);
    else if (error)
      ThrowError(
          "Gray coding error bit group starting at %d, changed bits = %d",
          m_counter - m_groupBits, changed);
    n -= m_groupBits;
  }
  return true;
}

}  // namespace zol::blocks
