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

#include <bit>
#include <cmath>
#include <cstdint>

#include "blocks/meters/ErrorCounterBase.h"
#include "util/StringUtil.h"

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
        errors = (a == b || zol::util::ApproxEqual(a, b, 0.0)) ? 0 : 1;
      } else {
        uint32_t diff = static_cast<uint32_t>(RoundSaturated(a)) ^
                        static_cast<uint32_t>(RoundSaturated(b));
        errors = std::popcount(diff & m_bitMask);
        count = m_bitsPerSymbol;
      }
      return;
    }
    bool wrong = (a > 0.0) != (b > 0.0);
    if (m_symbolMode && m_groupSize >= 2) {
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

  /// Rounds half away from zero, saturating at the int32 limits.
  static int32_t RoundSaturated(double v) {
    if (!(v < 2147483647.0)) return v != v ? 0 : 2147483647;
    if (!(v > -2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(std::round(v));
  }

  /// Set in the constructors of the symbol error meters.
  uint8_t m_symbolMode = 0;
  /// The input carries real data: alphabet 2, comparison by sign.
  uint8_t m_realMode = 0;

 private:
  int32_t m_m = 2;
  int32_t m_bitsPerSymbol = 1;
  uint32_t m_bitMask = 1;
  int32_t m_groupSize = 0;
  int32_t m_frameBits = 0;
  int32_t m_groupPosition = 0;
  bool m_groupError = false;
};

}  // namespace zol::blocks
