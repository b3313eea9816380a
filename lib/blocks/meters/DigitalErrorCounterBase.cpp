//===- DigitalErrorCounterBase.cpp - Sample comparison of the meters ------===//
#include "blocks/meters/DigitalErrorCounterBase.h"

#include <cmath>

#include "model/KPropertySet.h"
#include "model/PropertyNames.h"

namespace zol::blocks {

namespace {
// A count property in 1 ... 2^32 - 1, truncated.
bool CountProperty(const KPropertySet& set, const char* name, double low,
                   double& value) {
  return GetValue(set, name, value) && value >= low && value <= 4294967295.0;
}
}  // namespace

bool DigitalErrorCounterBase::OnForwardProperties(KPropertySet& set) {
  m_m = 2;
  m_bitsPerSymbol = 1;
  m_groupSize = 0;
  m_frameBits = 0;
  if (!ErrorCounterBase::OnForwardProperties(set)) return false;
  if (RegisterOpen()) {
    double v = 0.0;
    if (CountProperty(set, zol::prop::kAlphSz, 2.0, v)) {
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
  if (m_groupSize == 0) {
    if (m_bitsPerSymbol > 1)
      m_groupSize = m_bitsPerSymbol;
    else if (m_symbolMode && m_frameBits > 0)
      m_groupSize = m_frameBits;
  }
  m_bitMask =
      m_bitsPerSymbol >= 32 ? 0xFFFFFFFFu : (1u << m_bitsPerSymbol) - 1u;
  if (RegisterOpen())
    Register().WriteValue("_BER.M",
                          m_symbolMode ? std::ldexp(1.0, m_groupSize) : 2.0);
  return true;
}

void DigitalErrorCounterBase::OnInitParameters() {
  ErrorCounterBase::OnInitParameters();
  m_groupPosition = 0;
  m_groupError = false;
}

}  // namespace zol::blocks
