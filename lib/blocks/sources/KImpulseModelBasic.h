//===- KImpulseModelBasic.h - The impulse sources --------------*- C++ -*-===//
//
// An impulse train of sample type T (double: IMPLS_R, complex: IMPLS_C):
// every sample is 0 except those at which an impulse falls, which carry
// the amplitude. Impulses fall at DLY + k / FRQ seconds (k = 0, 1, ...);
// an empty FRQ gives the single impulse at DLY. An impulse lands on the
// first sample whose time reaches it, and impulses that fall within one
// sample give that sample only once; with FRQ at or above the sampling
// frequency every sample from the first impulse on carries the amplitude.
// Each sweep point starts the train afresh.
//
// A block supplies the indices of its parameters and reads its amplitude.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "model/KOutputFIFO.h"
#include "model/KSysSourceModel.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "util/StringUtil.h"

namespace zol::blocks {

template <class T>
class KImpulseModelBasic : public KSysSourceModel {
 public:
  /// Parameter indices of FRQ, DLY, CTRFRQ, SMPFRQ, SMPSYM and BLKSZ (0:
  /// the block has no such parameter).
  struct ParamMap {
    int32_t frequency, delay, centerFrequency, samplingFrequency,
        samplesPerSymbol, blockSize;
  };

  explicit KImpulseModelBasic(const char* sourceName)
      : KSysSourceModel(sourceName) {}

 protected:
  virtual const ParamMap& Parameters() const = 0;
  virtual T Amplitude() = 0;

  bool OnForwardProperties(KPropertySet&) override {
    using zol::model::IsAboveZero;
    using zol::model::IsDefined;
    using zol::model::kUndefined;
    const ParamMap& p = Parameters();
    m_amplitude = Amplitude();
    m_frequency = GetParamReal(p.frequency, kUndefined);
    if (m_frequency < 0.0) ThrowError("FRQ must be >= 0.0 or empty");
    m_delay = GetParamReal(p.delay, kUndefined);
    if (m_delay < 0.0) ThrowError("DLY must be >= 0");
    if (p.centerFrequency > 0) {
      const double f = GetParamReal(p.centerFrequency, kUndefined);
      if (IsDefined(f)) {
        if (f < 0.0) ThrowError("CTRFRQ must be >= 0.");
        m_output.SetCenterFrequency(f);
      }
    }
    double rate = 0.0;
    if (!SetSourceRate(m_output, GetParamReal(p.samplingFrequency, kUndefined),
                       false, &rate, kUndefined))
      ThrowError("SMPFRQ must be > 0.0");
    m_timeStep = 1.0 / rate;
    double s = GetParamReal(p.samplesPerSymbol, kUndefined);
    // A zero FRQ is a single impulse, like an empty one: rate / 0 would
    // be no number of samples.
    if (!IsDefined(s))
      s = IsDefined(m_frequency) && IsAboveZero(m_frequency)
              ? rate / m_frequency
              : 1.0;
    if (!IsAboveZero(s)) ThrowError("SMPSYM must be > 0.0");
    const double multiplier = std::min(std::round(s), 2147483647.0);
    m_samplesPerPass =
        GetBlockSize(*this, p.blockSize, static_cast<int32_t>(multiplier));
    SetDoubleProperty(m_output, zol::prop::kSmpSym, s);
    return true;
  }

  /// Start of each sweep point, with this point's FRQ and DLY.
  void OnInitParameters() override {
    using zol::model::IsAboveZero;
    using zol::model::IsDefined;
    using zol::model::kUndefined;
    const ParamMap& p = Parameters();
    m_frequency = GetParamReal(p.frequency, kUndefined);
    m_delay = GetParamReal(p.delay, kUndefined);
    m_zero = T(0.0);
    m_sampleIndex = 0;
    m_impulseCount = 0;
    m_nextImpulse = m_delay;
    m_period = IsDefined(m_frequency) && IsAboveZero(m_frequency)
                   ? 1.0 / m_frequency
                   : 0.0;
  }

  bool OnSimulationPass() override {
    const int32_t width = m_output.ValuesPerSample() > 1 ? 2 : 1;
    m_chunk.resize(static_cast<size_t>(m_samplesPerPass) * width);
    for (int32_t i = 0; i < m_samplesPerPass; ++i)
      Put(m_chunk.data() + static_cast<size_t>(i) * width, NextSample(), width);
    m_output.Write(m_chunk.data(), m_samplesPerPass);  // full: the rest drops
    return true;
  }

 private:
  /// The sample at m_sampleIndex; plans the next impulse after one.
  T NextSample() {
    const double t = static_cast<double>(m_sampleIndex) * m_timeStep;
    const uint64_t index = m_sampleIndex++;
    if (m_nextImpulse > t && !zol::util::ApproxEqual(t, m_nextImpulse))
      return m_zero;
    if (m_period <= 0.0) {
      m_nextImpulse = DBL_MAX;
    } else if (m_timeStep < m_period) {
      // Impulses that fall before the next sample are merged into this
      // one.
      const double nextSampleTime = static_cast<double>(index + 1) * m_timeStep;
      do {
        ++m_impulseCount;
        m_nextImpulse =
            static_cast<double>(m_impulseCount) / m_frequency + m_delay;
      } while (nextSampleTime >= m_nextImpulse);
    }
    return m_amplitude;
  }

  static void Put(double* out, const T& v, int32_t width) {
    if constexpr (std::is_same_v<T, double>) {
      out[0] = v;
      if (width > 1) out[1] = 0.0;
    } else {
      out[0] = v.real();
      if (width > 1) out[1] = v.imag();
    }
  }

  KOutputFIFO<T> m_output{0, m_firstNode};
  T m_amplitude{};
  T m_zero{};
  double m_frequency = zol::model::kUndefined;  // Hz
  double m_delay = 0.0;                         // s
  double m_timeStep = 1.0;                      // s
  double m_period = 0.0;                        // s; 0: a single impulse
  double m_nextImpulse = DBL_MAX;               // s
  int32_t m_samplesPerPass = 100;
  // 64 bits, so that a long run at a high rate does not wrap the time.
  uint64_t m_sampleIndex = 0;
  uint64_t m_impulseCount = 0;
  std::vector<double> m_chunk;
};

}  // namespace zol::blocks
