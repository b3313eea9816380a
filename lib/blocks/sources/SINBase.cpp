//===- SINBase.cpp - The base of the single-tone sources ------------------===//
#include "blocks/sources/SINBase.h"

#include <cfloat>
#include <cmath>

#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "util/StringUtil.h"

namespace zol::blocks {

using zol::model::IsDefined;
using zol::model::kUndefined;

namespace {
constexpr int32_t kReal = 1;
constexpr int32_t kComplex = 3;
constexpr double kTwoPi = 6.283185307179586;
/// Largest samples per symbol derived from the tone frequency.
constexpr double kMaxDerivedSamplesPerSymbol = 1024.0;
/// Largest tone period published as `_PTONEB`, in samples.
constexpr int32_t kMaxTonePeriod = 4096;
/// Warning codes: each is reported once per set-up, so a warning of the
/// propagation does not hide the later ones.
enum WarningCode : int32_t {
  kCenterFrequencyIgnored = 1,
  kNegativeCenterFrequency,
  kLargeSamplesPerSymbol,
  kObsolete
};
}  // namespace

// m_complexTone keeps the requested form for good, while m_complexOutput is worked out again in
// each forward step from the output's actual data type.
SINBase::SINBase(const char* sourceName, bool complexOutput)
    : KSysSourceModel(sourceName),
      m_complexOutput(complexOutput),
      m_complexTone(complexOutput) {}

SINBase::~SINBase() = default;

// The model's own step must succeed before the tone is described. Only RatePending is turned into
// a false result; other exceptions pass through to the caller.
bool SINBase::ForwardStep() {
  if (!KSysSourceModel::ForwardStep()) return false;
  try {
    return DescribeTone();
  } catch (const RatePending&) {
    return false;  // the rate may still come from downstream
  }
}

// The order matters: the output type decides how CTRFRQ is treated, the rate is needed for the
// samples per symbol, and those in turn feed the block size.
bool SINBase::DescribeTone() {
  m_outputType = m_output.DataType();
  if (m_outputType != kComplex && m_outputType != kReal)
    ThrowError("Output must be real or complex");
  // False also for a real tone on a complex output, which still takes two doubles per sample;
  // OnSimulationPass therefore checks m_outputType as well.
  m_complexOutput = m_complexTone && m_outputType == kComplex;

  const double ctrfrq = GetParamReal(kCenterFrequency, kUndefined);
  // An explicit 0 is treated like an empty value: no warning, and no centre frequency is set.
  if (IsDefined(ctrfrq) && ctrfrq != 0.0) {
    if (m_outputType == kReal) {
      ReportWarning(
          "CTRFRQ is only used for complex signals, and will be ignored",
          kCenterFrequencyIgnored);
    } else {
      // Only a warning: the negative value is still set on the output below.
      if (ctrfrq < 0.0)
        ReportWarning(
            "Negative center frequencies are not supported. Spectrum based "
            "measurements may fail. Use caution.",
            kNegativeCenterFrequency);
      m_output.SetCenterFrequency(ctrfrq);
    }
  }

  m_frequency = GetParamReal(kOffsetFrequency, 0.0);
  const double absFrequency = std::fabs(m_frequency);

  double rate = 0.0;
  // The settled rate comes back through the pointer, and the sample time and everything derived
  // below use it rather than the raw parameter.
  if (!SetSourceRate(m_output, GetParamReal(kSamplingFrequency, kUndefined),
                     false, &rate, kUndefined))
    ThrowError("SMPFRQ must be > 0.0");
  m_sampleTime = 1.0 / rate;

  const double s = SamplesPerSymbol(rate, absFrequency);
  SetDoubleProperty(m_output, zol::prop::kSmpSym, s);
  // The block size helper takes a whole number, so a fractional s is rounded half away from zero:
  // 12.5 is passed as 13.
  m_samplesPerPass =
      GetBlockSize(*this, kBlockSize, static_cast<int32_t>(std::round(s)));

  int32_t period = 1024;
  TonePeriod(&m_frequency, 1, 0.0, rate, period, kMaxTonePeriod);
  SetIntegerProperty(m_output, zol::prop::kPToneB, period);
  SetDoubleProperty(
      m_output, zol::prop::kPSigBw,
      BandwidthPercent(absFrequency, absFrequency, 0.0, rate, kUndefined));

  m_amplitude = GetParamReal(kAmplitude, 0.0);
  const double z0 = GetZ0();
  // Mean power of a sine of peak A across z0: A = 1 and z0 = 50 give 0.01. The same formula serves
  // the complex tone.
  const double power = m_amplitude * m_amplitude / (2.0 * z0);
  SetSignalPower(this, nullptr, m_output, power, kUndefined, z0, 0.0);
  return true;
}

// A given SMPSYM is returned unchanged, without the comparison with the tone frequency or the
// upper limit that a derived value is subject to.
double SINBase::SamplesPerSymbol(double rate, double absFrequency) {
  const double given = GetParamReal(kSamplesPerSymbol, kUndefined);
  if (IsDefined(given)) {
    if (given < 1.0) ThrowError("SMPSYM must be >= 1.0");
    return given;
  }
  if (rate < absFrequency) ThrowError("SMPFRQ must be >= abs(FRQ)");
  double s = 0.0;
  if (absFrequency >= zol::model::kAboveZero) {
    s = rate / absFrequency;
    const double nearest = std::round(s);
    // Division can leave a ratio a hair off a whole number; within kAboveZero it snaps to it,
    // while 3.5 stays 3.5.
    if (std::fabs(s - nearest) < zol::model::kAboveZero) s = nearest;
    // A rate of 1e6 with a tone of 100 gives 10000, which is cut to 1024. The warning comes before
    // the cut so that it shows the calculated value.
    if (s > kMaxDerivedSamplesPerSymbol) {
      ReportWarning(
          zol::util::FormatString("Calculated SMPSYM is very large(=%ld), "
                                  "SMPSYM is being set to 1024",
                                  static_cast<long>(s))
              .c_str(),
          kLargeSamplesPerSymbol);
      s = kMaxDerivedSamplesPerSymbol;
    }
  }
  // Reached with 0 only when the tone frequency is below kAboveZero, since the check above keeps
  // any derived ratio at 1 or more.
  if (s == 0.0) {
    double option;
    if (!GetSystemOption("_SMPSYM", option))
      ThrowError("Could not determine value for SMPSYM");
    s = std::round(option);  // half away from zero
    // An option of 0.3 rounds to 0 and becomes 1. The negated comparison catches NaN too.
    if (!(s >= 1.0)) s = 1.0;
  }
  return s;
}

void SINBase::OnInitParameters() {
  ReportWarning("This block is now obsolete. It has been replaced by SINE.",
                kObsolete);
  // The phase offset is read only here, whereas the amplitude and sample time come from
  // DescribeTone, which must have succeeded before a pass runs.
  m_frequency = GetParamReal(kOffsetFrequency, 0.0);
  m_phase = GetParamReal(kPhaseOffset, 0.0);
  m_sampleIndex = 0;
  m_output.SetupBlockBuffering(m_samplesPerPass, 0, 0);
  m_bufferedSamples = m_samplesPerPass;
}

bool SINBase::OnSimulationPass() {
  // The time step is the one of the propagation that followed this sweep
  // point's start.
  m_phaseStep = m_frequency * kTwoPi * m_sampleTime;
  // A block size that changed at a sweep point gets a buffer of its own
  // size rather than an overrun of the old one.
  if (m_samplesPerPass != m_bufferedSamples) {
    m_output.SetupBlockBuffering(m_samplesPerPass, 0, 0);
    m_bufferedSamples = m_samplesPerPass;
  }
  double* out = m_output.BlockBuffer();
  if (!out) ThrowError("Could not get the output block buffer");
  const int32_t n = m_samplesPerPass;
  if (m_complexOutput) {
    // The sample index runs on across passes, so the next block continues the phase. Samples are
    // interleaved real and imaginary pairs: at 1000 Hz and a rate of 8000 the step is pi/4, so
    // with zero phase sample 2 is (0, A) up to rounding.
    for (int32_t i = 0; i < n; ++i, ++m_sampleIndex) {
      const double theta = m_sampleIndex * m_phaseStep + m_phase;
      out[2 * i] = m_amplitude * std::cos(theta);
      out[2 * i + 1] = m_amplitude * std::sin(theta);
    }
  } else if (m_outputType == kComplex) {
    for (int32_t i = 0; i < n; ++i, ++m_sampleIndex) {
      const double theta = m_sampleIndex * m_phaseStep + m_phase;
      out[2 * i] = m_amplitude * std::sin(theta);
      out[2 * i + 1] = 0.0;
    }
  } else {
    // A real output takes one double per sample, so the index is not doubled here.
    for (int32_t i = 0; i < n; ++i, ++m_sampleIndex) {
      const double theta = m_sampleIndex * m_phaseStep + m_phase;
      out[i] = m_amplitude * std::sin(theta);
    }
  }
  AdvanceBlockOutputs();
  return true;
}

}  // namespace zol::blocks
