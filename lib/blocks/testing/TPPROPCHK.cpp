//===- TPPROPCHK.cpp - Propagated property checker ------------------------===//
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/testing/TestParams.h"
#include "model/KInputSysNode.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"

namespace zol::blocks {

/// Compares the properties arriving at its input with the values its
/// parameters give (empty ones are not compared); a missing or different
/// property ends propagation with a message naming it. Its samples are
/// dropped.
class TPPROPCHK : public KSystemModelBasic {
 public:
  // These values index the rows of s_params, so the order here and the order of that table must
  // change together.
  enum Param : int32_t {
    kId,
    kTimeStep,
    kSamplesPerSymbol,
    kAlphabetSize,
    kBitWidth,
    kSignalDelay,
    kFilterDelay,
    kStartTime,
    kCenterFrequency,
    kIsModulated,
    kName,
    kValues,
    kText
  };
  enum Node : int32_t { kInput };

 protected:
  void OnInitParameters() override {}
  // All checking happens in DoForward, so the samples are only drained here.
  bool OnSimulationPass() override {
    m_input.DiscardInput();
    return true;
  }
  bool DoForward() override;

 private:
  /// Compares a real property; absent counts as 0.0 when `zeroIfAbsent`
  /// and 0.0 is expected.
  void CheckReal(const KPropertySet& set, int32_t param, const char* property,
                 const char* label, bool zeroIfAbsent);
  void CheckInt(const KPropertySet& set, int32_t param, const char* property,
                const char* label);
  // Handles ISMOD, whose value 2 means that the property must not arrive at all.
  void CheckModulated(const KPropertySet& set);
  // Handles NAME together with VAL or SVAL, for properties that have no parameter of their own.
  void CheckNamed(const KPropertySet& set);

  // Besides draining samples, it supplies the data type that decides which property names
  // DoForward and CheckModulated look up.
  KInputSysNode m_input{kInput, m_firstNode};
};

}  // namespace zol::blocks

using zol::blocks::TPPROPCHK;

using Record = KSysBlockEleRecord<TPPROPCHK, 1>;
using Tables = KConcreteEleRecord<TPPROPCHK>;

