//===- SafeArrayUtil.h - Creating safe arrays --------------------*- C++
//-*-===//
#pragma once

#include <cstdint>
#include <vector>

#include "zol/platform/automation.h"

namespace zol::matlab {

/// An array of extents.size() dimensions with the common lower bound.
/// Every extent must be >= 0; raises "Could not create safe array" when
/// the array cannot be made.
SAFEARRAY* CreateSafeArray(VARTYPE vt, int32_t lowerBound,
                           const std::vector<int32_t>& extents);

}  // namespace zol::matlab
