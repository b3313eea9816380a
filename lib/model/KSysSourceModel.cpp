//===- KSysSourceModel.cpp - The base of every signal source --------------===//
#include "model/KSysSourceModel.h"

#include <cfloat>
#include <cmath>

#include "model/KBaseSysNode.h"
#include "model/KPropertySet.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/ZolAssert.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"
#include "zol/IKSysSimulator.h"

using zol::model::IsAboveZero;
using zol::model::IsDefined;
using zol::model::kUndefined;
namespace flag = zol::model::flag;
namespace prop = zol::prop;

namespace {

constexpr int32_t kDataTypeComplex = 3;
constexpr int32_t kDefaultBlockSize = 100;
// Upper limit on samples per pass, applied by ClampBlockSize to parameter values as well as to
// fallbacks.
constexpr int32_t kMaxBlockSize = 100000;
/// `_PSIGBW` of a sampled signal: the whole sampling band, in percent.
constexpr double kFullBandPercent = 100.0;

}  // namespace

KSysSourceModel::KSysSourceModel(const char* sourceName)
    : m_sourceName(sourceName) {}

KSysSourceModel::~KSysSourceModel() = default;

// Only RatePending becomes a request for another round; every other error passes through.
// SetSourceRate throws it only in the first forward step of a phase, so a rate that stays
// unsettled ends in an error on a later round.
bool KSysSourceModel::ForwardStep() {
  try {
    return KSystemModelBasic::ForwardStep();
  } catch (const RatePending&) {
    return false;
  }
}

bool KSysSourceModel::BackwardHook(KPropertySet& set) {
  double t;
  // `_TSTEP` wins over `_STSTEP`. When the set has neither, the stored step is reset, so an answer
  // from an earlier round cannot linger.
  if (GetValue(set, prop::kTStep, t) || GetValue(set, prop::kSTStep, t))
    SetDownstreamTimeStep(t);
  else
    SetDownstreamTimeStep(kUndefined);
  double f;
  SetDownstreamCenterFrequency(GetValue(set, prop::kBsFrq, f) ? f : kUndefined);
  // From here on SetSourceRate and SetSourceCenterFrequency use the stored values, so the flag is
  // cleared only after both have been written.
  SetModelFlags(0, flag::kNoBackwardInfo);
  return true;
}

bool KSysSourceModel::OnBackwardProperties(KPropertySet& set) {
  if (ModelFlags() & flag::kPropagationMode) return true;
  return BackwardHook(set);
}

bool KSysSourceModel::SetSourceRate(KBaseSysNode& node, double rate,
                                    bool isDataRate, double* rateOut,
                                    double defaultRate) {
  // While no backward step has run, the stored downstream step may belong to an earlier phase and
  // is treated as undefined, which skips both the check and the adoption below.
  const bool provisional = (ModelFlags() & flag::kNoBackwardInfo) != 0;
  // The first forward step of a phase runs before the blocks downstream
  // have answered: one more round lets the next forward step check or
  // adopt their time step.
  const bool firstOfPhase =
      provisional && (ModelFlags() & flag::kFirstPropagation) != 0;
  if (firstOfPhase && GetSimulator()) GetSimulator()->RequestPropagation(1);
  const double downstream = provisional ? kUndefined : DownstreamTimeStep();
  double timeStep;
  int32_t backPropagated;
  if (IsDefined(rate)) {
    // This exit comes before any property is written, and `rateOut` keeps its old content.
    if (!IsAboveZero(rate)) return false;
    timeStep = 1.0 / rate;
    // A rate of 1e6 gives a step of 1e-6; a downstream step of 2e-6 then throws, naming 1e6
    // against 5e5. In this branch `isDataRate` changes only the wording.
    if (IsDefined(downstream) &&
        !zol::util::ApproxEqual(timeStep, downstream, 0)) {
      ThrowError(
          isDataRate
              ? "Incompatible Data Rates in source (=%s) and downstream "
                "(=%s). Adjust RATE or SMPSYM to ensure Sampling Freq. at "
                "each port of merging blocks (COMB, MIXER, ADD, etc.) is the "
                "same. Recall SMPFRQ = RATE * SMPSYM."
              : "Incompatible Sampling Frequencies in source (=%s) and "
                "downstream (=%s). Adjust RATE, SMPSYM or SMPFRQ to ensure "
                "Sampling Freq. at each port of merging blocks (COMB, MIXER, "
                "ADD, etc.) is the same. Recall SMPFRQ = RATE * SMPSYM.",
          zol::util::FrequencyText(1.0 / timeStep),
          zol::util::FrequencyText(1.0 / downstream));
    }
    // The step comes from the block's own parameter, so it is marked as not back-propagated.
    backPropagated = 0;
  } else {
    if (IsDefined(defaultRate) && !IsAboveZero(defaultRate)) {
      // A default that cannot be a rate is the caller's fault; the system
      // option serves instead.
      ZOL_REPORT_PF("KMathUtil::IsAboveZero(defRate)");
      defaultRate = kUndefined;
    }
    // The sources are tried in order: downstream step, caller's default, system option. A
    // downstream step of 5e-7 therefore gives 2e6 whatever the default says.
    if (IsDefined(downstream) && IsAboveZero(downstream)) {
      timeStep = downstream;
      rate = 1.0 / timeStep;
    } else if (IsDefined(defaultRate)) {
      rate = defaultRate;
      timeStep = 1.0 / rate;
    } else {
      double option;
      if (!GetSystemOption(isDataRate ? "_DRATE" : "_SMPFRQ", option)) {
        const char* text =
            isDataRate ? "Could not determine the data rate to be used."
                       : "Could not determine the sampling frequency to be "
                         "used.";
        // Downstream may still name the rate in this phase's backward step.
        if (firstOfPhase) throw RatePending(text);
        // Later rounds end here, since no further answer is awaited. The text goes in as an
        // argument of "%s", so it is not itself read as a format.
        ThrowError("%s", text);
      }
      if (!IsAboveZero(option))
        ThrowError(isDataRate ? "System option _DRATE must be > 0.0"
                              : "System option _SMPFRQ must be > 0.0");
      rate = option;
      timeStep = 1.0 / rate;
    }
    int32_t pdata = 0;
    // A property that cannot be read counts as 0, and 0 marks the step as back-propagated; any
    // other value gives 0 for `_BPTSTP`.
    if (!node.GetIntProperty(prop::kPData, pdata, true)) pdata = 0;
    backPropagated = pdata == 0 ? 1 : 0;
  }
  SetIntegerProperty(node, prop::kBpTStep, backPropagated);
  SetDoubleProperty(node, prop::kTStep, timeStep);
  SetDoubleProperty(node, prop::kSDly, 0.0);
  SetPhaseRotation(this, node, 0.0);
  // A symbol rate does not fix the occupied band, so it stays undefined; a sampled signal gets 100
  // percent.
  SetDoubleProperty(node, prop::kPSigBw,
                    isDataRate ? kUndefined : kFullBandPercent);
  // Written only after every check has passed, so a false return or an error leaves the caller's
  // variable as it was.
  if (rateOut) *rateOut = rate;
  if (m_sourceName) node.SetStringProperty(prop::kSrc, m_sourceName);
  node.SetStringProperty(prop::kSrcId, GetBlockName(1));
  return true;
}

