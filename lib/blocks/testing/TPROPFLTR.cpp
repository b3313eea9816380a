//===- TPROPFLTR.cpp - Propagated property filter -------------------------===//
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/testing/TestParams.h"
#include "model/KBaseSysNode.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"

namespace zol::blocks {

/// Passes its samples through and, with FLTFW / FLTBK set, lets only the
/// time step, the samples per symbol and the listed properties through in
/// that direction. The output's time step is the input's divided by TSCL,
/// its samples per symbol the input's divided by SRSCL.
class TPROPFLTR : public KSystemModelBasic {
 public:
  enum Param : int32_t {
    kId,
    kFilterForward,
    kFilterBackward,
    kTimeScale,
    kRateScale,
    kAllow,
    kAllowBackward
  };
  enum Node : int32_t { kInput, kOutput };

  TPROPFLTR() { SetModelFlags(0, zol::model::flag::kTimingFromInputs); }

 protected:
  void OnInitParameters() override {}
  bool OnSimulationPass() override;
  bool DoForward() override;
  bool DoBackward() override;

 private:
  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
};

}  // namespace zol::blocks

using zol::blocks::TPROPFLTR;

using Record = KSysBlockEleRecord<TPROPFLTR, 2>;
using Tables = KConcreteEleRecord<TPROPFLTR>;

static Record s_record ZOL_INIT_ORDER(TPROPFLTR, Record)(
    7, 3, L"PRE_RELEASE\\TESTONLY\\TPROPFLTR", L"basic_1_1@sys_block.SYF",
    L"Propagated Property Filter", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FLTFW", 2, 15, 0x800, L"1", L"Filter forward propagation"},
    {L"FLTBK", 2, 15, 0x800, L"1", L"Filter back propagation"},
    {L"TSCL", 0, 15, 0x800, L"1", L"Time scale (Out=In/TSCL)"},
    {L"SRSCL", 0, 15, 0x800, L"1", L"Sample rate scale (Out=In/SRSCL)"},
    {L"ALLOW", 3, 15, 0x800, L"",
     L"Forward properties to allow (';' separates)"},
    {L"ALLOWBK", 3, 15, 0x800, L"",
     L"Backward properties to allow (';' separates)"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPROPFLTR, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {

/// Copies property `name` (values or text) as `node` reads it into `set`.
void CopyProperty(const KBaseSysNode& node, int32_t i, KPropertySet& set) {
  int32_t count = 0;
  const double* values = nullptr;
  const char* stored = node.PropertyAt(i, count, values);
  if (!stored) return;
  std::string name, text;
  if (KBaseSysNode::SplitTextProperty(stored, count, values, name, text))
    set.SetString(name.c_str(), text.c_str());
  else
    set.SetValues(stored, values, count);
}

void CopyNamed(const KBaseSysNode& node, const char* name, KPropertySet& set) {
  for (int32_t i = 0, n = node.PropertyCount(); i < n; ++i) {
    int32_t count = 0;
    const double* values = nullptr;
    const char* stored = node.PropertyAt(i, count, values);
    if (stored && std::string(stored) == name) {
      set.SetValues(name, values, count);
      return;
    }
  }
}

/// The properties of `node` that the ';'-separated `list` allows: for each
/// piece, the first property named by it (or by it and a "." suffix).
void CopyAllowed(const KBaseSysNode& node, const std::string& list,
                 KPropertySet& set) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (from <= list.size()) {
    size_t end = list.find(';', from);
    if (end == std::string::npos) end = list.size();
    std::string piece = list.substr(from, end - from);
    zol::util::Trim(piece);
    if (!piece.empty()) pieces.push_back(piece);
    from = end + 1;
  }
  for (const std::string& piece : pieces) {
    for (int32_t i = 0, n = node.PropertyCount(); i < n; ++i) {
      int32_t count = 0;
      const double* values = nullptr;
      const char* stored = node.PropertyAt(i, count, values);
      if (!stored) continue;
      std::string name = stored, text;
      std::string decoded;
      if (KBaseSysNode::SplitTextProperty(stored, count, values, decoded, text))
        name = decoded;
      const bool match = name.compare(0, piece.size(), piece) == 0 &&
                         (piece.back() == '.' || name.size() == piece.size() ||
                          name[piece.size()] == '.');
      if (match) {
        CopyProperty(node, i, set);
        break;
      }
    }
  }
}

}  // namespace

bool TPROPFLTR::DoForward() {
  if (!InputsReady()) return false;
  KPropertySet set;
  if (GetParamInt(kFilterForward, 1) == 0) {
    if (!MergeInputs(set, Resolver())) return false;
  } else {
    CopyNamed(m_input, zol::prop::kTStep, set);
    CopyNamed(m_input, zol::prop::kSmpSym, set);
    CopyAllowed(m_input, TextParam(*this, kAllow), set);
  }
  m_output.SetTimeScale(GetParamReal(kTimeScale, 1.0));
  m_output.SetSampleRateScale(GetParamReal(kRateScale, 1.0));
  return m_output.SetProperties(set);
}

bool TPROPFLTR::DoBackward() {
  KPropertySet set;
  if (GetParamInt(kFilterBackward, 1) == 0) {
    if (!MergeOutputs(set, Resolver())) return false;
  } else {
    CopyNamed(m_output, zol::prop::kTStep, set);
    CopyNamed(m_output, zol::prop::kSmpSym, set);
    CopyAllowed(m_output, TextParam(*this, kAllowBackward), set);
  }
  m_input.SetProperties(set);
  return true;
}

bool TPROPFLTR::OnSimulationPass() {
  double sample[2];
  while (m_input.Read(static_cast<void*>(sample)))
    m_output.Write(static_cast<const void*>(sample));
  return true;
}

}  // namespace zol::blocks
