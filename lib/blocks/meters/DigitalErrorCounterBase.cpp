//===- DigitalErrorCounterBase.cpp - Sample comparison of the meters ------===//
#include "blocks/meters/DigitalErrorCounterBase.h"

#include <algorithm>
#include <cmath>

#include "model/KPropertySet.h"
#include "model/PropertyNames.h"

namespace zol::blocks {

namespace {
// A count property in 1 ... 2^32 - 1, truncated.
bool CountProperty(const KPropertySet& set, const char* name, double low,
                   double& value) {
  // NaN fails the lower bound test and is refused. The value may be used only when the result is
  // true.
  return GetValue(set, name, value) && value >= low && value <= 4294967295.0;
}
}  // namespace

// The defaults describe binary data with one bit per symbol and no grouping; they stay in force
// when the register is closed or a property is missing or out of range.
bool DigitalErrorCounterBase::OnForwardProperties(KPropertySet& set) {
  m_m = 2;
  m_bitsPerSymbol = 1;
  m_groupSize = 0;
  m_frameBits = 0;
  if (!ErrorCounterBase::OnForwardProperties(set)) return false;
  if (RegisterOpen()) {
    double v = 0.0;
    if (CountProperty(set, zol::prop::kAlphSz, 2.0, v)) {
      // Real samples are compared as two-level data, so a larger announced alphabet is overridden.
      if (m_realMode) v = 2.0;
      // Alphabets beyond 2^31 symbols are not distinguishable in int32.
      m_m = v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
      m_bitsPerSymbol = zol::model::BitWidthFor(m_m);
    }
    if (CountProperty(set, "_BTSYM", 1.0, v))
      m_groupSize = v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
    if (CountProperty(set, "_BFRM", 1.0, v))
      m_frameBits = v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
    if (m_realMode && GetValue(set, zol::prop::kSmpSym, v) && v != 1.0)
      ThrowError("Samples per symbol for real data must be 1.0");
  }
  // An explicit _BTSYM wins. Otherwise the group is the width of one symbol, or, for binary data
  // in symbol mode, a whole frame if _BFRM is present.
  if (m_groupSize == 0) {
    if (m_bitsPerSymbol > 1)
      m_groupSize = m_bitsPerSymbol;
    else if (m_symbolMode && m_frameBits > 0)
      m_groupSize = m_frameBits;
  }
  // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. For 4 bits per
  // symbol the mask is (1 << 4) - 1 = 15.
  m_bitMask =
      m_bitsPerSymbol >= 32 ? 0xFFFFFFFFu : (1u << m_bitsPerSymbol) - 1u;
  if (RegisterOpen())
    Register().WriteValue("_BER.M",
                          m_symbolMode ? std::ldexp(1.0, m_groupSize) : 2.0);
  return true;
}

// A group cut off by the end of a sweep must not carry its position or error into the next one.
void DigitalErrorCounterBase::OnInitParameters() {
  ErrorCounterBase::OnInitParameters();
  m_groupPosition = 0;
  m_groupError = false;
}

// Returns the number of samples read and leaves one value for each, starting at `offset`. Growing
// the buffer can move it, so take data() pointers only after this call.
int32_t DigitalErrorCounterBase::ReadValues(KBaseInputFIFO& input,
                                            std::vector<double>& buffer,
                                            size_t offset, int32_t n) {
  if (n < 1) return 0;
  // Room is needed for all values of each sample, although only the first is kept. With width 2
  // and 3 samples read, out[2] and out[4] move to out[1] and out[2].
  const size_t width =
      static_cast<size_t>(std::max(input.ValuesPerSample(), 1));
  if (buffer.size() < offset + static_cast<size_t>(n) * width)
    buffer.resize(offset + static_cast<size_t>(n) * width);
  double* out = buffer.data() + offset;
  const int32_t got = input.Read(out, n);
  // In place: value i moves down from i * width.
  if (width > 1)
    for (int32_t i = 1; i < got; ++i)
      out[i] = out[static_cast<size_t>(i) * width];
  return got;
}

// Pairs inside the ignore span skip the comparison but still reach CountUnit, with no errors.
// `used` is raised before that call, so the pair that ends the sweep counts as consumed; `result`
// is set only in that case.
bool DigitalErrorCounterBase::CountGrouped(const double* a, const double* b,
                                           size_t n, size_t& used,
                                           bool& result) {
  for (used = 0; used < n;) {
    int32_t errors = 0, count = 1;
    if (IgnoreRemaining() <= 0) CompareSample(a[used], b[used], errors, count);
    ++used;
    if (CountUnit(errors, count)) {
      result = EndSweep();
      return true;
    }
  }
  return false;
}

// Advances `next` past the pairs consumed, so a caller that buffers can keep the rest. EndPass
// runs only if the sweep did not end here, even when no pair was ready.
bool DigitalErrorCounterBase::CountBuffered(const double* a, const double* b,
                                            size_t& next, size_t ready) {
  const size_t n = ready > next ? ready - next : 0;
  a += next;
  b += next;
  size_t used = 0;
  bool result = true;
  bool ended;
  // The mode is fixed for the sweep: one switch per pass, and each kernel
  // loop is compiled for its own rule.
  if (Grouped()) {
    ended = CountGrouped(a, b, n, used, result);
  } else if (m_m == 2) {
    // Tested before symbol mode because with two levels a symbol is a single bit, and both modes
    // share the sign comparison.
    ended = CountUnits(PairKernel<CompareMode::kSign>{a, b, m_bitMask, 1}, n,
                       used, result);
  } else if (m_symbolMode) {
    ended = CountUnits(PairKernel<CompareMode::kSymbol>{a, b, m_bitMask, 1}, n,
                       used, result);
  } else {
    // Passes the bits per symbol where the other kernels pass 1, since each pair here stands for
    // that many bits.
    ended = CountUnits(
        PairKernel<CompareMode::kBits>{a, b, m_bitMask, m_bitsPerSymbol}, n,
        used, result);
  }
  next += used;
  if (ended) return result;
  EndPass();
  return true;
}

}  // namespace zol::blocks
