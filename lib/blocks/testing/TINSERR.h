//===- TINSERR.h - Insert errors into a real or digital stream --*- C++ -*-===//
//
// Copies its input to its output and disturbs a known pattern of samples:
// the first IERR samples of each sweep point, then every ERATE-th sample
// counted from there. A disturbed digital symbol v of alphabet size M becomes
// M - v - 1; a disturbed real sample becomes -v (1.0 when it is 0.0).
// Properties pass unchanged (the model's forward step).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <limits>

#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KSystemModelBasic.h"

namespace zol::blocks {

class TINSERR : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kErrorRate, kInitialErrors };
  enum Node : int32_t { kInput, kOutput };

 protected:
  /// Start of each sweep point: takes the input's data type (real or
  /// digital, else "Must be digital or real signal") and alphabet size (2
  /// when absent), the error rate and the initial errors, and restarts the
  /// sample count.
  void OnInitParameters() override;
  /// Copies every waiting sample, disturbing those the pattern selects.
  bool OnSimulationPass() override;

  /// Samples moved per host call.
  static constexpr int32_t kChunkSamples = 4096;

 private:
  /// The count at which the next periodic error falls.
  void ScheduleNextError();
  /// Disturbs the samples of the pattern among the next `n` samples, held
  /// in `samples` with `width` values each, and counts them.
  void DisturbChunk(double* samples, int32_t n, int32_t width);
  double Disturb(double v) const {
    if (m_dataType == 2) return m_alphabetSize - v - 1.0;
    return v == 0.0 ? 1.0 : -v;
  }

  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
  int32_t m_dataType = 0;
  int32_t m_alphabetSize = 2;
  int32_t m_samplesPerError = 0;
  int32_t m_initialErrors = 0;
  // Samples seen this sweep point, and the count of the next periodic
  // error; 64 bits so that a long run does not wrap.
  int64_t m_count = 0;
  int64_t m_nextError = std::numeric_limits<int64_t>::max();
};

}  // namespace zol::blocks
