//===- SINBase.h - The base of the single-tone sources ----------*- C++ -*-===//
//
// A tone of OFFFRQ Hz, amplitude AMPL and phase PHSOFF (rad), sampled at
// SMPFRQ and produced one block per pass: A sin(theta) on a real output,
// A e^(j theta) on a complex one (or A sin(theta) with a zero imaginary part
// when the block makes a real tone), theta = 2 pi f n / SMPFRQ + PHSOFF for
// the n-th sample of the sweep point. The phase comes from the sample count, so
// it does not drift from pass to pass.
//
// The forward step settles the sampling frequency, samples per symbol
// (SMPSYM, else SMPFRQ / |OFFFRQ|, else the `_SMPSYM` option), samples per
// pass, the centre frequency (CTRFRQ, complex outputs only), the tone
// period `_PTONEB`, the bandwidth share `_PSIGBW` and the signal power
// A^2 / (2 Z0). These sources are obsolete; every run warns so.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "model/KBaseOutputBlock.h"
#include "model/KSysSourceModel.h"

namespace zol::blocks {

class SINBase : public KSysSourceModel {
 public:
  enum Param : int32_t {
    kId,
    kAmplitude,
    kPhaseOffset,
    kOffsetFrequency,
    kCenterFrequency,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  /// `sourceName`: "SIN_C" or "SIN_R"; `complexOutput`: the tone is
  /// A e^(j theta) (it falls back to A sin(theta) on a real output).
  SINBase(const char* sourceName, bool complexOutput);
  ~SINBase() override;

 protected:
  bool ForwardStep() override;
  /// Start of each sweep point: the tone restarts at sample 0.
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  /// The tone's part of the forward step, after the model's own.
  bool DescribeTone();
  /// Samples per symbol for sampling frequency `rate` (Hz) and tone
  /// frequency magnitude `absFrequency` (Hz).
  double SamplesPerSymbol(double rate, double absFrequency);

  double m_frequency = 0.0;  // Hz
  double m_phase = 0.0;      // rad
  double m_amplitude = 0.0;
  double m_sampleTime = 0.0;  // s
  double m_phaseStep = 0.0;   // rad per sample
  bool m_complexOutput;
  const bool m_complexTone;
  int32_t m_samplesPerPass = 0;
  int32_t m_bufferedSamples = 0;
  int64_t m_sampleIndex = 0;  // samples since the sweep point began
  int32_t m_outputType = 0;
  KBaseOutputBlock m_output{0, m_firstNode};
};

}  // namespace zol::blocks
