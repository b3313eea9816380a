//===- DigitalErrorCounterBase.h - Sample comparison of the meters -*- C++ -*-//
//
// Adds to the counting engine the rule that compares a received value with
// its reference, and the alphabet, bit and symbol-group bookkeeping that
// rule needs:
//   M != 2, symbol mode  one symbol per sample, in error unless equal
//   M != 2, bit mode     the differing bits among the lowest
//                        bits-per-symbol bits of the rounded values
//   M == 2               signs compared ((a > 0) vs (b > 0)); in symbol
//                        mode with groups of two or more samples, one
//                        symbol per group, in error when any sample is
// Real input data is always two-level (M forced to 2).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "blocks/meters/ErrorCounterBase.h"
#include "blocks/meters/SampleCompare.h"
#include "model/KBaseInputFIFO.h"

namespace zol::blocks {

class DigitalErrorCounterBase : public ErrorCounterBase {
 public:
  DigitalErrorCounterBase() = default;

  int32_t AlphabetSize() const { return m_m; }
  int32_t BitsPerSymbol() const { return m_bitsPerSymbol; }
  int32_t GroupSize() const { return m_groupSize; }
  bool RealMode() const { return m_realMode != 0; }

 protected:
  /// Alphabet, groups and frames from the input set (after the base
  /// setup, which it runs first).
  bool OnForwardProperties(KPropertySet& set) override;
  /// Sweep start: the base's, then the symbol group restarts.
  void OnInitParameters() override;

  /// Compares received `a` with reference `b` into (errors, count).
  void CompareSample(double a, double b, int32_t& errors, int32_t& count) {
    if (m_m != 2) {
      if (m_symbolMode) {
        count = 1;
        errors = PairErrors<CompareMode::kSymbol>(a, b, m_bitMask);
      } else {
        errors = PairErrors<CompareMode::kBits>(a, b, m_bitMask);
        count = m_bitsPerSymbol;
      }
      return;
    }
    bool wrong = PairErrors<CompareMode::kSign>(a, b, m_bitMask) != 0;
    if (Grouped()) {
      m_groupError = m_groupError || wrong;
      if (++m_groupPosition < m_groupSize) {
        errors = 0;
        count = 0;
        return;
      }
      errors = m_groupError ? 1 : 0;
      count = 1;
      m_groupPosition = 0;
      m_groupError = false;
      return;
    }
    errors = wrong ? 1 : 0;
    count = 1;
  }

  /// One pass over the buffered pairs (a[i], b[i]), next <= i < ready:
  /// compares and counts them until they run out (the pass ends) or the
  /// sweep ends; `next` advances past the pairs consumed. The pass result.
  bool CountBuffered(const double* a, const double* b, size_t& next,
                     size_t ready);

  /// Takes up to `n` waiting samples of `input` in one transfer and stores
  /// the first value of each (the real part of a complex sample) at
  /// buffer[offset ...], growing the buffer as needed. The samples taken.
  static int32_t ReadValues(KBaseInputFIFO& input, std::vector<double>& buffer,
                            size_t offset, int32_t n);

  /// Rounds half away from zero, saturating at the int32 limits.
  static int32_t RoundSaturated(double v) { return RoundHalfAway(v); }

  /// Set in the constructors of the symbol error meters.
  uint8_t m_symbolMode = 0;
  /// The input carries real data: alphabet 2, comparison by sign.
  uint8_t m_realMode = 0;

 private:
  /// Two-level symbol mode with groups: one symbol per group of samples.
  bool Grouped() const { return m_m == 2 && m_symbolMode && m_groupSize >= 2; }
  /// Pairs compared one at a time (grouped symbols); as CountBuffered.
  bool CountGrouped(const double* a, const double* b, size_t n, size_t& used,
                    bool& result);

  int32_t m_m = 2;
  int32_t m_bitsPerSymbol = 1;
  uint32_t m_bitMask = 1;
  int32_t m_groupSize = 0;
  int32_t m_frameBits = 0;
  int32_t m_groupPosition = 0;
  bool m_groupError = false;
};

}  // namespace zol::blocks