bool KSysSourceModel::SetSourceCenterFrequency(KBaseSysNode& node,
                                               double centerFrequency,
                                               double* centerFrequencyOut) {
  const bool complex = node.DataType() == kDataTypeComplex;
  double f = centerFrequency;
  // Before the first backward step a stored frequency is stale and is dropped. An empty parameter
  // then stays undefined, even on a node that is not complex, and `centerFrequencyOut` receives
  // that undefined value.
  if (ModelFlags() & flag::kNoBackwardInfo) {
    SetDownstreamCenterFrequency(kUndefined);
  } else if (!IsDefined(f)) {
    // The result may still be undefined when the blocks downstream named no centre frequency;
    // `_BSFRQ` is then not written.
    f = complex ? DownstreamCenterFrequency() : 0.0;
  }
  // The magnitude is tested, so negative frequencies count too, while values next to zero are
  // neither written nor warned about.
  if (IsDefined(f) && std::fabs(f) >= zol::model::kAboveZero) {
    if (complex) {
      SetDoubleProperty(node, prop::kBsFrq, f);
    } else {
      ReportWarning(
          "CTRFRQ is only used for complex signals, and will be ignored");
      f = 0.0;
    }
  }
  if (centerFrequencyOut) *centerFrequencyOut = f;
  return true;
}

int32_t KSysSourceModel::GetBlockSize(KSystemModel& model, int32_t paramIndex,
                                      int32_t multiplier) {
  // 64 bits keep the multiplication below from overflowing: at most 100001 times an int32
  // multiplier fits easily.
  int64_t n = model.GetParamInt(paramIndex, 0);
  if (n < 1) {
    double option;
    if (model.GetSystemOption("_BLKSZ", option) && std::isfinite(option)) {
      double r = std::round(option);  // half away from zero
      // Limiting the value before the cast avoids converting a double that int64_t cannot hold.
      // The 100001 is cut to 100000 by ClampBlockSize, and a negative option becomes 0 and so
      // falls back to 100.
      n = r > kMaxBlockSize ? kMaxBlockSize + 1 : (r < 0 ? 0 : int64_t(r));
    }
    if (n < 1) n = kDefaultBlockSize;
    // Only a fallback size is multiplied; a positive parameter is taken as it is. An option of
    // 256.5 rounds to 257, and a multiplier of 4 makes it 1028.
    if (multiplier > 0) n *= multiplier;
  }
  return ClampBlockSize(n);
}

int32_t KSysSourceModel::ClampBlockSize(int64_t n) {
  if (n < 1) return kDefaultBlockSize;
  if (n > kMaxBlockSize) return kMaxBlockSize;
  return static_cast<int32_t>(n);
}

// Reads the node directly, unlike the inherited overload without arguments, which SetSourceRate
// uses to get the value stored by BackwardHook.
double KSysSourceModel::DownstreamTimeStep(const KBaseSysNode& node) {
  double t;
  if (node.GetProperty(prop::kTStep, t)) return t;
  if (node.GetProperty(prop::kSTStep, t)) return t;
  return DBL_MAX;
}