// The 13 equals the number of s_params rows before the terminator, and the template argument 1
// above equals the single node row.
static Record s_record ZOL_INIT_ORDER(TPPROPCHK, Record)(
    13, 3, L"PRE_RELEASE\\TESTONLY\\TPPROPCHK", L"basic_1_1@sys_block.SYF",
    L"Propagated Property Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// Every expected value is empty by default: an empty one is not compared.
// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"TSTEP", 0, 8, 0x820, L"", L"Time step"},
    {L"SMPSYM", 0, 15, 0x820, L"", L"Samples per symbol"},
    {L"M", 2, 15, 0x820, L"", L"Alphabet size"},
    {L"BITW", 2, 15, 0x820, L"", L"Bit width"},
    {L"SIGDLY", 0, 8, 0x820, L"", L"Signal delay"},
    {L"FLTDLY", 0, 8, 0x820, L"", L"Filter delay"},
    {L"STRTTIME", 0, 8, 0x820, L"", L"Start time"},
    {L"CTRFRQ", 0, 0, 0x820, L"", L"Center frequency"},
    {L"ISMOD", 2, 15, 0x820, L"", L"Is Modulated (0=No,1=Yes,2=None)"},
    {L"NAME", 3, 15, 0x820, L"", L"Named property name"},
    {L"VAL", 0, 15, 0x820, L"", L"Named property value"},
    {L"SVAL", 3, 15, 0x820, L"", L"Named property value, string"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPPROPCHK, Nodes) = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

using zol::util::ApproxEqual;

// Absence is tolerated only when the caller allows it and 0.0 is expected. SIGDLY = 0 therefore
// passes without the property, while SIGDLY = 1e-6 without it is reported as not propagated.
void TPPROPCHK::CheckReal(const KPropertySet& set, int32_t param,
                          const char* property, const char* label,
                          bool zeroIfAbsent) {
  const double expected = GetParamReal(param, kNotGiven);
  // kNotGiven marks an empty parameter, so this exact comparison separates "do not check" from an
  // expected value of 0.0.
  if (expected == kNotGiven) return;
  double received = 0.0;
  if (!GetValue(set, property, received)) {
    if (!(zeroIfAbsent && expected == 0.0))
      ThrowError("%s not propagated", label);
    received = 0.0;
  }
  if (!ApproxEqual(expected, received, 0.0))
    ThrowError("%s mismatch, expected %lg, received %lg", label, expected,
               received);
}

// Unlike CheckReal it has no allowance for absence: once the parameter is given, the property must
// be there, even if 0 is expected.
void TPPROPCHK::CheckInt(const KPropertySet& set, int32_t param,
                         const char* property, const char* label) {
  const int32_t expected = GetParamInt(param, kNotGivenInt);
  if (expected == kNotGivenInt) return;
  int32_t received = 0;
  if (!GetIntValue(set, property, received))
    ThrowError("%s not propagated", label);
  if (!ApproxEqual(expected, received, 0.0))
    ThrowError("%s mismatch, expected %d, received %d", label, expected,
               received);
}

void TPPROPCHK::CheckModulated(const KPropertySet& set) {
  const int32_t expected = GetParamInt(kIsModulated, kNotGivenInt);
  if (expected == kNotGivenInt) return;
  // Data type 3 carries the modulation flag under a different property name than the other types
  // do.
  const char* property =
      m_input.DataType() == 3 ? zol::prop::kIsMsg : zol::prop::kSIsMsg;
  double received = 0.0;
  // An absent property satisfies both 0 and 2, and only an expected 1 makes its absence an error.
  if (!GetValue(set, property, received)) {
    // Absent reads as not modulated.
    if (expected == 1) ThrowError("ISMOD not propagated");
    return;
  }
  // The flag is a real number, so a magnitude below 1e-30 counts as zero. A received 1.0 passes
  // for ISMOD = 1 and fails for ISMOD = 0.
  const bool zero = std::fabs(received) < 1e-30;
  if (expected == 1 && zero)
    ThrowError("IsModulatedSig() near zero(=%lg), expected non-zero", received);
  if (expected == 0 && !zero)
    ThrowError("IsModulatedSig() not zero(=%lg), expected zero", received);
  // Reaching this point means that the property did arrive, so expecting none fails whatever its
  // value, zero included.
  if (expected == 2)
    ThrowError("IsModulatedSig() received(=%lg), did not expect any", received);
}

// VAL takes precedence: when it holds any numbers, SVAL is never looked at. With both empty, a
// given NAME checks nothing, not even that the property exists.
void TPPROPCHK::CheckNamed(const KPropertySet& set) {
  std::string name = TextParam(*this, kName);
  // One trailing dot is dropped, so "ABC." is looked up as "ABC". A name that is just "." is left
  // as it is.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  if (name.empty()) return;
  const std::vector<double> expected = RealValues(*this, kValues);
  if (!expected.empty()) {
    const double* values = nullptr;
    int32_t count = 0;
    if (!set.GetValues(name.c_str(), &values, &count))
      ThrowError("Property '%s' not propagated", name.c_str());
    // The counts must agree before the loop below, which indexes both arrays up to the received
    // count.
    if (count != static_cast<int32_t>(expected.size()))
      ThrowError(
          "Property '%s' element counts differ, expected %d, received %d",
          name.c_str(), static_cast<int32_t>(expected.size()), count);
    // Elements are compared in order and the first mismatch is reported with its zero-based index.
    for (int32_t i = 0; i < count; ++i)
      if (!ApproxEqual(expected[i], values[i], 0.0))
        ThrowError(
            "Property '%s' element %d mismatch, expected (%lg), received (%lg)",
            name.c_str(), i, expected[i], values[i]);
    return;
  }
  const std::string text = GetParamString(kText);
  if (text.empty()) return;
  const char* received = nullptr;
  if (!set.GetString(name.c_str(), &received))
    ThrowError("Property '%s' not propagated", name.c_str());
  // Text has to match exactly, including case and spaces, since no tolerance or trimming is
  // applied here.
  if (text != received)
    ThrowError("Property '%s' does not match, expected (%s), received (%s)",
               name.c_str(), text.c_str(), received);
}

// The checks run in a fixed order and ThrowError ends the step, so only the first mismatch is
// reported when several properties differ.
bool TPPROPCHK::DoForward() {
  KPropertySet set;
  if (!MergeInputs(set, Resolver())) return false;
  // A time step that is expected but has not arrived makes the step return false instead of
  // raising an error, and none of the later checks run in that call. CheckReal then only has to
  // compare the value.
  if (GetParamReal(kTimeStep, kNotGiven) != kNotGiven) {
    double t = 0.0;
    if (!GetValue(set, zol::prop::kTStep, t)) return false;
    CheckReal(set, kTimeStep, zol::prop::kTStep, "TSTEP", false);
  }
  CheckReal(set, kSamplesPerSymbol, zol::prop::kSmpSym, "SMPSYM", false);
  CheckInt(set, kAlphabetSize, zol::prop::kAlphSz, "M");
  CheckInt(set, kBitWidth, zol::prop::kBitW, "BITW");
  // The delays, the start time and the center frequency may be left out by upstream blocks when
  // they are zero, hence the true argument. The time step and samples per symbol have no such
  // default.
  CheckReal(set, kSignalDelay, zol::prop::kSDly, "SIGDLY", true);
  CheckReal(set, kFilterDelay, zol::prop::kFDly, "FLTDLY", true);
  CheckReal(set, kStartTime, zol::prop::kT0, "STRTTIME", true);
  // As with the modulation flag, data type 3 keeps its frequency under another property name, but
  // the parameter and label stay the same.
  CheckReal(set, kCenterFrequency,
            m_input.DataType() == 3 ? zol::prop::kBsFrq : zol::prop::kSCtrFrq,
            "CTRFRQ", true);
  CheckModulated(set);
  CheckNamed(set);
  return true;
}

}  // namespace zol::blocks
