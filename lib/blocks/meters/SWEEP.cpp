//===- SWEEP.cpp - Generic simulation sweeper -----------------------------===//
//
// Ends each sweep point when its trigger fires: TYPE 0 once more than VAL
// samples have arrived in the point; TYPE 1 at the first sample outside
// the band [VAL2, VAL] (real and imaginary parts checked apart); TYPE 2
// the same for the squared magnitude, with the bounds squared. After a
// trigger the input is dropped until the next sweep point starts.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cfloat>
#include <complex>

#include "blocks/files/CaptureWindow.h"
#include "model/KInputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulator.h"

namespace zol::blocks {

// OnInitParameters turns VAL and VAL2 into a count limit or band limits and arms the trigger. Each
// pass then tests the waiting input until Fire asks the simulator for the next sweep point and
// sets m_triggered, which holds until the parameters are initialised again.
class SWEEP : public KSystemModelBasic {
 public:
  // Row indexes into s_params, so the order must match that table.
  enum Param : int32_t { kId, kType, kVal, kVal2 };

 protected:
  void OnStartSimulation() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  // Compared directly with the integer value of TYPE, so the order must match kTypeChoices.
  enum Trigger : int32_t { kSampleCount, kThreshold, kMagnitude };
  bool OutOfBand(std::complex<double> v) const;
  void Fire();

  int32_t m_type = kSampleCount;
  int32_t m_limit = 0;
  int32_t m_seen = 0;
  // Band limits, both inclusive. In kMagnitude mode only the Re pair is tested, and it holds
  // squared magnitudes.
  double m_lowRe = 0, m_lowIm = 0, m_highRe = 0, m_highIm = 0;
  bool m_triggered = false;
  KInputFIFO<std::complex<double>> m_input{0, m_firstNode};
};

void SWEEP::OnStartSimulation() {
  IKSysSimulator* sim = GetSimulator();
  const char* text = nullptr;
  // The text goes through a %s format so that percent signs in it are not taken as conversions; a
  // null text becomes an empty one.
  if (sim && sim->CheckRun(this, &text) != S_OK)
    ThrowError("%s", text ? text : "");
}

void SWEEP::OnInitParameters() {
  // A real part of DBL_MAX marks a parameter left empty.
  const std::complex<double> undefined(DBL_MAX, 0.0);
  std::complex<double> val = GetParamComplex(kVal, undefined);
  std::complex<double> val2 = GetParamComplex(kVal2, undefined);
  const int32_t type = GetParamInt(kType, 0x7FFFFFFF);
  const bool has1 = val.real() != DBL_MAX, has2 = val2.real() != DBL_MAX;
  if (type == kSampleCount) {
    m_limit = capture::RoundToInt(val.real());
    if (m_limit < 1) ThrowError("VAL must be >= 1");
  } else if (type == kThreshold || type == kMagnitude) {
    if (type == kMagnitude) {
      // std::norm gives the squared magnitude with no imaginary part, so 3+4i becomes 25.
      // Emptiness was settled in has1 and has2 beforehand, because squaring the DBL_MAX marker
      // would overflow to infinity.
      if (has1) val = std::norm(val);
      if (has2) val2 = std::norm(val2);
    }
    if (has1 && has2) {
      // Taking minimum and maximum per part lets VAL and VAL2 come in either order: 1-2i and -1+3i
      // give -1 to 1 for the real part and -2 to 3 for the imaginary part.
      m_lowRe = std::min(val.real(), val2.real());
      m_lowIm = std::min(val.imag(), val2.imag());
      m_highRe = std::max(val.real(), val2.real());
      m_highIm = std::max(val.imag(), val2.imag());
    } else if (has1) {
      // VAL alone is an upper limit, with the lower side left open.
      m_highRe = val.real(), m_highIm = val.imag();
      m_lowRe = m_lowIm = -DBL_MAX;
    } else if (has2) {
      // VAL2 alone is a lower limit, with the upper side left open.
      m_lowRe = val2.real(), m_lowIm = val2.imag();
      m_highRe = m_highIm = DBL_MAX;
    } else {
      ThrowError("VAL and VAL2 cannot both be empty");
    }
  } else {
    ThrowError("TYPE parameter invalid");
  }
  // The count starts afresh here, so samples of an earlier sweep point do not count towards this
  // one.
  m_seen = 0;
  m_type = type;
  if (IKSysSimulator* sim = GetSimulator())
    sim->SweepControl(this, zol::SweepCode::BlockEndsSweep);
  m_triggered = false;
}

bool SWEEP::OutOfBand(std::complex<double> v) const {
  if (m_type == kMagnitude) {
    const double m = std::norm(v);
    // A NaN fails both comparisons and therefore counts as inside the band; the same holds for the
    // parts tested below.
    return m < m_lowRe || m > m_highRe;
  }
  if (v.real() < m_lowRe || v.real() > m_highRe) return true;
  // Imaginary limits matter only for input of data type 3.
  return m_input.DataType() == 3 && (v.imag() < m_lowIm || v.imag() > m_highIm);
}

// Runs at most once per arming, since later passes return before any test. Without a simulator
// nothing is notified, yet the latch is still set and input is dropped.
void SWEEP::Fire() {
  if (IKSysSimulator* sim = GetSimulator()) {
    sim->NotifyNextSweep();
    sim->SweepControl(this, zol::SweepCode::NextSweep);
  }
  m_triggered = true;
}

bool SWEEP::OnSimulationPass() {
  if (m_triggered) {
    // Also clears the samples left waiting by the pass that fired.
    m_input.DiscardInput();
    return true;
  }
  const int32_t n = m_input.AvailableCount();
  if (n <= 0) return true;
  if (m_type == kSampleCount) {
    // Input is counted a whole pass at a time, so the trigger can come late. With a limit of 1000
    // and 300 samples per pass, the sums 300, 600 and 900 do not fire and 1200 does; a sum of
    // exactly 1000 would not.
    m_seen += n;
    m_input.DiscardInput();
    if (m_seen > m_limit) Fire();
    return true;
  }
  std::complex<double> v;
  // Reads no more than the samples present when the pass began, and stops early if a read fails.
  for (int32_t i = 0; i < n && m_input.Read(v); ++i)
    if (OutOfBand(v)) {
      Fire();  // the samples after it stay waiting
      break;
    }
  return true;
}

}  // namespace zol::blocks
using zol::blocks::SWEEP;

using Record = KSysBlockEleRecord<SWEEP, 1>;
using Tables = KConcreteEleRecord<SWEEP>;

static Record s_record ZOL_INIT_ORDER(SWEEP,
                                      Record)(4, 3, L"_Obsolete\\Meters\\SWEEP",
                                              L"SWEEP_1@SYS_BLOCK.SYF",
                                              L"Generic Simulation Sweeper",
                                              L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7211;

namespace {
// A text's position is the TYPE value that Trigger names, starting at 0.
const wchar_t* const kTypeChoices[] = {L"Sample Count", L"Threshold",
                                       L"Threshold, Magnitude Only"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"TYPE", 8, 15, 0x1000, L"0", L"Sweep trigger type", 3, kTypeChoices},
    {L"VAL", 1, 15, 0x20, L"1e6", L"Control value"},
    {L"VAL2", 1, 15, 0x20, L"-1e6", L"Second control value"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SWEEP, Nodes) = {
    {L"Monitored Signal", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
